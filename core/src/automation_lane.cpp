#include "orvella/core/automation_lane.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orvella {
namespace {

// The number of points at or before t.
std::size_t count_at_or_before(std::span<const AutomationPoint> points, std::uint64_t t) noexcept {
    auto it = std::upper_bound(points.begin(), points.end(), t,
                               [](std::uint64_t time, const AutomationPoint& p) { return time < p.time; });
    return static_cast<std::size_t>(it - points.begin());
}

// Where within a segment a time lies, 0..1. The differences go to f32 as they
// are so that a long segment is evaluated the same way everywhere.
float segment_fraction(std::uint64_t t, std::uint64_t from, std::uint64_t to) noexcept {
    const std::uint64_t width = std::max<std::uint64_t>(to - from, 1);
    return static_cast<float>(t - from) / static_cast<float>(width);
}

} // namespace

namespace {

// The curve from `from` by the step d at the fraction f, in the width T of
// its arithmetic.
template <typename T>
T curve_value(CurveShape shape, float tension, T from, T d, float f) noexcept {
    switch (shape) {
    case CurveShape::Step:
        return from;
    case CurveShape::Linear: {
        // std::max/min put a NaN tension at -1, as a stored NaN has to land somewhere.
        const float k = 10.0f * std::min(1.0f, std::max(-1.0f, tension));
        if (std::fabs(k) < 0.001f)
            return from + d * f;
        return from + d * std::expm1f(k * f) / std::expm1f(k);
    }
    case CurveShape::Smooth:
        break;
    }
    return from + d * (1.0f - std::cos(3.1415927f * f)) * 0.5f;
}

// The value of the segment from prev to next at t, prev.time <= t <= next.time.
float segment_value(const AutomationPoint& prev, const AutomationPoint& next,
                    std::uint64_t t) noexcept {
    // A line or a bend ends on its point: computed there, it can miss by a
    // rounding, which would read as a jump.
    if (prev.shape != CurveShape::Step && t >= next.time)
        return next.value;
    const float f = segment_fraction(t, prev.time, next.time);
    const float d = next.value - prev.value;
    // Two values of a parameter without a range can lie further apart than
    // a float reaches (2e38 to -2e38): the step alone overflows, where every
    // value between them is a float. Such a segment is drawn in doubles; any
    // other keeps the float arithmetic it always had, to the bit.
    if (std::isinf(d) && std::isfinite(prev.value) && std::isfinite(next.value))
        return static_cast<float>(curve_value<double>(
            prev.shape, prev.tension, prev.value, static_cast<double>(next.value) - prev.value, f));
    return curve_value<float>(prev.shape, prev.tension, prev.value, d, f);
}

} // namespace

std::optional<float> automation_value_at(std::span<const AutomationPoint> points,
                                         std::uint64_t t) noexcept {
    if (points.empty())
        return std::nullopt;
    if (t <= points.front().time)
        return points.front().value;
    const std::size_t i = count_at_or_before(points, t);
    if (i == points.size())
        return points[i - 1].value;
    return segment_value(points[i - 1], points[i], t);
}

std::optional<float> automation_value_before(std::span<const AutomationPoint> points,
                                             std::uint64_t t) noexcept {
    if (points.empty())
        return std::nullopt;
    // The segment that reaches t from the left: it ends at the first point at
    // or after t, so a step or a second point at t is not yet taken.
    const auto it = std::lower_bound(points.begin(), points.end(), t,
                                     [](const AutomationPoint& p, std::uint64_t time) { return p.time < time; });
    const auto j = static_cast<std::size_t>(it - points.begin());
    if (j == 0)
        return points.front().value;
    if (j == points.size())
        return points[j - 1].value;
    return segment_value(points[j - 1], points[j], t);
}

std::pair<bool, std::size_t> AutomationLane::find_point(std::span<const AutomationPoint> points,
                                                        std::uint64_t time) noexcept {
    if (points.empty())
        return { false, 0 };
    const std::size_t count = count_at_or_before(points, time);
    const std::size_t last = count == 0 ? 0 : count - 1;
    if (points[last].time == time)
        return { true, last };
    return { false, points[last].time < time ? last + 1 : last };
}

void AutomationLane::set_point(std::vector<AutomationPoint>& points, std::uint64_t time,
                               CurveShape shape, float value) {
    const std::size_t count = count_at_or_before(points, time);
    const AutomationPoint point{ time, value, shape, 0.0f };
    if (count > 0 && points[count - 1].time == time)
        points[count - 1] = point;
    else
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(count), point);
}

