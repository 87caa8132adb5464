#pragma once
// Unsigned numbers written inside names: the ids that key a map in an older
// file, the version number in a kept version's file name.  [any]

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella::project_file {

/** Decimal digits with an optional leading "+" and nothing else, worth at
    most `max`; none for anything else, overflow included.  [any] */
inline std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (n > (max - digit) / 10)
            return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

} // namespace orvella::project_file
