#pragma once
/** The timeline's commands on its range, its selection and its zoom, run
    by the action dispatcher (keys, menus, palette) and by the timeline's
    context menus:

    - `range_command` sets the range from the selected clips, the loop or
      widens it to every track (view state only, no undo step);
    - `new_midi_clip` makes an empty one-bar MIDI clip on a bar line;
    - `section_command` crops the project to the passage (the range, else
      the loop), removes it or clears it;
    - `fades_command` fades the range, or puts short fades on the selected
      clips;
    - `zoom_to_selection` fits the range, the selected clips or the whole
      project, and a second call goes back.

    A command that cannot run says why in a notice of the document and
    leaves the project, the selection and the range as they were.

    Threads: [ui], with the tab's document held for the whole command. */

#include <orvella/ui/actions/action.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella::ui {

class Document;
struct TimelineView;
struct TrackPosition;

inline constexpr std::string_view k_select_clips_first = "Select clips first";
inline constexpr std::string_view k_set_loop_first = "Set a loop first";
inline constexpr std::string_view k_select_passage_first = "Select a passage first: Shift+drag across the tracks";
inline constexpr std::string_view k_select_passage_or_loop =
    "Select a passage first: Shift+drag across the tracks, or set a loop";

/** For RangeFromClips, RangeFromLoop and RangeAllTracks: sets the view's
    range (replacing it whole) and empties the clip selection, or appends
    the action's notice. Other actions do nothing.  [ui] */
void range_command(TimelineView& view, Document& document, Action action);

/** One undo step "New MIDI clip": an empty clip one bar long (of the time
    signature in force) at the start of the bar holding the position, on
    the target's track, or without a target at the playhead on the last
    selected track when that is an audio track, else on the first audio
    track; what lay under it on that track is carved away. The new clip and
    its track become the selection. Nothing happens without an audio track
    or when the target's track is gone.  [ui] */
void new_midi_clip(TimelineView& view, Document& document, std::optional<TrackPosition> target);

/** For CropToSelection, RemoveSection and ClearSection: one undo step
    named after the action on the passage, then the clip selection empties;
    crop and remove also clear the range and move the playhead (to 0, to
    the passage start). Without a passage, the notice
    `k_select_passage_or_loop`. Other actions do nothing.  [ui] */
void section_command(TimelineView& view, Document& document, Action action);

/** One undo step: crossfades and edge fades over the range on its tracks;
    without a range, fades of 10 ms (clamped to each clip) on the selected
    clips that have none, and the existing ones clamped to the clip.  [ui] */
void fades_command(TimelineView& view, Document& document);

/** Zooms to the range (when it counts), else with no range to the selected
    clips, else to the whole project, keeping the zoom it left; the next call
    goes back to that zoom exactly.  [ui] */
void zoom_to_selection(TimelineView& view, const Document& document);

} // namespace orvella::ui
