#pragma once
/** The value of an automation curve at a time, as the chunk runner writes
    it into parameter cells: the model's own evaluation, so that the value a
    lane draws, shows and plays is one value. Allocates nothing.  [any] */

#include "orvella/core/automation_lane.hpp"

namespace orvella::engine {

using orvella::AutomationPoint;
using orvella::CurveShape;
using orvella::automation_value_at;

} // namespace orvella::engine
