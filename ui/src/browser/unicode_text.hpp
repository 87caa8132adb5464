#pragma once
// The character walk shared by the family keys and the search folding:
// UTF-8 decoded one code point at a time, full lower-case mapping, and the
// Unicode white space that separates search words.  [any]

#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::ui::unicode_text {

/** Calls f(code_point, bytes) for each character; a byte that starts no
    valid character comes as code point -1 with that one byte.  [any] */
template <class F>
void for_each_code_point(std::string_view text, F&& f);

/** Appends the full lower-case mapping of a code point (one to three
    characters) as UTF-8.  [any] */
void append_lower(std::string& out, std::int32_t code_point);

/** Letters of any script (not digits).  [any] */
bool is_letter(std::int32_t code_point) noexcept;
/** Digits and other numbers of any script.  [any] */
bool is_number(std::int32_t code_point) noexcept;
bool is_lower(std::int32_t code_point) noexcept;
bool is_upper(std::int32_t code_point) noexcept;
/** The characters Unicode marks as white space.  [any] */
bool is_white_space(std::int32_t code_point) noexcept;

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
