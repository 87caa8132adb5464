#pragma once
/** UTF-8 checks for texts that come from outside (file names, paths).  [any] */

#include <string>
#include <string_view>

namespace orvella {

/** True when the bytes are well-formed UTF-8 (no overlong forms, no
    surrogates, nothing above U+10FFFF).  [any] */
bool is_valid_utf8(std::string_view bytes) noexcept;

/** The text with every ill-formed sequence replaced by U+FFFD, one
    replacement per maximal ill-formed subpart.  [any] */
std::string utf8_lossy(std::string_view bytes);

} // namespace orvella
