#pragma once
/** Edits of MIDI note lists that work on plain values: spreading notes over
    MPE channels, quantizing starts towards a grid, and reading a metronome
    beat grouping such as "3+2+2". The edits of a clip's lists are Project
    members (set_clip_notes, set_clip_controls, fit_midi_clip_to_notes).  [any] */

#include "orvella/core/clip.hpp"
#include "orvella/core/tempo_map.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvella {

/** Gives overlapping notes channels 1..15: each note the lowest channel
    free at its start, else the one whose note ends first. Depends on the
    list order.  [any] */
void spread_notes_over_mpe_channels(std::vector<Note>& notes);

/** Moves each note start towards its grid position by `strength` (0..1);
    `origin` is the timeline position of the notes' time 0. Lengths stay.  [any] */
void quantize_positions(std::vector<Note>& notes, std::uint64_t origin, SnapGrid grid,
                        const TempoMap& tempo, std::uint32_t sample_rate, double strength);

/** The beats that begin a group as a bit mask ("3+2+2" over 7 gives bits 0,
    3 and 5); 0 when the text is no grouping of the numerator.  [any] */
std::uint32_t parse_beat_groups(std::string_view text, std::uint32_t numerator);

} // namespace orvella
