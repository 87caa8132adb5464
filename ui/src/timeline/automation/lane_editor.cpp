// One frame of the automation lane editor on one lane: hover feedback,
// clicks, the gesture in progress, the point menu, the selected points'
// highlight, the value guide and the value entry.
#include "orvella/ui/timeline/automation/lane_editor.hpp"

#include "orvella/ui/timeline/automation/typed_values.hpp"
#include "orvella/ui/timeline/draw/automation_lane.hpp"
#include "timeline/automation/lane_gestures.hpp"
#include "timeline/automation/point_menu.hpp"
#include "timeline/draw/colors.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace orvella::ui {

void edit_automation_lane(History& history, const AutomationLaneKey& key, std::string label,
                          const std::function<void(AutomationLane&)>& edit) {
    // The lane is searched for by key within the edit, so a lane that has gone since the frame
    // began is skipped and `edit` does not run.
    history.edit(std::move(label), std::nullopt, [&](Project& project) {
        if (AutomationLane* lane = key.find_mut(project))
            edit(*lane);
    });
}

namespace {

/** What `paint` paints at the first of `at`, painted at each of them in
    order. The first goes through the painter; the others copy the triangles
    it made, moved, since working the same shapes out again for each of a few
    hundred dashes of the value guide took a good part of a drag frame. */
template <class Paint>
void stamp(editors::Painter& painter, std::span<const editors::Vec2> at, const Paint& paint) {
    if (at.empty())
        return;
    ImDrawList* list = painter.draw_list();
    // Without a draw list there are no triangles to copy.
    if (list == nullptr) {
        for (const editors::Vec2 p : at)
            paint(p);
        return;
    }
    // Under the painter's clip for the whole run, so that the first shapes
    // start no draw command of their own.
    const editors::Rect clip = painter.clip_rect();
    list->PushClipRect(clip.min, clip.max, false);
    // These counts mark where the first stamp's vertices, indices and recorded shapes begin; the
    // differences after `paint` give the size of one stamp.
    const int commands = list->CmdBuffer.Size;
    const int first_vertex = list->VtxBuffer.Size;
    const int first_index = list->IdxBuffer.Size;
    const unsigned first_vertex_index = list->_VtxCurrentIdx;
    editors::PaintRecording* recording = painter.recording();
    const std::size_t first_shape = recording != nullptr ? recording->size() : 0;
    paint(at.front());
    const int vertices = list->VtxBuffer.Size - first_vertex;
    const int indices = list->IdxBuffer.Size - first_index;
    // Copied indices are valid only against the vertex offset they were written for. A new
    // command, or a vertex counter that did not advance by the vertices added, means that this
    // base changed midway. The first stamp is already painted, so the rest start at the second
    // position.
    if (list->CmdBuffer.Size != commands ||
        list->_VtxCurrentIdx - first_vertex_index != static_cast<unsigned>(vertices)) {
        // The shapes did not stay within one draw command: paint each.
        for (const editors::Vec2 p : at.subspan(1))
            paint(p);
        list->PopClipRect();
        return;
    }
    const std::size_t shapes = recording != nullptr ? recording->size() - first_shape : 0;
    // Reserved a run of copies at a time, few enough that a run never needs
    // more indices than 16 bits reach when the list starts a new vertex offset.
    const std::size_t run = std::max<std::size_t>(1, 0x7fff / static_cast<std::size_t>(std::max(vertices, 1)));
    for (std::size_t next = 1; next < at.size();) {
        const std::size_t copies = std::min(run, at.size() - next);
        // Also adds the indices to the current draw command's count, so exactly this many have to
        // be written below.
        list->PrimReserve(indices * static_cast<int>(copies), vertices * static_cast<int>(copies));
        // The buffers may move as they grow: read the first copy after reserving.
        const ImDrawVert* __restrict vertex = list->VtxBuffer.Data + first_vertex;
        const ImDrawIdx* __restrict index = list->IdxBuffer.Data + first_index;
        ImDrawVert* __restrict vw = list->_VtxWritePtr;
        ImDrawIdx* __restrict iw = list->_IdxWritePtr;
        // Read after reserving as well, since ImGui may begin a new vertex offset there and
        // restart this counter at 0.
        unsigned base = list->_VtxCurrentIdx;
        for (std::size_t c = 0; c < copies; ++c, ++next) {
            // Measured from the first stamp and not from the previous one, so rounding does not
            // add up along the run.
            const float dx = at[next].x - at.front().x;
            const float dy = at[next].y - at.front().y;
            // Brings colours and texture coordinates along; the positions are then overwritten
            // with the moved ones.
            std::memcpy(vw, vertex, sizeof(ImDrawVert) * static_cast<std::size_t>(vertices));
            for (int k = 0; k < vertices; ++k)
                vw[k].pos = { vertex[k].pos.x + dx, vertex[k].pos.y + dy };
            // If the first stamp starts at index 100 and this copy at 108, the shift is 8 and
            // index 101 becomes 109. When the counter restarted at 0, the shift wraps around in 16
            // bits, and so does the sum: 101 becomes 1.
            const auto shift = static_cast<ImDrawIdx>(base - first_vertex_index);
            for (int k = 0; k < indices; ++k)
                iw[k] = static_cast<ImDrawIdx>(index[k] + shift);
            vw += vertices;
            iw += indices;
            base += static_cast<unsigned>(vertices);
            // Runs zero times without a recording, so the pointer is not followed when it is null.
            for (std::size_t k = 0; k < shapes; ++k) {
                // Moved as the painter would have recorded them there: lines,
                // paths and meshes by their points, the other shapes by their box.
                using Kind = editors::Shape::Kind;
                // Copied by value, because the `push_back` below may move the recording's storage.
                editors::Shape shape = (*recording)[first_shape + k];
                const auto moved = [&](editors::Vec2 q) { return editors::Vec2{ q.x + dx, q.y + dy }; };
                if (shape.kind == Kind::Rect || shape.kind == Kind::Circle || shape.kind == Kind::Text)
                    shape.rect = { moved(shape.rect.min), moved(shape.rect.max) };
                std::transform(shape.points.begin(), shape.points.end(), shape.points.begin(), moved);
                for (editors::Mesh::Vertex& v : shape.mesh.vertices)
                    v.pos = moved(v.pos);
                recording->push_back(std::move(shape));
            }
        }
        // The list's own cursors are put back in step with what was written, or the next shape
        // would overwrite the copies.
        list->_VtxWritePtr = vw;
        list->_IdxWritePtr = iw;
        list->_VtxCurrentIdx = base;
    }
    list->PopClipRect();
}

} // namespace

