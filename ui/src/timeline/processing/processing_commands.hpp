#pragma once
/** The timeline's clip processing commands (Heal, Consolidate, Strip
    silence, Process clips), the states of the two dialogs they open, and
    the small functions those dialogs and the process renderer share.

    Strip silence and Process work on clips: the selected ones, or, with
    none selected, those of the range's tracks that overlap the range. Heal
    and Consolidate work on spans per track: the range's span on each range
    track whenever a range is set, else each track's extent of its selected
    clips. A command that cannot act says why in a translated notice of the
    document and leaves the project, the selection and the range alone.

    The dialog states live in the tab's `TimelineView`; the dialogs' windows,
    their analysis worker and their apply buttons take it from there.

    Threads: [ui], except where marked. */

#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/ui/document/analysis_workers.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/timeline/processing/dialog_states.hpp"
#include "orvella/ui/timeline/processing/strip_and_heal.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
} // namespace orvella::editors

namespace orvella::ui {

struct TimelineView;

/** What a process does to clips, as the document renders it. */
using ClipProcess = ProcessSpec;
/** A span of one track, in timeline samples. */
using ClipSpan = ConsolidateItem;

/** The notice of a clip command that found no clip to act on. */
inline constexpr std::string_view k_select_clips_or_range_first = "Select clips, or a range (Shift+drag across the tracks), first";
inline constexpr std::string_view k_nothing_to_heal =
    "Nothing to heal: select clips cut from the same audio, still in place";

/** The selected clips, in selection order; with none selected, the clips
    of the range's tracks overlapping the range (tracks in project order,
    clips in lane order); else none.  [ui] */
std::vector<std::uint64_t> selected_or_range_clips(const TimelineView& view, std::span<const Shared<Track>> tracks);

/** With a range: one span per range track (the range's order) over the
    range; without: one span per track holding selected clips (project
    order) from their earliest start to their latest end.  [ui] */
std::vector<ClipSpan> selected_or_range_spans(const TimelineView& view, std::span<const Shared<Track>> tracks);

/** Heals each span on its own track, one undo step "Heal" per span that
    joined something; a notice when nothing was joined.  [ui] */
void heal_command(TimelineView& view, Document& document);

/** Starts rendering the spans into one clip per track; a notice when the
    document refuses. Empties the clip selection either way.  [ui] */
void consolidate_command(TimelineView& view, Document& document);

/** Opens (or restarts) the Strip Silence dialog on the clips at its
    "General" settings: -48 dB, 100 ms, 5 ms before, 30 ms after, Strip.  [ui] */
void open_strip_silence(TimelineView& view, Document& document);

/** Opens (or restarts) the Process Clips dialog on the clips at Normalize
    to -1.0 dBFS.  [ui] */
void open_process_clips(TimelineView& view, Document& document);

/** "{count} clip(s) on {tracks}": the number of ids given, and the names
    of the tracks holding them (project order), at most three, else the
    first two and "and {more} more".  [ui] */
std::string selection_summary(std::span<const Shared<Track>> tracks, const std::vector<std::uint64_t>& clip_ids);

/** The colour of a dialog's explanations: the theme's weak text colour
    when the stored theme is of the mode, else (134, 142, 156) dark and
    (52, 56, 64) light.  [any] */
editors::Rgba hint_label_color(bool dark);

/** An explanation line of a processing dialog, 11.5 points in
    `hint_label_color` of the interface's mode.  [ui] */
void hint_label(editors::Ui& ui, std::string_view text);

/** Each parameter's default by id, sorted by id; of two parameters with
    one id the later counts.  [any] */
std::map<std::string, float> default_param_values(std::span<const dsp::ParamSpec> params);

/** "Reverse", "Normalize", or an effect's built-in display name (the id
    itself when no built-in has it); names the rendered clips.  [any] */
std::string process_display_name(const ClipProcess& process);

} // namespace orvella::ui
