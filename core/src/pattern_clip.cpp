/*
 * Derives the step of a pattern clip from the beat at its start and caps the clip's length in such
 * steps. Both calculations need the same tempo map and sample rate.
 */
#include "orvella/core/pattern_clip.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>

namespace orvella {

// A beat of 24000 samples gives a step of 6000. The floors of 1 keep the rate above zero and let
// callers divide by the result.
double pattern_step_samples(const TempoMap& tempo, std::uint32_t sample_rate,
                            std::uint64_t clip_start) noexcept {
    const std::uint32_t rate = std::max<std::uint32_t>(sample_rate, 1);
    const double beat = tempo.sample_to_beat(clip_start, rate);
    const double b0 = static_cast<double>(tempo.beat_to_sample(rate, beat));
    const double b1 = static_cast<double>(tempo.beat_to_sample(rate, beat + 1.0));
    return std::max((b1 - b0) * 0.25, 1.0);
}

void bound_pattern_length(const TempoMap& tempo, std::uint32_t sample_rate, Clip& clip) noexcept {
    if (!is_pattern_clip(clip))
        return;
    constexpr std::uint64_t max_steps = k_max_pattern_bars * 16;
    const double step = pattern_step_samples(tempo, sample_rate, clip.start);
    // The steps as the grid counts them: the length over the step, rounded.
    if (round_to_u64(static_cast<double>(clip.length) / step) <= max_steps)
        return;
    // The step count can round to the limit, so this branch is reached only by lengths clearly
    // over it.
    clip.length = std::max<std::uint64_t>(round_to_u64(step * static_cast<double>(max_steps)), 1);
    clip.fade_in = std::min(clip.fade_in, clip.length);
    clip.fade_out = std::min(clip.fade_out, clip.length - clip.fade_in);
}

} // namespace orvella
