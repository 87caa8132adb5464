#pragma once
// The names of the twelve notes, sharps for the black keys, shared by every
// editor that names a pitch (the EQ's readout, the chain's key display, the
// tuner and the pitch editors), so that they never disagree.  [any]

#include <array>
#include <string>
#include <string_view>

namespace orvella::editors {

inline constexpr std::array<std::string_view, 12> NOTE_NAMES{"C",  "C#", "D",  "D#", "E",  "F",
                                                             "F#", "G",  "G#", "A",  "A#", "B"};

/** The name and octave of MIDI note `n` (69 is "A4", 60 "C4").  [any] */
std::string midi_note_name(long n);

} // namespace orvella::editors
