#pragma once
/** How an automation value is worded and where it sits in a lane: the text
    of a value in its target's unit, the lane position of a value (0 at the
    bottom, 1 at the top) and its y inside a lane rectangle with 7 px of
    padding above and below. Volume and sends follow the fader law, so a
    point, a fader and a meter at one level sit at one height.

    Used by the lane painters, the lane headers and the lane editor.

    Threads: [any]; no state. */

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/ui/timeline/automation_targets.hpp>

#include <string>

namespace orvella::ui {

/** The text of `value` for a lane of `info`: "-∞ dB" at or below −59.5 dB,
    else the signed dB with one decimal ("+0.0 dB"); "Center", "L 30" or
    "R 5" for pan (the value × 100 rounded, halves away from zero); "Muted"
    from 0.5 up, else "Not muted"; a built-in parameter in its own unit; any
    other value as the whole percentage of the range ("50 %").  [any] */
std::string automation_value_text(const AutomationTargetInfo& info, float value);

/** The lane position of `value`, 0 … 1: the fader law for levels
    (−60 … +12 dB), ln(max(v, min) / min) / ln(max / min) for a logarithmic
    range, else (v − min) / max(max − min, 1e-9); clamped, and 1 for a value
    that is not a number.  [any] */
float lane_value_position(const AutomationTargetInfo& info, float value) noexcept;

/** The y of `value` inside `lane`: (bottom − 7) − position × (height − 14).  [any] */
float lane_value_to_y(const AutomationTargetInfo& info, editors::Rect lane, float value) noexcept;

} // namespace orvella::ui
