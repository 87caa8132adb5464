#pragma once
/** Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or values
    beyond U+10FFFF). Arguments and environment values must be text.  [any] */

#include <string_view>

namespace orvella::app {

bool is_valid_utf8(std::string_view bytes);

} // namespace orvella::app
