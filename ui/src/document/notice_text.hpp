#pragma once
// The texts a Document shows the user: translated, then filled.  [ui]

#include "orvella/editors/text/translation.hpp"
#include "orvella/media/media_error.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::detail {

using Fill = editors::Placeholder;

/** `english` translated, each "{name}" then replaced by its value.  [ui] */
inline std::string notice_text(std::string_view english, const std::vector<Fill>& fills = {}) {
    return editors::fill_placeholders(editors::tr(english), fills);
}

/** A media load's failure as the pool keeps it (`MediaError::text`), in the
    interface's language: the wording of its kind translated, the reason
    behind it (the decoder's or the system's own words) as it stands.  [ui] */
inline std::string load_error_text(std::string_view error) {
    for (const auto kind : { media::MediaErrorKind::Unsupported, media::MediaErrorKind::Decode,
                             media::MediaErrorKind::Resample }) {
        const std::string_view wording = media::MediaError::wording(kind);
        const std::string_view before = wording.substr(0, wording.find("{reason}"));
        if (error.starts_with(before))
            return notice_text(wording, { { "reason", std::string(error.substr(before.size())) } });
    }
    return std::string(error);
}

} // namespace orvella::ui::detail
