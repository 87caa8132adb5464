// The drag gestures of the automation lane editor: which gesture a drag
// starts by tool, modifiers and what lies under the press, and each frame of
// it recomputed from the copy of the lane taken at the start, written as one
// merged undo step.
#include "timeline/automation/lane_gestures.hpp"

#include "orvella/ui/timeline/automation/typed_values.hpp"
#include "orvella/ui/timeline/automation_values.hpp"
#include "orvella/ui/timeline/automation_values.hpp"
#include "orvella/ui/timeline/draw/automation_lane.hpp"
#include "orvella/ui/timeline/gestures/gestures.hpp"
#include "orvella/ui/timeline/snapping.hpp"
#include "state/interface_helpers.hpp"
#include "timeline/draw/colors.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

/** Where the `moving` points lie in `points` and how far along time they
    may go as a group: up to one sample before the nearest staying point on
    each side of every moving point, and to time 0. Both lists ascend. */
void place_group(MovedGroup& group, std::span<const AutomationPoint> points, std::span<const std::uint64_t> moving) {
    std::vector<std::size_t>& at = group.at;
    at.clear();
    at.reserve(moving.size());
    for (const std::uint64_t t : moving) {
        // A run of selected points: the next one is the last at its time.
        if (!at.empty() && at.back() + 1 < points.size() && points[at.back()].time < t &&
            points[at.back() + 1].time == t && (at.back() + 2 == points.size() || points[at.back() + 2].time > t)) {
            at.push_back(at.back() + 1);
            continue;
        }
        const auto [found, i] = AutomationLane::find_point(points, t);
        if (found && (at.empty() || at.back() < i))
            at.push_back(i);
    }
    // A moving point right after another one shares that one's staying
    // point before it.
    std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    std::optional<std::uint64_t> before;
    for (std::size_t k = 0; k < at.size(); ++k) {
        if (k == 0 || at[k - 1] + 1 != at[k])
            before = at[k] > 0 ? std::optional(points[at[k] - 1].time) : std::nullopt;
        const auto t = static_cast<std::int64_t>(points[at[k]].time);
        lo = std::max(lo, before ? static_cast<std::int64_t>(*before) + 1 - t : -t);
    }
    std::optional<std::uint64_t> after;
    for (std::size_t k = at.size(); k-- > 0;) {
        if (k + 1 == at.size() || at[k] + 1 != at[k + 1])
            after = at[k] + 1 < points.size() ? std::optional(points[at[k] + 1].time) : std::nullopt;
        if (after)
            hi = std::min(hi, static_cast<std::int64_t>(*after) - 1 - static_cast<std::int64_t>(points[at[k]].time));
    }
    group.earliest = lo;
    group.latest = hi;
}

/** The group's points moved, into `group.moved` and their times into
    `group.times` (in lane order; `points` left as they are). The work follows
    the moving points, not the lane's length: a drag runs it every frame, and
    the shift keeps the order, so the moved points keep their indices. */
void move_group(MovedGroup& group, std::span<const AutomationPoint> points, std::int64_t time_shift,
                float value_shift, const AutomationTargetInfo& info) {
    const std::int64_t shift =
        group.latest < group.earliest ? 0 : std::clamp(time_shift, group.earliest, group.latest);
    // The values follow the value shift alone: a frame that moves along time
    // only, or stays on the same magnet, keeps the last frame's.
    const bool same_values = group.moved.size() == group.at.size() && group.values_shift == value_shift;
    group.moved.resize(group.at.size());
    group.times.resize(group.at.size());
    for (std::size_t k = 0; k < group.at.size(); ++k) {
        AutomationPoint p = points[group.at[k]];
        p.time = static_cast<std::uint64_t>(static_cast<std::int64_t>(p.time) + shift);
        // A move along time alone keeps the values exactly as they were.
        if (same_values) {
            p.value = group.moved[k].value;
        } else if (value_shift != 0.0f) {
            const float from =
                k < group.positions.size() ? group.positions[k] : lane_value_position(info, p.value);
            p.value = lane_position_value(info, from + value_shift);
        }
        group.moved[k] = p;
        group.times[k] = p.time;
    }
    group.values_shift = value_shift;
}

} // namespace

