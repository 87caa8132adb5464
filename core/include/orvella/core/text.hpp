#pragma once
/** UTF-8 checks for texts that come from outside (file names, paths), and
    the ASCII case folding and blank trimming of the words the program
    compares itself (command words, back-end names, file extensions, names
    typed by the user). Pure functions; any thread.  [any] */

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

/** True when the bytes are well-formed UTF-8 (no overlong forms, no
    surrogates, nothing above U+10FFFF).  [any] */
bool is_valid_utf8(std::string_view bytes) noexcept;

/** The text with every ill-formed sequence replaced by U+FFFD, one
    replacement per maximal ill-formed subpart.  [any] */
std::string utf8_lossy(std::string_view bytes);

/** Appends the UTF-8 bytes of the code point `cp` (at most U+10FFFF; the
    caller has checked it, surrogates included).  [any] */
void append_utf8(std::string& out, std::uint32_t cp);

/** Whether the code point has the Unicode White_Space property.  [any] */
bool is_white_space(std::uint32_t cp) noexcept;

/** The text without the characters of the Unicode White_Space property at
    both ends (the space, tab and line ends, no-break and ideographic spaces,
    ...); an ill-formed sequence is never white space.  [any] */
std::string_view trim_white_space(std::string_view text) noexcept;

/** The words of the text: the runs between characters of the Unicode
    White_Space property, a run of them counting as one separator and empty
    words left out; an ill-formed sequence belongs to a word.  [any] */
std::vector<std::string_view> split_white_space(std::string_view text);

/** The byte length of the UTF-8 sequence the byte `lead` starts, read from
    its high bits alone, and 1 for a byte that starts none: for stepping
    character by character through text that need not be well-formed.
    [any] */
constexpr std::size_t utf8_lead_length(unsigned char lead) noexcept {
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

/** `c` in lower case when it is an ASCII capital; every other byte as it
    is, whatever the locale.  [any] */
constexpr char ascii_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/** True when the texts are equal after mapping the ASCII letters to lower
    case; other bytes compare as they are.  [any] */
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

/** The text without the ASCII white space (" \t\n\r\f\v") at both ends;
    empty when nothing else is left.  [any] */
constexpr std::string_view trim_blanks(std::string_view text) noexcept {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace orvella
