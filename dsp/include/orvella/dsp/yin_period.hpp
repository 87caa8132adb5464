#pragma once
/** The period picker of the YIN pitch method, shared by the tuner and the
    track analysis: absolute threshold on a cumulative-mean-normalised
    difference curve, descent to the local minimum, parabolic refinement.
    Pure and allocation-free.  [any] */

#include <cstddef>
#include <optional>
#include <span>

namespace orvella::dsp {

struct YinPeriod {
    float period = 0.0f;     // samples, fractional
    float confidence = 0.0f; // 1 - d'(minimum), 0..1
};

/** Picks the period from d' (index = lag) between min_lag (at least 2) and
    last_lag (exclusive for the search; d' must be known up to last_lag + 1).
    No result when no value falls below 0.15. A d' shorter than last_lag + 2
    values is searched only as far as it reaches.  [any] */
std::optional<YinPeriod> yin_period(std::span<const float> d, std::size_t min_lag,
                                    std::size_t last_lag) noexcept;

} // namespace orvella::dsp
