/*
 * Moves colours toward white, black or another colour and fades them. Each function works channel
 * by channel through clamp_channel; the three that change only r, g and b then pass through
 * under_alpha, while scaled treats alpha like the rest and skips it.
 */
#include "timeline/draw/colors.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui::timeline {
namespace {

std::uint8_t clamp_channel(float v) noexcept {
    // Written as a negated test so that a NaN also gives 0 and never reaches the cast, which is
    // undefined for it.
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= 255.0f) {
        return 255;
    }
    return static_cast<std::uint8_t>(v);
}

/** The new r, g, b under the colour's alpha; a = 0 stays transparent. */
Rgba under_alpha(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) noexcept {
    if (a == 0) {
        return editors::transparent;
    }
    if (a == 255) {
        return {r, g, b, 255};
    }
    return {times_alpha(r, a), times_alpha(g, a), times_alpha(b, a), a};
}

} // namespace

Rgba toward_white(Rgba c, float f) noexcept {
    const auto step = [f](std::uint8_t x) {
        return clamp_channel(static_cast<float>(x) + (255.0f - static_cast<float>(x)) * f);
    };
    return under_alpha(step(c.r), step(c.g), step(c.b), c.a);
}

Rgba toward_black(Rgba c, float f) noexcept {
    const float k = 1.0f - f;
    const auto step = [k](std::uint8_t x) { return clamp_channel(static_cast<float>(x) * k); };
    return under_alpha(step(c.r), step(c.g), step(c.b), c.a);
}

Rgba scaled(Rgba c, float f) noexcept {
    // Adding 0.5 before the truncation rounds to nearest: 255 at f = 0.18 gives 46.4, stored as
    // 46.
    const auto step = [f](std::uint8_t x) { return clamp_channel(static_cast<float>(x) * f + 0.5f); };
    return {step(c.r), step(c.g), step(c.b), step(c.a)};
}

Rgba lerp_color(Rgba p, Rgba q, float t) noexcept {
    const auto step = [t](std::uint8_t a, std::uint8_t b) {
        return clamp_channel(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t);
    };
    return under_alpha(step(p.r, q.r), step(p.g, q.g), step(p.b, q.b), p.a);
}

} // namespace orvella::ui::timeline
