#pragma once
// Shared drawing pieces of the effect editors' graphs (reverb decay, delay
// echoes, drive curves) and of their upper panel area: the graph background,
// the logarithmic frequency grid and labels (20 Hz to 20 kHz), the filled
// area under a curve, fading tail bars, the value label of a dragged point,
// the indicator light, and the layout of model cards and knob sections.
// They paint what they are given; the editors decide what goes where.
//
// Threads: [ui], inside a frame (the axis: [any]).

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <span>
#include <string>
#include <vector>

namespace orvella::editors {

/** x of a frequency on the axis from 20 Hz at x0 to 20 kHz at x0 + width;
    frequencies below 1 Hz sit at 1 Hz.  [any] */
float freq_to_x(float hz, float x0, float width) noexcept;

/** The text of a grid label: "50", "200", "1k", "2.5k".  [any] */
std::string freq_label(float hz);

void paint_graph_background(Painter& painter, Rect rect, const Palette& palette);

/** 28 grid lines from 20 Hz to 20 kHz (100 Hz, 1 kHz, 10 kHz brighter) and
    a label under the graph for each of `labels`. */
void paint_freq_grid(Painter& painter, Rect rect, const Palette& palette, std::span<const float> labels, float x0,
                     float width);

/** Two triangles between each pair of neighbouring points and the
    horizontal line `baseline_y`: the points in `curve`, their feet on the
    line in `baseline`. Fewer than two points give an empty mesh.  [any] */
Mesh baseline_strip(std::span<const Vec2> points, float baseline_y, Rgba curve, Rgba baseline);
/** The same into `mesh`, reusing its storage (for graphs drawn every
    frame).  [any] */
void baseline_strip_into(Mesh& mesh, std::span<const Vec2> points, float baseline_y, Rgba curve, Rgba baseline);

/** The area between a polyline and `baseline_y` in one colour, as a mesh
    for the caller to paint (no line).  [any] */
Mesh paint_baseline_fill(std::span<const Vec2> points, Rgba color, float baseline_y);

/** The area between a curve and `baseline_y`, fading from the curve's
    colour to nothing. Fewer than two points give an empty mesh. */
void paint_filled_curve(Painter& painter, std::span<const Vec2> points, Rgba color, float baseline_y, float opacity);

/** A bar from `x_solid` (20 % of the colour) fading out at `x_faded`, over
    the rectangle's top to bottom. */
void paint_tail_bar(Painter& painter, Rect rect, Rgba color, float x_solid, float x_faded);

/** A dark box with `text` above the point (x, y), or below it near the top
    of `bounds`, kept 2 points inside the bounds' sides (the left one when
    both cannot be). */
void paint_value_label(Painter& painter, Rect bounds, std::string text, float x, float y);

/** An indicator light: a glowing dot with a white ring when on, a ringed
    dot in `off_fill` when off. */
void paint_led(Painter& painter, Rgba color, bool on, Rgba off_fill, float x, float y);

struct PanelSection {
    std::string title;  // English; translated when drawn
    unsigned slots = 1;
};

struct EditorPanelLayout {
    std::vector<Rect> cards;
    std::vector<std::vector<Rect>> rows;  // knob slots of each row, left to right
};

/** Allocates the upper area (the available width), paints a panel for the
    model cards and one for the rows of knob sections with their titles and
    dividers, and returns where cards and knobs go. A NaN minimum height is
    ignored. */
EditorPanelLayout editor_panel_layout(Ui& ui, unsigned cards, const std::vector<std::vector<PanelSection>>& rows,
                                      float card_width, float row_height, float min_height);

} // namespace orvella::editors
