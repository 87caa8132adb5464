#pragma once
/** The large automation editor: the selected tracks' curves drawn one row
    per track over the track's clips, under a time ruler and a tool bar, and
    edited with the Pencil, Selection and Eraser tools through the lane
    editor (`automation_lane_ui` with the view's `in_automation_editor`
    set), or zoomed with the Zoom tool. The editor only lays out, navigates
    and decorates; its zoom, scroll, row height, tool and snap switch are
    view state and never enter the undo history.

    The pure view arithmetic (row layout, fit, zoom about a point or onto a
    span) is split out so that it can be checked on its own.

    Threads: [ui], inside the editor's toolkit window. */

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/timeline/snapping.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;

inline constexpr const char* k_automation_no_rows_text = "Select a track to draw its automation here";
inline constexpr const char* k_automation_empty_row_hint = "Click to place points, drag to draw";
/** The column of track names left of the curves, px. */
inline constexpr float k_automation_column_width = 176.0f;
inline constexpr float k_least_band_height = 90.0f;
inline constexpr float k_most_band_height = 900.0f;

/** The tool bar's tooltip and the banner's help line of an editor tool
    (pencil, selection, eraser, zoom); empty for another number.  [any] */
std::string_view automation_tool_tooltip(std::uint8_t tool);
std::string_view automation_tool_help(std::uint8_t tool);

/** The rows' height and how far they run past `avail`: each row
    max(avail / rows, band) (avail / rows when the band is not a number),
    overflow max(0, height × rows − avail).  [any] */
struct EditorRowLayout {
    float height = 0.0f;
    float overflow = 0.0f;
};
EditorRowLayout automation_row_layout(float avail, std::size_t rows, float band_height) noexcept;

/** The tracks the editor shows: the document's selected tracks that exist,
    in selection order.  [ui] */
std::vector<std::uint64_t> automation_editor_rows(const Document& document, const Project& project);

/** Fits the view to the latest clip end of the rows' tracks (of every
    track when those have no clip) over an editor `width` wide:
    max(end, 1) / max(width − 200, 100) samples per pixel, scroll 0.  [any] */
void fit_automation_editor(AutomationEditorView& editor, const Project& project, std::span<const std::uint64_t> rows,
                           float width) noexcept;

/** Multiplies the zoom by `factor` (kept within 0.05..200000), keeping the
    time `x_offset` px from the curves' left edge in place, the scroll never
    below 0.  [any] */
void zoom_automation_editor(AutomationEditorView& editor, double factor, float x_offset) noexcept;

/** Makes the span x0..x1 (px from the curves' left edge, a curve area
    `width` wide) fill the view.  [any] */
void zoom_automation_editor_to_span(AutomationEditorView& editor, float x0, float x1, float width) noexcept;

/** Draws one frame of the editor into `area`: the tool bar, and while it is
    open the ruler, the rows, the zoom tool, the help line and the
    playhead. `project` is the copy the canvas draws; edits go to
    `document`.  [ui] */
void automation_editor_ui(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                          const TimelineSettings& settings, editors::Rect area);

} // namespace orvella::ui
