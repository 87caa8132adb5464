// The clip gestures' edits of one drag frame, their status labels and their
// commit: moving and copying, trims, stretch, slip and clip gain; fades and
// overlaps hand over to their own file.
#include "orvella/ui/timeline/gestures/gestures.hpp"

#include "orvella/ui/effect_windows/drums/bar_operations.hpp"

#include "timeline/gestures/canvas_gestures.hpp"
#include "timeline/gestures/edit_functions.hpp"
#include "timeline/gestures/fade_gestures.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

/** b − a as a signed offset, saturated. */
std::int64_t signed_change(std::uint64_t a, std::uint64_t b) {
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The smaller value is subtracted from the larger so the unsigned difference cannot wrap, and
    // it is capped before the cast. From 1000 to 400 gives -600.
    if (b >= a)
        return static_cast<std::int64_t>(std::min(b - a, most));
    return -static_cast<std::int64_t>(std::min(a - b, most));
}

/** The clips edited with the anchor: the other selected clips when the
    anchor is selected, else none. */
std::vector<std::uint64_t> others_of(std::uint64_t anchor, const std::vector<std::uint64_t>& selected) {
    std::vector<std::uint64_t> out;
    if (std::find(selected.begin(), selected.end(), anchor) == selected.end())
        return out;
    // The anchor is left out because callers edit it separately; listing it again would apply its
    // change twice.
    for (const std::uint64_t id : selected)
        if (id != anchor)
            out.push_back(id);
    return out;
}

/** Copies of the clips on their own tracks at their own places, with fresh
    ids in the order of `ids`; nothing else is cut or moved. */
std::vector<std::uint64_t> copy_in_place(Project& project, const std::vector<std::uint64_t>& ids) {
    std::vector<std::uint64_t> copies;
    std::vector<std::uint64_t> touched;
    for (const auto& [track_id, clip] : project.clips_with_tracks(ids)) {
        Clip copy = clip;
        // One id is taken per clip found, in this order, and copy_of_anchor counts the same way.
        // Another id taken in this loop would make the status text follow the wrong clip.
        copy.id = project.alloc_id();
        copies.push_back(copy.id);
        project.track_mut(track_id)->clips.push_back(std::move(copy));
        if (std::find(touched.begin(), touched.end(), track_id) == touched.end())
            touched.push_back(track_id);
    }
    // The copies were appended at the end, so each touched track is put back in order of start. A
    // copy starts exactly where its source does, and the id settles that tie.
    for (const std::uint64_t track_id : touched) {
        auto& clips = project.track_mut(track_id)->clips;
        std::stable_sort(clips.begin(), clips.end(),
                         [](const Clip& a, const Clip& b) { return a.start != b.start ? a.start < b.start : a.id < b.id; });
    }
    return copies;
}

/** Cuts away what the edited clips now cover and refreshes the crossfades
    they made or broke, against their copies at the press. */
void carve_edited(Project& work, const Project& origin, const std::vector<std::uint64_t>& ids) {
    // The earlier state comes from the origin because the clips in `work` are already edited.
    // Crossfades are refreshed last, once carving has settled which clips still meet.
    const std::vector<Clip> earlier = origin.clone_clips(ids);
    for (const std::uint64_t track_id : tracks_of_clips(work.tracks, ids))
        work.carve_under(track_id, ids);
    work.refresh_crossfades(ids, earlier);
}

std::string seconds_signed(double seconds) { return editors::shown_decimals(fmt::format("{:+.3f} s", seconds)); }

double rate_of(const Project& project) {
    // A rate of 0 counts as 1, since the result is used as a divisor.
    return project.sample_rate == 0 ? 1.0 : static_cast<double>(project.sample_rate);
}

/** The anchor's copy in a copy-drag: copies take the ids that follow the
    origin's counter, in the order of the selection's clips found. */
std::optional<std::uint64_t> copy_of_anchor(const TimelineGesture& g, const std::vector<std::uint64_t>& selected) {
    // With the counter at 50 and clips 7, 9 and 12 found, anchor 9 gets 51. The anchor has to be
    // set, as it is dereferenced in the loop; it yields nothing when it is not among the clips
    // found.
    std::uint64_t next = g.origin.next_id;
    for (const auto& [track_id, clip] : g.origin.clips_with_tracks(selected)) {
        (void)track_id;
        if (clip.id == *g.anchor)
            return next;
        next = saturating_add(next, 1);
    }
    return std::nullopt;
}

} // namespace

std::pair<std::uint64_t, SnapKind> canvas_gestures::snap_recorded(SnapContext& snap, std::uint64_t t) {
    const auto s = snap.snap(t);
    snap.last_time = s.first;
    snap.last_kind = s.second;
    return s;
}

