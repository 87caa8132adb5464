#pragma once
// The texts a Document shows the user: translated, then filled.  [ui]

#include "orvella/editors/text/translation.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::detail {

using Fill = editors::Placeholder;

/** `english` translated, each "{name}" then replaced by its value.  [ui] */
inline std::string notice_text(std::string_view english, const std::vector<Fill>& fills = {}) {
    return editors::fill_placeholders(editors::tr(english), fills);
}

} // namespace orvella::ui::detail
