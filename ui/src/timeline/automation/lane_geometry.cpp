/*
 * Translates between a lane's stored times and values and pixels on screen, and builds hit-testing
 * and value snapping on top of that. Distances are measured in pixels after placement, so what
 * counts as near or steep changes with zoom and lane height. The hit test and the neighbour search
 * rely on points ascending in time, since both find their place by binary search. A drag collects
 * its magnet values first, then passes them with the dragged value to the snap, which picks one or
 * none.
 */
#include "orvella/ui/timeline/automation/lane_geometry.hpp"

#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/editors/controls/fader.hpp"
#include "orvella/ui/timeline/automation_values.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

constexpr float k_band_pad = 7.0f;
constexpr float k_point_radius = 10.0f;
constexpr float k_line_reach = 6.0f;
constexpr float k_magnet_reach = 7.0f;

// `view.info` must not be null; it is dereferenced unchecked.
const AutomationTargetInfo& info_of(const AutomationLaneView& view) noexcept { return *view.info; }

/** Distance from (px, py) to the segment a–b; none for a segment of no length. */
std::optional<float> distance_to_segment(editors::Vec2 a, editors::Vec2 b, float px, float py) noexcept {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // Written as a negated comparison so that a NaN length also returns here, before the division
    // below.
    if (!(len2 > 0.0f))
        return std::nullopt;
    // Projects the pointer onto the line, 0 at a and 1 at b. Without the clamp the distance would
    // be to the endless line: for a = (0, 0), b = (10, 0) and a pointer at (13, 4), u is held at 1
    // and the result is 5, not 4.
    const float u = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f);
    const float ex = a.x + u * dx - px;
    const float ey = a.y + u * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

/** The first point whose x is at or right of `x`; placement grows with time. */
std::size_t first_at_or_right_of(const AutomationLaneView& view, std::span<const AutomationPoint> points, float x) {
    const auto it = std::partition_point(points.begin(), points.end(),
                                         [&](const AutomationPoint& p) { return lane_time_to_x(view, p.time) < x; });
    return static_cast<std::size_t>(it - points.begin());
}

/** The first point whose x lies right of `x`. */
std::size_t first_right_of(const AutomationLaneView& view, std::span<const AutomationPoint> points, float x) {
    const auto it = std::partition_point(points.begin(), points.end(),
                                         [&](const AutomationPoint& p) { return lane_time_to_x(view, p.time) <= x; });
    return static_cast<std::size_t>(it - points.begin());
}

} // namespace

timeline::LaneTimeMapping lane_time_mapping(const AutomationLaneView& view) noexcept {
    // Point times are relative to the lane while the scroll is in project time, so the offset is
    // taken off: scroll 48000 with offset 10000 starts the mapping at lane time 38000.
    return { view.scroll - static_cast<double>(view.offset), view.samples_per_pixel, view.left };
}

float lane_time_to_x(const AutomationLaneView& view, std::uint64_t t) noexcept {
    return lane_time_mapping(view).x_of(t);
}

std::uint64_t lane_x_to_time(const AutomationLaneView& view, float x) noexcept {
    return lane_time_mapping(view).time_at(x);
}

float lane_value_to_y(const AutomationLaneView& view, float value) noexcept {
    return lane_value_to_y(info_of(view), view.rect, value);
}

float lane_y_to_value(const AutomationLaneView& view, float y) noexcept {
    const float band = view.rect.height() - 2.0f * k_band_pad;
    // With a rect from y 0 to 114 the band is 100 high: y 107 gives 0, y 57 gives 0.5 and y 7
    // gives 1. Positions outside the band are clamped by `lane_position_value`.
    const float raw = (view.rect.max.y - k_band_pad - y) / band;
    // A band of no height reads as its bottom.
    return lane_position_value(info_of(view), raw == raw ? raw : 0.0f);
}

