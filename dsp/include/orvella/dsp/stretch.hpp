#pragma once
/** Time stretch and pitch shift of whole buffers held in memory, for clips
    whose stretch factor or pitch differs from the file's. A phase vocoder
    (frames of 4096, synthesis hop 1024, phases locked around spectral peaks,
    reset on transients) changes the length; the resampler then changes the
    pitch. The media loader renders one channel after another on its own
    thread; nothing here runs in real time. Both functions allocate their
    result and never fail; empty in gives empty out.  [worker] */

#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

/** The samples about `ratio` times as long (ratio clamped to 0.1..10) at the
    same pitch: exactly round(ratio * n) samples; a copy when the ratio is
    within 1e-6 of 1.  [worker] */
std::vector<float> time_stretch(std::span<const float> samples, double ratio);

/** The samples `ratio` times as long (output length over input length) and
    `semitones` higher, at the given sample rate: exactly round(ratio * n)
    samples. Shifts under 0.001 semitones only stretch.  [worker] */
std::vector<float> stretch_and_pitch(std::span<const float> samples, std::uint32_t rate_hz, double ratio,
                                     float semitones);

} // namespace orvella::dsp
