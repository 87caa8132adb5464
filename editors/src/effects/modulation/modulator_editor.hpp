#pragma once
// The modulator's editor ("Kesto-Mod"): five mode tabs (Tremolo, Auto-pan,
// Cutter, Vibrato, Ring mod), the display of the chosen mode, then the
// mode's groups of controls. Always drawn dark (inside the dark editor
// frame), in fixed colours; keeps nothing between frames. A tab click
// writes `mode`; the caller reads it again next frame, so the display and
// the groups follow one frame later.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <span>

namespace orvella::editors {

inline constexpr float modulator_tab_height = 34.0f;

/** The editor at the cursor for `mode` (0..4, the caller keeps it there)
    with the meter values in descriptor order ("Gain", "Step", "Phase";
    possibly fewer). */
void show_modulator_editor(Ui& ui, ParamAccess& params, std::size_t mode, std::span<const float> meters);

} // namespace orvella::editors