float lane_position_value(const AutomationTargetInfo& info, float position) noexcept {
    // `std::clamp` lets NaN through, so it is caught by the self-comparison and becomes 0.
    const float p = position == position ? std::clamp(position, 0.0f, 1.0f) : 0.0f;
    float value = 0.0f;
    // Level follows the fader's curve and ignores `min` and `max`. A log scale multiplies by equal
    // ratios, so `min` must not be zero: 20 to 20000 at position 0.5 gives about 632, where a
    // linear range would give 10010.
    if (info.kind == TargetKind::Level)
        value = editors::fader_db(p);
    else if (info.log_scale)
        value = info.min * std::pow(info.max / info.min, p);
    else
        value = info.min + p * (info.max - info.min);
    return info.kind == TargetKind::Toggle ? std::round(value) : value;
}

bool lane_segment_is_steep(const AutomationLaneView& view, std::span<const AutomationPoint> points,
                           std::size_t i) noexcept {
    if (i + 1 >= points.size())
        return false;
    // Compares the end points in pixels and ignores the curve's shape between them. Equal rise and
    // run is not steep; two points at one time with different heights are.
    const float rise = std::abs(lane_value_to_y(view, points[i + 1].value) - lane_value_to_y(view, points[i].value));
    const float run = std::abs(lane_time_to_x(view, points[i + 1].time) - lane_time_to_x(view, points[i].time));
    return rise > run;
}

AutomationHit lane_hit_test(const AutomationLaneView& view, std::span<const AutomationPoint> points, float x,
                            float y) noexcept {
    if (points.empty())
        return AutomationHit::nothing();
    const auto placed = [&](std::size_t i) {
        return editors::Vec2{ lane_time_to_x(view, points[i].time), lane_value_to_y(view, points[i].value) };
    };

    // 1. Points: only those within 10 px across can be nearer than 10 px.
    {
        const std::size_t lo = first_at_or_right_of(view, points, x - k_point_radius);
        const std::size_t hi = first_right_of(view, points, x + k_point_radius);
        std::optional<std::size_t> best;
        // Starting from the squared radius makes a point exactly 10 px away a miss. The strict
        // comparison below leaves the lower index as winner when two are equally near.
        float best_d2 = k_point_radius * k_point_radius;
        for (std::size_t i = lo; i < hi; ++i) {
            const editors::Vec2 p = placed(i);
            const float d2 = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
            if (d2 < best_d2) {
                best_d2 = d2;
                best = i;
            }
        }
        if (best)
            return AutomationHit::point(*best);
    }

    // 2. Steep segments: a pair can come within 6 px only when its span
    // across reaches x ± 6, so pairs run from the last point left of that
    // window to the first point right of it.
    {
        const std::size_t first = first_at_or_right_of(view, points, x - k_line_reach);
        const std::size_t last = first_right_of(view, points, x + k_line_reach);
        // Here i is the right end of a pair, so it starts at 1. With points at x 0, 100 and 200
        // and the pointer at 50, `first` and `last` are both 1, and the one pair tested is 0–1.
        const std::size_t from = std::max<std::size_t>(first, 1);
        const std::size_t to = std::min(last + 1, points.size());
        for (std::size_t i = from; i < to; ++i) {
            if (!lane_segment_is_steep(view, points, i - 1))
                continue;
            // Measures to the straight line between the points, and the first pair in reach wins,
            // even if a later one is nearer.
            const std::optional<float> d = distance_to_segment(placed(i - 1), placed(i), x, y);
            if (d && *d <= k_line_reach)
                return AutomationHit::segment(i - 1);
        }
    }

    // 3. The curve at the pointer's time, measured up and down only.
    const std::uint64_t t = lane_x_to_time(view, x);
    const std::optional<float> v = automation_value_at(points, t);
    // Height alone is enough for flat segments; on a steep one a tiny step sideways changes the
    // height a lot, which is why those were tested above.
    if (!v || !(std::abs(lane_value_to_y(view, *v) - y) <= k_line_reach))
        return AutomationHit::nothing();
    if (t < points.front().time)
        return AutomationHit::curve_end(0);
    const auto after = std::upper_bound(points.begin(), points.end(), t,
                                        [](std::uint64_t time, const AutomationPoint& p) { return time < p.time; });
    // Cannot underflow, because times before the first point have returned already. For times 0,
    // 100 and 200, t = 150 gives k = 1 and segment 1, while t = 250 gives k = 2, the end of the
    // curve.
    const std::size_t k = static_cast<std::size_t>(after - points.begin()) - 1;
    return k + 1 == points.size() ? AutomationHit::curve_end(k) : AutomationHit::segment(k);
}

