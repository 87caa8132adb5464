/*
 * Tabulates the powers of a smoothing coefficient, so that objects prepared with the same
 * coefficient and block length share one table.
 */
#include "orvella/engine/gain_ramp.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace orvella::engine {

void RmsWeights::prepare(std::uint32_t rate, std::size_t max_frames) {
    k_ = rms_coefficient(rate);
    if (max_frames == 0) {
        table_.reset();
        return;
    }
    // One table per coefficient and length while any strip holds it.
    static std::mutex mutex;
    static std::map<std::pair<float, std::size_t>, std::weak_ptr<const Table>> tables;
    std::lock_guard lock(mutex);
    // The map holds weak references only: the objects prepared own the table, and it goes with the
    // last of them.
    std::weak_ptr<const Table>& slot = tables[{ k_, max_frames }];
    if (auto held = slot.lock()) {
        table_ = std::move(held);
        return;
    }
    auto table = std::make_shared<Table>();
    table->length = max_frames;
    table->decay.resize(max_frames + 1);
    table->weights.resize(max_frames);
    const double k = k_;
    double power = 1.0;
    // With k = 0.5 and 3 frames, `decay` is 1, 0.5, 0.25, 0.125 and `weights` is 0.125, 0.25, 0.5:
    // the last frame weighs most.
    for (std::size_t n = 0; n <= max_frames; ++n) {
        table->decay[n] = static_cast<float>(power);
        if (n < max_frames)
            table->weights[max_frames - 1 - n] = static_cast<float>((1.0 - k) * power);
        power *= k;
    }
    table_ = table;
    slot = table_;
    std::erase_if(tables, [](const auto& entry) { return entry.second.expired(); });
}

} // namespace orvella::engine