std::vector<std::uint64_t> move_points(std::vector<AutomationPoint>& points, std::span<const std::uint64_t> moving,
                                       std::int64_t time_shift, float value_shift, const AutomationTargetInfo& info) {
    MovedGroup group;
    place_group(group, points, moving);
    move_group(group, points, time_shift, value_shift, info);
    for (std::size_t k = 0; k < group.at.size(); ++k)
        points[group.at[k]] = group.moved[k];
    return std::move(group.times);
}

namespace lane_editor {

namespace {

using editors::CursorIcon;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_draw_step = 4.0f;
constexpr float k_bend_span = 160.0f;
constexpr float k_straight_reach = 0.04f;

bool contains(std::span<const std::uint64_t> sorted, std::uint64_t t) {
    return std::binary_search(sorted.begin(), sorted.end(), t);
}

std::optional<std::size_t> index_of(std::span<const AutomationPoint> points, std::uint64_t t) {
    const auto [found, i] = AutomationLane::find_point(points, t);
    return found ? std::optional(i) : std::nullopt;
}

std::string position_text(const LaneCall& call, std::uint64_t t) {
    const std::int64_t at = static_cast<std::int64_t>(t) + call.lane.offset;
    return musical_position_text(call.history.project, at < 0 ? 0 : static_cast<std::uint64_t>(at));
}

std::string readout(const LaneCall& call, float value) { return automation_value_readout(*call.lane.info, value); }

/** The value a dragged value lands on: `b`, or the nearest reference within
    7 px unless Shift is held; the reference is reported as snapped. The
    target's own references are read each frame (its value may move while
    the drag runs); the points' were taken at the start. */
float pulled(const LaneCall& call, MovedGroup& group, float b, std::optional<float>& snapped) {
    if (call.keys.shift)
        return b;
    group.magnets.clear();
    lane_magnet_target_values(*call.lane.info, group.magnets);
    group.magnets.insert(group.magnets.end(), group.neighbour_values.begin(), group.neighbour_values.end());
    if (const std::optional<float> r = lane_magnet_snap(call.lane, group.magnets, b)) {
        snapped = r;
        return *r;
    }
    return b;
}

/** The time under x, snapped unless Shift is held. */
std::uint64_t dragged_time(const LaneCall& call, float x) {
    const std::uint64_t t = lane_x_to_time(call.lane, x);
    return call.keys.shift ? t : snapped_lane_time(call.lane, t);
}

/** What one frame of a gesture produced. */
struct Step {
    std::optional<AutomationLane> lane{};
    /** Instead of `lane`: the copy taken at the start with the points of
        the drag's group replaced by the group's `moved` (the same points in
        every frame of the gesture). */
    bool group_moved = false;
    std::optional<std::vector<std::uint64_t>> selection{};
    /** Instead of `selection`: these times, which the drag keeps. */
    std::span<const std::uint64_t> selection_of_group{};
    std::optional<std::string> readout{};
    std::optional<float> snapped{};
};

Step move_points_step(const LaneCall& call, AutomationDrag& drag, const lane_gesture::MovePoints& g, Vec2 d) {
    Step out;
    const AutomationLane& snapshot = drag.lane;
    MovedGroup& group = drag.group;
    const std::optional<std::size_t> grabbed = index_of(snapshot.points, g.grabbed);
    if (!grabbed)
        return out;
    const AutomationTargetInfo& info = *call.lane.info;
    const float a = snapshot.points[*grabbed].value;
    float b = lane_y_to_value(call.lane, lane_value_to_y(call.lane, a) + d.y);
    b = pulled(call, group, b, out.snapped);
    std::uint64_t tb = dragged_time(call, lane_time_to_x(call.lane, g.grabbed) + d.x);
    if (call.keys.ctrl)
        tb = g.grabbed;

    move_group(group, snapshot.points, static_cast<std::int64_t>(tb) - static_cast<std::int64_t>(g.grabbed),
               lane_value_position(info, b) - lane_value_position(info, a), info);
    const std::vector<std::uint64_t>& times = group.times;
    const auto k = static_cast<std::size_t>(std::lower_bound(g.moving.begin(), g.moving.end(), g.grabbed) -
                                            g.moving.begin());
    const std::uint64_t tg = k < times.size() ? times[k] : tb;
    // The read-out shows the last point at `tg` in the moved lane, which is
    // the copy with the group's points in place.
    const auto point_at = [&](std::size_t i) -> const AutomationPoint& {
        const auto c = std::lower_bound(group.at.begin(), group.at.end(), i);
        return c != group.at.end() && *c == i ? group.moved[static_cast<std::size_t>(c - group.at.begin())]
                                              : snapshot.points[i];
    };
    std::size_t lo = 0;
    std::size_t hi = snapshot.points.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (point_at(mid).time <= tg)
            lo = mid + 1;
        else
            hi = mid;
    }
    const float value = lo > 0 && point_at(lo - 1).time == tg ? point_at(lo - 1).value : b;
    out.readout = readout(call, value) + " \u00b7 " + position_text(call, tg);
    out.selection_of_group = times;
    out.group_moved = true;
    return out;
}

Step move_segment_step(const LaneCall& call, AutomationDrag& drag, const lane_gesture::MoveSegment& g, Vec2 d) {
    Step out;
    if (g.moving.empty())
        return out;
    const AutomationLane& snapshot = drag.lane;
    MovedGroup& group = drag.group;
    const AutomationTargetInfo& info = *call.lane.info;
    if (g.steep) {
        const std::uint64_t ta = g.moving.front();
        const std::uint64_t tb = dragged_time(call, lane_time_to_x(call.lane, ta) + d.x);
        move_group(group, snapshot.points, static_cast<std::int64_t>(tb) - static_cast<std::int64_t>(ta), 0.0f, info);
        out.readout = position_text(call, group.times.empty() ? ta : group.times.front());
        out.selection_of_group = group.times;
    } else {
        float b = lane_y_to_value(call.lane, lane_value_to_y(call.lane, g.grab_value) + d.y);
        b = pulled(call, group, b, out.snapped);
        move_group(group, snapshot.points, 0,
                   lane_value_position(info, b) - lane_value_position(info, g.grab_value), info);
        out.readout = readout(call, b);
        out.selection_of_group = g.moving;
    }
    out.group_moved = true;
    return out;
}

Step bend_step(const LaneCall& call, const AutomationDrag& drag, const lane_gesture::Bend& g, Vec2 d) {
    Step out;
    const std::optional<std::size_t> i = index_of(drag.lane.points, g.time);
    if (!i || *i + 1 >= drag.lane.points.size())
        return out;
    AutomationLane bent = drag.lane;
    AutomationPoint& p = bent.points[*i];
    const AutomationPoint& next = bent.points[*i + 1];
    const float from = p.shape == CurveShape::Linear ? p.tension : 0.0f;
    const float k = d.y / k_bend_span;
    float tension = std::clamp(p.value < next.value ? from + k : from - k, -1.0f, 1.0f);
    if (!call.keys.shift && std::abs(tension) < k_straight_reach)
        tension = 0.0f;
    p.shape = CurveShape::Linear;
    p.tension = tension;
    if (tension == 0.0f) {
        out.readout = std::string(editors::tr("Straight"));
    } else {
        const std::uint64_t middle = p.time + (next.time - p.time) / 2;
        const float value = automation_value_at(bent.points, middle).value_or(p.value);
        out.readout = readout(call, value);
    }
    out.lane = std::move(bent);
    return out;
}

Step draw_step(const LaneCall& call, AutomationDrag& drag, lane_gesture::Draw& g) {
    Step out;
    const std::optional<Vec2> q = call.ui.input().pointer;
    if (!q || std::abs(q->x - g.last_x) < k_draw_step)
        return out;
    g.last_x = q->x;
    const float v = lane_y_to_value(call.lane, q->y);
    g.samples[lane_x_to_time(call.lane, q->x)] = v;
    const std::vector<std::pair<std::uint64_t, float>> samples(g.samples.begin(), g.samples.end());
    AutomationLane drawn = drag.lane;
    AutomationLane::replace_range(drawn.points, samples);
    const AutomationTargetInfo& info = *call.lane.info;
    AutomationLane::simplify(drawn.points, samples.front().first, samples.back().first,
                             std::abs(info.max - info.min) * 0.002f);
    out.readout = readout(call, v);
    out.lane = std::move(drawn);
    return out;
}

Rect spanned(Vec2 a, Vec2 b) {
    return { { std::min(a.x, b.x), std::min(a.y, b.y) }, { std::max(a.x, b.x), std::max(a.y, b.y) } };
}

Step select_step(const LaneCall& call, const AutomationDrag& drag, const lane_gesture::Select& g) {
    Step out;
    const Vec2 q = call.ui.input().pointer.value_or(drag.last_pos);
    const Rect r = spanned(drag.press_pos, q);
    std::vector<std::uint64_t> times = g.base;
    for (const AutomationPoint& p : drag.lane.points)
        if (r.contains({ lane_time_to_x(call.lane, p.time), lane_value_to_y(call.lane, p.value) }))
            times.push_back(p.time);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    out.selection = std::move(times);
    editors::Painter painter = call.ui.painter().with_clip_rect(call.visible);
    painter.rect(r, 0.0f, timeline::scaled(call.selection, 0.15f), { 1.0f, call.selection });
    return out;
}

StrokeLane stroke_lane(const AutomationLaneView& lane) {
    StrokeLane s;
    s.top = lane.rect.min.y;
    s.bottom = lane.rect.max.y;
    s.left = lane.left;
    s.first_sample = lane.scroll;
    s.samples_per_pixel = lane.samples_per_pixel;
    s.time_offset = lane.offset;
    if (lane.info->kind != TargetKind::Level)
        s.range = StrokeLane::Range{ lane.info->min, lane.info->max, lane.info->log_scale };
    return s;
}

Step erase_step(const LaneCall& call, AutomationDrag& drag, lane_gesture::Erase& g) {
    Step out;
    const std::optional<Vec2> q = call.ui.input().pointer;
    if (!q)
        return out;
    const Vec2 from = g.last;
    g.last = *q;
    const StrokeLane stroke = stroke_lane(call.lane);
    const std::size_t before = drag.lane.points.size();
    std::erase_if(drag.lane.points, [&](const AutomationPoint& p) {
        return !point_clear_of_stroke(stroke, from, *q, p.time, p.value).clear;
    });
    if (drag.lane.points.size() != before)
        out.lane = drag.lane;
    return out;
}

/** Writes a frame's changes where the lane lies when the gesture's own step
    is still open and nothing has changed the project since its last frame:
    that step already holds the project as it was before the gesture and the
    lane is the copy with the last frame's changes, whose points are the ones
    that change now, so the project comes out as a merged edit of the whole
    lane would leave it, without copying the lane, its track and the project
    and comparing them. Whether it was done so.  [ui] */
bool changed_in_place(History& history, AutomationDrag& drag) {
    if (drag.written == 0 || drag.written != history.change_count || !history.merge_open ||
        history.undo_stack.empty() || history.undo_stack.back().merge_id != k_automation_gesture_id)
        return false;
    const AutomationLane* lane = drag.key.find(history.project);
    if (lane == nullptr || lane->points.size() != drag.lane.points.size())
        return false;
    const MovedGroup& group = drag.group;
    bool same = true;
    for (std::size_t k = 0; k < group.at.size() && same; ++k)
        same = lane->points[group.at[k]] == group.moved[k];
    if (same)
        return true; // an edit that changes nothing records nothing
    AutomationLane& target = *drag.key.find_mut(history.project);
    for (std::size_t k = 0; k < group.at.size(); ++k)
        target.points[group.at[k]] = group.moved[k];
    history.redo_stack.clear();
    ++history.change_count;
    drag.written = history.change_count;
    return true;
}

std::string_view label_of(const AutomationGesture& g) {
    switch (g.index()) {
    case 0: return "Move automation point";
    case 1: return "Move automation segment";
    case 2: return "Bend automation curve";
    case 3: return "Draw automation";
    case 5: return "Erase automation";
    default: return {};
    }
}

CursorIcon cursor_of(const AutomationGesture& g) {
    if (const auto* segment = std::get_if<lane_gesture::MoveSegment>(&g))
        return segment->steep ? CursorIcon::ResizeHorizontal : CursorIcon::ResizeVertical;
    switch (g.index()) {
    case 0: return CursorIcon::Grabbing;
    case 2: return CursorIcon::ResizeVertical;
    case 5: return CursorIcon::NotAllowed;
    default: return CursorIcon::Crosshair;
    }
}

} // namespace

