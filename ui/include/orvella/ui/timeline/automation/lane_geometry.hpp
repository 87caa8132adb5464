#pragma once
/** Where one automation curve is drawn in the current frame
    (AutomationLaneView), and the pure geometry every lane shares: time to
    x and back, value to y and back, what the pointer is on, and the value
    magnet that pulls a dragged value onto nearby ones.

    Users: the lanes under the tracks, the master lanes, the clip envelopes
    drawn over their clips and the automation editor's rows; the lane editor
    hands its view to these functions. The view's time offset is signed: a
    clip that plays its source from later than its own start has its source
    origin before time 0.

    Threads: [any]; nothing is kept. */

#include <orvella/core/automation_lane.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/ui/document/automation_lane_key.hpp>
#include <orvella/ui/timeline/automation_targets.hpp>
#include <orvella/ui/timeline/draw/automation_lane.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvella::ui {

class SnapContext;

/** One curve as it is drawn this frame. `info` is never null; `snap` may be
    null where times are not snapped (the timeline's lanes under tracks).
    The lane editor writes the last snap it made into `snap`. */
struct AutomationLaneView {
    AutomationLaneKey key{};
    const AutomationTargetInfo* info = nullptr;
    SnapContext* snap = nullptr;
    /** The lane's rectangle, and the part of it that is visible. */
    editors::Rect rect{};
    editors::Rect clip{};
    /** The time in samples at `left`, the zoom, and the x of `scroll`. */
    double scroll = 0.0;
    double samples_per_pixel = 1.0;
    float left = 0.0f;
    /** Samples added to every point time before it is placed: for a clip
        envelope, whose times count from its source's start, the clip's start
        minus its offset into the source (negative when the source starts
        before time 0); 0 for every other curve. */
    std::int64_t offset = 0;
    /** A clip envelope drawn over its clip on the timeline. */
    bool over_clip = false;
};

/** What the pointer is on: point `index`; the segment from `index` to
    `index` + 1; the flat curve before the first point (`index` 0) or after
    the last (`index` the last); or nothing. */
struct AutomationHit {
    enum class Kind : std::uint8_t { Point, Segment, CurveEnd, Nothing };
    Kind kind = Kind::Nothing;
    std::size_t index = 0;

    static AutomationHit point(std::size_t i) noexcept { return { Kind::Point, i }; }
    static AutomationHit segment(std::size_t i) noexcept { return { Kind::Segment, i }; }
    static AutomationHit curve_end(std::size_t i) noexcept { return { Kind::CurveEnd, i }; }
    static AutomationHit nothing() noexcept { return {}; }
    friend bool operator==(const AutomationHit&, const AutomationHit&) = default;
};

/** The x of sample time `t`: left + (t + offset − scroll) / samples_per_pixel.  [any] */
float lane_time_to_x(const AutomationLaneView& view, std::uint64_t t) noexcept;

/** The time under `x`: scroll + samples_per_pixel × (x − left) − offset,
    floored at 0, truncated, saturating at the top of u64.  [any] */
std::uint64_t lane_x_to_time(const AutomationLaneView& view, float x) noexcept;

/** The mapping the curve painter takes for this view's times.  [any] */
timeline::LaneTimeMapping lane_time_mapping(const AutomationLaneView& view) noexcept;

/** The y of `value` in the view's inner band (7 px kept free at the top and
    bottom): the fader law for levels, else the info's linear or
    logarithmic range.  [any] */
float lane_value_to_y(const AutomationLaneView& view, float value) noexcept;

/** The value at lane position `p` (0 … 1, clamped): the fader law for
    levels, else the info's linear or logarithmic range; a toggle rounds to
    0 or 1, halves away from zero. The inverse of `lane_value_position`.  [any] */
float lane_position_value(const AutomationTargetInfo& info, float p) noexcept;

/** The value at `y`, the band's fraction clamped to 0 … 1 and read back by
    the same law; a toggle rounds to 0 or 1, halves away from zero.  [any] */
float lane_y_to_value(const AutomationLaneView& view, float y) noexcept;

/** What (x, y) is on: a point nearer than 10 px (the nearest, the lowest
    index on a tie); else a steep segment within 6 px of the straight line
    between its points (the first); else the curve when its height at the
    pointer's time is within 6 px; else nothing. Only the points near x are
    looked at, so the cost grows with the log of the points' count.  [any] */
AutomationHit lane_hit_test(const AutomationLaneView& view, std::span<const AutomationPoint> points, float x,
                            float y) noexcept;

/** Whether the segment from point i to i + 1 rises or falls more pixels
    than it spans across; false when either index is out of range.  [any] */
bool lane_segment_is_steep(const AutomationLaneView& view, std::span<const AutomationPoint> points,
                           std::size_t i) noexcept;

/** The values a dragged value is pulled to, in order: the control's own
    value when known; 0 dB for a level, the centre for pan, the default of a
    built-in parameter; then the value of every point that is not moved but
    has a moved neighbour. `moved` holds the moved points' times, sorted.  [any] */
std::vector<float> lane_magnet_values(const AutomationTargetInfo& info, std::span<const AutomationPoint> points,
                                      std::span<const std::uint64_t> moved);

/** The values of lane_magnet_values that the target alone gives (its own
    value and its kind's), appended to `out`.  [any] */
void lane_magnet_target_values(const AutomationTargetInfo& info, std::vector<float>& out);

/** The values of lane_magnet_values that the points give: those of the
    points not moved next to a moved one, in lane order.  [any] */
std::vector<float> lane_magnet_neighbour_values(std::span<const AutomationPoint> points,
                                                std::span<const std::uint64_t> moved);

/** The candidate whose height lies within 7 px of the value's, the nearest
    (the earliest on a tie); none when no candidate is that near.  [any] */
std::optional<float> lane_magnet_snap(const AutomationLaneView& view, std::span<const float> candidates,
                                      float value) noexcept;

} // namespace orvella::ui
