#pragma once
/** Automation values as the user reads and types them: the read-out shown
    while a value changes (the value's text and the control's own setting)
    and the reading of a typed text back into a value of the target's unit.
    The value texts themselves are automation_values.hpp's.

    Users: the lane editor's read-out and its typed point values, the track
    headers' value labels.

    Threads: [any]; `tr` is read, nothing is kept. */

#include <orvella/ui/timeline/automation_targets.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The value's text followed by the control's setting, "{value} · set
    {base}", the setting being the plug-in's own text when there is one,
    else the text of the known value; the value's text alone when neither
    is known.  [any] */
std::string automation_value_readout(const AutomationTargetInfo& info, float value);

/** The value a typed text stands for on a curve of `info`, clamped to its
    range; none when the text does not read as such a value. The number is
    made of the text's digits, signs and points (a comma reads as a point,
    one leading "+" is allowed); the words around it name the unit or the
    side: "c…" centre, "l"/"g" left and "r"/"d" right for pan; "-inf" or
    "∞" silence for a level; a choice's name; "k" thousands for Hz; a
    percentage of the range for any other parameter. A choice parameter
    also takes a choice's name alone.  [any] */
std::optional<float> parse_automation_value(const AutomationTargetInfo& info, std::string_view text);

} // namespace orvella::ui