// Selected points are known by their times, not by index, so the current lane is looked up and
// matched against them. Nothing is painted when the selection belongs to another lane or the lane
// is gone.
void paint_selected_points(const TimelineView& view, editors::Painter& painter, const Project& project,
                           const AutomationLaneView& lane, editors::Rgba selection) {
    if (!view.automation_selection || !(view.automation_selection->key == lane.key))
        return;
    const AutomationLane* found = lane.key.find(project);
    if (found == nullptr)
        return;
    const std::vector<std::uint64_t>& times = view.automation_selection->times;
    const std::span<const AutomationPoint> points = found->points;
    // Only the points within the painter's clip (and a dot's width) show.
    // The walk goes over the selected times (both lists ascend), each looked
    // for right after the last point found first, where a run of selected
    // points puts it; the points are placed by time, so the first one right
    // of the clip ends it.
    const editors::Rect clip = painter.clip_rect();
    // The 6 points of margin, here and at the right edge, let a dot whose centre lies just outside
    // the clip still show its rim.
    const std::uint64_t from = lane_x_to_time(lane, clip.min.x - 6.0f);
    std::vector<editors::Vec2> dots;
    dots.reserve(times.size());
    std::size_t i = 0;
    for (auto t = std::lower_bound(times.begin(), times.end(), from); t != times.end(); ++t) {
        const float x = lane_time_to_x(lane, *t);
        if (x > clip.max.x + 6.0f)
            break;
        // After a match `i` stands just past it, so a run of neighbouring selected points passes
        // this test without a search. With points at 10, 20, 30 and 40 and 10, 20 and 40 selected,
        // time 40 finds `i` at 30 and takes the next point; larger gaps use the binary search from
        // `i` on.
        if (!(i < points.size() && points[i].time == *t)) {
            const bool next = i + 1 < points.size() && points[i + 1].time == *t && points[i].time < *t;
            i = next ? i + 1
                     : static_cast<std::size_t>(std::lower_bound(points.begin() + static_cast<std::ptrdiff_t>(i),
                                                                 points.end(), *t,
                                                                 [](const AutomationPoint& p, std::uint64_t time) {
                                                                     return p.time < time;
                                                                 }) -
                                                points.begin());
        }
        // Points may share a time, as at a jump, and then each gets a dot. A selected time without
        // a point adds none and leaves `i` at the first later point.
        for (; i < points.size() && points[i].time == *t; ++i)
            dots.push_back({ x, lane_value_to_y(lane, points[i].value) });
    }
    const std::array<timeline::DotDisc, 2> discs{ { { 5.5f, selection }, { 3.6f, editors::white } } };
    timeline::paint_dots(painter, dots, discs);
}

