#pragma once
/** Drum pattern clips as the project sees them. A pattern clip is a MIDI
    clip with a non-empty `variations` list (one value per bar); its notes
    are read through a grid of sixteenth steps, 16 to a bar, whose length is
    the tempo's at the clip's start. The interface's step sequencer draws and
    edits patterns on this grid; the project reader bounds a pattern's bars
    with it, because every view of a pattern builds something per bar.
    Pure functions.  [any] */

#include "orvella/core/clip.hpp"
#include "orvella/core/tempo_map.hpp"

#include <cstdint>

namespace orvella {

/** The most bars a pattern clip read from a file keeps: more than a day of
    pattern at 180 bpm, and few enough that a list per bar stays small. */
inline constexpr std::uint64_t k_max_pattern_bars = 65536;

/** Whether the clip is a drum pattern: notes and a stored bar list.  [any] */
inline bool is_pattern_clip(const Clip& clip) noexcept {
    return clip.notes.has_value() && !clip.variations.empty();
}

/** Samples per step of a pattern starting at `clip_start`: a quarter of the
    beat there under the tempo map, at least 1.  [any] */
double pattern_step_samples(const TempoMap& tempo, std::uint32_t sample_rate,
                            std::uint64_t clip_start) noexcept;

/** Cuts a pattern clip longer than k_max_pattern_bars bars at the tempo of
    its start to that many bars, its fades fitted into the new length; any
    other clip is left alone.  [any] */
void bound_pattern_length(const TempoMap& tempo, std::uint32_t sample_rate, Clip& clip) noexcept;

} // namespace orvella
