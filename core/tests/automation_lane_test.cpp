// Evaluating automation lanes, editing their points and finding the lane of a target.
#include "orvella/core/automation_lane.hpp"
#include "orvella/core/realtime_alloc.hpp"
#include "orvella/core/track.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella {
namespace {

// The defaults give a plain straight point, so a test spells out only what it is about. Shape and
// tension describe the way from this point to the next one, not the way into it.
AutomationPoint pt(std::uint64_t time, float value, CurveShape shape = CurveShape::Linear,
                   float tension = 0.0f) {
    return { time, value, shape, tension };
}

// Keeps only the times, for tests that ask which points are left and not what they hold.
std::vector<std::uint64_t> times_of(const std::vector<AutomationPoint>& points) {
    std::vector<std::uint64_t> out;
    for (const auto& p : points)
        out.push_back(p.time);
    return out;
}

// The segment runs from time 0 to 48000, so t = 24000 is its middle and t = 12000 its first
// quarter.
TEST(AutomationValue, SegmentShapesOverOneSecond) {
    struct Case {
        // Shape and tension go to the first point, which rules the segment.
        CurveShape shape;
        float tension;
        std::uint64_t t;
        float expect, tol;
        // With the defaults 0 and 1 the expected value is the curve's own fraction of the way.
        float from = 0.0f, to = 1.0f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bent lines fit (e^(kx) - 1) / (e^k - 1) with k = 10 * tension. Tension 1 at the middle
    // gives 1 / (e^5 + 1) = 0.0066929, and -1 mirrors it to 0.9933071. Tension 0.00005 gives k =
    // 0.0005, which is under the limit for a straight line. Smooth is a cosine: a quarter of the
    // way is (1 - cos(pi/4)) / 2 = 0.1464, where a cubic 3x^2 - 2x^3 would give 0.1563.
    const Case cases[] = {
        { CurveShape::Linear, 0.0f, 24000, 0.5f, 0.0f },
        { CurveShape::Linear, 1.0f, 24000, 0.0066929f, 1e-6f },
        { CurveShape::Linear, -1.0f, 24000, 0.9933071f, 1e-6f },
        { CurveShape::Linear, 0.00005f, 24000, 0.5f, 0.0f }, // |k| < 0.001 is a straight line
        { CurveShape::Linear, 3.0f, 24000, 0.0066929f, 1e-6f }, // acts as 1
        { CurveShape::Linear, -7.0f, 24000, 0.9933071f, 1e-6f },
        { CurveShape::Linear, nan, 24000, 0.9933071f, 1e-6f }, // a stored NaN lands on a bound
        { CurveShape::Smooth, 0.0f, 24000, 0.5f, 1e-6f },
        { CurveShape::Smooth, 0.0f, 12000, 0.1464f, 5e-5f },
        { CurveShape::Step, 0.0f, 24000, 0.0f, 0.0f },
        { CurveShape::Step, 0.0f, 47999, 0.0f, 0.0f },
        { CurveShape::Step, 0.0f, 48000, 1.0f, 0.0f },
        { CurveShape::Linear, 1.0f, 0, 0.0f, 0.0f },      // at a point: its value
        { CurveShape::Smooth, 0.0f, 48000, 1.0f, 0.0f },
        { CurveShape::Linear, 0.0f, 1'000'000, 1.0f, 0.0f }, // holds after the last point
        // A parameter without a range: the step between the two is past any
        // float, every value between them is not.
        { CurveShape::Linear, 0.0f, 24000, 0.0f, 0.0f, 2e38f, -2e38f },
        { CurveShape::Linear, 0.0f, 12000, 1e38f, 1e32f, 2e38f, -2e38f },
        { CurveShape::Linear, 1.0f, 24000, 1.9732284e38f, 1e33f, 2e38f, -2e38f },
        { CurveShape::Smooth, 0.0f, 24000, 0.0f, 1e31f, -2e38f, 2e38f },
        { CurveShape::Step, 0.0f, 47999, -2e38f, 0.0f, -2e38f, 2e38f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.shape) << " tension " << c.tension
                                        << " at " << c.t << " from " << c.from << " to " << c.to);
        // The last point keeps the default shape. Nothing follows it, so its value is simply held
        // and its shape plays no part.
        const std::vector<AutomationPoint> points{ pt(0, c.from, c.shape, c.tension),
                                                   pt(48000, c.to) };
        auto v = automation_value_at(points, c.t);
        // Has to stop the test, as the next line dereferences the value.
        ASSERT_TRUE(v);
        // A tolerance of 0 asks for the exact float.
        EXPECT_NEAR(*v, c.expect, c.tol);
    }
}

// Where the curve jumps, the value just before the jump is the one that
// leads into it; everywhere else it is the value at that time.
TEST(AutomationValue, TheValueBeforeATimeIsTheOneLeadingIntoAJump) {
    // A step holds 0 until 100 and then drops to -20, a ramp climbs to -10 at 200, and a second
    // point at 200 lifts the value to 5 at once. That gives both sorts of jump: the end of a step
    // and two points at one time.
    const std::vector<AutomationPoint> points{ pt(0, 0.0f, CurveShape::Step), pt(100, -20.0f),
                                               pt(200, -10.0f), pt(200, 5.0f), pt(300, 5.0f) };
    struct Case { std::uint64_t t; float before, at; };
    // At 150 the ramp is half way from -20 to -10, so both functions say -15. At 200 the value
    // before is -10, where the ramp arrives, and the value at that time is 5, from the later
    // point.
    const Case cases[] = {
        { 0, 0.0f, 0.0f },       // the first point
        { 50, 0.0f, 0.0f },      // held by the step
        { 100, 0.0f, -20.0f },   // the step's end
        { 150, -15.0f, -15.0f }, // inside a ramp: no jump
        { 200, -10.0f, 5.0f },   // two points at one time
        { 400, 5.0f, 5.0f },     // after the last point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(automation_value_before(points, c.t), c.before);
        EXPECT_EQ(automation_value_at(points, c.t), c.at);
    }
    // Without points there is no value, and that is reported as nothing and not as 0.
    EXPECT_FALSE(automation_value_before({}, 5));
}

// A line or a bend arrives at its point's value exactly, so that the point
// does not read as a jump of a rounding's size (which a ramping target
// would play as a step's ramp).
TEST(AutomationValue, ALineOrABendEndsOnItsPointWithoutAJump) {
    struct Case { CurveShape shape; float tension, from, to; };
    // Adding the difference to the start is not enough here. In float arithmetic -20 + (0.8 - -20)
    // comes to about 0.7999992, because 20.8 has fewer bits left for the fraction than 0.8 has.
    // The rows cover a bend both ways, a straight line and a smooth curve.
    const Case cases[] = {
        { CurveShape::Linear, 0.9f, -20.0f, 0.0f },
        { CurveShape::Linear, -0.9f, 0.0f, -20.0f },
        { CurveShape::Linear, 0.9f, -20.0f, 0.8f },
        { CurveShape::Linear, 0.0f, -20.0f, 0.8f },
        { CurveShape::Smooth, 0.0f, -20.0f, 0.8f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.shape) << " tension " << c.tension << " from "
                                        << c.from << " to " << c.to);
        const std::vector<AutomationPoint> points{ pt(4160, c.from, c.shape, c.tension), pt(5120, c.to) };
        // Compared without a tolerance, since a difference in the last bit would already count as
        // a jump.
        EXPECT_EQ(automation_value_before(points, 5120), c.to);
    }
}

