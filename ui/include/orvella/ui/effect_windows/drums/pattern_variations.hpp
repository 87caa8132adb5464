#pragma once
/** The variations of a drum pattern as the sequencer edits them: B, the
    fill, further letters C to Z and sections (intro, bridge, outro) added
    as bars, the bars of the shown variation cleared, and the notes re-timed
    for a new swing. Each edit is at most one undo step of the document of
    the sequencer's host and changes nothing when the host is not on a
    track; afterwards it sets the variation shown.

    Bars with the same value (other than none) hold the same notes; every
    edit works on the effective bar list (`bar_variations`) and stores the
    whole resulting list.

    Interface thread.  [ui] */

#include "orvella/ui/effect_windows/drums/bar_operations.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
class Document;
class InsertParamHost;
}

namespace orvella::ui::drums {

/** The pointer gesture in progress on the step grid. */
enum class GridGesture : std::uint8_t { Pressed = 0, Painting = 1, Label = 2, Velocity = 3, Idle = 255 };

/** One voice on one step of the bar shown (0 to 15). */
struct StepRef {
    std::size_t pad = 0;
    std::uint64_t step = 0;

    friend bool operator==(const StepRef&, const StepRef&) = default;
};

/** What one drum sequencer keeps from frame to frame, never saved. The
    swing lives here only: the clip's notes carry it in their timing. */
struct SequencerState {
    std::uint8_t shown_variation = VARIATION_A;
    float swing = 50.0f;
    std::optional<std::size_t> pending_rhythm{};
    /** Bars of the next new pattern, 1 to 64. */
    std::uint32_t new_pattern_bars = 4;
    std::map<std::uint8_t, std::string> typed_names{};
    /** The clip the tab showed last frame; none when the track has none. */
    std::optional<std::uint64_t> shown_clip{};
    /** The step whose right-click menu is open. */
    std::optional<StepRef> step_menu{};
    GridGesture gesture = GridGesture::Idle;
    /** Pressed: 1 when the pressed step was set; painting: 1 to set steps,
        0 to clear them; velocity: the step's velocity at the drag's start. */
    std::uint8_t gesture_value = 0;
    /** The pointer's height at the press, points. */
    float press_y = 0.0f;
    std::uint64_t gesture_pad = 0;
    std::uint64_t gesture_step = 0;
};

/** The pattern as the sequencer holds it for one frame. */
struct SequencerPattern {
    std::uint64_t clip_id = 0;
    std::uint64_t clip_start = 0;
    std::map<std::uint8_t, std::string> variation_names{};
    std::uint64_t track_id = 0;
    NoteList notes{};
    StepGrid grid{};
    std::vector<std::uint8_t> bars{}; ///< the effective list, one value per bar
};

/** Clip `clip_id` of a main lane read with `swing`; none when no MIDI clip
    has that id.  [ui] */
std::optional<SequencerPattern> sequencer_pattern(const Project& project, std::uint64_t clip_id, double swing);

/** The variation shown becomes A when no bar plays it.  [ui] */
void settle_shown_variation(SequencerState& state, const std::vector<std::uint8_t>& bars);

/** The smallest of 3 to 26 that `bars` lacks; none when all are used.  [any] */
std::optional<std::uint8_t> next_free_variation(const std::vector<std::uint8_t>& bars);

struct AppendedBar {
    NoteList notes{};
    std::vector<std::uint8_t> bars{};
    std::uint64_t bar_count = 0;
};

/** A bar playing `value` after the last, a copy of the first bar playing
    `source` (empty when none does).  [ui] */
AppendedBar append_variation_bar(const NoteList& notes, const StepGrid& grid, const std::vector<std::uint8_t>& bars,
                                 double swing, std::uint8_t value, std::uint8_t source);

/** B on every odd bar playing A (a one-bar pattern grows to two); "Add B".  [ui] */
void add_second_pattern(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state);
/** The fill on every fourth bar, or the last of a two- or three-bar
    pattern (a one-bar pattern grows to four); "Add Fill".  [ui] */
void add_fill_variation(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state);
/** The next free letter on a new last bar, a copy of the shown variation.  [ui] */
void add_new_variation(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state);
/** A section bar made from the shown variation: an intro before bar 0
    (the clip starting a bar earlier when it can), a bridge or an outro
    after the last; named after its kind, kept unique.  [ui] */
void add_section(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state, SectionKind kind);
/** The notes of every bar of the shown variation removed; "Clear the pattern".  [ui] */
void clear_shown_variation(InsertParamHost& host, const SequencerPattern& pattern, const SequencerState& state);
/** The notes moved from swing `from` to `to` (odd steps shift, early notes
    keep their distance), merged into the open run of step edits; "Swing".  [ui] */
void reswing_notes(InsertParamHost& host, const SequencerPattern& pattern, double from, double to);

/** Makes bar `bar` of clip `clip_id` play `value` (`choose_bar_variation`,
    read with the swing its notes show) as one undo step "Chain"; nothing
    when the clip is no pattern, the bar is past it or plays `value`
    already. For callers that hold the document, not a sequencer: the
    timeline's clip menu.  [ui] */
void apply_bar_variation(Document& document, std::uint64_t clip_id, std::uint64_t bar, std::uint8_t value);

} // namespace orvella::ui::drums
