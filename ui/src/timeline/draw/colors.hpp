#pragma once
// The colour steps of the timeline's painters, on premultiplied RGBA8. Each
// rule is integer-exact so that a painted pixel is the same on every build:
// results are truncated, then put back under the colour's own alpha with the
// rounded x·a/255 of the toolkit's blending.  [any]

#include <orvella/editors/theme/rgba.hpp>

namespace orvella::ui::timeline {

using editors::Rgba;

/** x·a/255 rounded to nearest, as (t + (t >> 8)) >> 8 with t = x·a + 128. */
constexpr std::uint8_t times_alpha(std::uint32_t x, std::uint32_t a) noexcept {
    const std::uint32_t t = x * a + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

/** r, g, b moved a fraction f toward 255 (truncated), then under alpha. */
Rgba toward_white(Rgba color, float f) noexcept;
/** r, g, b times (1 − f) (truncated), then under alpha. */
Rgba toward_black(Rgba color, float f) noexcept;
/** All four channels, alpha too, times f plus 0.5, truncated and clamped:
    the colour at opacity f. */
Rgba scaled(Rgba color, float f) noexcept;
/** r, g, b from p toward q by t (truncated, clamped), under p's alpha; a
    transparent p stays transparent. */
Rgba lerp_color(Rgba p, Rgba q, float t) noexcept;

} // namespace orvella::ui::timeline