TEST(AutomationValue, EmptySingleRepeatedTimesAndNoAllocation) {
    // An empty lane has no value to fall back on, so the caller has to choose one, as value_or
    // does further down.
    EXPECT_FALSE(automation_value_at({}, 5));

    // A single point gives its value everywhere: before it, on it and after it.
    const std::vector<AutomationPoint> one{ pt(1000, 0.25f) };
    for (std::uint64_t t : { 0ull, 1000ull, 5000ull })
        EXPECT_EQ(automation_value_at(one, t), 0.25f);

    // Of two points at one time the later in the list counts, at that time and after.
    const std::vector<AutomationPoint> jump{ pt(0, 0.0f), pt(100, 2.0f), pt(100, 4.0f),
                                             pt(200, 4.0f) };
    // The ramp from 0 arrives at the earlier of the two points, so time 50 is half way to 2 and
    // reads 1. The next segment leaves from the later one, so 150 lies between 4 and 4.
    EXPECT_EQ(automation_value_at(jump, 100), 4.0f);
    EXPECT_EQ(automation_value_at(jump, 150), 4.0f);
    EXPECT_EQ(automation_value_at(jump, 50), 1.0f);

    // Values run through 0 to 6 and shapes through three kinds, so that the measured loop meets
    // each shape with a tension set. The list is filled before measuring, because growing it
    // allocates.
    std::vector<AutomationPoint> many;
    for (std::uint64_t i = 0; i < 500; ++i)
        many.push_back(pt(i * 1000, static_cast<float>(i % 7), static_cast<CurveShape>(i % 3), 0.3f));
    // The count is kept for the thread and may not start at 0, so only its change across the scope
    // counts.
    const std::uint64_t before = rt::thread_allocation_violations();
    float sum = 0.0f;
    {
        // Watches the thread until the closing brace. The checks come after it, so whatever they
        // allocate is not counted.
        rt::NoAllocScope scope;
        // Steps of 777 against points 1000 apart land at varying places inside the segments, and
        // the run to 600000 goes past the last point at 499000.
        for (std::uint64_t t = 0; t < 600'000; t += 777)
            sum += automation_value_at(many, t).value_or(0.0f);
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
    // Reading the sum keeps the evaluations from being dropped as unused.
    EXPECT_TRUE(std::isfinite(sum));
}

// Both functions work on a plain list of points in order of time.
TEST(AutomationPoints, FindAndSetKeepOrder) {
    struct Case {
        std::uint64_t t;
        bool found;
        // When a point is found this is its place; when not, it is where a point of that time has
        // to be inserted to keep the order.
        std::size_t index;
    };
    const std::vector<AutomationPoint> points{ pt(100, 0), pt(200, 1), pt(200, 2), pt(300, 3) };
    // Of the two points at 200 the later, index 2, is found, which is also the one that counts
    // when the lane is evaluated. Time 250 falls between indices 2 and 3 and gives 3; time 400 is
    // past the end and gives the size, 4.
    const Case cases[] = { { 0, false, 0 },   { 100, true, 0 }, { 150, false, 1 },
                           { 200, true, 2 },  { 250, false, 3 }, { 300, true, 3 },
                           { 400, false, 4 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(AutomationLane::find_point(points, c.t), std::make_pair(c.found, c.index));
    }
    EXPECT_EQ(AutomationLane::find_point({}, 7), std::make_pair(false, std::size_t{ 0 }));

    // The tension of 0.5 is there to show that overwriting a point does not leave an old bend
    // behind.
    std::vector<AutomationPoint> lane{ pt(100, 0.0f, CurveShape::Linear, 0.5f), pt(300, 3.0f) };
    AutomationLane::set_point(lane, 100, CurveShape::Step, 9.0f); // overwrite, tension cleared
    // The three new times fall between two points, before the first and after the last, the three
    // places where an insertion can go wrong.
    AutomationLane::set_point(lane, 200, CurveShape::Linear, 2.0f);
    AutomationLane::set_point(lane, 50, CurveShape::Linear, 1.0f);
    AutomationLane::set_point(lane, 400, CurveShape::Smooth, 4.0f);
    EXPECT_EQ(lane, (std::vector{ pt(50, 1.0f), pt(100, 9.0f, CurveShape::Step), pt(200, 2.0f),
                                  pt(300, 3.0f), pt(400, 4.0f, CurveShape::Smooth) }));
}

TEST(AutomationPoints, AddOnCurveKeepsTheCurve) {
    std::vector<AutomationPoint> empty;
    // With no points there is no curve to take a value from, so nothing is added and no index
    // comes back.
    EXPECT_FALSE(AutomationLane::add_point_on_curve(empty, 10));
    EXPECT_TRUE(empty.empty());

    const std::vector<AutomationPoint> bent{ pt(0, 0.0f, CurveShape::Linear, 0.8f),
                                             pt(48000, 1.0f) };
    std::vector<AutomationPoint> lane = bent;
    // Taken from the untouched curve before the split. The new point has to hold exactly this
    // value.
    const float before = *automation_value_at(bent, 12000);
    EXPECT_EQ(AutomationLane::add_point_on_curve(lane, 12000), 1u);
    ASSERT_EQ(lane.size(), 3u);
    EXPECT_EQ(lane[1].value, before);
    // A piece of an exponential bend is again such a bend, with its strength scaled by the piece's
    // share of the length. Time 12000 is a quarter of 48000, so 0.8 splits into 0.2 before the new
    // point and 0.6 after it. Copying 0.8 to both halves would change the curve.
    EXPECT_FLOAT_EQ(lane[0].tension, 0.25f * 0.8f);
    EXPECT_FLOAT_EQ(lane[1].tension, 0.75f * 0.8f);
    EXPECT_EQ(lane[1].shape, CurveShape::Linear);

    // On an existing point nothing changes; before the first and after the last
    // the new point takes the value held there.
    std::vector<AutomationPoint> again = lane;
    // The index of the point already there is returned, so a caller gets a usable place whether or
    // not one was added.
    EXPECT_EQ(AutomationLane::add_point_on_curve(again, 12000), 1u);
    EXPECT_EQ(again, lane);
    EXPECT_EQ(AutomationLane::add_point_on_curve(lane, 60000), 3u);
    // The added point is plain Linear without tension.
    EXPECT_EQ(lane.back(), pt(60000, 1.0f));

    // Only the held value is taken over, not the Step shape. The curve stays the same all the
    // same, as both ends of the new segment are 0.7.
    std::vector<AutomationPoint> late{ pt(100, 0.7f, CurveShape::Step) };
    EXPECT_EQ(AutomationLane::add_point_on_curve(late, 10), 0u);
    EXPECT_EQ(late.front(), pt(10, 0.7f));
}

TEST(AutomationPoints, WritingDrawingAndErasing) {
    const std::vector<AutomationPoint> base{ pt(0, 0), pt(100, 1), pt(200, 2), pt(300, 3),
                                             pt(400, 4) };
    std::vector<AutomationPoint> lane = base;
    // The point at 100, the start, is kept with its value 1, so the lane runs in a ramp from 1 to
    // 9 after the write.
    AutomationLane::write_span(lane, 100, 300, 9.0f); // clears (100, 300], sets 300
    EXPECT_EQ(lane, (std::vector{ pt(0, 0), pt(100, 1), pt(300, 9), pt(400, 4) }));
    lane = base;
    AutomationLane::write_span(lane, 200, 200, 7.0f); // same time: only that point
    EXPECT_EQ(lane, (std::vector{ pt(0, 0), pt(100, 1), pt(200, 7), pt(300, 3), pt(400, 4) }));
    lane = { pt(0, 0), { 300, 3.0f, CurveShape::Step, 0.5f } };
    AutomationLane::write_span(lane, 0, 300, 2.0f); // the point at `to` becomes Linear, unbent
    EXPECT_EQ(lane, (std::vector{ pt(0, 0), pt(300, 2) }));

    lane = base;
    // The new points come unsorted and set the range themselves, here 150 to 300. The old points
    // at 200 and 300 go, those at 100 and 400 stay. Of two new points at 300 the later in the list
    // wins, so the value is 8 and not 5.
    AutomationLane::replace_range(lane, { { 300, 5.0f }, { 150, 6.0f }, { 300, 8.0f } });
    EXPECT_EQ(lane, (std::vector{ pt(0, 0), pt(100, 1), pt(150, 6), pt(300, 8), pt(400, 4) }));
    lane = base;
    // One new point makes a range of a single time, so only the old point at 200 is replaced.
    AutomationLane::replace_range(lane, { { 200, 5.0f } });
    EXPECT_EQ(lane, (std::vector{ pt(0, 0), pt(100, 1), pt(200, 5), pt(300, 3), pt(400, 4) }));
    lane = base;
    // No new points means no range, and the lane is left alone instead of being cleared.
    AutomationLane::replace_range(lane, {});
    EXPECT_EQ(lane, base);

    struct Case {
        std::vector<std::uint64_t> times;
        std::vector<std::uint64_t> left;
    };
    // Only exact times are removed. 150 and 250 match no point and are passed over without
    // touching their neighbours.
    const Case cases[] = {
        { {}, { 0, 100, 200, 300, 400 } },
        { { 200 }, { 0, 100, 300, 400 } },
        { { 0, 300, 400 }, { 100, 200 } },
        { { 150, 250 }, { 0, 100, 200, 300, 400 } },
    };
    for (const auto& c : cases) {
        lane = base;
        AutomationLane::remove_points(lane, c.times);
        EXPECT_EQ(times_of(lane), c.left);
    }
}

TEST(AutomationPoints, SimplifyCollapsesStraightRuns) {
    struct Case {
        const char* what;
        std::vector<AutomationPoint> points;
        std::uint64_t from, to;
        float tolerance;
        std::vector<std::uint64_t> left;
    };
    // In the greedy row the point at 10 lies on the line from 0 to 20 and goes. The point at 20 is
    // then measured on the line from the kept point at 0 to the one at 30: the line reads 0 there
    // and the point holds 2, so it stays. The point at 30 is measured from 20 and is off by 1, so
    // it stays too. A point with a bend, a smooth shape or a step before it stays even when its
    // value is on the line, since removing it would change the curve between the points.
    const Case cases[] = {
        { "collinear run collapses to its ends",
          { pt(0, 0), pt(10, 1), pt(20, 2), pt(30, 3), pt(40, 4) }, 0, 40, 0.001f, { 0, 40 } },
        { "two points stay", { pt(0, 0), pt(10, 1) }, 0, 10, 1.0f, { 0, 10 } },
        { "outside the span stays",
          { pt(0, 0), pt(10, 1), pt(20, 2), pt(30, 3), pt(40, 4) }, 15, 25, 0.001f, { 0, 10, 30, 40 } },
        { "a bend beyond tolerance stays", { pt(0, 0), pt(10, 5), pt(20, 0) }, 0, 20, 0.5f, { 0, 10, 20 } },
        { "within tolerance goes", { pt(0, 0), pt(10, 0.4f), pt(20, 0) }, 0, 20, 0.5f, { 0, 20 } },
        { "tensed point stays",
          { pt(0, 0), pt(10, 1, CurveShape::Linear, 0.2f), pt(20, 2) }, 0, 20, 1.0f, { 0, 10, 20 } },
        { "point after a step stays",
          { pt(0, 0, CurveShape::Step), pt(10, 1), pt(20, 2) }, 0, 20, 1.0f, { 0, 10, 20 } },
        { "smooth point stays",
          { pt(0, 0), pt(10, 1, CurveShape::Smooth), pt(20, 2) }, 0, 20, 1.0f, { 0, 10, 20 } },
        { "greedy against the kept predecessor",
          { pt(0, 0), pt(10, 1), pt(20, 2), pt(30, 0), pt(40, 0) }, 0, 40, 0.01f, { 0, 20, 30, 40 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because simplify edits the list in place.
        auto lane = c.points;
        AutomationLane::simplify(lane, c.from, c.to, c.tolerance);
        EXPECT_EQ(times_of(lane), c.left);
    }
}

TEST(AutomationLanes, LaneOfATargetMatchesParamNamesExactly) {
    Track track;
    // The false switches this lane off. Lookup goes by target alone, so it is still found below.
    track.automation.push_back({ AutomationTarget::param_of(7, "cutoff"), { pt(0, 1) }, false });
    track.automation.push_back({ AutomationTarget::send(3), {} });

    // Compares addresses: the caller must get the stored lane and not a copy, or edits made
    // through the reference would be lost.
    EXPECT_EQ(&track.automation_lane_or_add(AutomationTarget::send(3)), &track.automation[1]);
    EXPECT_EQ(track.automation_lane_or_add(AutomationTarget::param_of(7, "cutoff")).points.size(), 1u);

    // The trailing space makes this another name. Names are not trimmed, so a new lane is added
    // beside the one for `cutoff`.
    AutomationLane& added = track.automation_lane_or_add(AutomationTarget::param_of(7, "cutoff "));
    // A lane added this way starts without points, enabled, visible and at height 1.
    EXPECT_EQ(added, (AutomationLane{ AutomationTarget::param_of(7, "cutoff "), {}, true, true, 1.0f }));
    EXPECT_EQ(track.automation.size(), 3u);
    // The free function does the same on a bare list of lanes, without a track.
    automation_lane_or_add(track.automation, AutomationTarget::send(4));
    EXPECT_EQ(track.automation.size(), 4u);
}

} // namespace
} // namespace orvella
