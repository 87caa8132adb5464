// How the pointer selects on the timeline: the rubber band, the time range
// over tracks and its edges, the clicks that pick clips and tracks and move
// the playhead, the double-clicks that open editors or ask for a MIDI clip,
// and the secondary click that records what the context menu is about.
// None of it edits the project.
#include "timeline/gestures/canvas_gestures.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/headers/track_headers.hpp"
#include "timeline/gestures/edit_functions.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {

using editors::Rect;
using editors::Vec2;

namespace {

bool holds(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

/** The row showing the track at `track_index`; none when it is not shown. */
std::optional<std::size_t> row_of_index(const TimelineView& view, std::size_t track_index) {
    for (std::size_t r = 0; r < view.rows.size(); ++r)
        if (view.rows[r].track_index == track_index)
            return r;
    return std::nullopt;
}

/** The first track in project order holding the clip, with its index. */
std::optional<std::pair<std::size_t, const Clip*>> find_clip_at(std::span<const Shared<Track>> tracks, std::uint64_t id) {
    // The pointer in the pair aims into the track's own clip list, so it is good only while these
    // tracks stay alive and unchanged; keep the id for anything longer.
    for (std::size_t i = 0; i < tracks.size(); ++i)
        for (const Clip& clip : tracks[i]->clips)
            if (clip.id == id)
                return std::pair{ i, &clip };
    return std::nullopt;
}

/** The row under a content position, or none outside the rows. */
std::optional<std::size_t> row_under(const TimelineView& view, float content_y) {
    // Both cases are caught before clamped_row, which would answer 0 for a view without rows and
    // the last row for a position below the content.
    if (view.rows.empty() || content_y >= view.content_height)
        return std::nullopt;
    return canvas_gestures::clamped_row(view, content_y);
}

// Both ends are inclusive, and the size check in the loop lets a caller pass 0 and 0 for a view
// without rows and get an empty list. A row whose index lies past the project's tracks is skipped.
std::vector<std::uint64_t> track_ids_of_rows(const TimelineView& view, const Project& project, std::size_t from,
                                             std::size_t to) {
    std::vector<std::uint64_t> ids;
    for (std::size_t r = from; r <= to && r < view.rows.size(); ++r)
        if (view.rows[r].track_index < project.tracks.size())
            ids.push_back(project.tracks[view.rows[r].track_index]->id);
    return ids;
}

/** The tracks of the selected clips join the document's selected tracks. */
void add_tracks_of_selection(const TimelineView& view, Document& document) {
    // Tracks are only ever added here: one that is already selected keeps its place, and one whose
    // clip was just deselected by a Ctrl-click stays selected.
    for (const std::uint64_t id : tracks_of_clips(document.project().tracks, view.selected_clips))
        if (!holds(document.selected_tracks, id))
            document.selected_tracks.push_back(id);
}

/** The zone of a tall clip whose upper half a drag turns into a range. */
bool in_range_half(const HoveredClip& hovered, Vec2 at) {
    // For a clip 60 px tall with its top at y 100, the zone runs from 114 to 130, both ends
    // excluded. A clip under 56 px has no such zone.
    const Rect r = hovered.rect;
    return r.height() >= 56.0f && at.y > r.min.y + 14.0f && at.y < r.center().y;
}

// The playhead moves even when no track lies under the pointer; the track selection is then left
// empty. The range is not touched, since both callers arrive here without one. Note that
// track_at_y takes a y measured from the canvas top, without the scroll that content_y adds.
void click_empty(const canvas_gestures::Ctx& c, Vec2 at) {
    c.view.selected_clips.clear();
    const auto hit = c.view.track_at_y(c.displayed.tracks, at.y - c.canvas.min.y);
    c.document.selected_tracks.clear();
    if (hit)
        c.document.selected_tracks.push_back(hit->track);
    canvas_gestures::seek(c.document, c.snapped_at(at.x));
}

/** A Shift-click with a range: the nearer edge (or the one passed) moves,
    and the range's rows stretch to the clicked row. */
void extend_range(const canvas_gestures::Ctx& c, TimeRange& range, Vec2 at) {
    // With a range of 100 to 200, a click at 90 moves the start and one at 250 the end. Inside,
    // 120 moves the start and 170 the end; the exact middle, 150, moves the end because the
    // comparison is strict.
    const std::uint64_t t = c.snapped_at(at.x);
    if (t < range.start)
        range.start = t;
    else if (t > range.end)
        range.end = t;
    else if (t - range.start < range.end - t)
        range.start = t;
    else
        range.end = t;
    // A click below the rows has already moved an edge in time by now; the tracks then stay as
    // they are.
    const std::optional<std::size_t> clicked = row_under(c.view, c.content_y(at.y));
    if (!clicked)
        return;
    // The clicked row seeds both ends, and each shown row of the range widens them. The result has
    // no gaps: a range on rows 1 and 3 with a click on row 5 becomes rows 1 to 5. A click inside
    // the range never narrows it, and a track without a row drops out.
    std::size_t first = *clicked;
    std::size_t last = *clicked;
    for (std::size_t r = 0; r < c.view.rows.size(); ++r) {
        const std::size_t index = c.view.rows[r].track_index;
        if (index < c.displayed.tracks.size() && holds(range.tracks, c.displayed.tracks[index]->id)) {
            first = std::min(first, r);
            last = std::max(last, r);
        }
    }
    range.tracks = track_ids_of_rows(c.view, c.displayed, first, last);
}

// An existing range wins even when the click lands on a clip. Without one, empty canvas makes a
// range from the playhead to the click, and a clip extends the clip selection.
void shift_click(const canvas_gestures::Ctx& c, GestureKeys keys, Vec2 at, const std::optional<HoveredClip>& hovered) {
    TimelineView& view = c.view;
    if (!view.range && !hovered) {
        const auto hit = view.track_at_y(c.displayed.tracks, at.y - c.canvas.min.y);
        const std::uint64_t t = c.snapped_at(at.x);
        // A click at the playhead's own time would give a range of no length, so it counts as a
        // plain click on empty canvas.
        if (!hit || t == c.playhead) {
            click_empty(c, at);
            return;
        }
        // The new range goes straight through extend_range below. The click is already one of its
        // edges, so the times stay: playhead 1000 and click 400 give 400 to 1000 both before and
        // after.
        view.range = TimeRange{ { hit->track }, std::min(t, c.playhead), std::max(t, c.playhead) };
    }
    if (view.range) {
        extend_range(c, *view.range, at);
        return;
    }
    // Here hovered is sure to hold a clip: without one, the block above has either returned or set
    // a range, and a range returns just before this.
    view.selected_clips = shift_select_clips(view, c.displayed.tracks, hovered->clip);
    add_tracks_of_selection(view, c.document);
    if (!keys.ctrl)
        widen_selection_to_groups(view, c.document);
}

} // namespace

namespace canvas_gestures {

// Each call builds a fresh SnapContext, which suits single clicks. Drags use the SnapContext
// handed to view_frame or edit_frame instead, through snap_recorded.
std::uint64_t Ctx::snapped_at(float x) const {
    const SnapContext snap(settings, displayed, playhead, {}, view.samples_per_pixel);
    return snap.snap(mapping.time_at(x)).first;
}

// With the canvas top at 80 and a scroll of 200, a pointer at y 100 gives 220, the scale that
// row_tops and content_height use.
float Ctx::content_y(float y) const { return y - canvas.min.y + view.scroll_y; }

// The row tops must ascend for the binary search. With tops 0, 60, 140 and a height of 200, y 59
// gives row 0, y 60 row 1, y 500 row 2 and y -5 row 0. Without rows the answer is 0, which is no
// valid index, so callers test for rows first.
std::size_t clamped_row(const TimelineView& view, float content_y) {
    const std::size_t rows = std::min(view.rows.size(), view.row_tops.size());
    if (rows == 0)
        return 0;
    if (content_y >= view.content_height)
        return rows - 1;
    const auto end = view.row_tops.begin() + static_cast<std::ptrdiff_t>(rows);
    const auto it = std::upper_bound(view.row_tops.begin(), end, content_y);
    return it == view.row_tops.begin() ? 0 : static_cast<std::size_t>(it - view.row_tops.begin()) - 1;
}

// These are the kinds view_frame handles. begin takes no project copy for them, so a kind that
// edits must not be listed here, or its frames would start from an empty origin.
bool changes_view_only(GestureKind kind) noexcept {
    return kind == GestureKind::Marquee || kind == GestureKind::RangeSelect || kind == GestureKind::RangeEdge ||
           kind == GestureKind::RulerRange;
}

// The kinds edit_frame works on; for any other it hands back the origin unchanged.
bool edits_here(GestureKind kind) noexcept {
    return kind == GestureKind::LoopRange || kind == GestureKind::MoveMarker || kind == GestureKind::CompTakes ||
           kind == GestureKind::Sweep;
}

// The origin passed in must not be the one inside view.gesture, because that is destroyed before
// the copy is made. The returned reference points into view.gesture, so the caller can fill in
// fields not set here, such as anchor_time, and must drop it once the gesture is reset or
// replaced.
TimelineGesture& begin(TimelineView& view, const Project& origin, GestureKind kind, Vec2 press, std::uint8_t flag) {
    view.gesture.reset(); // an older record goes before the new copy is taken
    TimelineGesture g;
    g.kind = kind;
    g.flag = flag;
    g.press = press;
    // Only the gestures that edit keep a copy to start each frame from.
    if (!changes_view_only(kind))
        g.origin = origin;
    view.gesture = std::move(g);
    view.gesture_active = true;
    return *view.gesture;
}

void seek(Document& document, std::uint64_t position) {
    if (document.engine != nullptr)
        document.engine->seek(position);
}

// Marquee and range drags are worked out anew each frame from the press point or the anchor, not
// from the last frame, so dragging back shrinks the result again.
void view_frame(const Ctx& c, const TimelineGesture& g, Vec2 at, GestureKeys keys, SnapContext& snap) {
    TimelineView& view = c.view;
    const auto snapped = [&](float x) { return snap_recorded(snap, c.mapping.time_at(x)).first; };
    switch (g.kind) {
    case GestureKind::Marquee:
        view.selected_clips = marquee_clips(view, c.displayed, c.mapping, c.canvas, g.press, at);
        if (!keys.ctrl)
            view.selected_clips = c.displayed.group_edit_selection(view.selected_clips);
        return;
    case GestureKind::RangeSelect: {
        // Sorting the two x positions first makes a leftward drag work like a rightward one. If
        // both ends snap to the same time, the range is removed rather than kept with no length.
        const std::uint64_t t0 = snapped(std::min(g.press.x, at.x));
        const std::uint64_t t1 = snapped(std::max(g.press.x, at.x));
        view.selected_clips.clear();
        if (view.rows.empty() || t1 <= t0) {
            view.range.reset();
            return;
        }
        const std::size_t a = clamped_row(view, c.content_y(std::min(g.press.y, at.y)));
        const std::size_t b = clamped_row(view, c.content_y(std::max(g.press.y, at.y)));
        std::vector<std::uint64_t> tracks = track_ids_of_rows(view, c.displayed, a, b);
        if (!keys.ctrl)
            tracks = c.displayed.group_edit_tracks(tracks);
        view.range = TimeRange{ std::move(tracks), t0, t1 };
        return;
    }
    case GestureKind::RangeEdge: {
        // anchor_time is the edge that stays put. With the anchor at 500, a pointer at 300 gives
        // 300 to 500 and one at 800 gives 500 to 800, so the dragged edge may cross over. At
        // exactly 500 the last frame's range stays, which keeps it from becoming empty.
        const std::uint64_t t = snapped(at.x);
        if (t != g.anchor_time && view.range) {
            view.range->start = std::min(g.anchor_time, t);
            view.range->end = std::max(g.anchor_time, t);
        }
        return;
    }
    case GestureKind::RulerRange: {
        const std::uint64_t t = snapped(at.x);
        view.selected_clips.clear();
        if (t == g.anchor_time) {
            view.range.reset();
            return;
        }
        // The test for no rows keeps the unsigned size minus one from wrapping round to a huge row
        // number.
        view.range = TimeRange{ track_ids_of_rows(view, c.displayed, 0, view.rows.empty() ? 0 : view.rows.size() - 1),
                                std::min(g.anchor_time, t), std::max(g.anchor_time, t) };
        return;
    }
    default: return;
    }
}

void canvas_click(const Ctx& c, GestureKeys keys, Vec2 at) {
    TimelineView& view = c.view;
    Document& document = c.document;
    const std::optional<HoveredClip> hovered = clip_at(view, c.displayed, c.canvas, at);
    if (keys.shift) {
        shift_click(c, keys, at, hovered);
        return;
    }
    // The reset has to follow the Shift branch, which still needs the old range to extend it.
    view.range.reset();
    if (!hovered) {
        click_empty(c, at);
        return;
    }
    // Alt with Ctrl counts as Split for this click, so the playhead stays where it is even in the
    // upper half of a tall clip while Smart is the chosen tool.
    const TimelineTool tool = keys.alt && keys.ctrl ? TimelineTool::Split : static_cast<TimelineTool>(view.tool);
    if (tool == TimelineTool::Smart && in_range_half(*hovered, at))
        seek(document, c.snapped_at(at.x));
    // Plain and Ctrl-clicks set the anchor, Shift-clicks leave it alone. Several Shift-clicks in a
    // row therefore all measure from the same clip.
    view.selection_anchor = hovered->clip;
    if (keys.ctrl) {
        auto& selected = view.selected_clips;
        if (const auto it = std::find(selected.begin(), selected.end(), hovered->clip); it != selected.end())
            selected.erase(it);
        else
            selected.push_back(hovered->clip);
        add_tracks_of_selection(view, document);
        return;
    }
    view.selected_clips = { hovered->clip };
    document.select_track(hovered->track, 0);
    widen_selection_to_groups(view, document);
}

void canvas_double_click(const Ctx& c, Vec2 at) {
    TimelineView& view = c.view;
    if (const std::optional<HoveredClip> hovered = clip_at(view, c.displayed, c.canvas, at)) {
        const Clip* clip = c.displayed.clip(hovered->clip);
        if (clip == nullptr)
            return;
        view.selected_clips = { clip->id };
        if (clip->is_midi()) {
            view.note_editor_request = true;
            close_audio_editor(view);
            return;
        }
        open_audio_editor(view, clip->id);
        return;
    }
    const auto hit = view.track_at_y(c.displayed.tracks, at.y - c.canvas.min.y);
    if (!hit)
        return;
    const Track* track = c.displayed.track(hit->track);
    // Unlike a click, which snaps, the request carries the unsnapped time under the pointer.
    if (track != nullptr && track->kind == TrackKind::Audio)
        view.new_midi_clip_request = TrackPosition{ track->id, c.mapping.time_at(at.x) };
}

void canvas_secondary_click(const Ctx& c, std::optional<Vec2> at) {
    TimelineView& view = c.view;
    if (!at) {
        view.context_target.reset();
        return;
    }
    const std::uint64_t t = c.snapped_at(at->x);
    // The range test uses the raw time so that snapping cannot carry the click over an edge: in a
    // range of 1000 to 2000, a click at 1990 that snaps to 2000 is still inside. The snapped time
    // is what the menu target receives.
    const std::uint64_t raw = c.mapping.time_at(at->x);
    const auto hit = view.track_at_y(c.displayed.tracks, at->y - c.canvas.min.y);
    const bool in_range = view.range && hit && holds(view.range->tracks, hit->track) && view.range->start <= raw &&
                          raw < view.range->end;
    const std::optional<HoveredClip> hovered = clip_at(view, c.displayed, c.canvas, *at);
    const TimelineTool tool = static_cast<TimelineTool>(view.tool);
    // The order of the cases decides overlaps: a range under the pointer beats a crossfade, and
    // both beat empty canvas, a fade and the clip itself.
    if (const CrossfadeHit x = crossfade_hit(hovered, tool, c.displayed, c.mapping, *at); x.hit() && !in_range) {
        view.context_target = context_target::Crossfade{ x.left, x.right };
        return;
    }
    if (in_range) {
        view.context_target = context_target::Range{};
        return;
    }
    if (!hovered) {
        view.context_target = context_target::Canvas{ hit ? std::optional(hit->track) : std::nullopt, t };
        return;
    }
    const Clip* clip = c.displayed.clip(hovered->clip);
    if (clip == nullptr)
        return;
    const ClipZone zone = clip_hit_zone(hovered, c.displayed, view.samples_per_pixel, {}, *at);
    const float spp = view.samples_per_pixel > 0.0 ? static_cast<float>(view.samples_per_pixel) : 1.0f;
    const Rect r = hovered->rect;
    // True means the fade-in, false the fade-out, and empty the clip's body. Beyond the grips, the
    // whole length of a fade counts: 4800 samples at 100 samples per pixel cover 48 px from the
    // clip's left edge. Where both fades overlap, the fade-in wins because it is tested first.
    std::optional<bool> side;
    if (zone.kind == static_cast<std::uint8_t>(GestureKind::FadeShapeDrag))
        side = zone.flag != 0;
    else if (zone.kind == static_cast<std::uint8_t>(GestureKind::FadeIn))
        side = true;
    else if (zone.kind == static_cast<std::uint8_t>(GestureKind::FadeOut))
        side = false;
    else if (clip->fade_in > 0 && at->x < r.min.x + static_cast<float>(clip->fade_in) / spp)
        side = true;
    else if (clip->fade_out > 0 && at->x > r.max.x - static_cast<float>(clip->fade_out) / spp)
        side = false;
    if (side) {
        view.context_target = context_target::Fade{ clip->id, *side };
        return;
    }
    view.context_target = context_target::Clip{ clip->id, t };
    // A track that is already selected keeps the whole track selection, so the menu can be opened
    // without losing it.
    if (!holds(c.document.selected_tracks, hovered->track))
        c.document.select_track(hovered->track, 0);
}

} // namespace canvas_gestures

std::vector<std::uint64_t> marquee_clips(const TimelineView& view, const Project& project, const ViewMapping& mapping,
                                         Rect canvas, Vec2 a, Vec2 b) {
    std::vector<std::uint64_t> ids;
    // The loop below reads rows without a bounds check, relying on this test and on clamped_row
    // returning an existing row.
    if (view.rows.empty())
        return ids;
    const float top = std::min(a.y, b.y) - canvas.min.y + view.scroll_y;
    const float bottom = std::max(a.y, b.y) - canvas.min.y + view.scroll_y;
    const std::uint64_t left = mapping.time_at(std::min(a.x, b.x));
    const std::uint64_t right = mapping.time_at(std::max(a.x, b.x));
    const std::size_t last = canvas_gestures::clamped_row(view, bottom);
    for (std::size_t r = canvas_gestures::clamped_row(view, top); r <= last; ++r) {
        if (view.rows[r].track_index >= project.tracks.size())
            continue;
        // Touching ends do not count: a clip from 100 to 200 is missed by a box from 200 to 300
        // and taken by one from 199. A box of no width at 150 still takes it.
        for (const Clip& clip : project.tracks[view.rows[r].track_index]->clips)
            if (clip.start < right && left < clip.end())
                ids.push_back(clip.id);
    }
    return ids;
}

std::vector<std::uint64_t> shift_select_clips(const TimelineView& view, std::span<const Shared<Track>> tracks,
                                              std::uint64_t clicked) {
    std::uint64_t anchor_id = clicked;
    if (view.selection_anchor)
        anchor_id = *view.selection_anchor;
    else if (!view.selected_clips.empty())
        anchor_id = view.selected_clips.front();
    const auto anchor = find_clip_at(tracks, anchor_id);
    const auto target = find_clip_at(tracks, clicked);
    // An anchor clip that is gone, or whose track has no row, leaves nothing to measure from, so
    // the clicked clip is selected alone.
    if (!anchor || !target)
        return { clicked };
    const auto anchor_row = row_of_index(view, anchor->first);
    const auto target_row = row_of_index(view, target->first);
    if (!anchor_row || !target_row)
        return { clicked };
    // The span covers both clips whole. With the anchor at 100 to 200 on row 1 and the click at
    // 400 to 500 on row 3, each clip on rows 1 to 3 that overlaps 100 to 500 is taken, even one
    // from 450 to 700.
    const std::uint64_t from = std::min(anchor->second->start, target->second->start);
    const std::uint64_t to = std::max(anchor->second->end(), target->second->end());
    std::vector<std::uint64_t> ids;
    for (std::size_t r = std::min(*anchor_row, *target_row); r <= std::max(*anchor_row, *target_row); ++r) {
        if (view.rows[r].track_index >= tracks.size())
            continue;
        for (const Clip& clip : tracks[view.rows[r].track_index]->clips)
            if (clip.start < to && clip.end() > from)
                ids.push_back(clip.id);
    }
    return ids;
}

} // namespace orvella::ui
