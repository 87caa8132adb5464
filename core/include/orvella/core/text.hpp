#pragma once
/** UTF-8 checks for texts that come from outside (file names, paths).  [any] */

#include <cstdint>
#include <string>
#include <string_view>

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

} // namespace orvella
