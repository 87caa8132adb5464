#pragma once
/** RecordCell: the punch window and recording flags of one track, written by
    the recording control on the interface thread and read once per block by
    the track's clip player and monitor node.  [any] */

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvella::engine {

struct RecordCell {
    std::atomic<std::uint64_t> start { 0 };           // stream frame
    std::atomic<std::uint64_t> end { UINT64_MAX };    // UINT64_MAX: no end
    std::atomic<bool> recording { false };
    std::atomic<bool> punch_monitor { false };
};

using SharedRecordCell = std::shared_ptr<RecordCell>;

/** The share of frame k inside the window [start, end) widened by r-frame
    ramps: 0 outside, 1 inside, linear in between.  [audio] */
inline float record_window(std::uint64_t k, std::uint64_t start, std::uint64_t end, std::uint64_t r) noexcept {
    if (k < start) {
        const std::uint64_t before = start - k;
        return before < r ? 1.0f - static_cast<float>(before) / static_cast<float>(r) : 0.0f;
    }
    if (k < end)
        return 1.0f;
    const std::uint64_t after = k - end + 1;
    return after < r ? 1.0f - static_cast<float>(after) / static_cast<float>(r) : 0.0f;
}

} // namespace orvella::engine
