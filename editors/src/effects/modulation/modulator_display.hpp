#pragma once
// The picture in the middle of the modulator's editor, 180 high across the
// whole width: two cycles of the LFO with the playhead (Tremolo, Auto-pan,
// Vibrato), the Cutter's step pattern, where the steps are switched, or
// the ring modulator's carrier wave. Drawn from the parameters and the
// meters each frame in fixed colours (the editor is always dark); keeps
// nothing and asks for no repaint (its caller does).
//
// Threads: [ui], inside a frame (the numbers: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <span>

namespace orvella::editors {

/** The modulator editor's accent, in the display, the tabs and the groups. */
inline constexpr Rgba modulator_accent = Rgba::rgb(178, 132, 240);
/** The second channel's curve. */
inline constexpr Rgba modulator_second_channel = Rgba::rgb(110, 200, 230);
inline constexpr float modulator_display_height = 180.0f;
/** Points of every curve: two cycles of 200 and the closing one. */
inline constexpr std::size_t modulator_curve_points = 401;

/** Reserves a strip of the whole available width and `height` at the
    cursor that senses hovering only and holds no id, so that areas placed
    inside it afterwards (tabs, step cells) take the pointer. */
Rect modulator_strip(Ui& ui, float height);

/** The drawn shape of a `shape` value: rounded half away from zero,
    negative and NaN as 0 (Sine), above 5 (Random) drawn as Sine.  [any] */
std::size_t modulator_shape_index(float shape) noexcept;

/** The LFO's value −1..1 of shape `shape` (0..5; any other as Sine) at
    `f` (0 ≤ f < 1) in cycle `cycle`; Random holds one value a cycle,
    drawn from `seed`. Single precision throughout, in the processor's own
    order, so that the picture shows the values it plays.  [any] */
float modulator_shape_value(std::size_t shape, float f, float cycle, float seed) noexcept;

/** The number of Cutter steps, 4, 8 or 16, from the `steps` choice.  [any] */
std::size_t modulator_step_count(float steps) noexcept;

/** Carrier cycles shown across the plot for `freq` hertz: freq / 40,
    kept to 2..40.  [any] */
float modulator_carrier_cycles(float freq) noexcept;

/** The display of `mode` (0..4) at the cursor. In Cutter mode a click on
    a step cell writes the other state of its step as a finished undo
    step. */
void modulator_display(Ui& ui, ParamAccess& params, std::size_t mode, std::span<const float> meters);

} // namespace orvella::editors
