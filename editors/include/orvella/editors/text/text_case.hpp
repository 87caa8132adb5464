#pragma once
// Case mapping of UTF-8 text, one character at a time.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::editors {

/** The text with every character in its lower-case form; a byte that starts
    no valid character stays as it is.  [any] */
std::string lower_case(std::string_view text);

/** The text with every character in its upper-case form; a byte that starts
    no valid character stays as it is.  [any] */
std::string upper_case(std::string_view text);

/** True for a letter or a digit of any script (the Unicode letter and
    number categories), the characters names made from a user's text keep.
    [any] */
bool is_letter_or_digit(std::int32_t code_point);

} // namespace orvella::editors
