#include "browser/unicode_text.hpp"

#include "orvella/editors/text_case.hpp"

#include <utf8proc.h>

namespace orvella::ui::unicode_text {

std::int32_t decode(std::string_view text, std::size_t at, std::size_t& length) noexcept {
    utf8proc_int32_t code_point = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                    static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
    length = n > 0 ? static_cast<std::size_t>(n) : 0;
    return code_point;
}

void append_lower(std::string& out, std::int32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point >= 'A' && code_point <= 'Z' ? code_point + 32 : code_point));
        return;
    }
    // The one capital whose lower case is two characters in every language:
    // the dotted I becomes i and a combining dot above.
    if (code_point == 0x130) {
        out += "i\xCC\x87";
        return;
    }
    utf8proc_uint8_t buffer[4];
    const auto written = utf8proc_encode_char(utf8proc_tolower(code_point), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(written));
}

bool is_number(std::int32_t code_point) noexcept {
    if (code_point < 0x80)
        return code_point >= '0' && code_point <= '9';
    switch (utf8proc_category(code_point)) {
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

bool is_letter(std::int32_t code_point) noexcept {
    if (code_point < 0x80)
        return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z');
    return editors::is_letter_or_digit(code_point) && !is_number(code_point);
}

bool is_lower(std::int32_t code_point) noexcept {
    if (code_point < 0x80)
        return code_point >= 'a' && code_point <= 'z';
    return utf8proc_category(code_point) == UTF8PROC_CATEGORY_LL;
}

bool is_upper(std::int32_t code_point) noexcept {
    if (code_point < 0x80)
        return code_point >= 'A' && code_point <= 'Z';
    return utf8proc_category(code_point) == UTF8PROC_CATEGORY_LU;
}

bool is_white_space(std::int32_t code_point) noexcept {
    switch (code_point) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return code_point >= 0x2000 && code_point <= 0x200A;
    }
}

} // namespace orvella::ui::unicode_text
