/*
 * Decodes UTF-8 and classifies and lower-cases characters, with utf8proc for what lies beyond
 * ASCII. The classifiers hand values below 0x80 to the functions without the suffix, so a direct
 * call also works for ASCII. append_lower_text does the work of lower() and can also strip Latin-1
 * accents.
 */
#include "browser/unicode_text.hpp"

#include "orvella/editors/text/text_case.hpp"

#include <utf8proc.h>

namespace orvella::ui::unicode_text {

// A length of 0 means failure, and the caller must then step on by itself. at must not exceed
// text.size(), or the size passed on is wrong.
std::int32_t decode(std::string_view text, std::size_t at, std::size_t& length) noexcept {
    utf8proc_int32_t code_point = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                    static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
    length = n > 0 ? static_cast<std::size_t>(n) : 0;
    return code_point;
}

namespace {

/** The base letter of a Latin-1 accented small letter (U+00E0 to U+00FF),
    or 0 for those that keep their form (æ ð ø ý þ ÷). */
constexpr char k_latin1_base[32] = {
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 0,   0,   'y',
};

} // namespace

void append_lower_beyond_ascii(std::string& out, std::int32_t code_point) {
    // The one capital whose lower case is two characters in every language:
    // the dotted I becomes i and a combining dot above.
    if (code_point == 0x130) {
        out += "i\xCC\x87";
        return;
    }
    // Four bytes hold the longest UTF-8 form; utf8proc writes no terminator, so the count it
    // returns sets the length.
    utf8proc_uint8_t buffer[4];
    const auto written = utf8proc_encode_char(utf8proc_tolower(code_point), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(written));
}

bool is_number_beyond_ascii(std::int32_t code_point) noexcept {
    if (code_point < 0x80)
        return is_number(code_point);
    // The three number categories take in more than decimal digits: a Roman numeral character or
    // the one-half sign counts too.
    const auto category = utf8proc_category(code_point);
    return category == UTF8PROC_CATEGORY_ND || category == UTF8PROC_CATEGORY_NL || category == UTF8PROC_CATEGORY_NO;
}

bool is_letter_beyond_ascii(std::int32_t code_point) noexcept {
    if (code_point < 0x80)
        return is_letter(code_point);
    return editors::is_letter_or_digit(code_point) && !is_number_beyond_ascii(code_point);
}

bool is_lower_beyond_ascii(std::int32_t code_point) noexcept {
    if (code_point < 0x80)
        return is_lower(code_point);
    return utf8proc_category(code_point) == UTF8PROC_CATEGORY_LL;
}

bool is_upper_beyond_ascii(std::int32_t code_point) noexcept {
    if (code_point < 0x80)
        return is_upper(code_point);
    // A title-case letter such as U+01C5 is in neither LU nor LL, so it is neither upper nor lower
    // here.
    return utf8proc_category(code_point) == UTF8PROC_CATEGORY_LU;
}

void append_lower_text(std::string& out, std::string_view text, bool fold) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of ASCII, the bulk of every name, in one piece.
        std::size_t run = at;
        while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80)
            ++run;
        if (run > at) {
            const std::size_t from = out.size();
            out.resize(from + (run - at));
            char* to = out.data() + from;
            for (std::size_t i = at; i < run; ++i) {
                const char byte = text[i];
                *to++ = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte;
            }
            at = run;
            continue;
        }
        std::size_t length = 0;
        const std::int32_t c = decode(text, at, length);
        // An undecodable byte is copied unchanged, where name_key drops it.
        if (length == 0) {
            out.push_back(text[at++]);
            continue;
        }
        at += length;
        if (!fold) {
            append_lower_beyond_ascii(out, c);
            continue;
        }
        // Lowering comes first because the table holds small letters only: É becomes U+00E9, entry
        // 9, and gives e, while ø has 0 there and is appended as itself.
        const std::int32_t lowered = utf8proc_tolower(c);
        const char base = lowered >= 0xE0 && lowered <= 0xFF ? k_latin1_base[lowered - 0xE0] : 0;
        if (base != 0)
            out.push_back(base);
        else
            append_lower_beyond_ascii(out, c);
    }
}

std::string lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_lower_text(out, text, false);
    return out;
}

} // namespace orvella::ui::unicode_text
