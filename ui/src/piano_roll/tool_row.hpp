#pragma once
/** The full-window note editor's tool row, 36 px over the notes: the tools
    with Pencil first, the chord menu, Transform, delete, Snap, the grid and
    key menus, the zoom buttons and full screen. The docked editor has its
    own tool bar (tool_bar.hpp); the two show one `NoteTool` in two orders.
    It keeps nothing: a click writes the view at once.  [ui], inside a
    toolkit window. */

#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The row's positions 0..4 (Pencil, Selection, Brush, Scissors, Eraser)
    as the view's tools, and back; Zoom has no position.  [any] */
NoteTool tool_at_row_position(std::uint8_t position) noexcept;
std::optional<std::uint8_t> row_position_of(NoteTool tool) noexcept;

/** "Chord: off", or "Chord: {chord}" with the chord kind's short name.  [ui] */
std::string chord_menu_label(const PianoRollView& view);

/** The chord menu's rows: "Off" (turns chord mode off and closes), then the
    chord settings; choosing another kind or size turns chord mode on.  [ui] */
void chord_menu_items(editors::Ui& ui, PianoRollView& view);

/** The help line of a tool, translated: what its gestures do.  [ui] */
std::string_view tool_help_text(NoteTool tool);

/** The row in `row` (36 high), drawn once a frame before the notes. The
    zoom buttons act on the canvas: the Zoom tool, zooming out about the
    grid's middle, or framing the notes.  [ui] */
void note_tool_row(PianoRollView& view, editors::Ui& ui, editors::Rect row, const NoteEditContext& context);

} // namespace orvella::ui
