#pragma once
// The card an effect editor paints a graph into, shared by the built-in
// editors here and the instrument editors of the window.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

namespace orvella::editors {

/** The card a graph is painted into and the painter clipped to it. */
struct SectionFrame {
    Rect rect;
    Painter painter;
};

/** Allocates a card `height` tall and at least 420 wide (the available
    width when wider) at the cursor, filled with the well colour (lightened
    toward white under a light theme) and outlined in the secondary text at
    15 %, corners 8. */
SectionFrame section_frame(Ui& ui, float height);

} // namespace orvella::editors
