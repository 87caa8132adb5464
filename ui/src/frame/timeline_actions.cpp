// The App's timeline commands: one context per action, then its case.
#include "frame/timeline_actions.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/edits/edits.hpp"
#include "orvella/ui/panes/pane_ui.hpp"
#include "orvella/ui/piano_roll/preview.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/tabs/tab_view.hpp"
#include "orvella/ui/timeline/audio_editor/audio_editor.hpp"
#include "orvella/ui/timeline/automation_lane_key.hpp"
#include "orvella/ui/timeline/menus/clip_clipboard.hpp"
#include "panes/pane_bodies.hpp"
#include "panes/track_rows.hpp"
#include "state/interface_helpers.hpp"
#include "timeline/gestures/edit_functions.hpp"
#include "timeline/menus/timeline_commands.hpp"
#include "timeline/navigation.hpp"
#include "timeline/track_transients.hpp"
#include "frame/frame_texts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

namespace {

// Zooming in divides by the step and zooming out multiplies, so one press each way returns to the
// start unless a limit was hit.
constexpr double k_zoom_step = 1.5;
constexpr float k_track_height_step = 1.25f;
constexpr float k_waveform_zoom_step = 1.5f;

using frame_texts::text;

/** The context every case reads, gathered before it runs. */
struct Context {
    // The references are borrowed from the caller's place, so a Context lives for one action only.
    TabView& view;
    TimelineView& timeline;
    Document& document;
    FloatingNoteEditor& note_window;
    std::uint64_t playhead = 0;
    // A copy of the view's selection, so a case may clear or replace `selected_clips` while an
    // edit still reads the ids from here.
    std::vector<std::uint64_t> selected{};
    std::optional<std::uint64_t> current_track{};
    EditMode mode = EditMode::Slip;
    GridStep grid = GridStep::Quarter;

