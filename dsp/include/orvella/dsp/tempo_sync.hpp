#pragma once
/** Tempo-synced lengths of the note choices of the reverb, delay, chorus,
    flanger and phaser ("1/32" .. "2 bars"). A note value is read like any
    choice: rounded half away from zero, NaN and negatives 0, limited to the
    last note. Pure; any thread.  [any] */

#include <cstddef>

namespace orvella::dsp {

/** The note choice index of a parameter value, 0..14.  [any] */
std::size_t sync_note_index(float value) noexcept;

/** Length in beats (quarter notes) of the note with choice value `value`,
    looked up by its choice index.  [any] */
double sync_note_beats(float value) noexcept;

/** Length in seconds: beats × 60 / max(bpm, 1).  [any] */
double sync_note_seconds(float value, double bpm) noexcept;

} // namespace orvella::dsp
