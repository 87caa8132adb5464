#pragma once
/** The docked note editor's tool bar, the 34 px strip along its top: the
    clip's dot, name and note count, the five tools, the chord switch with
    its chord-kind menu, the Snap chip, the grid menu, the key and scale
    menu, and at the right end the view buttons. It keeps nothing: every
    switch is a field of the view, written at the click, so the notes drawn
    after it in the same frame already use the new tool. It records no undo
    step.  [ui], inside a toolkit window. */

#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The short name of a chord kind on the tool bars: "Major" (translated)
    for kind 0, the kind's own label for the other fixed kinds ("maj7"),
    and for the scale's chords "Diatonic" or, with `size` 4, "Diatonic 7th"
    while a scale is active, "Major" without one.  [ui] */
std::string chord_kind_label(std::uint64_t size, std::uint8_t kind, bool scale_active);

/** The tooltip of the tool bar's button for `tool` at position `number`:
    the translated label and the number in parentheses, then on a second
    line the translated description.  [ui] */
std::string note_tool_tooltip(NoteTool tool, int number);

/** The grid button ("1/16  ⏷"), brightened with the accent while snapping,
    and its menu.  [ui] */
void piano_roll_grid_menu(PianoRollView& view, editors::Ui& ui);

/** The tool bar in `strip` (the editor's width, 34 high), drawn once a
    frame before the notes.  [ui] */
void piano_roll_tool_bar(PianoRollView& view, editors::Ui& ui, editors::Rect strip, const NoteEditContext& context);

} // namespace orvella::ui
