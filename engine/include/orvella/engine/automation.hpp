#pragma once
/** The value of an automation curve at a time, as the chunk runner writes
    it into parameter cells. Runs on the audio thread and allocates nothing.
    Kept here until the model's automation operations provide it.  [any] */

#include "orvella/core/automation_lane.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace orvella::engine {

using orvella::AutomationPoint;
using orvella::CurveShape;

/** Value of a curve of points sorted by time at time `t`; none for no
    points.  [audio] */
std::optional<float> automation_value_at(std::span<const AutomationPoint> points,
                                         std::uint64_t t) noexcept;

} // namespace orvella::engine
