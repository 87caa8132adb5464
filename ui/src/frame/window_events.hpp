#pragma once
/** What the main window as a whole asks of the frame before anything is
    drawn: where files dropped on it go in the active project.  [ui] */

#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/snapping.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <optional>

namespace orvella::ui {

/** Where files dropped at `pointer` go: inside the timeline's clip area as
    last drawn (edges included) at the pointer's time — snapped to the grid
    in Grid mode or with snap on — on the audio track under it, or as new
    tracks at that time over any other row; elsewhere (or with the pointer
    unknown) new tracks where the importer puts them.  [ui] */
ImportPlacement drop_placement(std::optional<editors::Vec2> pointer, const TimelineView& view, const Project& project,
                               const TimelineSettings& settings);

} // namespace orvella::ui
