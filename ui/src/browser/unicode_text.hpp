#pragma once
// The character walk shared by the family keys and the search folding:
// UTF-8 decoded one code point at a time, full lower-case mapping, and the
// Unicode white space that separates search words.  [any]

#include "orvella/core/text.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::ui::unicode_text {

/** Calls f(code_point, bytes) for each character; a byte that starts no
    valid character comes as code point -1 with that one byte.  [any] */
template <class F>
void for_each_code_point(std::string_view text, F&& f);

/** Appends the full lower-case mapping of a code point beyond ASCII. */
void append_lower_beyond_ascii(std::string& out, std::int32_t code_point);

/** Appends the full lower-case mapping of a code point (one to three
    characters) as UTF-8.  [any] */
inline void append_lower(std::string& out, std::int32_t code_point) {
    if (code_point < 0x80)
        out.push_back(static_cast<char>(code_point >= 'A' && code_point <= 'Z' ? code_point + 32 : code_point));
    else
        append_lower_beyond_ascii(out, code_point);
}

/** Appends the text lower-cased, a stray byte as it is; with `fold`, the
    Latin-1 accented small letters that result become their base letter
    (é e, ñ n, ÿ y) while æ ð ø ý þ ÷ stay.  [any] */
void append_lower_text(std::string& out, std::string_view text, bool fold);

/** The text in lower case, character by character (append_lower).  [any] */
std::string lower(std::string_view text);

// Beyond ASCII, through the character tables.
bool is_letter_beyond_ascii(std::int32_t code_point) noexcept;
bool is_number_beyond_ascii(std::int32_t code_point) noexcept;
bool is_lower_beyond_ascii(std::int32_t code_point) noexcept;
bool is_upper_beyond_ascii(std::int32_t code_point) noexcept;

/** Letters of any script (not digits).  [any] */
inline bool is_letter(std::int32_t c) noexcept {
    return c < 0x80 ? (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') : is_letter_beyond_ascii(c);
}
/** Digits and other numbers of any script.  [any] */
inline bool is_number(std::int32_t c) noexcept { return c < 0x80 ? c >= '0' && c <= '9' : is_number_beyond_ascii(c); }
inline bool is_lower(std::int32_t c) noexcept { return c < 0x80 ? c >= 'a' && c <= 'z' : is_lower_beyond_ascii(c); }
inline bool is_upper(std::int32_t c) noexcept { return c < 0x80 ? c >= 'A' && c <= 'Z' : is_upper_beyond_ascii(c); }
/** The characters Unicode marks as white space (a stray byte is none).  [any] */
inline bool is_white_space(std::int32_t code_point) noexcept {
    return code_point >= 0 && orvella::is_white_space(static_cast<std::uint32_t>(code_point));
}

/** One UTF-8 character's length from its first byte, 0 when the byte
    starts none; and its code point. Decodes only well-formed sequences. */
std::int32_t decode(std::string_view text, std::size_t at, std::size_t& length) noexcept;

template <class F>
void for_each_code_point(std::string_view text, F&& f) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            f(static_cast<std::int32_t>(byte), text.substr(at, 1));
            ++at;
            continue;
        }
        std::size_t length = 0;
        const std::int32_t code_point = decode(text, at, length);
        if (length == 0) {
            f(std::int32_t{ -1 }, text.substr(at, 1));
            ++at;
            continue;
        }
        f(code_point, text.substr(at, length));
        at += length;
    }
}

} // namespace orvella::ui::unicode_text
