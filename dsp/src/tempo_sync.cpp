#include <orvella/dsp/tempo_sync.hpp>

#include <orvella/dsp/chain_params.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>

namespace orvella::dsp {

std::size_t sync_note_index(float value) noexcept {
    return std::min<std::size_t>(round_to_u32(static_cast<double>(value)), 14);
}

double sync_note_beats(float value) noexcept {
    // The shared list is sorted by length: find the entry by its choice.
    const std::size_t index = sync_note_index(value);
    for (const auto& division : sync_divisions()) {
        if (division.choice == index) {
            return static_cast<double>(division.beats);
        }
    }
    return 1.0;
}

double sync_note_seconds(float value, double bpm) noexcept {
    return sync_note_beats(value) * 60.0 / std::max(bpm, 1.0);
}

} // namespace orvella::dsp
