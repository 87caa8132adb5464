#pragma once
// The rows of the fallback editor: a processor's switches as selectable
// buttons, one named meter as a bar on a 24 dB scale below zero, and up to
// six parameters as compact knobs. Each runs inside the row the fallback
// editor lays out; nothing is remembered between frames.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <span>
#include <string>
#include <string_view>

namespace orvella::editors {

/** The fill of a meter bar. */
inline constexpr Rgba fallback_meter_red = Rgba::rgb(232, 72, 72);
inline constexpr float fallback_meter_width = 220.0f;
inline constexpr float fallback_knob_diameter = 50.0f;
inline constexpr std::size_t fallback_knobs_per_row = 6;

/** Every switch of the descriptor, wrapping across the available width;
    a click writes the other state and closes its undo step. */
void fallback_switch_row(Ui& ui, ParamAccess& params);

/** The meter's translated name, a 220 × 8 bar filled in red by how far the
    reading lies below zero (full at −24 dB or less, empty at 0 dB or more
    and for a reading that is not a number) and the reading in dB. */
void fallback_meter_row(Ui& ui, std::string_view name, const Palette& palette, float reading);

/** The width of the red fill for a reading in dB: none at -24 dB and below
    (or not finite), the whole bar at 0 dB and above.  [any] */
float fallback_meter_fill(float reading) noexcept;

/** A 50 px compact knob in `accent` for each id of `ids` the descriptor
    holds, captioned by its translated name. */
void fallback_knob_row(Ui& ui, ParamAccess& params, std::span<const std::string_view> ids, Rgba accent);

} // namespace orvella::editors
