#pragma once
// The one record form used by every debug text of this library
// ("Name { field: value, .. }"). These texts reach users inside error
// messages, so they are built in one place; texts inside them are quoted
// by core's quoted_text.

#include "orvella/core/debug_text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::io::detail {

std::string optional_text(const std::optional<std::string>& value);

template <class T>
std::string optional_number(const std::optional<T>& value) {
    return value ? "Some(" + std::to_string(*value) + ")" : std::string("None");
}

inline std::string_view boolean(bool b) { return b ? "true" : "false"; }

} // namespace orvella::io::detail
