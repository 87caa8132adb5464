#pragma once
// The musical grid behind clips: bar, beat and quarter-beat lines that thin
// out with the zoom, stronger lines every group of bars and a faint shading
// of every other group. Paints only.  [ui]

#include "timeline/draw/ruler.hpp"

namespace orvella::ui::timeline {

void paint_grid(editors::Painter& painter, editors::Rect rect, const Project& project, const TimeMapping& time,
                const editors::Visuals& visuals);

} // namespace orvella::ui::timeline