namespace lane_editor {
namespace {

using editors::CursorIcon;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using Kind = AutomationHit::Kind;

// Shared by measuring and drawing the hint, which have to agree for its background to fit the
// text.
constexpr editors::FontId k_hint_font{ editors::proportional_family, 10.0f };

// The automation tool counts only inside the automation editor. There, values other than 1 and 4
// fall back to the pencil.
ToolMode tool_mode(const TimelineView& view) {
    if (!view.in_automation_editor)
        return ToolMode::Timeline;
    switch (view.automation_tool) {
    case 1: return ToolMode::Selection;
    case 4: return ToolMode::Eraser;
    default: return ToolMode::Pencil;
    }
}

// Ctrl and both command flags become one key, so that the shortcuts work alike across platforms.
Keys keys_of(const editors::Modifiers& m) { return { m.shift, m.ctrl || m.command || m.mac_cmd, m.alt }; }

/** The curve from x0 to x1 (within the visible area), sampled every 2 px. */
std::vector<Vec2> curve_path(const LaneCall& call, std::span<const AutomationPoint> points, float x0, float x1) {
    std::vector<Vec2> path;
    // Clipping to the visible area first bounds the work by the lane's width on screen, however
    // long the segment is. The extra point at the end lets the last step reach `x1`: from 100 to
    // 109 the samples run 100, 102, up to 110. An empty range gives an empty path.
    const float from = std::max(x0, call.visible.min.x);
    const float to = std::min(x1, call.visible.max.x) + 1.0f;
    for (float x = from; x <= to; x += 2.0f)
        if (const std::optional<float> v = automation_value_at(points, lane_x_to_time(call.lane, x)))
            path.push_back({ x, lane_value_to_y(call.lane, *v) });
    return path;
}

// These are the source texts; `hover` passes them through the translation before measuring and
// drawing them.
std::string_view hint_of(Kind kind) {
    switch (kind) {
    case Kind::Point:
        return "Drag to move (Shift: finely, Ctrl: value only) \u00b7 Alt+click deletes \u00b7 Double-click to type a "
               "value";
    case Kind::Segment: return "Click adds a point on the curve \u00b7 Drag moves this segment \u00b7 Alt+drag bends it";
    case Kind::CurveEnd: return "Click adds a point on the line \u00b7 Drag moves the line";
    case Kind::Nothing: return "Click adds a point \u00b7 Ctrl+drag draws \u00b7 Shift+drag selects points";
    }
    return {};
}

// `own` is the cursor that suits the thing under the pointer; the tool replaces it where a click
// would do something else.
CursorIcon tool_cursor(ToolMode mode, Kind kind, CursorIcon own, bool alt) {
    switch (mode) {
    case ToolMode::Timeline: return own;
    case ToolMode::Pencil:
        // Over a segment the pencil adds a point, so it shows the crosshair, except with Alt,
        // where a drag bends the segment.
        if (kind == Kind::Point || (kind == Kind::Segment && alt))
            return own;
        return CursorIcon::Crosshair;
    case ToolMode::Selection:
        return kind == Kind::Nothing ? CursorIcon::Default : own;
    case ToolMode::Eraser:
        return kind == Kind::Point ? CursorIcon::NotAllowed : CursorIcon::Default;
    }
    return own;
}

// One hit test drives the cursor, the value bubble, the highlight and the hint, so they agree on
// what the pointer is over.
void hover(const LaneCall& call, std::span<const AutomationPoint> points, Vec2 p) {
    const AutomationLaneView& lane = call.lane;
    const AutomationHit h = lane_hit_test(lane, points, p.x, p.y);
    // Away from its curve, a lane over a clip leaves the cursor and feedback to the clip.
    if (h.kind == Kind::Nothing && lane.over_clip)
        return;
    const float curve = automation_value_at(points, lane_x_to_time(lane, p.x)).value_or(0.0f);
    CursorIcon cursor = CursorIcon::Crosshair;
    // Over empty space the bubble shows the value at the pointer's height; over a point or the
    // curve it is replaced by the value found there.
    float value = lane_y_to_value(lane, p.y);
    switch (h.kind) {
    case Kind::Point:
        cursor = CursorIcon::Grab;
        value = points[h.index].value;
        break;
    case Kind::Segment:
        // A steep segment covers many values in little time, so the cursor suggests moving it
        // sideways.
        cursor = lane_segment_is_steep(lane, points, h.index) ? CursorIcon::ResizeHorizontal
                                                              : CursorIcon::ResizeVertical;
        value = curve;
        break;
    case Kind::CurveEnd:
        cursor = CursorIcon::ResizeVertical;
        value = curve;
        break;
    case Kind::Nothing: break;
    }
    call.ui.set_cursor(tool_cursor(call.mode, h.kind, cursor, call.keys.alt));
    timeline::automation_value_bubble(call.ui, automation_value_readout(*lane.info, value), p.x, p.y, call.selection);

    editors::Painter painter = call.ui.painter().with_clip_rect(call.visible);
    const editors::Stroke line{ 3.0f, timeline::scaled(call.selection, 0.8f) };
    const auto x_of = [&](std::size_t i) { return lane_time_to_x(lane, points[i].time); };
    switch (h.kind) {
    case Kind::Point:
        painter.circle_filled({ x_of(h.index), lane_value_to_y(lane, points[h.index].value) }, 5.0f, call.selection);
        break;
    case Kind::Segment: {
        // Relies on the hit test reporting a segment by its left point, with another point after
        // it; `index + 1` is not checked here.
        const std::vector<Vec2> path = curve_path(call, points, x_of(h.index), x_of(h.index + 1));
        painter.path(path, false, editors::transparent, line);
        if (call.keys.alt) {
            // Halving the difference instead of the sum cannot overflow while the times ascend:
            // 100 and 400 give 250. The ring sits on the curve itself at that time, which for a
            // bent segment is not the straight line's middle.
            const std::uint64_t middle =
                points[h.index].time + (points[h.index + 1].time - points[h.index].time) / 2;
            const float v = automation_value_at(points, middle).value_or(0.0f);
            painter.circle_stroke({ lane_time_to_x(lane, middle), lane_value_to_y(lane, v) }, 7.0f,
                                  { 1.5f, call.selection });
        }
        break;
    }
    case Kind::CurveEnd: {
        const float x = x_of(h.index);
        // A lane with a single point reports index 0 on both sides, so the pointer's side decides
        // whether the line before or after the point lights up.
        const bool before = h.index == 0 && p.x < x;
        const std::vector<Vec2> path =
            before ? curve_path(call, points, call.visible.min.x, x) : curve_path(call, points, x, call.visible.max.x);
        painter.path(path, false, editors::transparent, line);
        break;
    }
    case Kind::Nothing: break;
    }

    if (call.view.in_automation_editor)
        return;
    const std::string_view hint = editors::tr(hint_of(h.kind));
    const ImVec2 size = call.ui.fonts().text_size(hint, k_hint_font);
    // A hint 300 points wide needs a lane of at least 460, so that it does not crowd out the
    // curve.
    if (call.visible.height() < 30.0f || call.visible.width() < size.x + 160.0f)
        return;
    const float x = call.visible.max.x - size.x - 8.0f;
    const float y = call.visible.min.y + 3.0f;
    painter.rect_filled({ { x - 4.0f, y - 1.0f }, { x + size.x + 4.0f, y + size.y + 1.0f } }, 3.0f,
                        timeline::scaled(call.ui.style().visuals.extreme_bg, 0.85f));
    painter.text({ x, y }, editors::left_top, hint, k_hint_font, call.ui.style().visuals.weak_text);
}

// The view holds one selection, so this also drops points selected in another lane.
void select_only(TimelineView& view, const AutomationLaneKey& key, std::uint64_t t) {
    view.automation_selection = AutomationPointSelection{ key, { t } };
}

// Cases go from the most specific to the least: a point, then the tools that do nothing more away
// from points, then the curve, then empty space. Values needed from `points` are worked out before
// an edit, since the span looks into lane data that the edit can change.
void click(const LaneCall& call, std::span<const AutomationPoint> points, Vec2 p) {
    TimelineView& view = call.view;
    const AutomationLaneView& lane = call.lane;
    const AutomationHit h = lane_hit_test(lane, points, p.x, p.y);
    if (lane.over_clip && h.kind == Kind::Nothing)
        return;
    const ToolMode mode = call.mode;
    const Keys& keys = call.keys;
    if (h.kind == Kind::Point) {
        const std::uint64_t t = points[h.index].time;
        if (mode == ToolMode::Eraser || keys.alt) {
            edit_automation_lane(call.history, lane.key, std::string(editors::tr("Delete automation point")),
                                 [&](AutomationLane& l) { AutomationLane::remove_points(l.points, { t }); });
            // The whole selection is dropped, as it may contain the time just deleted.
            view.automation_selection.reset();
        } else if (keys.shift) {
            // Toggles the point while keeping the times ascending, which the binary searches here
            // and in `paint_selected_points` need. A click on 20 turns {10, 30} into {10, 20, 30},
            // and a second one turns it back.
            std::vector<std::uint64_t> times = selected_times(view, lane.key);
            const auto at = std::lower_bound(times.begin(), times.end(), t);
            if (at != times.end() && *at == t)
                times.erase(at);
            else
                times.insert(at, t);
            view.automation_selection = AutomationPointSelection{ lane.key, std::move(times) };
        } else {
            select_only(view, lane.key, t);
        }
        return;
    }
    if (mode == ToolMode::Selection) {
        view.automation_selection.reset();
        return;
    }
    if (mode == ToolMode::Eraser)
        return;
    if (h.kind != Kind::Nothing) {
        // Alt over the curve is kept for bending by a drag, so a plain Alt+click adds nothing.
        if (keys.alt)
            return;
        // Just the time is passed on, so the pointer's small distance from the curve does not
        // become the new point's value.
        const std::uint64_t t = snapped_lane_time(lane, lane_x_to_time(lane, p.x));
        edit_automation_lane(call.history, lane.key, std::string(editors::tr("Add automation point")),
                             [&](AutomationLane& l) { AutomationLane::add_point_on_curve(l.points, t); });
        select_only(view, lane.key, t);
        return;
    }
    // Here a drag selects, so a mere click clears the selection instead of adding a point.
    if (static_cast<TimelineTool>(view.tool) == TimelineTool::Range || keys.shift) {
        view.automation_selection.reset();
        return;
    }
    const std::uint64_t t = snapped_lane_time(lane, lane_x_to_time(lane, p.x));
    const float v0 = lane_y_to_value(lane, p.y);
    // The magnet may pull the value to one of the lane's magnet values; without one in reach the
    // pointer's own value is kept.
    const float v = lane_magnet_snap(lane, lane_magnet_values(*lane.info, points, {}), v0).value_or(v0);
    edit_automation_lane(call.history, lane.key, std::string(editors::tr("Add automation point")),
                         [&](AutomationLane& l) { AutomationLane::set_point(l.points, t, CurveShape::Linear, v); });
    // The snapped time is selected, not the pointer's, because the selection finds points by exact
    // time.
    select_only(view, lane.key, t);
}

void secondary_click(const LaneCall& call, std::span<const AutomationPoint> points, Vec2 p) {
    TimelineView& view = call.view;
    const AutomationHit h = lane_hit_test(call.lane, points, p.x, p.y);
    if (h.kind == Kind::Point) {
        const std::uint64_t t = points[h.index].time;
        const std::vector<std::uint64_t> sel = selected_times(view, call.lane.key);
        // A right click on a point of the selection keeps the others, so the menu can act on them
        // together. Any other point is first selected alone.
        if (!std::binary_search(sel.begin(), sel.end(), t))
            select_only(view, call.lane.key, t);
        view.automation_menu = { AutomationMenuTarget::Kind::Point, t, call.lane.key, p };
    } else {
        view.automation_menu = { AutomationMenuTarget::Kind::Lane, 0, call.lane.key, p };
    }
    // Ties the menu to the place where it was opened, as the same lane key can be handled under
    // another owner.
    view.automation_owner = call.owner;
}

void value_guide(const LaneCall& call, float value) {
    const float y = lane_value_to_y(call.lane, value);
    editors::Painter painter = call.ui.painter().with_clip_rect(call.visible);
    // The whole dashes, then the last one cut short by the lane's end.
    std::vector<Vec2> dashes;
    dashes.reserve(static_cast<std::size_t>(std::max(call.visible.width(), 0.0f) / 9.0f) + 1);
    // Dashes of 6 with gaps of 3. A lane 20 wide gets whole dashes at 0 and 9, and the one at 18
    // is cut at 20. At a width of 17 the next start, 18, is already outside and no short dash
    // follows.
    float x = call.visible.min.x;
    for (; x < call.visible.max.x && x + 6.0f <= call.visible.max.x; x += 9.0f)
        dashes.push_back({ x, y });
    stamp(painter, dashes, [&](Vec2 at) { painter.line_segment(at, { at.x + 6.0f, at.y }, { 1.0f, call.selection }); });
    if (x < call.visible.max.x)
        painter.line_segment({ x, y }, { call.visible.max.x, y }, { 1.0f, call.selection });
}

/** Whether a lane over a clip takes the pointer in this frame. */
bool engaged(const LaneCall& call) {
    const TimelineView& view = call.view;
    const AutomationLaneKey& key = call.lane.key;
    // A drag or menu begun under another owner does not count, even for the same lane key.
    const bool owns = view.automation_owner == call.owner;
    // A drag goes on when the pointer leaves the curve or the lane, so this comes before the hit
    // test. The same holds for an open menu.
    if (owns && view.automation_drag && view.automation_drag->key == key)
        return true;
    if (owns && view.automation_menu.kind != AutomationMenuTarget::Kind::None && view.automation_menu.key == key)
        return true;
    const std::optional<Vec2> p = call.ui.input().pointer;
    if (!p || !call.visible.contains(*p))
        return false;
    const AutomationLane* lane = key.find(call.history.project);
    return lane != nullptr && lane_hit_test(call.lane, lane->points, p->x, p->y).kind != Kind::Nothing;
}

// Called on both ways out of `automation_lane_ui`, so the entry stays open while the pointer is
// away from the curve.
void entry_if_open(const LaneCall& call) {
    if (call.view.automation_entry && call.view.automation_entry->key == call.lane.key)
        value_entry_popup(call);
}

} // namespace
} // namespace lane_editor

