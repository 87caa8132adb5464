#pragma once
// The one record form used by every debug text of this library
// ("Name { field: value, .. }"). These texts reach users inside error
// messages, so they are built in one place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::io::detail {

/** A text in double quotes with quotes, backslashes and control characters escaped. */
std::string quoted(std::string_view text);

std::string optional_text(const std::optional<std::string>& value);

template <class T>
std::string optional_number(const std::optional<T>& value) {
    return value ? "Some(" + std::to_string(*value) + ")" : std::string("None");
}

inline std::string_view boolean(bool b) { return b ? "true" : "false"; }

} // namespace orvella::io::detail
