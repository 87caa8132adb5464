#include "dither.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::media {

std::int32_t quantize_sample(float x, int bits, float dither_lsb) noexcept {
    const float scale = std::ldexp(1.0f, bits - 1);
    // Single precision on purpose: every export of the same audio must give the
    // same integers on every machine (no contraction, no fast-math).
    const float scaled = x * scale + dither_lsb;
    if (std::isnan(scaled))
        return 0;
    // std::round: halves away from zero, whatever the rounding mode.
    const float rounded = std::round(scaled);
    const float clamped = std::clamp(rounded, -scale, scale - 1.0f);
    return static_cast<std::int32_t>(clamped);
}

} // namespace orvella::media
