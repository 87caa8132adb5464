#pragma once
/** Small measuring helpers of the analysis code: how well a chroma vector
    fits a key profile, and the level and harmonics of a 100 Hz test tone.
    Pure, allocation-free, callable from any thread.  [any] */

#include <array>
#include <cstddef>
#include <span>

namespace orvella::dsp {

/** The Pearson correlation (-1..1) of profile[j] with chroma[(tonic + j) mod 12].  [any] */
float profile_correlation(const std::array<float, 12>& chroma, const std::array<float, 12>& profile,
                          std::size_t tonic) noexcept;

/** Of samples [start, start + count) of a signal at 48 kHz (Goertzel filters
    at 100, 200 and 300 Hz): the fundamental in dB re `reference` amplitude,
    the 2nd and 3rd harmonics in dB re the fundamental; each at least -200.
    The range must lie inside the samples.  [any] */
std::array<float, 3> tone_harmonics(std::span<const float> samples, std::size_t start, std::size_t count,
                                    float reference) noexcept;

} // namespace orvella::dsp
