/*
 * Changes case and classifies characters by Unicode code point rather than by byte, through
 * utf8proc. Both case functions share one walk that decodes a character, maps it and encodes the
 * result.
 */
#include <orvella/editors/text/text_case.hpp>

#include <utf8proc.h>

namespace orvella::editors {
namespace {

// Maps one code point to one code point, but the encoded length may differ, so the output can be
// longer or shorter in bytes than the input.
template <typename Map> std::string map_characters(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        utf8proc_int32_t cp = 0;
        const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                        static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
        if (n <= 0) {
            // A stray byte stays as it is.
            out.push_back(text[i]);
            ++i;
            continue;
        }
        utf8proc_uint8_t buffer[4];
        const auto written = utf8proc_encode_char(map(cp), buffer);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(written));
        i += static_cast<std::size_t>(n);
    }
    return out;
}

} // namespace

std::string lower_case(std::string_view text) {
    return map_characters(text, [](utf8proc_int32_t cp) { return utf8proc_tolower(cp); });
}

std::string upper_case(std::string_view text) {
    return map_characters(text, [](utf8proc_int32_t cp) { return utf8proc_toupper(cp); });
}

// Combining marks are not in the list: an "e" followed by U+0301 counts as a letter and then a
// character that is neither letter nor digit.
bool is_letter_or_digit(std::int32_t code_point) {
    switch (utf8proc_category(code_point)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

} // namespace orvella::editors
