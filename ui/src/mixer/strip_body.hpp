#pragma once
// What every strip body shares: the column that keeps the widgets inside it
// to the strip's width, and the opening that reserves the place of the
// strip's background (painted by the card afterwards) and the card's top
// band.  [ui]

#include "dialogs/column_edge.hpp"
#include "orvella/ui/mixer/paint_slots.hpp"

#include <orvella/editors/toolkit/ui.hpp>

namespace orvella::ui {

/** While alive, the window's content region ends at `left + width`, so
    widgets that fill the available width (an input row, a read-out) keep
    to the strip's column.  [ui] */
class StripColumn : public ColumnRightEdge {
public:
    StripColumn(float left, float width) : ColumnRightEdge(left + width) {}
};

/** Opens a strip body `width` wide at the cursor: reserves the slot of the
    strip's background, then an empty band (width + 8) × 4 for the card's
    top band and 2 of space.  [ui] */
PaintSlots strip_body_opening(editors::Ui& ui, float width);

} // namespace orvella::ui