std::int64_t canvas_gestures::offset_samples(float dx, double samples_per_pixel) {
    // 2.5 points to the left at 3 samples per pixel is -7.5 and becomes -7. NaN and values beyond
    // the range are sorted out before the cast, which is undefined for them.
    const double v = std::trunc(static_cast<double>(dx) * samples_per_pixel);
    if (std::isnan(v))
        return 0;
    constexpr double top = 9223372036854775807.0; // 2^63, just past the largest i64
    if (v >= top)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -top)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

std::string musical_position_text(const Project& project, std::uint64_t sample) {
    const std::uint32_t rate = project.sample_rate == 0 ? 1 : project.sample_rate;
    const MusicalPosition p = project.tempo.beat_to_position(project.tempo.sample_to_beat(sample, rate));
    return fmt::format("{}.{}.{:03}", p.bar, p.beat, p.tick);
}

// The meaning of `flag` depends on the kind: a copy for MoveClips, the punch range for LoopRange,
// deleting for Sweep when it is 2. The text is returned untranslated; commit_gesture translates it
// for the name of the undo step.
std::string_view gesture_label(GestureKind kind, std::uint8_t flag) noexcept {
    switch (kind) {
    case GestureKind::MoveClips: return flag != 0 ? "Copy clips" : "Move clips";
    case GestureKind::TrimStart:
    case GestureKind::TrimEnd: return "Trim clip";
    case GestureKind::Stretch: return "Stretch clip";
    case GestureKind::FadeIn:
    case GestureKind::FadeOut: return "Fade";
    case GestureKind::ClipGain: return "Clip gain";
    case GestureKind::LoopRange: return flag != 0 ? "Set punch range" : "Set loop";
    case GestureKind::MoveMarker: return "Move marker";
    case GestureKind::CompTakes: return "Comp takes";
    case GestureKind::Sweep: return flag == 2 ? "Delete clips" : "Mute clips";
    case GestureKind::FadeShapeDrag: return "Fade shape";
    case GestureKind::CrossfadeLength: return "Crossfade";
    case GestureKind::MoveCrossfade: return "Move crossfade";
    case GestureKind::SlipContent: return "Slip content";
    case GestureKind::Marquee:
    case GestureKind::RangeSelect:
    case GestureKind::RangeEdge:
    case GestureKind::RulerRange: return "Edit";
    }
    return "Edit";
}

std::int64_t track_offset_of(const TimelineView& view, const Project& origin, std::optional<std::uint64_t> anchor,
                             float content_y) {
    // Without an anchor, rows or a holding track the clips stay on their tracks. The row check is
    // also what clamped_row requires.
    if (!anchor || view.rows.empty() || view.row_tops.empty())
        return 0;
    const auto holder = origin.track_of_clip(*anchor);
    if (!holder)
        return 0;
    const std::size_t row = canvas_gestures::clamped_row(view, content_y);
    const auto from = origin.track_index(*holder);
    // Rows are not tracks, so the row is first turned into its track index. The offset counts from
    // the track in the origin, not in the preview: from track 1 to a row showing track 4 it is 3
    // on every frame.
    return static_cast<std::int64_t>(view.rows[row].track_index) - static_cast<std::int64_t>(*from);
}

void start_clip_gesture(TimelineView& view, const Project& document_project, const ClipZone& zone, GestureKeys keys,
                        editors::Vec2 press) {
    auto& selected = view.selected_clips;
    const bool was_selected = std::find(selected.begin(), selected.end(), zone.clip) != selected.end();
    // Slipping an unselected clip selects that clip alone, whatever the keys, and does not widen
    // the selection to its group. A clip already selected keeps the whole selection.
    if (zone.kind == static_cast<std::uint8_t>(GestureKind::SlipContent)) {
        if (!was_selected)
            selected = { zone.clip };
    } else if (!was_selected) {
        if (!keys.shift)
            selected.clear();
        // The clip is added before the group lookup so that its group is found as well. Shift
        // keeps the earlier selection, and Ctrl leaves the group out.
        selected.push_back(zone.clip);
        if (!keys.ctrl)
            selected = document_project.group_edit_selection(selected);
    }
    TimelineGesture g;
    g.kind = static_cast<GestureKind>(zone.kind);
    g.flag = zone.flag;
    g.anchor = zone.clip;
    // A full copy of the project at the press: every drag frame is computed from it, and the
    // status texts measure against it.
    g.origin = document_project;
    g.zone = zone;
    g.press = press;
    view.gesture.reset(); // an older record goes before the new copy is taken
    view.gesture = std::move(g);
    view.gesture_active = true;
}

