#pragma once
/** What the assistant's pictures of a stereo signal are drawn from: a
    spectrogram grid on a logarithmic frequency axis, short-term loudness at
    evenly spaced points, and the mid signal's extremes per column. Pure;
    run on their caller's thread.  [worker] */

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace orvella::dsp {

/** columns x rows levels in dB (column c, row r at c + columns x r; row 0 the
    lowest band from low_hz), the loudest cell at 0; all -120 under 4096
    frames.  [worker] */
std::vector<float> spectrogram_grid(std::span<const float> left, std::span<const float> right, std::uint32_t rate,
                                    float low_hz, float high_hz, std::size_t columns, std::size_t rows);

/** Short-term loudness (LUFS) after each of `points` even steps through the signal.  [worker] */
std::vector<float> waveform_with_loudness(std::span<const float> left, std::span<const float> right,
                                          std::uint32_t rate, std::size_t points);

/** (minimum, maximum) of the mid signal in each of `columns` even columns,
    both bounded by 0.  [worker] */
std::vector<std::pair<float, float>> waveform_columns(std::span<const float> left, std::span<const float> right,
                                                      std::size_t columns);

} // namespace orvella::dsp
