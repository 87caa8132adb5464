#pragma once
// The texts a Document shows the user: translated, then filled. The
// interface's translation layer is not part of this library yet, so for now
// the English text is used as it is and the placeholders are filled here;
// this is the one place that changes when the translation layer arrives.  [ui]

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui::detail {

struct Fill {
    std::string_view name;
    std::string value;
};

/** `english` translated, each "{name}" replaced by its value.  [ui] */
inline std::string notice_text(std::string_view english, const std::vector<Fill>& fills = {}) {
    std::string text(english);
    for (const auto& fill : fills) {
        const std::string key = "{" + std::string(fill.name) + "}";
        std::string out;
        std::size_t from = 0;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, from)) {
            out.append(text, from, at - from);
            out += fill.value;
            from = at + key.size();
        }
        out.append(text, from, std::string::npos);
        text = std::move(out);
    }
    return text;
}

} // namespace orvella::ui::detail
