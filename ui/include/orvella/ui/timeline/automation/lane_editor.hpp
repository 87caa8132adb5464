#pragma once
/** The automation lane editor: everything the pointer does on one drawn
    automation curve. The caller paints the lane's background, scale and
    curve, then calls `automation_lane_ui` once per frame for that lane; it
    adds the hover read-out, cursor, highlight and hint, clicks that add,
    select and delete points, the drag gestures (moving points and segments,
    bending, drawing, selecting with a rectangle, erasing), the point menu,
    the typed value entry and the highlight of the selected points.

    Users: the clip envelopes over the timeline's clips (passive lanes that
    take the pointer only near their curve), the master lanes and the large
    automation editor (with the view's `in_automation_editor` set), and the
    command of the lane headers that edits a lane (`edit_automation_lane`).

    Every change of the project is an undo step of `history`; the frames of
    one gesture form a single step under the gesture's label (merge id
    "automation-gesture"), and each gesture starts a step of its own.

    Threads: [ui], inside a toolkit window of the frame. */

#include <orvella/core/history.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/timeline/automation/lane_geometry.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The merge id of every gesture's undo step. */
inline constexpr const char* k_automation_gesture_id = "automation-gesture";

/** One undo step `label` (already translated, no merge id) that runs `edit`
    on the lane named by `key`, created when its owner has none; nothing is
    recorded when the owner does not exist or nothing changed.  [ui] */
void edit_automation_lane(History& history, const AutomationLaneKey& key, std::string label,
                          const std::function<void(AutomationLane&)>& edit);

/** Draws and handles one lane for one frame (see the header's opening).
    A lane outside its visible area does nothing and is not listed in the
    view's `drawn_lanes`.  [ui] */
void automation_lane_ui(TimelineView& view, editors::Ui& ui, History& history, const AutomationLaneView& lane);

/** The highlight of the lane's selected points: a 5.5 px dot in the
    selection colour with a 3.6 px white dot on it, each in point order.  [ui] */
void paint_selected_points(const TimelineView& view, editors::Painter& painter, const Project& project,
                           const AutomationLaneView& lane, editors::Rgba selection);

/** Moves the points at the `moving` times (ascending, each present) by one
    time shift, held so that none reaches or passes a point that stays or
    goes below 0 (no shift when they have no room), and by one change of
    lane position `value_shift` (0 … 1 of the lane's height, toggles rounded).
    Returns the moved points' new times in order.  [any] */
std::vector<std::uint64_t> move_points(std::vector<AutomationPoint>& points, std::span<const std::uint64_t> moving,
                                       std::int64_t time_shift, float value_shift, const AutomationTargetInfo& info);

/** Opens the value entry of the point at `time` of `key` at `pos` with the
    point's value as text (empty when there is no such point), replacing an
    open one.  [ui] */
void open_value_entry(TimelineView& view, const Project& project, const AutomationLaneKey& key, std::uint64_t time,
                      const AutomationTargetInfo& info, editors::Vec2 pos);

} // namespace orvella::ui