const AutomationLane& current_lane(const LaneCall& call) {
    if (const AutomationLane* found = call.lane.key.find(call.history.project))
        return *found;
    static thread_local AutomationLane stand_in;
    stand_in = AutomationLane{};
    stand_in.target = call.lane.key.target;
    stand_in.visible = true;
    return stand_in;
}

std::uint64_t snapped_lane_time(const AutomationLaneView& lane, std::uint64_t t) {
    if (lane.snap == nullptr)
        return t;
    const std::int64_t on_project = std::max<std::int64_t>(static_cast<std::int64_t>(t) + lane.offset, 0);
    const auto [snapped, kind] = lane.snap->snap(static_cast<std::uint64_t>(on_project));
    lane.snap->last_time = snapped;
    lane.snap->last_kind = kind;
    if (kind == SnapKind::None)
        return t;
    return static_cast<std::uint64_t>(std::max<std::int64_t>(static_cast<std::int64_t>(snapped) - lane.offset, 0));
}

std::vector<std::uint64_t> selected_times(const TimelineView& view, const AutomationLaneKey& key) {
    if (view.automation_selection && view.automation_selection->key == key)
        return view.automation_selection->times;
    return {};
}

void start_gesture(const LaneCall& call, Vec2 p) {
    TimelineView& view = call.view;
    const AutomationLaneView& lane = call.lane;
    view.automation_owner = call.owner;
    AutomationLane snapshot = current_lane(call);
    const AutomationHit h = lane_hit_test(lane, snapshot.points, p.x, p.y);
    if (lane.over_clip && h.kind == AutomationHit::Kind::Nothing)
        return;
    std::vector<std::uint64_t> sel;
    for (const std::uint64_t t : selected_times(view, lane.key))
        if (index_of(snapshot.points, t))
            sel.push_back(t);

    const auto time_of = [&](std::size_t i) { return snapshot.points[i].time; };
    const auto curve_at = [&](float x) {
        return automation_value_at(snapshot.points, lane_x_to_time(lane, x)).value_or(0.0f);
    };
    const auto draw = [&]() -> AutomationGesture {
        view.automation_selection.reset();
        return lane_gesture::Draw{};
    };
    const auto move_segment = [&]() -> AutomationGesture {
        const std::uint64_t a = time_of(h.index);
        if (h.kind == AutomationHit::Kind::CurveEnd)
            return lane_gesture::MoveSegment{ false, curve_at(p.x),
                                              contains(sel, a) ? sel : std::vector<std::uint64_t>{ a } };
        const std::uint64_t b = time_of(h.index + 1);
        return lane_gesture::MoveSegment{ lane_segment_is_steep(lane, snapshot.points, h.index), curve_at(p.x),
                                          contains(sel, a) && contains(sel, b) ? sel
                                                                               : std::vector<std::uint64_t>{ a, b } };
    };

    Vec2 press = p;
    AutomationGesture gesture;
    const ToolMode mode = call.mode;
    const Keys& keys = call.keys;
    if (mode == ToolMode::Eraser) {
        gesture = lane_gesture::Erase{ p };
    } else if (h.kind == AutomationHit::Kind::Point) {
        const std::uint64_t t = time_of(h.index);
        gesture = lane_gesture::MovePoints{ t, contains(sel, t) ? sel : std::vector<std::uint64_t>{ t } };
    } else if (mode == ToolMode::Pencil) {
        gesture = h.kind == AutomationHit::Kind::Segment && keys.alt ? move_segment() : draw();
    } else if (h.kind == AutomationHit::Kind::Segment) {
        gesture = keys.alt ? AutomationGesture{ lane_gesture::Bend{ time_of(h.index) } } : move_segment();
    } else if (h.kind == AutomationHit::Kind::CurveEnd) {
        gesture = move_segment();
    } else if (mode == ToolMode::Selection) {
        gesture = lane_gesture::Select{ keys.shift ? sel : std::vector<std::uint64_t>{} };
    } else if (keys.ctrl) {
        gesture = draw();
    } else if (keys.shift) {
        gesture = lane_gesture::Select{ sel };
    } else if (static_cast<TimelineTool>(view.tool) == TimelineTool::Range) {
        gesture = lane_gesture::Select{};
    } else {
        // A plain drag on empty space adds a point where it was pressed and
        // carries it along.
        const std::uint64_t t = snapped_lane_time(lane, lane_x_to_time(lane, p.x));
        const float v0 = lane_y_to_value(lane, p.y);
        const float v = lane_magnet_snap(lane, lane_magnet_values(*lane.info, snapshot.points, {}), v0).value_or(v0);
        AutomationLane::set_point(snapshot.points, t, CurveShape::Linear, v);
        gesture = lane_gesture::MovePoints{ t, { t } };
        press = { lane_time_to_x(lane, t), lane_value_to_y(lane, v) };
    }
    if (const auto* m = std::get_if<lane_gesture::MovePoints>(&gesture))
        view.automation_selection = AutomationPointSelection{ lane.key, m->moving };
    else if (const auto* s = std::get_if<lane_gesture::MoveSegment>(&gesture))
        view.automation_selection = AutomationPointSelection{ lane.key, s->moving };

    view.automation_drag =
        AutomationDrag{ lane.key, std::move(snapshot), std::move(gesture), press, press, p, 0, {} };
    AutomationDrag& drag = *view.automation_drag;
    const auto group_of = [&](std::span<const std::uint64_t> moving) {
        MovedGroup& group = drag.group;
        place_group(group, drag.lane.points, moving);
        group.positions.reserve(group.at.size());
        for (const std::size_t i : group.at)
            group.positions.push_back(lane_value_position(*lane.info, drag.lane.points[i].value));
        group.neighbour_values = lane_magnet_neighbour_values(drag.lane.points, moving);
    };
    if (const auto* m = std::get_if<lane_gesture::MovePoints>(&drag.gesture))
        group_of(m->moving);
    else if (const auto* s = std::get_if<lane_gesture::MoveSegment>(&drag.gesture))
        group_of(s->moving);
    // The gesture's first change is a step of its own even when the last
    // gesture never saw its drag end (its lane was no longer drawn then).
    call.history.merge_open = false;
}

