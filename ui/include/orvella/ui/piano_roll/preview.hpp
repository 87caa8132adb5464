#pragma once
/** The key the note editor lets the track's instrument sound while notes
    are edited: at most one at a time, as live MIDI on channel 1 through the
    document's engine, settled once a frame by the canvas.  [ui] */
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace orvella::ui {

inline constexpr std::array<std::uint8_t, 3> note_on_message(std::uint8_t key) noexcept { return { 0x90, key, 100 }; }
inline constexpr std::array<std::uint8_t, 3> note_off_message(std::uint8_t key) noexcept { return { 0x80, key, 0 }; }

/** The key that should sound this frame: the key held on the keyboard,
    else the timed request while it lasts (no gesture, or a gesture that
    gives none), else the last painted note, else the moved or created
    first selected note.  [any] */
std::optional<std::uint8_t> wanted_preview_key(const PianoRollView& view, std::optional<std::uint8_t> keyboard,
                                               double now);

/** Switches the sounding key over to the wanted one: a key left gets its
    note-off, a new one its note-on on the selected note's track (or the
    active part's). True when the next frame should come soon.  [ui] */
bool settle_note_preview(PianoRollView& view, const NoteEditContext& context, std::optional<std::uint8_t> keyboard,
                         double now);

/** Ends the sounding key with its note-off and forgets the timed request;
    Panic and closing the full-window editor call it.  [ui] */
void stop_note_preview(PianoRollView& view);

} // namespace orvella::ui
