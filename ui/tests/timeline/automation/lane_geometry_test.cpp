// Automation lane geometry: values to heights and back by each law, what the
// pointer is on, the value magnet, and the signed offset of clip envelopes.

#include "orvella/ui/timeline/automation/lane_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;

// Sets only the range, the kind and the log flag; everything else keeps its default, so a test
// that depends on the target's current value has to assign it itself, as the magnet test does.
AutomationTargetInfo info_of(TargetKind kind, float min, float max, bool log = false) {
    AutomationTargetInfo info;
    info.kind = kind;
    info.min = min;
    info.max = max;
    info.log_scale = log;
    return info;
}

// A lane from y 100 to 214: the band runs from 207 (lowest) up to 107, 100 px.
AutomationLaneView lane_of(const AutomationTargetInfo& info) {
    AutomationLaneView view;
    // The view keeps a pointer to the info, so the info must outlive the view. Each test therefore
    // holds it in a named local instead of passing a temporary.
    view.info = &info;
    view.rect = Rect{ { 0, 100 }, { 1000, 214 } };
    view.clip = view.rect;
    view.scroll = 0.0;
    // With one sample per pixel, no scroll and left at 0, a point's time is also its x, so the hit
    // tests can give both in the same numbers.
    view.samples_per_pixel = 1.0;
    view.left = 0.0f;
    return view;
}

// Points come out in list order with no sorting, so callers write them in rising time. All are
// linear with zero curvature.
std::vector<AutomationPoint> points_of(std::initializer_list<std::pair<std::uint64_t, float>> list) {
    std::vector<AutomationPoint> out;
    for (const auto& [t, v] : list)
        out.push_back({ t, v, CurveShape::Linear, 0.0f });
    return out;
}

TEST(AutomationLaneGeometry, ValuesSitOnTheirLawAndReadBack) {
    const AutomationTargetInfo volume = info_of(TargetKind::Level, -60, 12);
    const AutomationLaneView v = lane_of(volume);
    EXPECT_FLOAT_EQ(lane_value_to_y(v, -70.0f), 207.0f);
    // The Level law is not linear in the value: 0 sits 78 px up the band, where a straight mapping
    // of -60..12 would put it at 60 / 72, or about 83 px.
    EXPECT_FLOAT_EQ(lane_value_to_y(v, 0.0f), 207.0f - 78.0f);
    EXPECT_FLOAT_EQ(lane_value_to_y(v, 12.0f), 107.0f);
    EXPECT_FLOAT_EQ(lane_value_to_y(v, 30.0f), 107.0f);
    // 213 and 101 lie inside the lane but outside the 207..107 band, so they read as the range's
    // ends and not as values beyond them.
    EXPECT_FLOAT_EQ(lane_y_to_value(v, 213.0f), -60.0f);
    EXPECT_FLOAT_EQ(lane_y_to_value(v, 101.0f), 12.0f);
    EXPECT_NEAR(lane_y_to_value(v, lane_value_to_y(v, -6.0f)), -6.0f, 1e-4f);

    const AutomationTargetInfo mute = info_of(TargetKind::Toggle, 0, 1);
    const AutomationLaneView m = lane_of(mute);
    // 157 is the exact middle of the band and counts as on; one pixel lower is already off.
    EXPECT_EQ(lane_y_to_value(m, 157.0f), 1.0f);
    EXPECT_EQ(lane_y_to_value(m, 150.0f), 1.0f);
    EXPECT_EQ(lane_y_to_value(m, 158.0f), 0.0f);

    const AutomationTargetInfo freq = info_of(TargetKind::BuiltinParam, 20, 20000, true);
    const AutomationLaneView f = lane_of(freq);
    // Zero and negative values have no logarithm, so they must land on the bottom like any value
    // under the minimum, without producing NaN or infinity.
    for (const float low : { 20.0f, 5.0f, 0.0f, -3.0f })
        EXPECT_FLOAT_EQ(lane_value_to_y(f, low), 207.0f) << low;
    // Halfway up a log scale is the geometric mean: sqrt(20 * 20000) is about 632.455, at 207 - 50
    // = 157.
    EXPECT_NEAR(lane_value_to_y(f, 632.455f), 157.0f, 1e-3f);
    EXPECT_NEAR(lane_y_to_value(f, 157.0f), 632.455f, 0.01f);

    // A range of zero width would divide by zero if mapped plainly. Values up to the minimum go to
    // the bottom, larger ones to the top, and every height reads back as 0.5.
    const AutomationTargetInfo flat = info_of(TargetKind::Other, 0.5f, 0.5f);
    const AutomationLaneView r = lane_of(flat);
    EXPECT_FLOAT_EQ(lane_value_to_y(r, 0.5f), 207.0f);
    EXPECT_FLOAT_EQ(lane_value_to_y(r, 0.4f), 207.0f);
    EXPECT_FLOAT_EQ(lane_value_to_y(r, 0.6f), 107.0f);
    for (const float y : { 100.0f, 157.0f, 214.0f })
        EXPECT_FLOAT_EQ(lane_y_to_value(r, y), 0.5f);
}

