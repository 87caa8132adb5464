#pragma once
/** The instrument editor's side of the computer-keyboard piano: its switch
    in the window's memory, and the notes the letters taken by
    `computer_piano` play. A small record the editor keeps per window.
    Interface thread only.  [ui] */

#include "keys/keyboard_filters.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvella::ui {

struct PianoNotes {
    /** The note of the A key; Z and X move it by octaves within 0..96. */
    std::uint32_t base_note = 48;
    /** The notes sounding, by the key that started each. */
    std::vector<std::pair<editors::Key, std::uint8_t>> held{};
};

/** Three MIDI bytes for the editor's track. */
using MidiSend = std::function<void(std::array<std::uint8_t, 3>)>;

/** One key of the piano: A W S E D F T G Y H U J K O L P play 0 to 15
    semitones above the base (note-on 0x90, velocity 100, unless the key
    holds a note already; none above 127), their release ends the note the
    key started (0x80, velocity 0); Z and X shift the base on key down.  [any] */
void play_piano_key(PianoNotes& notes, PianoKey key, const MidiSend& send);

/** The editor's frame: with the piano on and the window having the keyboard
    (`window_flag`) its switch is set, else removed; without the window flag
    every held note ends. Then the keys listed for this window are taken and
    played in order.  [ui] */
void piano_editor_frame(editors::Ui& ui, PianoNotes& notes, bool piano_on, bool window_flag, const MidiSend& send);

} // namespace orvella::ui