// Each frame starts again from the origin, so dx and dy are the whole distance since the press,
// not the step since the last frame. Dragging back to the press therefore brings the old values
// back without rounding errors adding up.
Project drag_frame(const TimelineGesture& g, const std::vector<std::uint64_t>& selected, double samples_per_pixel,
                   float dx, float dy, std::int64_t track_offset, EditMode mode, SnapContext& snap) {
    const std::int64_t h = canvas_gestures::offset_samples(dx, samples_per_pixel);
    // Leaves before the project is copied, since the crossfade frame returns a project of its own.
    if (fade_gestures::on_overlap(g.kind))
        return fade_gestures::crossfade_frame(g, h);
    Project work = g.origin;
    // Points into the origin, not into `work`, so its start, end and length keep their values from
    // the press while `work` is edited below.
    const Clip* anchor = g.anchor ? g.origin.clip(*g.anchor) : nullptr;

    if (g.kind == GestureKind::MoveClips) {
        std::vector<std::uint64_t> ids = selected;
        // From here on the ids are those of the copies, so the move below leaves the originals in
        // place.
        if (g.flag != 0)
            ids = copy_in_place(work, ids);
        std::int64_t offset = h;
        if (anchor != nullptr) {
            // Only the anchor is snapped, and the offset it ends up with goes to all clips, which
            // keeps their distances. An anchor at 1000 dragged by 230 and snapped to 1200 gives
            // 200 for each. Without an anchor the unsnapped offset is used.
            const std::uint64_t snapped = snap.snap_span(saturating_offset(anchor->start, h), anchor->length);
            offset = signed_change(anchor->start, snapped);
        }
        work.move_clips(ids, offset, track_offset);
        return work;
    }
    // Moving is the one kind here that works without an anchor; the others get the unchanged copy.
    if (anchor == nullptr)
        return work;

    const std::uint64_t anchor_id = anchor->id;
    const std::vector<std::uint64_t> others = others_of(anchor_id, selected);
    std::vector<std::uint64_t> edited{ anchor_id };
    edited.insert(edited.end(), others.begin(), others.end());

    switch (g.kind) {
    case GestureKind::TrimStart: {
        const std::uint64_t t = canvas_gestures::snap_recorded(snap, saturating_offset(anchor->start, h)).first;
        work.trim_clip_start(anchor_id, t);
        // The others follow by the anchor's snapped change, each from its own start in the origin:
        // an anchor going from 1000 to 1500 asks a clip at 4000 for 4500. The change is taken from
        // the time asked for, not from where the anchor's edge came to lie.
        const std::int64_t change = signed_change(anchor->start, t);
        for (const std::uint64_t id : others)
            if (const Clip* c = g.origin.clip(id))
                work.trim_clip_start(id, saturating_offset(c->start, change));
        // Carving waits until all edited clips have their new edges, since those decide what is
        // covered.
        carve_edited(work, g.origin, edited);
        break;
    }
    case GestureKind::TrimEnd: {
        const std::uint64_t t = canvas_gestures::snap_recorded(snap, saturating_offset(anchor->end(), h)).first;
        work.trim_clip_end(anchor_id, t);
        const std::int64_t change = signed_change(anchor->end(), t);
        for (const std::uint64_t id : others)
            if (const Clip* c = g.origin.clip(id))
                work.trim_clip_end(id, saturating_offset(c->end(), change));
        // Applies only when the anchor is trimmed alone. It compares with the origin's tracks and
        // runs before the carving, which then works on its result.
        if (mode == EditMode::Shuffle && others.empty())
            ripple_after_trim(work.tracks, g.origin.tracks, anchor_id);
        carve_edited(work, g.origin, edited);
        break;
    }
    case GestureKind::Stretch: {
        const std::uint64_t t = canvas_gestures::snap_recorded(snap, saturating_offset(anchor->end(), h)).first;
        // Passes the new length, not the end: start 1000 and edge 3000 give 2000. An edge dragged
        // to or before the start gives 0 instead of wrapping. Other selected clips are not
        // stretched.
        work.stretch_clip(anchor_id, saturating_sub(t, anchor->start));
        break;
    }
    case GestureKind::SlipContent:
        // The content moves by the raw offset without snapping, by the same amount in each edited
        // clip.
        for (const std::uint64_t id : edited)
            work.slip_clip(id, h);
        break;
    case GestureKind::ClipGain:
        for (const std::uint64_t id : edited) {
            const Clip* c = g.origin.clip(id);
            if (c == nullptr)
                continue;
            // A tenth of a dB per point, and up is louder because screen y grows downward: 30
            // points up turn 0 dB into +3 dB. Each clip is limited on its own, so at a limit the
            // differences between clips shrink, but they return when the pointer does.
            const float gain = std::clamp(c->gain_db - dy * 0.1f, -144.0f, 24.0f);
            // NaN passes through the clamp, as its comparisons are false, so the old gain is kept
            // in that case.
            work.clip_mut(id)->gain_db = std::isnan(gain) ? c->gain_db : gain;
        }
        break;
    case GestureKind::FadeIn:
    case GestureKind::FadeOut:
    case GestureKind::FadeShapeDrag: fade_gestures::fade_frame(work, g, edited, h, dy); break;
    default:
        break; // the other kinds belong to the ruler, selection and tool gestures
    }
    return work;
}

