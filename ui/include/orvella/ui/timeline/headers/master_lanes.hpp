#pragma once
/** The master block of the timeline: one row per master automation lane
    between the ruler and the tracks while the master track is shown. The
    first row is always the master's volume lane, with the title "Master",
    the listening switches (speaker mute and mono) and the button that adds
    lanes; every further row is a shown lane of the master with its name and
    a button that hides it. Each row's canvas shows the curve, edited by the
    lane editor, and each row's bottom edge resizes it.

    Lane heights are written in place (the change counter rises, no undo
    step); hiding a lane is an undo step. The listening switches are the
    engine's control-room cells: what is heard changes, never the project or
    an export.

    Threads: [ui], inside the timeline's frame. */

#include <orvella/core/automation_lane.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/ui/timeline/automation/lane_geometry.hpp>
#include <orvella/ui/timeline/snapping.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

class Document;

/** Where the master block's times lie: the sample at `origin_x` and the zoom. */
struct MasterLaneMapping {
    double view_start = 0.0;
    double samples_per_px = 1.0;
    float origin_x = 0.0f;
};

/** Height of the master volume row per unit of its `height` factor, px. */
inline constexpr float k_master_volume_row = 105.0f;

/** A master row's height: clamp(factor × 105 for the volume row, × 84 for
    the others, 40, 320) px.  [any] */
float master_row_height(const AutomationLane& lane, bool volume) noexcept;

/** Draws the master block in `header` and `canvas` for this frame and
    carries out what the user did in it. `lanes` is the frame's copy of the
    master's lanes; edits go through the document's history. The actions it
    asks for (hiding the master track) are queued on the view.  [ui] */
void master_lanes_ui(TimelineView& view, editors::Ui& ui, Document& document, const std::vector<AutomationLane>& lanes,
                     editors::Rect header, editors::Rect canvas, const MasterLaneMapping& mapping, SnapContext& snap);

} // namespace orvella::ui
