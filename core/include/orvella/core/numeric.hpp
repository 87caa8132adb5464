#pragma once
/** Numeric helpers shared by the whole system: rounding half away from zero,
    saturating conversions from floating point to unsigned integers, and
    saturating integer arithmetic.

    Positions, lengths and ids are unsigned 64-bit counts; anything computed
    in floating point comes back through these helpers so that a NaN, a
    negative value or an overflow never wraps round or hits undefined
    behaviour. All functions are pure, allocate nothing and may be called on
    any thread, the audio thread included.  [any] */

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvella {

/** Rounds to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3).
    NaN and infinities pass through.  [any] */
inline double round_half_away(double x) noexcept {
    return std::round(x);
}

/** Converts to u64 by truncation toward zero, saturating: NaN and anything at
    or below 0 give 0, anything at or above 2^64 gives the u64 maximum.  [any] */
inline std::uint64_t saturate_u64(double x) noexcept {
    if (!(x > 0.0))
        return 0;
    // 2^64 is exactly representable; every double below it converts safely.
    if (x >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

/** Converts to u32 by truncation toward zero, saturating like saturate_u64.  [any] */
inline std::uint32_t saturate_u32(double x) noexcept {
    if (!(x > 0.0))
        return 0;
    if (x >= 4294967296.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(x);
}

/** Converts to i64 by truncation toward zero, saturating at both ends; NaN
    gives 0.  [any] */
inline std::int64_t saturate_i64(double x) noexcept {
    if (std::isnan(x))
        return 0;
    // 2^63 is exact as a double; anything at or past it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (x >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (x <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

/** Rounds half away from zero, then converts to u64 saturating (NaN gives 0).  [any] */
inline std::uint64_t round_to_u64(double x) noexcept {
    return saturate_u64(round_half_away(x));
}

/** Rounds half away from zero, then converts to u32 saturating (NaN gives 0).  [any] */
inline std::uint32_t round_to_u32(double x) noexcept {
    return saturate_u32(round_half_away(x));
}

/** a + b, stopping at the u64 maximum.  [any] */
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t sum = a + b;
    return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

/** a - b, stopping at 0.  [any] */
inline std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) noexcept {
    return a > b ? a - b : 0;
}

/** a + b for u32, stopping at the u32 maximum.  [any] */
inline std::uint32_t saturating_add_u32(std::uint32_t a, std::uint32_t b) noexcept {
    std::uint32_t sum = a + b;
    return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

/** Adds a signed shift to an unsigned position: below 0 gives 0, above the
    u64 range gives the u64 maximum.  [any] */
inline std::uint64_t saturating_offset(std::uint64_t position, std::int64_t shift) noexcept {
    if (shift >= 0)
        return saturating_add(position, static_cast<std::uint64_t>(shift));
    // -(INT64_MIN) does not fit an int64; go through the unsigned magnitude.
    std::uint64_t magnitude = static_cast<std::uint64_t>(-(shift + 1)) + 1;
    return saturating_sub(position, magnitude);
}

/** Narrows a double to a float the way a file reader must: values beyond the
    float range become infinities of their sign (a plain cast would be
    undefined), NaN stays NaN.  [any] */
inline float narrow_to_f32(double x) noexcept {
    constexpr double max = static_cast<double>(std::numeric_limits<float>::max());
    if (x > max) {
        // Values that round to FLT_MAX under round-to-nearest still do.
        constexpr double half_ulp_above = max + 0x1p103;
        return x < half_ulp_above ? std::numeric_limits<float>::max()
                                  : std::numeric_limits<float>::infinity();
    }
    if (x < -max) {
        constexpr double half_ulp_below = -max - 0x1p103;
        return x > half_ulp_below ? -std::numeric_limits<float>::max()
                                  : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(x);
}

/** Whether `x` lies at or past the largest finite float: an infinity, or
    where a reader and `saturate_to_finite` leave a number no float holds
    (a file's 1e308). NaN is neither.  [any] */
inline bool at_float_limit(double x) noexcept {
    return std::fabs(x) >= static_cast<double>(std::numeric_limits<float>::max());
}

/** A float made finite the way a gain, level, bound or parameter is kept: an
    infinity becomes the largest finite float of its sign (a fader driven to
    the top stays at the top), NaN becomes 0.  [any] */
inline float saturate_to_finite(float x) noexcept {
    if (std::isnan(x))
        return 0.0f;
    constexpr float max = std::numeric_limits<float>::max();
    return x > max ? max : (x < -max ? -max : x);
}

} // namespace orvella
