#pragma once
/** Clip records: the Clip of a track lane, the MIDI Note and ControlPoint of
    a MIDI clip, and the TakeInfo of a recorded clip.

    A clip is a MIDI clip exactly when `notes` is present (even empty). Its
    note list, controller list and audio edits sit in shared boxes: copying a
    clip shares them, and a change goes through notes_make_mut /
    controls_make_mut (or a new box for the edits), so that copies of the
    project for undo and for the engine stay cheap.  [ui] */

#include "orvella/core/audio_edits.hpp"
#include "orvella/core/automation_lane.hpp"
#include "orvella/core/enum_names.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/core/shared.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

/** Shape of a clip fade. */
enum class FadeShape : std::uint8_t { EqualPower, Linear, Fast, Slow, SCurve };
template <>
struct EnumNames<FadeShape> {
    static constexpr std::array<std::string_view, 5> names{ "EqualPower", "Linear", "Fast", "Slow",
                                                            "SCurve" };
};

/** One MIDI note; `start` is on the clip's content time line. */
struct Note {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    std::uint8_t probability = 100; ///< percent; 100 always plays
    bool muted = false;

    friend bool operator==(const Note&, const Note&) = default;
};

/** One MIDI controller value; controller 0..127 is a CC, 128 pitch bend,
    129 channel pressure. */
struct ControlPoint {
    std::uint64_t time = 0;
    std::uint16_t controller = 0;
    float value = 0.0f; ///< 0..1
    std::uint8_t channel = 0;

    friend bool operator==(const ControlPoint&, const ControlPoint&) = default;
};

/** The take record of a recorded clip. */
struct TakeInfo {
    std::uint32_t number = 0;
    std::optional<std::string> section{};
    std::uint8_t rating = 0;
    std::uint64_t clipped = 0;
    std::vector<std::uint64_t> dropouts{};

    friend bool operator==(const TakeInfo&, const TakeInfo&) = default;
};

using NoteList = std::vector<Note>;
using ControlList = std::vector<ControlPoint>;

// Notes hold no floating-point value, so a shared note list equals itself.
template <>
struct SharedIdentityEqual<NoteList> : std::true_type {};

/** A stretch closer to 1 than this is no stretch: the project file leaves it
    out, and a read makes it exactly 1, so that what is read saves and reads
    back equal. */
inline constexpr double k_unit_stretch_tolerance = 1e-12;

/** One clip on a track lane. Times are samples at the project rate. */
struct Clip {
    std::uint64_t id = 0;
    std::uint64_t source = 0; ///< the Source played; 0 on a MIDI clip
    std::string name{};
    std::uint64_t start = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    float gain_db = 0.0f;
    std::uint64_t fade_in = 0;
    std::uint64_t fade_out = 0;
    FadeShape fade_shape = FadeShape::EqualPower;
    std::optional<FadeShape> fade_out_shape{};
    bool muted = false;
    double stretch = 1.0;
    float pitch = 0.0f; ///< semitones
    std::optional<Shared<ControlList>> controls{};
    std::optional<Shared<NoteList>> notes{};
    std::vector<std::uint8_t> variations{};
    std::map<std::uint8_t, std::string> variation_names{};
    std::optional<TakeInfo> take{};
    std::vector<Insert> inserts{}; ///< clip effects
    std::vector<AutomationLane> automation{};
    std::optional<Shared<AudioEdits>> edits{};

    /** End of the clip: start + length (saturating).  [any] */
    std::uint64_t end() const noexcept { return saturating_add(start, length); }
    bool is_midi() const noexcept { return notes.has_value(); }

    friend bool operator==(const Clip&, const Clip&) = default;
};

/** The note list of a clip box for change, copied first when shared.  [ui] */
inline NoteList& notes_make_mut(Shared<NoteList>& box) {
    return box.make_mut();
}
/** The controller list of a clip box for change, copied first when shared.  [ui] */
inline ControlList& controls_make_mut(Shared<ControlList>& box) {
    return box.make_mut();
}

} // namespace orvella
