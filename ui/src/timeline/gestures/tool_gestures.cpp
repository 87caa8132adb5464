// What the Split, Erase and Mute tools do on a click, the sweep by which
// Erase and Mute act on every clip the pointer passes, and the take lanes:
// a drag copies a stretch of a take into the track's lane, a click the
// whole clip under the pointer.
#include "timeline/gestures/canvas_gestures.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/text/translation.hpp>

#include <algorithm>

namespace orvella::ui::canvas_gestures {

using editors::Vec2;

namespace {

/** The clip of a lane containing t (start ≤ t < end), the first in order. */
const Clip* clip_containing(const std::vector<Clip>& clips, std::uint64_t t) {
    // With clips at 0 to 100 and 100 to 200, a time of 100 finds the second. The pointer aims into
    // the list passed in.
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.start <= t && t < c.end(); });
    return it == clips.end() ? nullptr : &*it;
}

// The raw time is used only when snapping is off and the edit mode is not Grid; Grid mode snaps
// regardless. A sample rate of 0 is replaced by 1 before it reaches the tempo map.
std::uint64_t split_time(const Ctx& c, float x) {
    const std::uint64_t t = c.mapping.time_at(x);
    if (!c.settings.snap && c.settings.edit_mode != EditMode::Grid)
        return t;
    return c.displayed.tempo.snap(t, grid_of_division(c.settings.division),
                                  c.displayed.sample_rate == 0 ? 1 : c.displayed.sample_rate);
}

// True means the click fell in a take lane and is used up, even if no clip was there, so
// tool_click does not go on to act on a clip.
bool take_lane_click(const Ctx& c, Vec2 at) {
    const auto lane = c.view.take_lane_at(c.displayed.tracks, at.y - c.canvas.min.y);
    if (!lane)
        return false;
    const Track* track = c.displayed.track(lane->track);
    if (track == nullptr || lane->lane >= track->takes.size())
        return true;
    const Clip* clip = clip_containing(track->takes[lane->lane].clips, c.mapping.time_at(at.x));
    if (clip == nullptr)
        return true;
    // The times are copied out first because the clip pointer aims into the displayed project,
    // which should not be relied on while the edit runs.
    const std::uint64_t start = clip->start;
    const std::uint64_t end = clip->end();
    c.document.history.edit(std::string(editors::tr("Comp take")), std::nullopt,
                            [&](Project& p) { p.comp_takes(lane->track, lane->lane, start, end); });
    return true;
}

} // namespace

Project edit_frame(const Ctx& c, const TimelineGesture& g, Vec2 at, SnapContext& snap) {
    if (g.kind == GestureKind::LoopRange || g.kind == GestureKind::MoveMarker)
        return ruler_frame(c, g, at, snap);
    // Each frame starts from the untouched origin, so nothing adds up from frame to frame. What a
    // sweep has gathered lives in view.sweep_clips and is applied afresh every time.
    Project work = g.origin;
    if (g.kind == GestureKind::CompTakes) {
        const auto s = snap_recorded(snap, c.mapping.time_at(at.x));
        const std::uint64_t lo = std::min(g.anchor_time, s.first);
        const std::uint64_t hi = std::max(g.anchor_time, s.first);
        // A pointer back at the anchor gives lo equal to hi: the selection is stored as inactive
        // and the project comes out as it was at the press.
        c.view.comp_selection = CompSelection{ lo < hi, g.target, g.take, lo, hi };
        if (lo < hi)
            work.comp_takes(g.target, g.take, lo, hi);
        return work;
    }
    if (g.kind != GestureKind::Sweep)
        return work;
    // The pointer must lie on a row's own height: not between rows, in a
    // take or automation lane, or below the last row.
    if (const auto hit = c.view.track_at_y(c.displayed.tracks, at.y - c.canvas.min.y))
        if (const Track* track = c.displayed.track(hit->track))
            if (const Clip* clip = clip_containing(track->clips, c.mapping.time_at(at.x)))
                if (std::find(c.view.sweep_clips.begin(), c.view.sweep_clips.end(), clip->id) ==
                    c.view.sweep_clips.end())
                    c.view.sweep_clips.push_back(clip->id);
    const bool shuffle = c.settings.edit_mode == EditMode::Shuffle;
    // A flag of 2 removes the swept clips. Otherwise it is the mute state to set, 0 for off and
    // anything else for on. Setting instead of toggling means passing a clip twice changes
    // nothing.
    if (g.flag == 2) {
        work.remove_clips(c.view.sweep_clips, shuffle);
    } else {
        for (const std::uint64_t id : c.view.sweep_clips)
            if (work.clip(id) != nullptr)
                work.clip_mut(id)->muted = g.flag != 0;
    }
    return work;
}

