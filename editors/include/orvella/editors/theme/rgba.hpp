#pragma once
// Rgba: the interface's colour, four 8-bit channels with premultiplied alpha.
// A colour at opacity k has all four channels multiplied by k. The toolkit
// blends straight alpha; `Painter` converts in one place.  [any]

#include <bit>
#include <cstdint>

namespace orvella::editors {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    static constexpr Rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
        return {r, g, b, 255};
    }
    /** White at alpha a, premultiplied: (a, a, a, a). */
    static constexpr Rgba white_alpha(std::uint8_t a) noexcept { return {a, a, a, a}; }
    /** Black at alpha a. */
    static constexpr Rgba black_alpha(std::uint8_t a) noexcept { return {0, 0, 0, a}; }

    // As one word: compared member by member, the four bytes are tested one
    // after the other, and meshes compare a colour at every vertex.
    friend constexpr bool operator==(const Rgba& x, const Rgba& y) noexcept {
        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
    }
};

inline constexpr Rgba white{255, 255, 255, 255};
inline constexpr Rgba black{0, 0, 0, 255};
inline constexpr Rgba transparent{0, 0, 0, 0};

/** All four channels times k (0..1), rounded half away from zero.  [any] */
Rgba scale_opacity(Rgba color, float k) noexcept;

/** All four channels times k, plus 0.5, truncated, clamped: the colour at
    opacity k as the buttons, faders and meters compute it.  [any] */
Rgba at_opacity(Rgba color, float k) noexcept;

/** Red, green and blue times (1 − m), rounded half away from zero; opaque.
    [any] */
Rgba mixed_toward_black(Rgba color, float m) noexcept;

/** Per channel r, g, b: c1 + (c2 − c1) × t in single precision, rounded half
    away from zero, clamped to 0..255; opaque. The painters' `mix`.  [any] */
Rgba mix(Rgba c1, Rgba c2, float t) noexcept;

/** Moves a colour a fraction k toward a target: round(c + (target − c) × k),
    clamped; opaque. The theme's colour step (double precision).  [any] */
Rgba move_toward(Rgba color, Rgba target, double k) noexcept;

} // namespace orvella::editors