TEST(AutomationLaneGeometry, HitTestFindsPointsSegmentsAndTheCurve) {
    // Range 0..100: value v sits at y = 207 − v.
    const AutomationTargetInfo range = info_of(TargetKind::Other, 0, 100);
    const AutomationLaneView view = lane_of(range);
    const auto flat = points_of({ { 100, 50 }, { 300, 50 } });
    const auto single = points_of({ { 500, 50 } });
    const auto steep = points_of({ { 400, 0 }, { 402, 100 } });
    struct Case {
        const char* what;
        std::vector<AutomationPoint> points;
        float x, y;
        AutomationHit hit;
    };
    // Points win over segments, but only at less than 10 px. The curve itself has a shorter reach:
    // 3 px off still hits, 7 px does not. For the steep segment the distance is measured sideways:
    // at y 157 its value is 50, so the curve is at x 401, and x 406 is 5 px away. That is a
    // segment hit although 406 lies past the last point at 402.
    const std::vector<Case> cases = {
        { "9.9 px from a point, on its segment too", flat, 109.9f, 157.0f, AutomationHit::point(0) },
        { "10 px from a point, on its segment", flat, 110.0f, 157.0f, AutomationHit::segment(0) },
        { "10 px from a point, above the curve", flat, 100.0f, 147.0f, AutomationHit::nothing() },
        { "the nearer of two points", points_of({ { 100, 50 }, { 106, 50 } }), 104.0f, 157.0f,
          AutomationHit::point(1) },
        { "equally near points: the first", points_of({ { 100, 50 }, { 106, 50 } }), 103.0f, 157.0f,
          AutomationHit::point(0) },
        { "before the first point", flat, 20.0f, 160.0f, AutomationHit::curve_end(0) },
        { "after the last point", flat, 900.0f, 154.0f, AutomationHit::curve_end(1) },
        { "7 px off the curve", flat, 200.0f, 164.0f, AutomationHit::nothing() },
        { "an empty lane", {}, 200.0f, 157.0f, AutomationHit::nothing() },
        { "left of a single point", single, 100.0f, 157.0f, AutomationHit::curve_end(0) },
        { "right of a single point", single, 900.0f, 157.0f, AutomationHit::curve_end(0) },
        { "5 px beside a steep segment", steep, 406.0f, 157.0f, AutomationHit::segment(0) },
        { "7 px beside a steep segment", steep, 408.0f, 157.0f, AutomationHit::nothing() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lane_hit_test(view, c.points, c.x, c.y), c.hit) << c.what;
    EXPECT_TRUE(lane_segment_is_steep(view, steep, 0));
    EXPECT_FALSE(lane_segment_is_steep(view, flat, 0));
    // Index 1 is the last point, which starts no segment, so the answer must be false without
    // reading a point after it.
    EXPECT_FALSE(lane_segment_is_steep(view, steep, 1));
}

TEST(AutomationLaneGeometry, MagnetPullsOntoNearValuesOnly) {
    AutomationTargetInfo volume = info_of(TargetKind::Level, -60, 12);
    volume.value = -3.0f;
    const auto points = points_of({ { 0, -20 }, { 10, -6 }, { 20, 4 }, { 30, -1 }, { 40, -40 } });
    const std::vector<std::uint64_t> moved{ 20 };
    // The order is part of the result: the current value, then 0, then the unmoved neighbours of
    // the moved point. Moving time 20 brings in -6 and -1 from times 10 and 30, but not its own 4
    // nor the more distant -20 and -40.
    EXPECT_EQ(lane_magnet_values(volume, points, moved), (std::vector<float>{ -3.0f, 0.0f, -6.0f, -1.0f }));
    EXPECT_EQ(lane_magnet_values(volume, points, {}), (std::vector<float>{ -3.0f, 0.0f }));
    EXPECT_TRUE(lane_magnet_values(info_of(TargetKind::Toggle, 0, 1), points, {}).empty());

    // Range 0..100: one value per pixel.
    const AutomationTargetInfo range = info_of(TargetKind::Other, 0, 100);
    const AutomationLaneView view = lane_of(range);
    const std::vector<float> same_height{ 53.0f, 53.0f };
    EXPECT_EQ(lane_magnet_snap(view, same_height, 50.0f), 53.0f);
    const std::vector<float> two{ 57.5f, 44.0f, 45.0f };
    // At one value per pixel the distances from 50 are 7.5, 6 and 5, so the nearest wins although
    // it is last in the list.
    EXPECT_EQ(lane_magnet_snap(view, two, 50.0f), 45.0f);
    const std::vector<float> far{ 57.5f, 42.5f };
    // Both candidates are 7.5 px away, out of reach, and the result is empty instead of the
    // unsnapped value.
    EXPECT_EQ(lane_magnet_snap(view, far, 50.0f), std::nullopt);
    const std::vector<float> tie{ 46.0f, 54.0f };
    // Both are 4 px away; the earlier entry wins, which makes the order of the magnet values
    // matter.
    EXPECT_EQ(lane_magnet_snap(view, tie, 50.0f), 46.0f);
}

TEST(AutomationLaneGeometry, ClipEnvelopeOriginBeforeTimeZeroPlacesAndReadsItsOwnTimes) {
    // A clip at 48000 playing its source from 96000: the source starts at −48000.
    const AutomationTargetInfo range = info_of(TargetKind::Other, 0, 100);
    AutomationLaneView view = lane_of(range);
    view.samples_per_pixel = 100.0;
    view.left = 10.0f;
    // The offset is signed and is added to a point's time to get timeline time: 96000 - 48000 =
    // 48000, which at 100 samples per pixel is 480 px right of the lane's left edge.
    view.offset = 48000 - 96000;
    EXPECT_FLOAT_EQ(lane_time_to_x(view, 96000), 10.0f + 480.0f);
    EXPECT_EQ(lane_x_to_time(view, 10.0f + 480.0f), 96000u);
    EXPECT_EQ(lane_x_to_time(view, 10.0f + 500.0f), 98000u);
    view.scroll = 1e30;
    // A time too large for 64 bits must be clamped before the conversion, since converting an
    // out-of-range double to an integer is undefined in C++.
    EXPECT_EQ(lane_x_to_time(view, 10.0f), std::numeric_limits<std::uint64_t>::max());
    view.scroll = 0.0;
    view.offset = 1000;
    // The left edge is timeline 0, which gives 0 - 1000 in the envelope's own time. The result is
    // unsigned, so it has to stop at 0 and not wrap to a huge time.
    EXPECT_EQ(lane_x_to_time(view, 10.0f), 0u);
    const auto points = points_of({ { 144000, 50 } });
    view.offset = -48000;
    // Hit testing has to apply the same offset as drawing: (144000 - 48000) / 100 = 960 px.
    EXPECT_EQ(lane_hit_test(view, points, 10.0f + 960.0f, 157.0f), AutomationHit::point(0));
}

} // namespace
} // namespace orvella::ui
