#pragma once
/** The notes on the grid: faint notes of other tracks' MIDI clips behind,
    then the open clips' notes with the part's colour, velocity, selection,
    muting and chance, their names and the mark of a draggable edge.  [ui] */
#include "orvella/core/project.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "piano_roll/notes_area.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace orvella::ui::piano_roll {

struct PaintFrame;

/** Row of each key on screen, -1 for a key without a row. */
using KeyRowTable = std::array<int, 128>;
KeyRowTable key_row_table(std::span<const std::uint8_t> rows) noexcept;

/** What the note painter draws from: the notes shown (a gesture's result
    while one runs) with their open clip each. */
struct DrawnNotes {
    std::span<const Note> notes;
    std::span<const std::size_t> owners;
};

/** The notes of every MIDI clip not open in the editor, outlined in their
    track's colour; the caller skips this in the full-window editor.  [ui] */
void paint_other_tracks_notes(editors::Painter& grid, const PaintFrame& f, const KeyRowTable& rows,
                              std::span<const std::uint64_t> open_clips);

/** The open clips' notes, selected ones and the active part's on top.  [ui] */
void paint_notes(editors::Painter& grid, const PaintFrame& f, const KeyRowTable& rows, const PianoRollView& view,
                 const NoteEditContext& context, DrawnNotes drawn, std::optional<NoteHit> hovered);

} // namespace orvella::ui::piano_roll
