#pragma once
/** What the docked note editor's tool bar shows inside its menus and at its
    right end: the key and scale menu with the scale found from the notes,
    the grid menu, the chord menu's body, and the view buttons ("Frame the
    notes", the ghost notes switch, then the Transform button). The menus
    keep nothing between frames; their choices are view state, never undo
    steps.  [ui], inside a toolkit window. */

#include "orvella/core/clip.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <cstdint>
#include <span>

namespace orvella::ui {

inline constexpr float k_panel_menu_min_width = 200.0f;

/** The Major or Minor scale whose keys weigh most in the notes (each note
    its length in samples, at least 1), the root's own weight breaking a
    tie, then Major before Minor and the lower root; none without notes.
    [any] */
ScaleSetting detect_scale(std::span<const Note> notes);

/** The key and scale menu's body, on the working copies the key and scale
    button hands it: the root row, "No scale", the seven scales, the two
    scale options (disabled without a scale) and "Detect from the notes".
    Every choice leaves the menu open.  [ui] */
void scale_menu(editors::Ui& ui, ScaleSetting& scale, bool& fold, bool& keep, std::span<const Note> notes);

/** The grid menu's body: a row per grid division (a click sets it and
    closes the menu), then "Snap to the grid", which never changes the
    division.  [ui] */
void grid_menu_body(editors::Ui& ui, std::uint8_t& grid, bool& snap);

/** The chord-kind menu's body: `chord_menu` at least 200 wide.  [ui] */
void chord_menu_body(editors::Ui& ui, ChordSettings& chord, bool scale_active);

/** The right end of the tool bar, drawn right to left from `right` and
    centred on `mid`: "Frame the notes" (asks the canvas to frame the notes),
    the ghost notes switch, then the Transform button.  [ui] */
void note_view_buttons(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, float right, float mid);

} // namespace orvella::ui
