#pragma once
// Case mapping of UTF-8 text, one character at a time.

#include <string>
#include <string_view>

namespace orvella::editors {

/** The text with every character in its lower-case form; a byte that starts
    no valid character stays as it is.  [any] */
std::string lower_case(std::string_view text);

/** The text with every character in its upper-case form; a byte that starts
    no valid character stays as it is.  [any] */
std::string upper_case(std::string_view text);

} // namespace orvella::editors
