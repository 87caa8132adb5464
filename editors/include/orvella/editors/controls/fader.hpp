#pragma once
// The fader law shared by strip faders, strip meters and volume automation
// (a position 0..1 to -60..+12 dB over nine points, so a level, a fader and
// an automation point at one dB sit at one height), the strip's gain fader
// and pan knob, and the wheel in lines for strip controls. The controls keep
// no state: the caller passes the value each frame and gets it back.
//
// Threads: the law [any]; the controls [ui], inside a frame.

#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <span>

namespace orvella::editors {

inline constexpr float fader_min_db = -60.0f;
inline constexpr float fader_max_db = 12.0f;

/** Gain of a fader position (clamped to 0..1).  [any] */
float fader_db(float position) noexcept;
/** Position of a gain (clamped to -60..+12 dB).  [any] */
float fader_position(float db) noexcept;

/** This frame's vertical wheel in lines (a point is 1/40 line, a page 3
    lines). When it is not zero the frame's scroll is cleared, so the
    enclosing scroll area stays put. */
float wheel_steps(Ui& ui);

/** The strip's vertical gain fader, 40 wide with its dB scale and 22
    without. The wheel moves it only when `wheel_enabled` (the strip's track
    is selected). A value outside the law comes back unchanged unless moved.
    The scale's figures are made to read, as drawn, on every colour of
    `scale_grounds`: the grounds they may lie on, which the fader does not
    paint (with none, they keep the palette's colours). */
KnobResponse gain_fader(Ui& ui, bool with_scale, bool wheel_enabled, float value_db, float height,
                        std::span<const Rgba> scale_grounds = {});

/** The strip's pan knob, -1 full left to +1 full right. A drag across the
    centre stops there for one frame; the wheel moves by whole percents. */
KnobResponse pan_knob(Ui& ui, bool wheel_enabled, float value, float size);

} // namespace orvella::editors
