#pragma once
/** New drum patterns: an empty MIDI clip on a track, starting on the bar
    line at or before the playhead, as one undo step; and the panel the
    Pattern tab shows in place of the grid while the track has no MIDI
    clip. A bar of a new pattern is four quarter notes whatever the time
    signature.

    Interface thread.  [ui] */

#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"

#include "orvella/editors/theme/rgba.hpp"

#include <cstdint>
#include <optional>

namespace orvella {
struct Project;
}

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {
class Document;
}

namespace orvella::ui::drums {

/** Fewest and most bars of a new pattern. */
inline constexpr std::uint32_t k_new_pattern_min_bars = 1;
inline constexpr std::uint32_t k_new_pattern_max_bars = 64;

/** The first beat of the bar holding `time` (project samples), in
    project samples: the bar line a new pattern or a dropped rhythm starts
    on.  [ui] */
std::uint64_t pattern_bar_start(const Project& project, std::uint64_t time);

/** Adds an empty MIDI clip of `bars` four-beat bars to track `track_id`
    at the bar of the playhead, cutting the track's other clips under it,
    as one undo step "New drum pattern"; the new clip's id, or none when
    the track does not exist.  [ui] */
std::optional<std::uint64_t> new_drum_pattern(Document& document, std::uint64_t track_id, std::uint32_t bars);

/** The panel of a track without a MIDI clip: the caption, a note, the
    "New pattern" button, the bars field and the Rhythms menu. A pattern
    made here is shown at once; a rhythm chosen here is left in
    `pending_rhythm` for the header to write on the next frame.  [ui] */
void new_pattern_section(editors::Ui& ui, editors::Rgba caption_colour, SequencerState& state, Document& document,
                         std::uint64_t track_id);

} // namespace orvella::ui::drums
