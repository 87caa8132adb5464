#pragma once
// Level meters of the mixer strips and track headers, and the bar painters
// they share with other windows. The caller keeps each meter's `StereoMeter`
// up to date every frame; the meters only read it, except that a click on
// `peak_meter` clears the clip light. A bar is one mesh of at most six
// quads; a segment column one rectangle per 4 points of height.
//
// Threads: [ui], inside a frame (the position and colour rules: [any]).

#include <orvella/editors/controls/stereo_meter.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>

namespace orvella::editors {

/** Red above -0.1 dB, yellow above -9 dB, else green (NaN too).  [any] */
Rgba level_color(float db) noexcept;

/** clamp((dB + 60) / 66, 0, 1): -60 to +6 dB, linear.  [any] */
float linear_meter_position(float db) noexcept;

using MeterScale = float (*)(float db) noexcept;

/** The meter gradient fixed to the scale from `top` (position 1) to
    `bottom` (position 0), showing only inside `bar`: one mesh. */
void paint_meter_bar(Painter& painter, Rect bar, MeterScale position, float top, float bottom);

/** A meter's scale: dark 1-point lines across the column from `left` to
    `right`, at 3, 6, 9 ... points above `bottom` while they stay under
    `top`, each over the pixels whose centres lie within half a point of
    it.  [ui] */
void paint_scale_lines(Painter& painter, float left, float right, float top, float bottom);

/** A column of 3-point segments with 1-point gaps from the bottom, on a
    -60..+6 dB scale of its own, lit up to `level_db`. */
void paint_meter_segments(Painter& painter, Rect column, float level_db);

/** The slim meter of a track header, linear in dB; paints only. */
void track_header_meter(Ui& ui, Rect rect, const StereoMeter& meter);

/** The 18-point strip meter on the fader law with its clip light, held
    peaks and tooltip; a click clears the clip light after this frame's
    drawing. */
Response peak_meter(Ui& ui, StereoMeter& meter, float height);

} // namespace orvella::editors
