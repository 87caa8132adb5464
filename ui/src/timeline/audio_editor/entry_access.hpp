#pragma once
/** Reaching into an edit entry whatever its kind: its region list (none for
    normalize and moves) and its own level (background, breaths, gain and
    sibilants only); and a new entry for a chip kind.  [any] */

#include <orvella/ui/timeline/audio_editor/audio_editor.hpp>

#include <span>
#include <variant>
#include <vector>

namespace orvella::ui {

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
