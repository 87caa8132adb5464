#pragma once
/** Reaching into an edit entry whatever its kind: its region list (none for
    normalize and moves) and its own level (background, breaths, gain and
    sibilants only); a new entry for a chip kind; the index of the gain
    entries among the kinds; and how far apart two positions lie, as the
    hit moves measure it.  [any] */

#include <orvella/ui/timeline/audio_editor/audio_editor.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace orvella::ui {

/** The gain entries' index among an entry's kinds (`repair.index()`). */
inline constexpr std::size_t k_gain_kind = 3;

/** |a − b| without wrapping.  [any] */
inline std::uint64_t gap(std::uint64_t a, std::uint64_t b) noexcept { return a > b ? a - b : b - a; }

inline std::vector<AudioEdits::Region>* entry_region_list(AudioEdits::Entry& entry) noexcept {
    return std::visit(
        [](auto& repair) -> std::vector<AudioEdits::Region>* {
            if constexpr (requires { repair.regions; })
                return &repair.regions;
            else
                return nullptr;
        },
        entry.repair);
}

inline float* entry_level(AudioEdits::Entry& entry) noexcept {
    return std::visit(
        [](auto& repair) -> float* {
            using T = std::decay_t<decltype(repair)>;
            if constexpr (std::is_same_v<T, AudioEdits::Background> || std::is_same_v<T, AudioEdits::Breaths> ||
                          std::is_same_v<T, AudioEdits::Gain> || std::is_same_v<T, AudioEdits::Sibilants>)
                return &repair.db;
            else
                return nullptr;
        },
        entry.repair);
}

/** The power mean of the frames [a, b) (b limited to the frames) louder
    than the loudest less 20 dB; with none, frame a's level, else -110.  [any] */
float gated_level(std::span<const float> levels, std::uint64_t a, std::uint64_t b);

/** A new entry of the kind's repair over `regions`, on, level 0; a
    background entry records `threshold_db`; Hits give an empty moves entry. */
AudioEdits::Entry new_kind_entry(ChipKind kind, std::vector<AudioEdits::Region> regions, float threshold_db);

} // namespace orvella::ui
