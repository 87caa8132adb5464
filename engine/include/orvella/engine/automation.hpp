#pragma once
/** Automation as the engine evaluates it: the point record and the curve
    value at a time. Stand-in until the project model's automation types are
    merged; `automation_value_at` runs on the audio thread and allocates
    nothing.  [any] */

#include <cstdint>
#include <optional>
#include <span>

namespace orvella::engine {

enum class CurveShape : std::uint8_t { Linear = 0, Step = 1, Smooth = 2 };

struct AutomationPoint {
    std::uint64_t time = 0;  // samples
    float value = 0.0f;
    CurveShape shape = CurveShape::Linear;
    float tension = 0.0f;
    friend bool operator==(const AutomationPoint&, const AutomationPoint&) = default;
};

/** Value of a curve of points sorted by time at time `t`; none for no
    points.  [audio] */
std::optional<float> automation_value_at(std::span<const AutomationPoint> points,
                                         std::uint64_t t) noexcept;

} // namespace orvella::engine