    // Read through the document each time; the edits go through `history()` and not through this
    // const view.
    const Project& project() const { return document.project(); }
    History& history() { return document.history; }
    bool shuffle() const { return mode == EditMode::Shuffle; }
};

// More samples per pixel means a wider view, so the lower limit is the closest zoom.
double clamp_zoom(double samples_per_pixel) {
    return std::clamp(samples_per_pixel, k_min_samples_per_pixel, k_max_samples_per_pixel);
}

/** The place of the track among the shown rows, or none. */
std::optional<std::uint64_t> visible_row_of(const Project& p, std::optional<std::uint64_t> track) {
    if (!track)
        return std::nullopt;
    // The ids are listed in the order of the shown rows, so the result counts rows and not tracks:
    // with the second of three tracks hidden, the third is row 1. A hidden track gives none.
    const auto ids = track_ids_at(p, p.visible_track_rows());
    const auto at = std::find(ids.begin(), ids.end(), *track);
    if (at == ids.end())
        return std::nullopt;
    return static_cast<std::uint64_t>(at - ids.begin());
}

// ---- selection and deleting -------------------------------------------------

void select_all(Context& c) {
    // While an automation selection exists, the command works on its lane's points and leaves the
    // clips alone. If the lane is no longer found, the selection stays with no times.
    if (c.timeline.automation_selection) {
        AutomationPointSelection& points = *c.timeline.automation_selection;
        points.times.clear();
        if (const AutomationLane* lane = points.key.find(c.project()))
            for (const AutomationPoint& point : lane->points)
                points.times.push_back(point.time);
        return;
    }
    c.timeline.selected_clips.clear();
    // Goes through all tracks of the project and not the shown rows, so clips on hidden tracks are
    // selected too.
    for (const auto& track : c.project().tracks)
        for (const Clip& clip : track->clips)
            c.timeline.selected_clips.push_back(clip.id);
}

// Drops one thing per press, in this order: automation points, range, clips, loop. With a range
// and two clips selected, the first press removes the range and the second the clips. The smart
// tool comes back on each press, whatever else is dropped.
void deselect(Context& c) {
    TimelineView& t = c.timeline;
    t.tool = static_cast<std::uint8_t>(TimelineTool::Smart);
    // An automation selection without any times is passed over, so a press is not spent on
    // something that shows no points.
    if (t.automation_selection && !t.automation_selection->times.empty()) {
        t.automation_selection.reset();
        return;
    }
    if (t.range) {
        t.range.reset();
        return;
    }
    if (!t.selected_clips.empty()) {
        t.selected_clips.clear();
        return;
    }
    if (c.project().loop_range)
        edit_clear_loop(c.history(), text("Clear loop"));
}

// Only the first kind of selection found is deleted: automation points, then the range, then the
// clips. The others stay for a further press.
void delete_selection(Context& c) {
    if (delete_selected_automation_points(c.timeline, c.history()))
        return;
    if (c.timeline.range) {
        // The range is taken out of the view before the edit, so none is left marked over material
        // that is gone; the copy feeds the edit.
        const TimeRange range = *std::exchange(c.timeline.range, std::nullopt);
        edit_delete_range(c.history(), text("Delete range"), range.start, range.end, range.tracks, c.shuffle());
        return;
    }
    if (!c.selected.empty()) {
        // The edit reads the ids from the context's copy; the view's list is cleared afterwards,
        // since its clips no longer exist.
        edit_remove_clips(c.history(), text("Delete clips"), c.selected, c.shuffle());
        c.timeline.selected_clips.clear();
    }
}

// ---- clipboard, split, duplicate and nudge ---------------------------------

void paste(Context& c) {
    // The target is a row among the shown ones. Without a current track, or with one that is
    // hidden, pasting starts at the top row.
    const std::uint64_t row = visible_row_of(c.project(), c.current_track).value_or(0);
    // The playhead moves only when the command gives a position back.
    if (const auto next = paste_command(c.timeline, c.document, c.playhead, row, text("Paste")))
        c.document.engine->seek(*next);
}

// A range is cut at both its ends on its own tracks and the clip selection is not touched; without
// a range the cut is at the playhead.
void split(Context& c) {
    if (c.timeline.range) {
        const TimeRange& range = *c.timeline.range;
        edit_split_range(c.history(), text("Split range"), range.tracks, range.start, range.end);
        return;
    }
    Ids right;
    edit_split_clips(c.history(), text("Split clips"), right, c.playhead, c.selected);
    // The new right halves join the selection beside the ids already there, so both parts of a
    // split clip stay selected.
    c.timeline.selected_clips.insert(c.timeline.selected_clips.end(), right.begin(), right.end());
}

/** A range is copied and pasted right after itself, leaving the clipboard
    as it was and the range on the copy; else the selected clips are copied
    after themselves. */
void duplicate(Context& c) {
    TimelineView& t = c.timeline;
    if (t.range) {
        const TimeRange range = *t.range;
        // copy_command writes to the same clipboard the user's own copies are in, so the old
        // content is set aside here and put back after the paste.
        ClipClipboard kept = clone_copied_clips(t.clipboard);
        copy_command(t, c.document);
        const Project& p = c.project();
        std::vector<std::size_t> rows;
        // Rows whose index lies past the track list are left out, since the indexes are used on
        // `p.tracks` below.
        for (const auto& [index, depth] : p.visible_track_rows()) {
            (void)depth;
            if (index < p.tracks.size())
                rows.push_back(static_cast<std::size_t>(index));
        }
        // If none of the range's tracks is shown, the paste starts at row 0.
        const std::uint64_t row = find_track_in_ids(rows, p.tracks, range.tracks).value_or(0);
        (void)paste_command(t, c.document, range.end, row, text("Duplicate"));
        t.clipboard = std::move(kept);
        // The min keeps the unsigned subtraction from wrapping when the start lies after the end;
        // the length is then 0. A range from 1000 to 5000 has length 4000, and the next one runs
        // from 5000 to 9000.
        const std::uint64_t length = range.end - std::min(range.start, range.end);
        // With the range moved onto the copy, pressing again puts the next copy after it instead
        // of over it.
        t.range = TimeRange{ range.tracks, range.end, saturating_add(range.end, length) };
        return;
    }
    if (c.selected.empty())
        return;
    Ids copies;
    edit_copy_clips(c.history(), text("Duplicate"), copies, c.selected);
    // The copies replace the originals in the selection, so a repeated press continues from the
    // copies.
    t.selected_clips = std::move(copies);
}

/** One grid step at the playhead in samples, at least 1. */
std::uint64_t nudge_distance(const Project& p, std::uint64_t playhead, GridStep grid) {
    // The distance depends on where the playhead is, because the tempo and the time signature are
    // read at that beat. At a steady 120 beats per minute and 48000 Hz, a step of one beat is
    // 24000 samples.
    const TempoMap& tempo = p.tempo;
    const double beat = tempo.sample_to_beat(playhead, p.sample_rate);
    const SnapGrid step = grid_of_division(static_cast<GridDivision>(grid));
    double beats = step.beats;
    if (step.kind == SnapGrid::Kind::Bar) {
        const TimeSignature sig = tempo.signature_at(beat);
        // Beats are quarter notes here: a bar of 6/8 is 6 × 4 / 8 = 3 beats.
        beats = static_cast<double>(sig.numerator) * 4.0 / static_cast<double>(sig.denominator);
    }
    // The start is converted back from the beat instead of using the playhead itself, so both ends
    // go through the same conversion and its rounding.
    const std::uint64_t from = tempo.beat_to_sample(p.sample_rate, beat);
    const std::uint64_t to = tempo.beat_to_sample(p.sample_rate, beat + beats);
    // The comparison guards the unsigned subtraction; a step that rounds to nothing still moves
    // the clips by one sample.
    return std::max<std::uint64_t>(to > from ? to - from : 0, 1);
}

void nudge(Context& c, bool right) {
    if (c.selected.empty())
        return;
    const std::uint64_t distance = nudge_distance(c.project(), c.playhead, c.grid);
    // Limited to the largest signed value first, so neither the cast nor the minus sign for a move
    // to the left can overflow.
    const auto shift = static_cast<std::int64_t>(std::min<std::uint64_t>(
        distance, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    // Held keys repeat: one merge id makes the run one step.
    c.history().edit(text("Nudge"), std::string("nudge"),
                     [&](Project& p) { p.move_clips(c.selected, right ? shift : -shift, 0); });
}

// ---- transients and markers -------------------------------------------------

void go_to_transient(Context& c, bool next) {
    // The tracks of the selected clips are searched, and the current track only when no clip is
    // selected. With neither, the list is empty and the playhead stays.
    std::vector<std::uint64_t> tracks;
    if (!c.selected.empty())
        tracks = tracks_of_clips(c.project().tracks, c.selected);
    else if (c.current_track)
        tracks = { *c.current_track };
    std::optional<std::uint64_t> found;
    const std::uint64_t head = c.playhead;
    for (const std::uint64_t track : tracks) {
        for (const std::uint64_t p : track_onsets(c.timeline, c.document, track, false)) {
            // An onset within one sample of the playhead is skipped, so the one just jumped to is
            // not found again. With the playhead at 1000, the next is looked for from 1002 and the
            // previous up to 998; the saturating additions keep the ends of the range from
            // wrapping.
            if (next && p > saturating_add(head, 1) && (!found || p < *found))
                found = p;
            if (!next && saturating_add(p, 1) < head && (!found || p > *found))
                found = p;
        }
    }
    // The nearest onset over all the tracks wins, as `found` is carried from one track to the
    // next.
    if (found)
        c.document.engine->seek(*found);
}

// Takes the first match from either end of the list, which is the nearest marker only while the
// markers are kept in order of position. A marker exactly at the playhead is passed over in both
// directions.
void go_to_marker(Context& c, bool next) {
    const auto& markers = c.project().markers;
    std::optional<std::uint64_t> found;
    if (next) {
        const auto at = std::find_if(markers.begin(), markers.end(),
                                     [&](const Marker& m) { return m.position > c.playhead; });
        if (at != markers.end())
            found = at->position;
    } else {
        const auto at = std::find_if(markers.rbegin(), markers.rend(),
                                     [&](const Marker& m) { return m.position < c.playhead; });
        if (at != markers.rend())
            found = at->position;
    }
    if (!found)
        return;
    c.document.engine->seek(*found);
    // The view is asked to follow, since the marker may lie outside the part that is shown.
    c.timeline.follow_request = true;
}

void add_marker(Context& c) {
    // No merge id is given, unlike in `nudge`, where it joins repeated presses into one step.
    c.history().edit(text("Add marker"), std::nullopt, [&](Project& p) { p.add_marker(c.playhead); });
}

// A range is looped as it stands. Otherwise the loop spans all selected clips, gaps included:
// clips from 100 to 300 and from 700 to 900 loop from 100 to 900.
void loop_selection(Context& c) {
    if (c.timeline.range) {
        edit_set_loop_on(c.history(), text("Loop range"), c.timeline.range->start, c.timeline.range->end);
        return;
    }
    std::vector<Clip> clips;
    // Ids that no longer name a clip are skipped.
    for (const std::uint64_t id : c.selected)
        if (const Clip* clip = c.project().clip(id))
            clips.push_back(*clip);
    const auto end = clips_latest_end(clips);
    if (!end)
        return;
    // The earliest start is searched for because the clips are in the order of selection, not of
    // time.
    const auto first = std::min_element(clips.begin(), clips.end(),
                                        [](const Clip& a, const Clip& b) { return a.start < b.start; });
    edit_set_loop_on(c.history(), text("Loop selection"), first->start, *end);
}

// ---- editors ------------------------------------------------------------------

/** Closes the note editor under the MIDI clip; a note it was previewing
    ends with a note-off to the previewed track, so none keeps sounding. */
void close_note_editor(Context& c) {
    c.view.timeline_notes_open = false;
    stop_note_preview(c.view.timeline_notes);
}

/** The audio editor opens on the clip (see open_audio_editor) and the note
    editor's preview ends with it. */
void open_audio_editor_on(Context& c, std::uint64_t clip) {
    open_audio_editor(c.timeline, clip);
    close_note_editor(c);
}

bool is_audio(const Clip& clip) { return !clip.is_midi(); }

/** The clip the audio editor opens on: the first selected audio clip; else
    on the current track the audio clip under the playhead, else its first;
    else the first audio clip of any track. */
std::optional<std::uint64_t> audio_editor_clip(const Context& c) {
    const Project& p = c.project();
    for (const std::uint64_t id : c.selected)
        if (const Clip* clip = p.clip(id); clip != nullptr && is_audio(*clip))
            return id;
    if (c.current_track) {
        if (const Track* track = p.track(*c.current_track)) {
            const auto& clips = track->clips;
            // The end is exclusive: where two clips meet exactly at the playhead, the later one is
            // under it.
            const auto under = std::find_if(clips.begin(), clips.end(), [&](const Clip& clip) {
                return is_audio(clip) && clip.start <= c.playhead && c.playhead < clip.end();
            });
            if (under != clips.end())
                return under->id;
            const auto first = std::find_if(clips.begin(), clips.end(), is_audio);
            if (first != clips.end())
                return first->id;
        }
    }
    for (const auto& track : p.tracks) {
        const auto first = std::find_if(track->clips.begin(), track->clips.end(), is_audio);
        if (first != track->clips.end())
            return first->id;
    }
    return std::nullopt;
}

// The same action opens and closes its editor. Opening the automation or the note editor closes
// the other two, so they do not compete for the place under the timeline.
void toggle_editor(Context& c, Action action) {
    TimelineView& t = c.timeline;
    switch (action) {
    case Action::AutomationEditor:
        if (t.automation_editor) {
            t.automation_editor.reset();
            return;
        }
        // Its own view starts where the timeline's is; rows scrolled to the
        // top, 200 px high, no fit asked for, snap left to its first frame.
        t.automation_editor = AutomationEditorView{ .samples_per_pixel = t.samples_per_pixel,
                                                     .scroll = t.scroll_samples,
                                                     .scroll_y = 0.0f,
                                                     .band_height = 200.0f,
                                                     .fit_request = false,
                                                     .snap = std::nullopt };
        close_note_editor(c);
        close_audio_editor(t);
        return;
    case Action::NoteEditor:
        if (c.view.timeline_notes_open) {
            close_note_editor(c);
            return;
        }
        c.view.timeline_notes_open = true;
        // The press that opened it was the editor's: the edit keys go to
        // its notes until a press lands elsewhere.
        c.view.timeline_notes.focused = true;
        // The piano roll gives up the focus at the same time, so the edit keys have one set of
        // notes to go to.
        c.view.roll_notes.focused = false;
        t.automation_editor.reset();
        close_audio_editor(t);
        return;
    case Action::AudioEditor:
        if (t.audio_editor) {
            close_audio_editor(t);
            return;
        }
        // Without any audio clip in the project nothing opens, and the other editors stay as they
        // are.
        if (const auto clip = audio_editor_clip(c))
            open_audio_editor_on(c, *clip);
        return;
    default:
        return;
    }
}

// ---- view ---------------------------------------------------------------------

void zoom(TimelineView& t, std::uint64_t playhead, bool in) {
    // Keeps one sample, the anchor, at the same pixel x. At 100 samples per pixel, scrolled to
    // 1000 and with the pointer at x = 200, the anchor is sample 21000; zooming in gives about
    // 66.7 samples per pixel and a scroll of 21000 - 13333 = 7667.
    const double spp = t.samples_per_pixel;
    double anchor = 0.0;
    double x = 0.0;
    if (t.pointer_in_clip_area && t.pointer_pos) {
        x = static_cast<double>(t.pointer_pos->x - t.clip_area.min.x);
        anchor = x * spp + t.scroll_samples;
    } else {
        anchor = static_cast<double>(playhead);
        const auto at = static_cast<float>((anchor - t.scroll_samples) / spp);
        // A playhead outside the view is taken to be at the nearer edge, so zooming brings it into
        // sight there.
        x = static_cast<double>(std::clamp(at, 0.0f, std::max(t.clip_area_width, 0.0f)));
    }
    // The scroll is worked out from the limited value, so at a zoom limit the view does not slide
    // under the pointer.
    const double next = clamp_zoom(in ? spp / k_zoom_step : spp * k_zoom_step);
    t.samples_per_pixel = next;
    // Scrolling stops at the project's start; close to it the anchor may therefore shift on
    // screen.
    t.scroll_samples = std::max(0.0, anchor - x * next);
}

void zoom_to_fit(TimelineView& t, const Project& p) {
    // An empty project counts as one sample long, so the zoom stays above zero before it is
    // limited.
    const double end = static_cast<double>(std::max<std::uint64_t>(p.end(), 1));
    // Leaves five percent free after the end: 1000000 samples over 1000 pixels give 1050 samples
    // per pixel. The width counts as at least 100, which also avoids dividing by zero before the
    // area has a size.
    t.samples_per_pixel = clamp_zoom(end * 1.05 / std::max(static_cast<double>(t.clip_area_width), 100.0));
    t.scroll_samples = 0.0;
}

void resize_tracks_by_key(TimelineView& t, bool taller) {
    const float height = taller ? t.track_height * k_track_height_step : t.track_height / k_track_height_step;
    // The pointer is passed on only while it is over the clips; elsewhere the resizing gets no
    // position to work from.
    resize_tracks(t, height, t.pointer_in_clip_area ? t.pointer_pos : std::nullopt);
}

// Actions that come in pairs share a case and pass the direction as a flag. Actions not listed
// fall to the default and do nothing, so any Action may be handed in.
void run_case(Context& c, Action action) {
    TimelineView& t = c.timeline;
    Document& d = c.document;
    switch (action) {
    case Action::SelectAll:
        select_all(c);
        return;
    case Action::Deselect:
        deselect(c);
        return;
    case Action::Delete:
        delete_selection(c);
        return;
    case Action::Copy:
        copy_command(t, d);
        return;
    case Action::Cut:
        // Cutting needs to know about shuffle as deleting does, while copying takes nothing away
        // and needs no mode.
        cut_command(t, d, c.shuffle());
        return;
    case Action::Paste:
        paste(c);
        return;
    case Action::Split:
        split(c);
        return;
    case Action::Duplicate:
        duplicate(c);
        return;
    case Action::NudgeLeft:
    case Action::NudgeRight:
        nudge(c, action == Action::NudgeRight);
        return;
    case Action::Fades:
        fades_command(t, d);
        return;
    case Action::NextTransient:
    case Action::PreviousTransient:
        go_to_transient(c, action == Action::NextTransient);
        return;
    case Action::ToolSmart:
        t.tool = static_cast<std::uint8_t>(TimelineTool::Smart);
        return;
    case Action::ToolRange:
        t.tool = static_cast<std::uint8_t>(TimelineTool::Range);
        return;
    case Action::ToolSplit:
        t.tool = static_cast<std::uint8_t>(TimelineTool::Split);
        return;
    case Action::ToolErase:
        t.tool = static_cast<std::uint8_t>(TimelineTool::Erase);
        return;
    case Action::ToolMute:
        t.tool = static_cast<std::uint8_t>(TimelineTool::Mute);
        return;
    case Action::AutomationEditor:
    case Action::NoteEditor:
    case Action::AudioEditor:
        toggle_editor(c, action);
        return;
    case Action::LoopSelection:
        loop_selection(c);
        return;
    case Action::AddMarker:
        add_marker(c);
        return;
    case Action::NextMarker:
    case Action::PreviousMarker:
        go_to_marker(c, action == Action::NextMarker);
        return;
    case Action::ZoomIn:
    case Action::ZoomOut:
        zoom(t, c.playhead, action == Action::ZoomIn);
        return;
    case Action::ZoomToFit:
        zoom_to_fit(t, c.project());
        return;
    case Action::ZoomToSelection:
        zoom_to_selection(t, d);
        return;
    case Action::TallerTracks:
    case Action::ShorterTracks:
        resize_tracks_by_key(t, action == Action::TallerTracks);
        return;
    case Action::RangeFromClips:
    case Action::RangeFromLoop:
    case Action::RangeAllTracks:
        // The rows as the canvas lays them out, also while it is not drawn.
        lay_out_rows(t, c.project());
        range_command(t, d, action);
        return;
    case Action::CropToSelection:
    case Action::RemoveSection:
    case Action::ClearSection:
        section_command(t, d, action);
        return;
    case Action::NewMidiClip:
        new_midi_clip(t, d, std::nullopt);
        return;
    case Action::WaveformZoomIn:
        // Each step is limited on its own side only: growing by the maximum, shrinking by the
        // minimum. The reset goes straight to 1.
        t.waveform_zoom = std::min(t.waveform_zoom * k_waveform_zoom_step, k_max_waveform_zoom);
        return;
    case Action::WaveformZoomOut:
        t.waveform_zoom = std::max(t.waveform_zoom / k_waveform_zoom_step, k_min_waveform_zoom);
        return;
    case Action::WaveformZoomReset:
        t.waveform_zoom = 1.0f;
        return;
    case Action::NewPlaylist:
        // Playlists belong to a track, so without a current one both playlist commands do nothing.
        if (c.current_track)
            edit_new_playlist(c.history(), text("New playlist"), *c.current_track);
        return;
    case Action::NextPlaylist:
        if (c.current_track)
            edit_switch_playlist(c.history(), text("Switch playlist"), *c.current_track);
        return;
    default:
        return;
    }
}

} // namespace

// Gathers the context once and then runs the case. Without a document there is nothing to act on,
// and the view is left untouched.
void run_timeline_action(TimelinePlace place, Action action) {
    if (!place.document)
        return;
    Document& d = *place.document;
    TimelineView& timeline = place.view.timeline;
    // Set before the case runs, so code that is given only the view finds the document the action
    // is for.
    timeline.document = place.document;
    Context c{ place.view, timeline, d, place.note_window };
    // The transport's position is converted to the project's sample rate, the one clips, markers
    // and ranges are compared in.
    c.playhead = playhead_at_project_rate(d.engine->transport(), d.project().sample_rate);
    c.selected = timeline.selected_clips;
    // The track selected last counts as the current one; with none selected it stays empty and the
    // cases use their own fallback.
    if (!d.selected_tracks.empty())
        c.current_track = d.selected_tracks.back();
    c.mode = place.mode;
    c.grid = place.grid;
    run_case(c, action);
}

} // namespace orvella::ui
