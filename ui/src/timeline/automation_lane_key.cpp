/*
 * Decides which automation lanes a track shows and applies the pending delete and curve-shape
 * requests to the selected automation points. The selection holds a lane key and point times
 * rather than pointers, so the lane is looked up again in the project before each edit. A request
 * is taken out of the view as it is read, which makes it run once, and edits go through the
 * history.
 */
#include "orvella/ui/timeline/automation_lane_key.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/timeline/automation/lane_editor.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <algorithm>
#include <utility>

namespace orvella::ui {

// The result holds copies, with the Gain lane first even when it is stored as hidden; other
// visible lanes keep their stored order.
std::vector<AutomationLane> shown_automation_lanes(const std::vector<AutomationLane>& lanes) {
    std::vector<AutomationLane> shown;
    if (const AutomationLane* volume = find_entry_by_key(lanes, AutomationTarget::gain())) {
        shown.push_back(*volume);
    } else {
        AutomationLane empty;
        empty.visible = true;  // enabled, height 1 and Gain are the defaults
        shown.push_back(std::move(empty));
    }
    for (const AutomationLane& lane : lanes) {
        // Gain is skipped here because it already leads the list.
        if (lane.target.kind != AutomationTarget::Kind::Gain && lane.visible) {
            shown.push_back(lane);
        }
    }
    return shown;
}

AutomationTarget lane_target(const TimelineView& view, std::uint64_t track_id) {
    const auto found = view.lane_targets.find(track_id);
    return found != view.lane_targets.end() ? found->second : AutomationTarget::gain();
}

// Clears the selection in every case. False means that no points were selected; true is also
// returned when their lane no longer exists.
bool delete_selected_automation_points(TimelineView& view, History& history) {
    std::optional<AutomationPointSelection> selection = std::exchange(view.automation_selection, std::nullopt);
    if (!selection || selection->times.empty()) {
        return false;
    }
    // A deleted lane has no points to lose; asking for it for editing would
    // create it, and the delete would record a step that adds an empty lane.
    if (selection->key.find(history.project) == nullptr) {
        return true;
    }
    history.edit(std::string(editors::tr("Delete automation point")), std::nullopt, [&](Project& project) {
        if (AutomationLane* lane = selection->key.find_mut(project)) {
            AutomationLane::remove_points(lane->points, selection->times);
        }
    });
    return true;
}

void carry_out_automation_shape_request(TimelineView& view, History& history) {
    // 254 is put back as the idle value, 255 asks for a delete, and values up to Smooth are curve
    // shapes.
    const std::uint8_t request = std::exchange(view.automation_shape_request, std::uint8_t{ 254 });
    if (request == 255) {
        delete_selected_automation_points(view, history);
        return;
    }
    if (request > static_cast<std::uint8_t>(CurveShape::Smooth) || !view.automation_selection ||
        view.automation_selection->times.empty())
        return;
    // A lane gone since the selection is not created again to be shaped.
    if (view.automation_selection->key.find(history.project) == nullptr)
        return;
    // binary_search needs sorted times; sorting a copy leaves the selection's own order alone.
    std::vector<std::uint64_t> times = view.automation_selection->times;
    std::sort(times.begin(), times.end());
    const auto shape = static_cast<CurveShape>(request);
    edit_automation_lane(history, view.automation_selection->key, std::string(editors::tr("Automation curve")),
                         [&](AutomationLane& lane) {
                             for (AutomationPoint& p : lane.points)
                                 if (std::binary_search(times.begin(), times.end(), p.time)) {
                                     p.shape = shape;
                                     // Tension set for the previous shape must not bend the new
                                     // one.
                                     p.tension = 0.0f;
                                 }
                         });
}

} // namespace orvella::ui
