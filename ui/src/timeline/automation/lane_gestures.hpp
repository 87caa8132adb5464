#pragma once
/** The lane editor's parts that its canvas, gestures and point menu share:
    one call's context (the lane, the modifiers, the tool in force), the
    snapping of a lane time, the selection of a lane, and the drag gestures'
    start and frame.

    Threads: [ui], inside `automation_lane_ui`. */

#include "orvella/ui/timeline/automation/lane_editor.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::ui::lane_editor {

/** The tool a lane answers to: the timeline's, or one of the automation
    editor's while it draws its lanes. */
enum class ToolMode : std::uint8_t { Timeline, Pencil, Selection, Eraser };

struct Keys {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

/** One call of the lane editor. `owner` is the id of the area drawn in. */
struct LaneCall {
    TimelineView& view;
    editors::Ui& ui;
    History& history;
    const AutomationLaneView& lane;
    std::uint64_t owner = 0;
    Keys keys{};
    ToolMode mode = ToolMode::Timeline;
    editors::Rgba selection{};
    editors::Rect visible{};
};

/** The lane as the project holds it now, or an empty enabled, visible lane
    of the key's target that stands in for a missing one.  [ui] */
const AutomationLane& current_lane(const LaneCall& call);

/** `t` snapped on the project's time axis (the snap written back into the
    view's context); `t` itself when nothing is near or nothing snaps.  [ui] */
std::uint64_t snapped_lane_time(const AutomationLaneView& lane, std::uint64_t t);

/** The times of the view's selection when it names `key`, else none.  [ui] */
std::vector<std::uint64_t> selected_times(const TimelineView& view, const AutomationLaneKey& key);

/** Starts the gesture a drag from `press` begins, when one does.  [ui] */
void start_gesture(const LaneCall& call, editors::Vec2 press);

/** One frame of the running gesture; the value it snapped to, if any.  [ui] */
std::optional<float> update_gesture(const LaneCall& call);

} // namespace orvella::ui::lane_editor
