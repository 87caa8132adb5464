#pragma once
// The entries of the editors that draw inside `editor_frame`: the pitch
// shifter and the doubler as they are, the modulator and the multiband
// compressor in the dark look after working out their mode and band count.
// The doubler and the modulator animate, so they ask for every frame.
//
// Threads: [ui], inside a frame.

#include "effects/editor_table.hpp"

#include <cstddef>

namespace orvella::editors {

void pitch_editor_entry(const EditorCall& call);
void doubler_editor_entry(const EditorCall& call);
void modulator_editor_entry(const EditorCall& call);
void multiband_editor_entry(const EditorCall& call);

/** The modulator's mode index 0..4 of a `mode` value: rounded half away
    from zero, negative and NaN as 0.  [any] */
std::size_t modulator_mode_index(float mode) noexcept;

/** The multiband compressor's band count 2..4 of a `count` value.  [any] */
std::size_t multiband_band_count(float count) noexcept;

} // namespace orvella::editors
