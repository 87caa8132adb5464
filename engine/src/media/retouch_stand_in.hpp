#pragma once
// STAND-IN for the retouch repairs of the analysis library, which does not
// offer them yet. The gain pass is complete (every level-changing edit kind
// goes through it); normalisation, click, clipping and sibilance repair and
// the splices of moves and shortenings leave the audio unchanged for now.  [worker]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvella::engine::detail {

/** A stretch of source samples [start, end) to bring to gain_db; -80 dB or
    less silences it. */
struct GainRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    float gain_db = 0.0f;
};

/** Scales each region with linear ramps of `ramp_ms` inside both edges (at
    most half the region), so the first and last samples stay unchanged.
    Overlapping regions multiply: their gains in dB add up.  [worker] */
inline void apply_gain_regions(std::vector<std::vector<float>>& channels, std::uint32_t rate,
                               const std::vector<GainRegion>& regions, float ramp_ms) {
    const auto ramp = static_cast<std::uint64_t>(
        std::floor(static_cast<double>(rate) * std::max(static_cast<double>(ramp_ms), 0.0) / 1000.0));
    for (const GainRegion& region : regions) {
        const double depth =
            region.gain_db <= -80.0f ? -1.0 : std::pow(10.0, static_cast<double>(region.gain_db) / 20.0) - 1.0;
        for (std::vector<float>& x : channels) {
            const std::uint64_t end = std::min<std::uint64_t>(region.end, x.size());
            if (region.start >= end)
                continue;
            const std::uint64_t r = std::max<std::uint64_t>(1, std::min(ramp, (end - region.start) / 2));
            for (std::uint64_t i = region.start; i < end; ++i) {
                const std::uint64_t dist = std::min(i - region.start, end - 1 - i);
                const double reach = std::min(static_cast<double>(dist) / static_cast<double>(r), 1.0);
                x[i] = static_cast<float>(static_cast<double>(x[i]) * (1.0 + depth * reach));
            }
        }
    }
}

} // namespace orvella::engine::detail
