#pragma once
// STAND-IN for time stretch and pitch shift, which the analysis library does
// not offer yet: returns the channel unchanged. Stretched keys therefore load
// (and get their own peak cache) but play at the original timing and pitch
// until the real stretch replaces this header.  [worker]

#include <cstdint>
#include <span>
#include <vector>

namespace orvella::engine::detail {

inline std::vector<float> stretch_and_pitch(std::span<const float> channel, std::uint32_t /*rate*/,
                                            double /*factor*/, float /*semitones*/) {
    return { channel.begin(), channel.end() };
}

} // namespace orvella::engine::detail
