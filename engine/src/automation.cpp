/*
 * Evaluates an automation curve at one time, holding the end values outside the points and shaping
 * each segment by its earlier point.
 */
#include "orvella/engine/automation.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::engine {

std::optional<float> automation_value_at(std::span<const AutomationPoint> points,
                                         std::uint64_t t) noexcept {
    if (points.empty())
        return std::nullopt;
    if (t <= points.front().time)
        return points.front().value;
    if (t >= points.back().time)
        return points.back().value;
    // Points must be sorted by time. The checks above leave t strictly inside, so both neighbours
    // exist, and q.time > p.time even among points sharing a time.
    auto it = std::upper_bound(points.begin(), points.end(), t,
                               [](std::uint64_t time, const AutomationPoint& p) { return time < p.time; });
    const AutomationPoint& q = *it;
    const AutomationPoint& p = *(it - 1);
    const double x = static_cast<double>(t - p.time) / static_cast<double>(q.time - p.time);
    const double a = p.value, b = q.value;
    switch (p.shape) {
    case CurveShape::Step: return p.value;
    case CurveShape::Smooth:
        return static_cast<float>(a + (b - a) * (1.0 - std::cos(M_PI * x)) / 2.0);
    case CurveShape::Linear: break;
    }
    const double k = std::clamp(static_cast<double>(p.tension), -1.0, 1.0) * 10.0;
    // Near k = 0 the quotient below tends to 0/0, so the straight line stands in.
    if (std::abs(k) < 0.001)
        return static_cast<float>(a + (b - a) * x);
    // Tension 0.1 gives k = 1: halfway, about 0.38 of the move is done.
    return static_cast<float>(a + (b - a) * std::expm1(k * x) / std::expm1(k));
}

} // namespace orvella::engine
