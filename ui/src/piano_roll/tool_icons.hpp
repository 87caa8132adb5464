#pragma once
/** The note editor's tool icons: one small vector drawing per `NoteTool`,
    shared by the tool bars' buttons and the badge beside the pointer over
    the notes. Keeps no state.  [ui] */

#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/painter.hpp"

#include <cstdint>

namespace orvella::ui {

/** Adds the icon of `tool` (a `NoteTool` value: 0 Pointer .. 5 Zoom; any
    other value draws the Pointer) to the painter, scaled to half the
    smaller side of `rect` about its centre, in `color`. Line widths stay in
    points whatever the size.  [ui] */
void paint_note_tool_icon(editors::Painter& painter, editors::Rect rect, std::uint8_t tool, editors::Rgba color);

} // namespace orvella::ui
