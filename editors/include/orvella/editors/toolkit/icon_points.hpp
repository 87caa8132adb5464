#pragma once
// Characters past U+FFFF, which the toolkit's 16-bit characters cannot hold
// and would draw as "?", shown as the icon font's pictures of them at
// private code points.  [any]

#include <string>
#include <string_view>

namespace orvella::editors {

inline constexpr std::string_view speaker_icon = "\xEE\xA4\x8F"; // U+E90F for U+1F50A

/** The text with each character past U+FFFF that the icon font pictures
    (U+1F3E0 as `house_icon`, U+1F4C1 as `folder_icon`, U+1F50A as
    `speaker_icon`) replaced by its picture's private point.  [any] */
std::string icon_stand_ins(std::string_view text);

} // namespace orvella::editors