// Take lanes come first, whatever the tool. False means the click was not used here: another tool
// is active or no clip lies under the pointer.
bool tool_click(const Ctx& c, TimelineTool tool, GestureKeys keys, Vec2 at) {
    if (take_lane_click(c, at))
        return true;
    if (tool != TimelineTool::Split && tool != TimelineTool::Erase && tool != TimelineTool::Mute)
        return false;
    const std::optional<HoveredClip> hovered = clip_at(c.view, c.displayed, c.canvas, at);
    if (!hovered)
        return false;
    TimelineView& view = c.view;
    History& history = c.document.history;
    const std::uint64_t id = hovered->clip;
    switch (tool) {
    case TimelineTool::Split: {
        const std::uint64_t t = split_time(c, at.x);
        // Alt splits all tracks only if Split is the tool chosen in the view. When Split was
        // passed in while another tool is chosen, as canvas_click does for Alt with Ctrl, Alt is
        // part of that shortcut and just the clip and its group are split.
        if (view.tool == static_cast<std::uint8_t>(TimelineTool::Split) && keys.alt) {
            history.edit(std::string(editors::tr("Split clips")), std::nullopt, [&](Project& p) {
                std::vector<std::uint64_t> all;
                for (const auto& track : p.tracks)
                    all.push_back(track->id);
                p.split_tracks_at(all, { t });
            });
            return true;
        }
        // The ids returned by split_clips become the selection; the split across all tracks above
        // leaves the selection alone.
        view.selected_clips = history.edit(std::string(editors::tr("Split clips")), std::nullopt, [&](Project& p) {
            return p.split_clips(t, p.group_edit_selection({ id }));
        });
        return true;
    }
    case TimelineTool::Erase: {
        const bool shuffle = c.settings.edit_mode == EditMode::Shuffle;
        history.edit(std::string(editors::tr("Delete clips")), std::nullopt,
                     [&](Project& p) { p.remove_clips({ id }, shuffle); });
        // The erased id must leave the selection too, or it would name a clip that no longer
        // exists.
        std::erase(view.selected_clips, id);
        return true;
    }
    case TimelineTool::Mute:
        // A click toggles the state found in the project being edited, and for this one clip,
        // without its group.
        history.edit(std::string(editors::tr("Mute clips")), std::nullopt, [&](Project& p) {
            if (p.clip(id) != nullptr)
                p.clip_mut(id)->muted = !p.clip(id)->muted;
        });
        return true;
    default: return false;
    }
}

void after_gesture(TimelineView& view, const Project& project) {
    view.comp_selection.active = false;
    // The list is emptied even when nothing was swept, so the next sweep starts fresh.
    const std::vector<std::uint64_t> swept = std::exchange(view.sweep_clips, {});
    if (swept.empty())
        return;
    // Both tests matter: muted clips were swept but still exist, so they stay selected, and only
    // swept clips gone from the project are dropped. The project passed in must therefore be the
    // one after the gesture.
    std::erase_if(view.selected_clips, [&](std::uint64_t id) {
        return std::find(swept.begin(), swept.end(), id) != swept.end() && project.clip(id) == nullptr;
    });
}

} // namespace orvella::ui::canvas_gestures
