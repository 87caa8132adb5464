#pragma once
/** The editor body of the channel strip ("channel"): one row of five
    section panels (filters, gate, compressor, EQ, drive) in the order the
    processor runs them, each with its switch, knobs, small choices and, for
    the gate and the compressor, a level bar. Dragging a panel's grip to
    another place changes the order, stored in the insert's "order"
    parameter as one number 0..119 and recorded as its own undo step.

    Every other control writes through the insert's parameter host, so each
    change is an undo step of the insert or an automation write. The strip
    keeps nothing between frames but the drag entry in the context's memory.

    Threads: [ui], inside a frame (the order code and the layout: [any]).  */

#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::ui {

class InsertParamHost;

/** Section indices in processing order: 0 filters, 1 gate, 2 comp, 3 eq,
    4 drive. */
using ChannelOrder = std::array<std::size_t, 5>;

/** The order an "order" value names: rounded half away from zero, limited
    to 0..119, NaN as 0.  [any] */
ChannelOrder channel_order_from_code(float code) noexcept;

/** The number 0..119 of an order (its rank among the 120).  [any] */
float channel_order_code(const ChannelOrder& order) noexcept;

/** The order the host's "order" gives (0 when it lacks one).  [any] */
ChannelOrder channel_order_of(const InsertParamHost& host);

/** Height the strip takes. */
inline constexpr float channel_strip_height = 256.0f;

/** The column width of a strip `width` wide: (width − 112) / 15, at least 0.
    [any] */
float channel_column_width(float width) noexcept;

/** The panel rectangles of a strip at `origin`, `width` wide, by section
    index (not by place), for `order`.  [any] */
std::array<editors::Rect, 5> channel_section_rects(editors::Vec2 origin, float width,
                                                   const ChannelOrder& order) noexcept;

/** Draws the strip at the layout cursor over the available width, 256
    high, from `meters` (the insert's meter values: gate gain, gain
    reduction, ...; missing ones read 0), and carries out a finished
    reordering drag. */
void channel_strip_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters);

/** The response view above the knob sections: a 180 high card with the
    strip's filter and EQ curve as its parameters stand, the input and
    output spectra, six handles that drag the filter and band frequencies
    (and the bands' gains) and the In, Gate, GR and Out bars. The curve is
    drawn with `character` in place of the strip's own "character" (the
    console's model while the owner's console colours the sound, else 0).
    Meter values follow the processor's list (0 gate, 1 reduction, 2 input,
    3 output, 4..131 the output spectrum, 132..259 the input one); missing
    ones read -120 dB. */
void channel_strip_view(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters, float character);

/** The graph inside a view card: 40 off the left, 14 off the top, 124 off
    the right, 20 off the bottom.  [any] */
editors::Rect channel_graph_rect(editors::Rect card) noexcept;

/** x of `hz` on the graph, 20 Hz at its left and 20 kHz at its right, not
    clamped.  [any] */
float channel_graph_x(editors::Rect graph, float hz) noexcept;
/** y of `db` on the graph, which shows ±18 dB.  [any] */
float channel_graph_y(editors::Rect graph, float db) noexcept;

/** The points of 128 spectrum levels in dB (bin i at 20 × 1000^((i + 0.5) /
    128) Hz, at most the right edge; −90 dB at the bottom, 0 at the top), a
    point less than 0.5 from the last kept one in x dropped.  [any] */
std::vector<editors::Vec2> spectrum_polyline(std::span<const float> levels, editors::Rect graph);

/** The 201 points of the strip's curve for the parameter `values` (in
    table order; missing ones at their defaults) with `character` in place
    of its own, clamped to ±18 dB. Builds a strip for the call.  [ui] */
std::vector<editors::Vec2> channel_response_curve(std::span<const float> values, float character,
                                                  editors::Rect graph);

/** The "character" the curve of a strip in `owner`'s chain takes: the
    model of the owner's console (a track's own, else the project's; the
    master's the project's; none for a clip) while it is not Neutral and
    its amount is above 0, else 0.  [ui] */
float channel_curve_character(const InsertParamHost& host);

/** The console header row of a channel strip insert, at the layout cursor
    over the available width: Console, then for a track found in the
    project Input, Ø and gain staging, then Auto gain and Output (in
    `accent`) at the right end. Project edits are undo steps of their own;
    the insert's through its host. Drawn by the mixer room's console pieces.  [ui] */
void channel_header(editors::Ui& ui, InsertParamHost& host, editors::Rgba accent);

/** The whole editor of a channel strip insert: the response view, a card
    with the header row, then the knob sections.  [ui] */
void channel_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters);

} // namespace orvella::ui
