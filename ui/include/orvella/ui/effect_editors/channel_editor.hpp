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

#include "orvella/editors/geometry.hpp"
#include "orvella/editors/ui.hpp"

#include <array>
#include <cstddef>
#include <span>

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

} // namespace orvella::ui