std::optional<float> update_gesture(const LaneCall& call) {
    AutomationDrag& drag = *call.view.automation_drag;
    if (const std::optional<Vec2> q = call.ui.input().pointer) {
        const float k = call.keys.shift ? 0.1f : 1.0f;
        drag.virtual_pos = { drag.virtual_pos.x + (q->x - drag.last_pos.x) * k,
                             drag.virtual_pos.y + (q->y - drag.last_pos.y) * k };
        drag.last_pos = *q;
    }
    const Vec2 d{ drag.virtual_pos.x - drag.press_pos.x, drag.virtual_pos.y - drag.press_pos.y };
    Step step = std::visit(
        [&](auto& g) -> Step {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, lane_gesture::MovePoints>)
                return move_points_step(call, drag, g, d);
            else if constexpr (std::is_same_v<G, lane_gesture::MoveSegment>)
                return move_segment_step(call, drag, g, d);
            else if constexpr (std::is_same_v<G, lane_gesture::Bend>)
                return bend_step(call, drag, g, d);
            else if constexpr (std::is_same_v<G, lane_gesture::Draw>)
                return draw_step(call, drag, g);
            else if constexpr (std::is_same_v<G, lane_gesture::Select>)
                return select_step(call, drag, g);
            else
                return erase_step(call, drag, g);
        },
        drag.gesture);

    if (step.group_moved && !changed_in_place(call.history, drag)) {
        step.lane = drag.lane;
        for (std::size_t k = 0; k < drag.group.at.size(); ++k)
            step.lane->points[drag.group.at[k]] = drag.group.moved[k];
    }
    if (step.lane) {
        call.history.edit(std::string(editors::tr(label_of(drag.gesture))), std::string(k_automation_gesture_id),
                          [&](Project& project) {
                              if (AutomationLane* lane = drag.key.find_mut(project))
                                  *lane = std::move(*step.lane);
                          });
        drag.written = call.history.change_count;
    }
    if (step.selection)
        call.view.automation_selection = AutomationPointSelection{ drag.key, std::move(*step.selection) };
    else if (step.group_moved) {
        std::optional<AutomationPointSelection>& selection = call.view.automation_selection;
        if (selection && selection->key == drag.key)
            selection->times.assign(step.selection_of_group.begin(), step.selection_of_group.end());
        else
            selection = AutomationPointSelection{ drag.key, { step.selection_of_group.begin(),
                                                              step.selection_of_group.end() } };
    }
    if (step.readout) {
        if (const std::optional<Vec2> q = call.ui.input().pointer)
            timeline::automation_value_bubble(call.ui, *step.readout, q->x, q->y, call.selection);
    }
    call.ui.set_cursor(cursor_of(drag.gesture));
    return step.snapped;
}

} // namespace lane_editor

} // namespace orvella::ui
