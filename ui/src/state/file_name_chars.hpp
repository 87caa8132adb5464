#pragma once
// Which characters a file name made from a user's text keeps as they are:
// letters and digits of any script, the space, "-" and "_".  [any]

#include "orvella/editors/text_case.hpp"

#include <utf8proc.h>

namespace orvella::ui::detail {

inline bool keeps_in_file_name(utf8proc_int32_t c) {
    if (c == ' ' || c == '-' || c == '_')
        return true;
    return editors::is_letter_or_digit(c);
}

} // namespace orvella::ui::detail
