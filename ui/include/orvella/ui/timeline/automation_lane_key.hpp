#pragma once
/** The timeline's side of the lane keys (document/automation_lane_key.hpp):
    the selected automation points, the lanes shown in the master block, the
    automation editor's target per track, and the command that deletes the
    selected automation points.

    Threads: [ui] only, inside the frame. */

#include <orvella/core/history.hpp>
#include <orvella/core/project.hpp>
#include <orvella/ui/document/automation_lane_key.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

struct TimelineView;

/** The selected automation points: one curve and the points' times, sorted
    ascending. */
struct AutomationPointSelection {
    AutomationLaneKey key{};
    std::vector<std::uint64_t> times{};
    friend bool operator==(const AutomationPointSelection&, const AutomationPointSelection&) = default;
};

/** The lanes of the master block in display order: a copy of the first
    Gain lane (an empty, enabled, visible one when there is none), shown even
    when hidden, then copies of the other visible lanes in their order.
    Lanes under a track follow `visible_lane_indices` instead.  [any] */
std::vector<AutomationLane> shown_automation_lanes(const std::vector<AutomationLane>& lanes);

/** The target the automation editor shows for a track: the one stored in
    the view's `lane_targets`, else Gain.  [ui] */
AutomationTarget lane_target(const TimelineView& view, std::uint64_t track_id);

/** Deletes the selected automation points as one undo step "Delete
    automation point" and clears the selection in any case. False when there
    was no selection or it held no times, so the caller can fall back to its
    other deletes; true otherwise, even when nothing matched any more (then
    no step is recorded).  [ui] */
bool delete_selected_automation_points(TimelineView& view, History& history);

/** Carries out the automation editor's request of the last frame and sets
    it back to 254: 255 deletes the selected points, 0 to 2 gives them that
    `CurveShape` with no tension as one undo step "Automation curve" (none
    when nothing changes); the selection stays. Nothing else for other
    values.  [ui] */
void carry_out_automation_shape_request(TimelineView& view, History& history);

} // namespace orvella::ui
