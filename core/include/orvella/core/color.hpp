#pragma once
/** Color: three 8-bit channels, as tracks and groups carry them.  [any] */

#include <cstdint>

namespace orvella {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace orvella