// Appends without clearing, so a caller that reuses its buffer each frame must empty it first.
void lane_magnet_target_values(const AutomationTargetInfo& info, std::vector<float>& out) {
    if (info.value)
        out.push_back(*info.value);
    switch (info.kind) {
    case TargetKind::Level:
    case TargetKind::Pan: out.push_back(0.0f); break;
    case TargetKind::BuiltinParam:
        if (info.spec != nullptr)
            out.push_back(info.spec->default_value);
        break;
    case TargetKind::Toggle:
    case TargetKind::Other: break;
    }
}

// `moved` must ascend. With points at 0, 10, 20 and 30 and `moved` holding 10 and 20, the result
// is the values at 0 and 30.
std::vector<float> lane_magnet_neighbour_values(std::span<const AutomationPoint> points,
                                                std::span<const std::uint64_t> moved) {
    std::vector<float> out;
    if (moved.empty())
        return out;
    // Only the neighbours of moved points can count, so the walk goes over
    // the moved points, not over the whole lane.
    const auto is_moved = [&](std::size_t i) { return std::binary_search(moved.begin(), moved.end(), points[i].time); };
    std::vector<std::size_t> neighbours;
    // The moved times ascend: each is looked for after the one before it,
    // first right after it, where a run of selected points puts it.
    auto from = points.begin();
    for (const std::uint64_t t : moved) {
        // Requiring `from->time < t` makes this shortcut land where the binary search would: on
        // the first point at that time.
        const bool next = from != points.end() && from->time < t && from + 1 != points.end() && (from + 1)->time == t;
        const auto at = next ? from + 1
                             : std::lower_bound(from, points.end(), t, [](const AutomationPoint& p, std::uint64_t time) {
                                   return p.time < time;
                               });
        from = at;
        // A moved time with no point in the lane adds no neighbours, but the search still goes on
        // from here.
        if (at == points.end() || at->time != t)
            continue;
        const auto i = static_cast<std::size_t>(at - points.begin());
        if (i > 0 && !is_moved(i - 1))
            neighbours.push_back(i - 1);
        if (i + 1 < points.size() && !is_moved(i + 1))
            neighbours.push_back(i + 1);
    }
    // A staying point between two moved ones is pushed twice. Duplicates go by index, so different
    // points with equal values both remain.
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    out.reserve(neighbours.size());
    for (const std::size_t i : neighbours)
        out.push_back(points[i].value);
    return out;
}

std::vector<float> lane_magnet_values(const AutomationTargetInfo& info, std::span<const AutomationPoint> points,
                                      std::span<const std::uint64_t> moved) {
    std::vector<float> out;
    // The target's own values come first, which lets them win ties in `lane_magnet_snap`.
    lane_magnet_target_values(info, out);
    const std::vector<float> neighbours = lane_magnet_neighbour_values(points, moved);
    out.insert(out.end(), neighbours.begin(), neighbours.end());
    return out;
}

std::optional<float> lane_magnet_snap(const AutomationLaneView& view, std::span<const float> candidates,
                                      float value) noexcept {
    const float y0 = lane_value_to_y(view, value);
    std::optional<float> best;
    float best_d = 0.0f;
    for (const float c : candidates) {
        const float d = std::abs(lane_value_to_y(view, c) - y0);
        // A candidate exactly 7 px away still pulls. At equal distance the earlier one stays: for
        // a value at y 50, candidates at y 45 and then y 55 give the first.
        if (d <= k_magnet_reach && (!best || d < best_d)) {
            best = c;
            best_d = d;
        }
    }
    return best;
}

} // namespace orvella::ui
