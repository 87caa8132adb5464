/*
 * Writes an optional string as Some(quoted text) or None.
 */
#include "debug_text.hpp"

namespace orvella::io::detail {

std::string optional_text(const std::optional<std::string>& value) {
    return value ? "Some(" + quoted_text(*value) + ")" : std::string("None");
}

} // namespace orvella::io::detail
