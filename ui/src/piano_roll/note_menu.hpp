#pragma once
/** The right-click menu of the note grid: the edit commands on the selected
    notes, the transformations, the notes' MIDI channel and the selection by
    key. It keeps nothing between frames; every row acts through the view
    and the note operations.  [ui] unless marked otherwise. */
#include "orvella/ui/piano_roll/ops.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** Every note, in ascending order, whose key is that of a selected note;
    stale indexes are skipped, so nothing selected gives nothing.  [any] */
std::vector<std::size_t> same_key_selection(std::span<const std::size_t> selection, std::span<const Note> notes);

/** The Channel submenu: "Channel 1" to "Channel 16" set the channel of the
    selected notes (all when none is) as one step "Note channel"; "Own
    channels (MPE)" empties the selection and spreads the notes.  [ui] */
void note_channel_menu(editors::Ui& ui, PianoRollView& view, const NoteEditContext& context);

/** The body of the note grid's context menu, drawn each frame while it is
    open with the frame's context.  [ui] */
void note_context_menu(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context);

/** Opens the context menu when the notes area asked for it this frame and
    draws it while it is open.  [ui] */
void note_menu(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context);

} // namespace orvella::ui
