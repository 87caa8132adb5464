#pragma once
/** The drum machine's editor: the sixteen pads in four rows of the
    sequencer's order, a strip of three tabs (the selected pad's sound, the
    Pattern tab's step grid, the kit's effects) and the chosen tab's body.
    On a track, a held pad sounds through live MIDI on channel 10: one
    note-on when the hold starts (after the note-off of another pad still
    held), one note-off on the first frame without a press. Messages a full
    queue drops are not sent again: the held note follows the presses as if
    every one arrived. On the master or a clip the pads play nothing.
    Interface thread.  [ui] */

#include "effect_windows/instrument_editor.hpp"

#include "effect_windows/drums/pad_cells.hpp"

#include <optional>
#include <span>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {
class FileDialogs;
class InsertParamHost;
}

namespace orvella::ui::drums {

/** Height of each pad cell, and the gap between the cells and the rows. */
inline constexpr float k_pad_height = 58.0f;
inline constexpr float k_pad_gap = 8.0f;
/** Height of the tab strip. */
inline constexpr float k_tab_strip_height = 30.0f;

/** The width of each pad cell of a grid `width` wide inside its card:
    whole pixels, four cells and three gaps.  [any] */
float pad_cell_width(float width) noexcept;

/** The notes of one frame's `press` on the track of `host`'s insert:
    nothing while the held key is pressed again; for another key the
    note-off of the held one, then the note-on; without a press the held
    note's note-off. `held` follows as if every message arrived.  [ui] */
void audition_pads(InsertParamHost& host, const PadPress& press, std::optional<HeldNote>& held);

/** One frame of the editor of `host`'s drum machine at the layout cursor,
    `meters` one activity level per pad (possibly empty); `dialogs` (the
    window's) lets the pad tab load samples.  [ui] */
void drum_machine_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters,
                         InsertEditorState& state, FileDialogs* dialogs = nullptr);

} // namespace orvella::ui::drums
