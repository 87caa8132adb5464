#pragma once
/** What the drum trigger's editor keeps between frames for one insert
    window: the meter histories its hit display draws, the user's own
    sounds as this editor read them, the own sound being added, and the
    last pitch match with the key it was made for. Made empty with the window and dropped with it; never
    stored in the project.  [ui] */

#include "state/trigger_sounds.hpp"

#include "orvella/core/file_path.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

namespace orvella::ui::trigger {

/** One frame's "Detection" and "Input" meters, linear, at `time` on the
    toolkit's clock (seconds). */
struct LevelEntry {
    double time = 0.0;
    float detection = 0.0f;
    float input = 0.0f;
};

/** One hit the processor found, with its "Velocity" meter (0 to 1). */
struct HitEntry {
    double time = 0.0;
    float velocity = 0.0f;
};

/** The own sound the dialog is adding: a name typed, a file chosen, the
    drum it goes under (0 kick, 1 snare). */
struct NewOwnSound {
    std::string name{};
    std::optional<std::filesystem::path> file{};
    std::uint64_t kind = 0;
};

struct TriggerEditorState {
    /** Oldest first; the host drops entries older than 4.2 s. */
    std::deque<LevelEntry> level_history{};
    std::deque<HitEntry> hit_history{};
    /** The last "Hits" meter value the host saw. */
    std::optional<float> last_hit_count{};
    /** This editor's copy of the own sound list, read once. */
    TriggerSoundsSlot own_sounds{};
    /** While set, the host shows the own sound dialog over it. */
    std::optional<NewOwnSound> new_own_sound{};

    /** The last pitch match's text, shown under the "On the track" switch
        while it is on. */
    std::optional<std::string> match_message{};
    /** The key of the last match: drum, sound index and slot file. The
        file is none until a match was made, then none for an empty slot
        or the slot's path. */
    std::uint64_t match_kind = 0;
    std::uint64_t match_sound = 0;
    std::optional<std::optional<FilePath>> match_file{};
    /** The tune the last match set, or the tune it found when it failed. */
    float match_tune = 0.0f;
};

} // namespace orvella::ui::trigger
