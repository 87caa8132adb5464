#pragma once
// File names made from a user's text (presets, chains, exported tracks) and
// from processor identifiers: which characters pass into a name unchanged.
// Letters and digits of every script always do; everything else becomes "_",
// so that no name reaches into another folder.

#include <string>
#include <string_view>

namespace orvella::editors {

/** The text with each letter or digit of any script and each character of
    `also_kept` (ASCII) unchanged, and every other character, and every byte
    that starts no character, replaced by "_". Nothing is trimmed.  [any] */
std::string file_name_characters(std::string_view text, std::string_view also_kept);

/** The stem of a file named after a user's text: letters and digits of any
    script, the space, "-" and "_" unchanged, every other character "_", then
    spaces trimmed from both ends. Empty for a text of nothing but spaces.  [any] */
std::string file_name_stem(std::string_view text);

} // namespace orvella::editors
