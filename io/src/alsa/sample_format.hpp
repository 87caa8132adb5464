#pragma once
// The interleaved sample formats the ALSA back-end drives, best first, and
// the conversions between them and the engine's planar floats. Capture
// scales by powers of two (full negative scale reads as -1.0); playback
// multiplies by 2^(n-1) - 1 after clamping floats to [-1, 1], truncates, and
// turns NaN into 0. Float devices get the value as it is.  [audio]

#include <cstddef>
#include <cstdint>

namespace orvella::io::alsa {

enum class SampleFormat : std::uint8_t { F32, S32, S24_3, S16 };

inline constexpr SampleFormat k_formats_by_preference[] = { SampleFormat::F32, SampleFormat::S32,
                                                            SampleFormat::S24_3, SampleFormat::S16 };

std::size_t bytes_per_sample(SampleFormat format) noexcept;

/** Reads the sample at `bytes` as a float.  [audio] */
float sample_to_float(SampleFormat format, const std::uint8_t* bytes) noexcept;

/** Writes `x` at `bytes` in the device's format.  [audio] */
void float_to_sample(SampleFormat format, float x, std::uint8_t* bytes) noexcept;

} // namespace orvella::io::alsa
