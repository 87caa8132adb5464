#pragma once
// Which characters a file name made from a user's text keeps as they are:
// letters and digits of any script, the space, "-" and "_".  [any]

#include <utf8proc.h>

namespace orvella::ui::detail {

inline bool keeps_in_file_name(utf8proc_int32_t c) {
    if (c == ' ' || c == '-' || c == '_')
        return true;
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

} // namespace orvella::ui::detail
