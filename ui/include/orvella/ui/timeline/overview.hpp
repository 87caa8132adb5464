#pragma once
/** The overview strip under the clip area: the whole project in miniature
    (a bar per row with its clips, the loop range, markers and the playhead)
    with a frame around the visible part. Dragging the frame scrolls, its
    edges zoom, a click elsewhere centres the view there, a double-click
    shows everything.

    Threads: [ui], inside a frame. */

#include <orvella/core/project.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstdint>
#include <optional>

namespace orvella::ui {

/** The strip's mapping of one frame: the whole length T over its width S,
    and the frame x0..x1 around the visible span. */
struct OverviewGeometry {
    editors::Rect strip{};
    float width = 1.0f;          ///< S
    double view_width = 1.0;     ///< W, the clip area's width
    double visible_span = 0.0;   ///< V
    double visible_end = 0.0;
    double total = 1.0;          ///< T
    float x0 = 0.0f;
    float x1 = 0.0f;

    float x_of(double t) const noexcept { return strip.min.x + static_cast<float>(t / total * width); }
    double time_at(float x) const noexcept;
    editors::Rect frame() const noexcept { return { { x0, strip.min.y + 2.0f }, { x1, strip.max.y - 2.0f } }; }
};

/** The geometry for a view and a project ending at `project_end`.  [any] */
OverviewGeometry overview_geometry(const TimelineView& view, editors::Rect strip, std::uint64_t project_end);

struct OverviewColors {
    editors::Rgba background{};
    editors::Rgba border{};
    editors::Rgba loop{};
    friend bool operator==(const OverviewColors&, const OverviewColors&) = default;
};

/** From the palette matching the window's mode (its surface, line and
    accent at 12 %), else the strip's own colours for the mode.  [any] */
OverviewColors overview_colors(const std::optional<editors::Palette>& matching, bool dark) noexcept;

/** The strip's pointer handling, apart so that it reads without a toolkit:
    a press picks the drag mode (`overview_drag`), a drag moves an edge or
    the frame, a click outside the frame centres the view, a double-click
    fits the project.  [ui] */
void overview_press(TimelineView& view, const OverviewGeometry& g, float x);
void overview_drag_to(TimelineView& view, const OverviewGeometry& g, float x, float dx);
void overview_release(TimelineView& view);
void overview_click(TimelineView& view, const OverviewGeometry& g, editors::Vec2 at);
void overview_double_click(TimelineView& view, std::uint64_t project_end);

/** Paints the strip.  [ui] */
void paint_overview(editors::Painter& painter, const OverviewGeometry& g, const TimelineView& view,
                    const Project& project, std::uint64_t playhead, const OverviewColors& colors, bool active);

/** Runs and draws the strip for one frame, `project_end` being
    `project.end()`.  [ui] */
void overview_strip(TimelineView& view, editors::Ui& ui, editors::Rect strip, const Project& project,
                    std::uint64_t project_end, std::uint64_t playhead);

} // namespace orvella::ui