std::optional<std::size_t> AutomationLane::add_point_on_curve(std::vector<AutomationPoint>& points,
                                                              std::uint64_t time) {
    const std::optional<float> value = automation_value_at(points, time);
    if (!value)
        return std::nullopt;
    auto it = std::lower_bound(points.begin(), points.end(), time,
                               [](const AutomationPoint& p, std::uint64_t t) { return p.time < t; });
    const std::size_t j = static_cast<std::size_t>(it - points.begin());
    if (j < points.size() && points[j].time == time)
        return j;
    if (j == points.size()) {
        points.push_back({ time, *value, CurveShape::Linear, 0.0f });
        return j;
    }
    if (j == 0) {
        points.insert(points.begin(), { time, points.front().value, CurveShape::Linear, 0.0f });
        return 0;
    }
    AutomationPoint& prev = points[j - 1];
    const float f = segment_fraction(time, prev.time, points[j].time);
    const AutomationPoint point{ time, *value, prev.shape, (1.0f - f) * prev.tension };
    prev.tension = f * prev.tension;
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(j), point);
    return j;
}

void AutomationLane::write_span(std::vector<AutomationPoint>& points, std::uint64_t from,
                                  std::uint64_t to, float value) {
    if (to > from)
        std::erase_if(points, [&](const AutomationPoint& p) { return p.time > from && p.time <= to; });
    set_point(points, to, CurveShape::Linear, value);
}

void AutomationLane::replace_range(std::vector<AutomationPoint>& points,
                                   const std::vector<std::pair<std::uint64_t, float>>& drawn) {
    if (drawn.empty())
        return;
    auto [low, high] = std::minmax_element(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
        return a.first < b.first;
    });
    const std::uint64_t from = low->first, to = high->first;
    std::erase_if(points, [&](const AutomationPoint& p) { return p.time >= from && p.time <= to; });
    for (const auto& [time, value] : drawn)
        set_point(points, time, CurveShape::Linear, value);
}

void AutomationLane::remove_points(std::vector<AutomationPoint>& points,
                                   const std::vector<std::uint64_t>& times) {
    if (points.empty() || times.empty())
        return;
    if (times.size() == 1) {
        std::erase_if(points, [&](const AutomationPoint& p) { return p.time == times.front(); });
        return;
    }
    std::erase_if(points, [&](const AutomationPoint& p) {
        return std::binary_search(times.begin(), times.end(), p.time);
    });
}

void AutomationLane::simplify(std::vector<AutomationPoint>& points, std::uint64_t from,
                              std::uint64_t to, float tolerance) {
    if (points.size() < 3)
        return;
    // A removed point's successor is judged against the same kept predecessor,
    // so one compacting pass gives the greedy left-to-right result.
    std::size_t kept = 1;
    for (std::size_t j = 1; j + 1 < points.size(); ++j) {
        const AutomationPoint& before = points[kept - 1];
        const AutomationPoint& point = points[j];
        const AutomationPoint& after = points[j + 1];
        bool redundant = point.time >= from && point.time <= to && point.tension == 0.0f &&
                         before.tension == 0.0f && point.shape == CurveShape::Linear &&
                         before.shape == CurveShape::Linear;
        if (redundant) {
            const float f = segment_fraction(point.time, before.time, after.time);
            const float line = before.value + (after.value - before.value) * f;
            redundant = std::fabs(point.value - line) <= tolerance;
        }
        if (!redundant)
            points[kept++] = point;
    }
    points[kept++] = points.back();
    points.resize(kept);
}

AutomationValueRange automation_value_range(AutomationTarget::Kind kind) noexcept {
    switch (kind) {
    case AutomationTarget::Kind::Gain:
    case AutomationTarget::Kind::Send: return { -120.0f, 24.0f };
    case AutomationTarget::Kind::Pan: return { -1.0f, 1.0f };
    case AutomationTarget::Kind::Mute: return { 0.0f, 1.0f };
    case AutomationTarget::Kind::Param: break;
    }
    return { std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max() };
}

AutomationLane& automation_lane_or_add(std::vector<AutomationLane>& lanes,
                                       const AutomationTarget& target) {
    for (auto& lane : lanes)
        if (lane.target == target)
            return lane;
    AutomationLane lane;
    lane.target = target;
    lane.visible = true;
    lanes.push_back(std::move(lane));
    return lanes.back();
}

AutomationLane* find_entry_by_key(std::vector<AutomationLane>& lanes, std::size_t& cursor,
                                  const std::optional<AutomationTarget>& target) noexcept {
    if (!target) {
        cursor = lanes.size();
        return nullptr;
    }
    for (; cursor < lanes.size(); ++cursor) {
        if (lanes[cursor].target == *target)
            return &lanes[cursor++];
    }
    return nullptr;
}

AutomationLane* find_entry_by_key(std::vector<AutomationLane>& lanes,
                                  const std::optional<AutomationTarget>& target) noexcept {
    std::size_t cursor = 0;
    return find_entry_by_key(lanes, cursor, target);
}

const AutomationLane* find_entry_by_key(const std::vector<AutomationLane>& lanes,
                                        const std::optional<AutomationTarget>& target) noexcept {
    std::size_t cursor = 0;
    return find_entry_by_key(const_cast<std::vector<AutomationLane>&>(lanes), cursor, target);
}

} // namespace orvella
