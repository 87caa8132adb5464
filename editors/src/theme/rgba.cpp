/*
 * Does per-channel arithmetic on 8-bit colours: the public functions compute each channel in
 * floating point, then pass it through a helper that rounds it and clamps it to 0..255. at_opacity
 * and scale_opacity scale alpha along with the colour, while the other three ignore the alpha they
 * are given and return 255.
 */
#include <orvella/editors/theme/rgba.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::editors {
namespace {

std::uint8_t to_byte(double v) noexcept {
    const double r = round_half_away(v);
    // Written so that NaN lands on 0 instead of reaching the conversion.
    return r > 0.0 ? static_cast<std::uint8_t>(std::min(r, 255.0)) : 0;
}

std::uint8_t to_byte_f(float v) noexcept {
    // Single precision throughout, as the painters compute.
    const float r = std::round(v);
    return r > 0.0f ? static_cast<std::uint8_t>(std::min(r, 255.0f)) : 0;
}

// Rounds by adding a half and cutting: 255 at 0.5 gives 127.5, then 128.0, so 128. A k above 1
// saturates at 255, and a negative or NaN product ends at 0.
std::uint8_t opacity_channel(std::uint8_t c, float k) noexcept {
    const float v = std::trunc(static_cast<float>(c) * k + 0.5f);
    return v > 0.0f ? static_cast<std::uint8_t>(std::min(v, 255.0f)) : 0;
}

} // namespace

Rgba at_opacity(Rgba c, float k) noexcept {
    return {opacity_channel(c.r, k), opacity_channel(c.g, k), opacity_channel(c.b, k), opacity_channel(c.a, k)};
}

Rgba mixed_toward_black(Rgba c, float m) noexcept {
    const float keep = 1.0f - m;
    return {to_byte_f(static_cast<float>(c.r) * keep), to_byte_f(static_cast<float>(c.g) * keep),
            to_byte_f(static_cast<float>(c.b) * keep), 255};
}

Rgba scale_opacity(Rgba c, float k) noexcept {
    return {to_byte_f(static_cast<float>(c.r) * k), to_byte_f(static_cast<float>(c.g) * k),
            to_byte_f(static_cast<float>(c.b) * k), to_byte_f(static_cast<float>(c.a) * k)};
}

// t is not clamped: 100 toward 200 gives 125 at 0.25, and 300 at 2, which to_byte_f cuts to 255.
Rgba mix(Rgba c1, Rgba c2, float t) noexcept {
    auto channel = [t](std::uint8_t a, std::uint8_t b) {
        const float fa = a;
        return to_byte_f(fa + (static_cast<float>(b) - fa) * t);
    };
    return {channel(c1.r, c2.r), channel(c1.g, c2.g), channel(c1.b, c2.b), 255};
}

Rgba move_toward(Rgba c, Rgba target, double k) noexcept {
    auto channel = [k](std::uint8_t a, std::uint8_t b) {
        return to_byte(a + (static_cast<double>(b) - a) * k);
    };
    return {channel(c.r, target.r), channel(c.g, target.g), channel(c.b, target.b), 255};
}

} // namespace orvella::editors
