#pragma once
/** The amp rig's nine built-in cabinet impulse responses, in the order of the
    rig's "cab" choices ("4x12 V30" ... "1x15 bass"). They are embedded as
    raw little-endian 32-bit floats at 48000 Hz, rendered from a speaker and
    box model of each label by scripts/render-cabinets.

    Everything here allocates and runs off the audio thread.  */

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

inline constexpr std::size_t k_cabinet_count = 9;

/** Sample counts of the embedded responses at 48000 Hz.  [any] */
inline constexpr std::array<std::size_t, k_cabinet_count> k_cabinet_lengths {
    998, 1000, 896, 192, 192, 768, 192, 896, 511
};

/** The embedded response `index` (below k_cabinet_count) at 48000 Hz.  [worker] */
std::vector<float> builtin_cabinet(std::size_t index);

/** A 48000 Hz response brought to `rate_hz` by linear interpolation
    (trunc(L / ratio) samples, ratio = 48000 / rate), then divided by its RMS
    magnitude over 32 frequencies from 100 Hz to 5000 Hz.  [worker] */
std::vector<float> cabinet_at_rate(std::span<const float> response_48k, std::uint32_t rate_hz);

} // namespace orvella::dsp
