#pragma once
/** The translated texts of the transport bar's windows (metronome,
    reference, versions): an English text as shown, and one with a single
    placeholder filled in. Brought into each window's file with
    using-declarations.  [ui] */

#include <orvella/editors/text/translation.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace orvella::ui::transport_texts {

inline std::string text(std::string_view english) { return std::string(editors::tr(english)); }

inline std::string filled(std::string_view english, std::string_view name, std::string value) {
    return editors::fill_placeholders(editors::tr(english), { { name, std::move(value) } });
}

} // namespace orvella::ui::transport_texts