std::string gesture_status(const TimelineGesture& g, const Project& preview, const std::vector<std::uint64_t>& selected) {
    using editors::fill_placeholders;
    using editors::tr;
    // Fades and crossfades come before the anchor check, because their own status function decides
    // what they need.
    if (fade_gestures::on_overlap(g.kind) || fade_gestures::on_fade(g.kind))
        return fade_gestures::status(g, preview);
    if (!g.anchor)
        return {};
    const Clip* in_origin = g.origin.clip(*g.anchor);
    switch (g.kind) {
    case GestureKind::MoveClips: {
        if (in_origin == nullptr)
            return {};
        // A copy-drag labels the anchor's copy: the anchor itself stays.
        std::uint64_t shown = *g.anchor;
        if (g.flag != 0) {
            const auto copy = copy_of_anchor(g, selected);
            if (!copy)
                return {};
            shown = *copy;
        }
        const Clip* now = preview.clip(shown);
        if (now == nullptr)
            return {};
        // Shows the new start and the signed way from the old one; 24000 samples later at 48000 Hz
        // reads "+0.500 s".
        std::string text = musical_position_text(preview, now->start) + "   " +
                           seconds_signed(static_cast<double>(signed_change(in_origin->start, now->start)) /
                                          rate_of(preview));
        const auto from = g.origin.track_of_clip(*g.anchor);
        const auto to = preview.track_of_clip(shown);
        // The track's name appears only once the clip has left its track.
        if (from && to && *from != *to)
            text += "   → " + preview.track(*to)->name;
        return text;
    }
    case GestureKind::TrimStart:
    case GestureKind::TrimEnd: {
        const Clip* now = preview.clip(*g.anchor);
        if (now == nullptr)
            return {};
        // The position is that of the dragged edge, read from the preview, so it shows what the
        // trim really did rather than where the pointer is.
        const std::uint64_t edge = g.kind == GestureKind::TrimStart ? now->start : now->end();
        return fill_placeholders(tr("{edge}   length {length}"),
                                 { { "edge", musical_position_text(preview, edge) },
                                   { "length", editors::shown_decimals(fmt::format(
                                                   "{:.3f} s", static_cast<double>(now->length) / rate_of(preview))) } });
    }
    case GestureKind::Stretch: {
        const Clip* now = preview.clip(*g.anchor);
        return now == nullptr ? std::string{} : editors::shown_decimals(fmt::format("{:.1f} %", now->stretch * 100.0));
    }
    case GestureKind::ClipGain: {
        const Clip* now = preview.clip(*g.anchor);
        if (now == nullptr)
            return {};
        // The lowest gain a drag can reach is shown as silence, not as a number.
        return now->gain_db <= -144.0f ? std::string("-inf dB") : editors::shown_decimals(fmt::format("{:+.1f} dB", now->gain_db));
    }
    case GestureKind::SlipContent: {
        const Clip* now = preview.clip(*g.anchor);
        if (now == nullptr || in_origin == nullptr)
            return {};
        // The arguments are swapped on purpose: a smaller offset means the content sits later in
        // the clip. From 48000 down to 24000 at 48000 Hz gives +0.500 s.
        const double shift = static_cast<double>(signed_change(now->offset, in_origin->offset)) / rate_of(preview);
        return fill_placeholders(tr("Content {shift}"), { { "shift", seconds_signed(shift) } });
    }
    default:
        return {};
    }
}

void commit_gesture(TimelineView& view, History& history) {
    // Both records are taken out of the view before anything can return, so the gesture is over in
    // every case. Without a preview no undo step is made, as when nothing was dragged yet.
    std::optional<TimelineGesture> g = std::exchange(view.gesture, std::nullopt);
    std::optional<Project> preview = std::exchange(view.preview_project, std::nullopt);
    view.gesture_active = false;
    if (!g || !preview)
        return;
    const bool trimmed_end = g->kind == GestureKind::TrimEnd;
    history.edit(std::string(editors::tr(gesture_label(g->kind, g->flag))), std::nullopt, [&](Project& project) {
        // The preview replaces the project as a whole, so the result is what the last preview
        // held; nothing is computed again here.
        project = std::move(*preview);
        // Runs after the replacement because it has to see the trimmed clips, and inside the same
        // edit so that one undo takes back both.
        if (trimmed_end)
            drums::extend_drum_patterns(project);
    });
}

} // namespace orvella::ui