// Runs one lane for one frame. The order matters: a running gesture is updated or ended before
// hover, drag start and clicks are considered, so that a release does not count as a new action,
// and the selected points are painted last from the project as these edits left it.
void automation_lane_ui(TimelineView& view, editors::Ui& ui, History& history, const AutomationLaneView& lane) {
    using namespace lane_editor;
    // 1, 2. Only what shows is handled, and listed.
    const editors::Rect visible = lane.rect.intersect(lane.clip);
    // Written as a negated test so that a size that is not a number is turned away too.
    if (!(visible.width() > 0.0f && visible.height() > 0.0f))
        return;
    // The first visible lane of a pass empties the list; later ones add to it.
    if (view.drawn_lanes_pass != ui.pass()) {
        view.drawn_lanes.clear();
        view.drawn_lanes_pass = ui.pass();
    }
    view.drawn_lanes.push_back({ lane.key, lane.rect });

    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const LaneCall call{ view,
                         ui,
                         history,
                         lane,
                         static_cast<std::uint64_t>(window->IDStack.back()),
                         keys_of(ui.input().modifiers),
                         tool_mode(view),
                         ui.style().visuals.selection_fill,
                         visible };

    // 3. A lane over a clip leaves the pointer to the clip away from its curve.
    if (lane.over_clip && !engaged(call)) {
        // Returns before `interact`, so the lane does not claim presses meant for the clip; its
        // selected points and value entry still show.
        editors::Painter painter = ui.painter().with_clip_rect(visible);
        paint_selected_points(view, painter, history.project, lane, call.selection);
        entry_if_open(call);
        return;
    }

    // 4. The widget.
    const std::string word = "automation-lane" + lane.key.text();
    // Seeded with the owner, so one lane drawn in two places gets two widget ids.
    const ImGuiID id = ImHashStr(word.data(), word.size(), static_cast<ImGuiID>(call.owner));
    const editors::Response r = ui.interact(visible, id, editors::Sense::ClickAndDrag);
    // A press becomes a drag once the pointer leaves the toolkit's threshold.
    const bool past_threshold = ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
    const bool dragging = r.dragged && past_threshold;
    // Sensing alone does not tell the toolkit that the pressed lane is
    // still there, and it would let go of the press in the next frame.
    ImGui::KeepAliveID(id);
    // A lambda because the answer changes during the call: ending the gesture below turns it false
    // for the later test.
    const auto owns_gesture = [&] {
        return view.automation_owner == call.owner && view.automation_drag && view.automation_drag->key == lane.key;
    };

    // 5. The gesture in progress.
    std::optional<float> snapped;
    bool gesture_ended = false;
    if (owns_gesture()) {
        // The release frame updates once more, so the last movement is not lost.
        if (dragging || r.drag_stopped)
            snapped = update_gesture(call);
        // The second test also ends a gesture whose press disappeared without a reported stop.
        if (r.drag_stopped || !r.dragged) {
            view.automation_drag.reset();
            history.merge_open = false;
            // Remembered so that this frame neither starts a new gesture nor takes the release for
            // a click.
            gesture_ended = true;
        }
    }

    // 6. Hover.
    const std::optional<editors::Vec2> pointer = ui.input().pointer;
    // Another lane's drag silences hover here too, as the view holds one drag for them all.
    if (r.hovered && !view.automation_drag && pointer)
        hover(call, current_lane(call).points, *pointer);

    // 7. Drag start, from where the pointer went down (kept unrounded; the
    // toolkit's own press position is rounded to whole points).
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // True just in the press frame. The position has to be kept because the drag starts some
    // frames later, when the pointer has already moved past the threshold.
    if (r.dragged && ImGui::GetCurrentContext()->ActiveIdIsJustActivated && pointer) {
        storage->SetFloat(id + 1, pointer->x);
        storage->SetFloat(id + 2, pointer->y);
    }
    // Starting from the stored press position lets the gesture grab what was under the pointer at
    // the press, not what lies a few points further on. ImGui's rounded position is the fallback.
    // The first update comes in a later frame.
    if (dragging && !gesture_ended && !owns_gesture()) {
        const ImVec2 down = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
        start_gesture(call, { storage->GetFloat(id + 1, down.x), storage->GetFloat(id + 2, down.y) });
    }

    // 8, 9. Clicks and double clicks.
    if (r.clicked && !past_threshold && !gesture_ended && pointer) {
        // A double click goes through here as well, before its own handling.
        click(call, current_lane(call).points, *pointer);
        if (r.double_clicked) {
            // Read again, since the click may have added or deleted a point. If a point is now
            // under the pointer its entry opens; after an Alt+click that deleted it, the test
            // finds what is left.
            const std::span<const AutomationPoint> points = current_lane(call).points;
            const AutomationHit h = lane_hit_test(lane, points, pointer->x, pointer->y);
            if (h.kind == AutomationHit::Kind::Point)
                open_value_entry(view, history.project, lane.key, points[h.index].time, *lane.info, *pointer);
        }
    }

    // 10, 11, 12. The point menu.
    const ImGuiID menu = ImHashStr("automation-point-menu", 0, id);
    if (r.secondary_clicked && pointer) {
        secondary_click(call, current_lane(call).points, *pointer);
        ImGui::OpenPopupEx(menu);
    }
    bool menu_shown = false;
    if (ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None) &&
        ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        // Set inside the block, because `EndPopup` and the menu body belong to a popup that really
        // began.
        menu_shown = true;
        automation_point_menu(call);
        ImGui::EndPopup();
    }
    // Clears the target once the popup has closed. Otherwise `engaged` would go on taking the
    // pointer for a lane over a clip.
    if (view.automation_owner == call.owner && !menu_shown && !r.secondary_clicked &&
        view.automation_menu.kind != AutomationMenuTarget::Kind::None && view.automation_menu.key == lane.key)
        view.automation_menu.kind = AutomationMenuTarget::Kind::None;

    // 13, 14, 15.
    editors::Painter painter = ui.painter().with_clip_rect(visible);
    // Painted after the edits above, so that the dots follow points moved in this frame.
    paint_selected_points(view, painter, history.project, lane, call.selection);
    // Holds a value only when this frame's gesture update returned one, so the guide disappears as
    // soon as the drag ends or leaves the magnet.
    if (snapped)
        value_guide(call, *snapped);
    entry_if_open(call);
}

} // namespace orvella::ui
