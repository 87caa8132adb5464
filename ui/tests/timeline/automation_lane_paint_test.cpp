// Automation value texts and heights, and the lane painters as recorded:
// curve, scale with its labels and setting, and the value bubble.

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/ui/timeline/automation_values.hpp"
#include "orvella/ui/timeline/draw/automation_lane.hpp"
#include "timeline/draw/colors.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace orvella::ui::timeline {
namespace {

using editors::PaintRecording;
using editors::Painter;
using editors::Rect;
using editors::Shape;
using editors::Vec2;

// Fills in the range and scale and leaves the spec, the setting and its text unset. Tests that
// need one of those add it to their own copy, as the constants below are const and shared.
AutomationTargetInfo info_of(TargetKind kind, float min, float max, bool log = false) {
    AutomationTargetInfo info;
    info.kind = kind;
    info.min = min;
    info.max = max;
    info.log_scale = log;
    return info;
}

const AutomationTargetInfo k_volume = info_of(TargetKind::Level, -60.0f, 12.0f);
const AutomationTargetInfo k_pan = info_of(TargetKind::Pan, -1.0f, 1.0f);
const AutomationTargetInfo k_mute = info_of(TargetKind::Toggle, 0.0f, 1.0f);

// Runs the paint code against a recording, so tests can look at shapes in paint order without a
// window. Both null arguments leave the painter without fonts, which makes text 0 px wide and
// explains the narrow boxes expected further down. The clip is also the visible area the curve
// painter samples; tests that want no clipping pass ±1e6.
PaintRecording painted_in(Rect clip, const std::function<void(Painter&)>& paint) {
    PaintRecording recording;
    Painter painter(nullptr, nullptr, clip, &recording);
    paint(painter);
    return recording;
}

// Keeps paint order, which lets the scale tests check the sequence of labels and not just their
// presence.
std::vector<std::string> texts_of(const PaintRecording& rec) {
    std::vector<std::string> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text) {
            out.push_back(s.text);
        }
    }
    return out;
}

TEST(AutomationValueText, EachKindInItsOwnUnit) {
    const dsp::ProcessorDescriptor* eq = dsp::find_descriptor("eq");
    ASSERT_NE(eq, nullptr);
    AutomationTargetInfo freq = info_of(TargetKind::BuiltinParam, 20.0f, 20000.0f, true);
    // Bound by reference on purpose: freq.spec keeps the address of the element inside the
    // descriptor. A loop copy would be gone after the iteration and leave the pointer dangling.
    for (const auto& spec : eq->params) {
        if (spec.id == "b1_freq") {
            freq.spec = &spec;
        }
    }
    ASSERT_NE(freq.spec, nullptr);
    struct Case {
        const AutomationTargetInfo* info;
        float value;
        const char* text;
    };
    const AutomationTargetInfo range = info_of(TargetKind::Other, 0.0f, 1.0f);
    const AutomationTargetInfo flat = info_of(TargetKind::Other, 2.0f, 2.0f);
    // The edges of each format. Volume reads -∞ from -59.5 down, slightly above the -60 minimum.
    // Pan rounds to whole percent, so 0.004 is Center and 0.005 is already R 1. A value beyond the
    // range is not clamped in the text (1.1 gives 110 %), and a range with equal ends reads 0 %
    // where a plain division would be 0 / 0.
    const Case cases[] = {
        {&k_volume, -59.5f, "-∞ dB"},  {&k_volume, -59.4f, "-59.4 dB"}, {&k_volume, 0.0f, "+0.0 dB"},
        {&k_volume, 12.0f, "+12.0 dB"}, {&k_volume, -200.0f, "-∞ dB"},  {&k_pan, 0.004f, "Center"},
        {&k_pan, 0.005f, "R 1"},        {&k_pan, -0.5f, "L 50"},         {&k_pan, -0.005f, "L 1"},
        {&k_pan, std::nanf(""), "Center"}, {&k_mute, 0.5f, "Muted"},     {&k_mute, 0.49f, "Not muted"},
        {&range, 0.5f, "50 %"},         {&range, 1.1f, "110 %"},         {&flat, 2.0f, "0 %"},
        {&freq, 1000.0f, "1.00 kHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(automation_value_text(*c.info, c.value), c.text);
    }
}

TEST(AutomationValueText, FrenchSidesAndStates) {
    // The side letters are words of the interface: G and D in French.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    struct Case {
        const AutomationTargetInfo* info;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {&k_pan, -0.5f, "G 50"}, {&k_pan, 0.005f, "D 1"}, {&k_pan, 0.0f, "Centre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(automation_value_text(*c.info, c.value), c.text);
    }
    // The language is shared by the whole process, and the other tests expect English words. The
    // loop above uses EXPECT, which does not leave the test, so this line is reached even after a
    // failed comparison.
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(LaneValueToY, PaddingLawAndLogarithmicRanges) {
    // 114 px high: 7 px padding each side leaves 100 px, bottom line at 207.
    const Rect lane{{0.0f, 100.0f}, {300.0f, 214.0f}};
    const AutomationTargetInfo hz = info_of(TargetKind::BuiltinParam, 20.0f, 20000.0f, true);
    // Same range as hz but linear, to show that log_scale alone moves the middle: 10010 is halfway
    // here, while on the logarithmic lane it is √(20 × 20000) ≈ 632.46.
    const AutomationTargetInfo linear_hz = info_of(TargetKind::BuiltinParam, 20.0f, 20000.0f, false);
    struct Case {
        const AutomationTargetInfo* info;
        float value;
        float y;
    };
    // Heights count up from the bottom line at 207, so the fader position 0.78 of 0 dB lands at
    // 207 - 78 = 129. Values outside the range stay on the nearest edge line, and NaN goes to the
    // top line, for pan as well, although its text reads Center.
    const Case cases[] = {
        {&k_volume, -60.0f, 207.0f},
        {&k_volume, -90.0f, 207.0f},
        {&k_volume, 12.0f, 107.0f},
        {&k_volume, 30.0f, 107.0f},
        {&k_volume, std::nanf(""), 107.0f},
        {&k_volume, 0.0f, 129.0f},     // fader law: 0 dB at 0.78
        {&k_volume, -12.0f, 155.0f},   // 0.52
        {&hz, 10.0f, 207.0f},          // below the minimum
        {&hz, 632.455532f, 157.0f},    // the geometric middle
        {&hz, 20000.0f, 107.0f},
        {&linear_hz, 10010.0f, 157.0f},
        {&k_pan, 0.0f, 157.0f},
        {&k_pan, std::nanf(""), 107.0f},
        {&k_mute, 1.0f, 107.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.info->kind) << " " << c.value);
        EXPECT_NEAR(lane_value_to_y(*c.info, lane, c.value), c.y, 1e-3f);
    }
}

TEST(LaneTimeMapping, PixelsToWholeSamplesClampedAndSaturated) {
    // Sample 1000 sits at x 50, with 10 samples per pixel. So x 50.55 is sample 1005.5, cut to
    // 1005, and x -100 would be sample -500, which is held at 0 because times are unsigned.
    const LaneTimeMapping m{1000.0, 10.0, 50.0f};
    EXPECT_EQ(m.time_at(50.0f), 1000u);
    EXPECT_EQ(m.time_at(50.55f), 1005u);  // truncated
    EXPECT_EQ(m.time_at(-100.0f), 0u);
    EXPECT_EQ(m.x_of(2000), 150.0f);
    // Ten pixels on would be 2.8e19, above the 64-bit limit of about 1.84e19. Converting such a
    // double directly is undefined in C++, so the result has to be held at the maximum.
    const LaneTimeMapping huge{1.8e19, 1e18, 0.0f};
    EXPECT_EQ(huge.time_at(10.0f), std::numeric_limits<std::uint64_t>::max());
}

TEST(AutomationCurve, SamplesEveryTwoPixelsAcrossTheVisiblePartOnly) {
    // 114 px high again, so the bottom line is at y 107 and the top line at y 7.
    const Rect lane{{0.0f, 0.0f}, {100.0f, 114.0f}};
    const Rgba color{100, 200, 50, 255};
    // One sample per 2 px = 20 samples; a step from -60 dB to +12 dB at 1000.
    const std::vector<AutomationPoint> points{{400, -60.0f, CurveShape::Step}, {1000, 12.0f, CurveShape::Linear}};
    const LaneTimeMapping mapping{0.0, 10.0, 0.0f};
    // The painter's clip shows only x 20 … 60 of the lane.
    const PaintRecording rec = painted_in({{20.0f, -50.0f}, {60.0f, 500.0f}}, [&](Painter& p) {
        paint_automation_curve(p, lane, points, mapping, k_volume, color);
    });
    // The checks below go by position: the fill comes first, then the wide soft line, then the
    // sharp line on top. Other tests also take the sampled line from index 2.
    ASSERT_GE(rec.size(), 3u);
    ASSERT_EQ(rec[0].kind, Shape::Kind::Mesh);
    ASSERT_EQ(rec[1].kind, Shape::Kind::Path);
    ASSERT_EQ(rec[2].kind, Shape::Kind::Path);
    const std::vector<Vec2>& line = rec[2].points;
    // From 20 to 62 in steps of 2 gives 22 points. The extra one past the clip lets the line run
    // through the right edge instead of ending before it.
    ASSERT_EQ(line.size(), 22u);  // 20, 22, … 62: one step past the right edge
    EXPECT_EQ(line.front().x, 20.0f);
    EXPECT_EQ(line.back().x, 62.0f);
    for (const Vec2& v : line) {
        EXPECT_EQ(v.y, v.x < 100.0f ? 107.0f : 7.0f) << v.x;  // the step holds -60 dB until x 100
    }
    // The glow and the curve share one colour: 4.5 px wide at 18 % under 1.8 px at full strength.
    EXPECT_EQ(rec[1].stroke, (editors::Stroke{4.5f, scaled(color, 0.18f)}));
    EXPECT_EQ(rec[2].stroke, (editors::Stroke{1.8f, color}));
    const editors::Mesh& fill = rec[0].mesh;
    // Two vertices per sample: even indices lie on the curve, odd ones on the lane's lower edge at
    // y 114.
    ASSERT_EQ(fill.vertices.size(), 44u);
    // The fill gets stronger with the height of the curve above the lane's edge. At y 107 that is
    // 7 of 114 px, a factor of about 0.11, against a fixed 0.02 at the foot.
    EXPECT_EQ(fill.vertices[0].color, scaled(color, 0.1f + 0.22f * (7.0f / 114.0f)));  // on the bottom padding
    EXPECT_EQ(fill.vertices[1].color, scaled(color, 0.02f));
    EXPECT_EQ(fill.vertices[1].pos, (Vec2{20.0f, 114.0f}));
    // The 22 samples leave 21 gaps, each filled by two triangles of three indices. The first pair,
    // 0 1 2 and 1 3 2, shares the edge between vertices 1 and 2.
    EXPECT_EQ(fill.indices.size(), 21u * 6u);
    EXPECT_EQ(std::vector<std::uint32_t>(fill.indices.begin(), fill.indices.begin() + 6),
              (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
    // The point at 400 (x 40) is in view; the one at 1000 (x 100) is not.
    std::vector<Vec2> dots;
    // One dot consists of three circles around the same centre, so a single visible point is
    // expected three times in the list.
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Circle) {
            dots.push_back(s.rect.center());
        }
    }
    EXPECT_EQ(dots, (std::vector<Vec2>{{40.0f, 107.0f}, {40.0f, 107.0f}, {40.0f, 107.0f}}));
}

/** What a frame hands the renderer: every list's vertices, indices and
    each command's clip and counts. */
std::vector<float> drawn_lists(const ImDrawData* data) {
    // Flattens the lists to plain numbers, so that two frames can be compared with a single ==.
    // The clip and counts of each command are included because equal vertices could still be drawn
    // with different clipping.
    std::vector<float> out;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawVert& v : list->VtxBuffer) {
            out.insert(out.end(), {v.pos.x, v.pos.y, v.uv.x, v.uv.y, static_cast<float>(v.col)});
        }
        for (const ImDrawIdx i : list->IdxBuffer) {
            out.push_back(static_cast<float>(i));
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            out.insert(out.end(), {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w,
                                   static_cast<float>(cmd.IdxOffset), static_cast<float>(cmd.ElemCount)});
        }
    }
    return out;
}

// Curves are kept between frames by the points near the view: each edit
// below must draw what a thread that never kept a curve draws (its kept
// curves are its own), and the same frame again too.
TEST(AutomationCurve, KeptCurvesFollowThePointsNearTheView) {
    struct Case {
        const char* name;
        // Works on the one points vector that all cases share, so changes add up and the order of
        // the table matters. The insertion comes after the cases that use indices 11 and 30, which
        // it would shift.
        std::function<void(std::vector<AutomationPoint>&)> change;
        double reference_sample;
    };
    // The view spans 200 px at 50 samples each, up to sample 10000. Point 11, at 11000, is outside
    // but still shapes the segment that leaves the view, so moving it must refresh the curve. The
    // inserted point at 1500 goes between 1000 and 2000, which keeps the times sorted.
    const Case cases[] = {
        {"first paint", [](auto&) {}, 0.0},
        {"a point in view moved", [](auto& p) { p[3].value = 6.0f; }, 0.0},
        {"a point in view reshaped", [](auto& p) { p[4].shape = CurveShape::Step; }, 0.0},
        {"the first point after the view", [](auto& p) { p[11].value = -50.0f; }, 0.0},
        {"a point far after the view", [](auto& p) { p[30].value = 0.0f; }, 0.0},
        {"a point added in view", [](auto& p) { p.insert(p.begin() + 2, {1500, -3.0f}); }, 0.0},
        {"scrolled", [](auto&) {}, 2500.0},
    };
    editors::testing::Harness h;
    const Rect lane{{0.0f, 10.0f}, {200.0f, 94.0f}};
    std::vector<AutomationPoint> points;
    // Forty points 1000 samples apart, their values running from -30 to -12 dB in a repeating
    // cycle of seven.
    for (int i = 0; i < 40; ++i) {
        points.push_back({static_cast<std::uint64_t>(i) * 1000, -30.0f + 3.0f * static_cast<float>(i % 7)});
    }
    // Draws one whole harness frame and returns its draw lists. Lane, clip, colour and zoom are
    // fixed, so two calls differ through the points and the reference sample alone.
    const auto frame = [&](const std::vector<AutomationPoint>& shown, double reference_sample) {
        return drawn_lists(h.frame([&](editors::Ui& ui) {
            Painter painter = ui.painter().with_clip_rect({{0, 0}, {200, 100}});
            paint_automation_curve(painter, lane, shown, {reference_sample, 50.0, 0.0f}, k_volume,
                                   Rgba{90, 160, 255, 255});
        }));
    };
    frame(points, 0.0); // the window placed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(points);
        std::vector<float> fresh;
        // A new thread starts with no kept curves, so this frame is computed from scratch. It is
        // joined before the main thread draws, which keeps the harness and the points in use by
        // one thread at a time.
        std::thread([&] { fresh = frame(points, c.reference_sample); }).join();
        // First paint on the main thread after the change: a curve kept from the previous case and
        // wrongly reused would differ here. The repeat below then checks the frame for unchanged
        // points.
        EXPECT_TRUE(frame(points, c.reference_sample) == fresh);
        EXPECT_TRUE(frame(points, c.reference_sample) == fresh);
    }
}

TEST(AutomationCurve, EverySampleIsTheCurvesValueAtItsTime) {
    // Shapes, tensions, two points at one time (a jump) and points closer
    // together than a pixel: the sampled line must match the curve itself.
    const std::vector<AutomationPoint> points{
        {50, -20.0f, CurveShape::Smooth},  {300, 6.0f, CurveShape::Linear, 0.7f},
        {600, -40.0f, CurveShape::Linear, -0.3f}, {600, 0.0f, CurveShape::Step},
        {905, -6.0f, CurveShape::Linear}, {906, 3.0f, CurveShape::Linear},
        {907, -50.0f, CurveShape::Smooth}, {1400, 12.0f, CurveShape::Linear},
    };
    const Rect lane{{0.0f, 0.0f}, {200.0f, 114.0f}};
    // Three zooms for different hazards. At 10 samples per pixel the points 905 to 907 fall within
    // a fraction of a pixel. At 0.5 the lane shows just samples 750 to 850, between two points.
    // The last one starts before sample 0, so its left part is clamped to time 0.
    for (const LaneTimeMapping mapping : {LaneTimeMapping{0.0, 10.0, 0.0f}, LaneTimeMapping{0.0, 0.5f, -1500.0f},
                                          LaneTimeMapping{-300.0, 7.3, 3.0f}}) {
        SCOPED_TRACE(mapping.samples_per_pixel);
        const PaintRecording rec = painted_in({{-1e6f, -1e6f}, {1e6f, 1e6f}}, [&](Painter& p) {
            paint_automation_curve(p, lane, points, mapping, k_volume, editors::white);
        });
        ASSERT_GE(rec.size(), 3u);
        const std::vector<Vec2>& line = rec[2].points;
        // A 200 px lane sampled every 2 px gives 101 points, plus the one past the right edge.
        ASSERT_EQ(line.size(), 102u);
        for (const Vec2& v : line) {
            // The list is not empty, so there is a value to dereference. The heights are compared
            // exactly: the painter may find its segments in another way, but it has to arrive at
            // the same float as a direct lookup.
            const float value = *automation_value_at(points, mapping.time_at(v.x));
            EXPECT_EQ(v.y, lane_value_to_y(k_volume, lane, value)) << v.x;
        }
    }
}

TEST(AutomationCurve, PointsWithinFivePixelsOfTheEdgesAreDrawn) {
    const Rect lane{{0.0f, 0.0f}, {100.0f, 114.0f}};
    // x 6, 16, 104 and 114: each with room for its dot.
    const std::vector<AutomationPoint> points{{60, 0.0f}, {160, 0.0f}, {1040, 0.0f}, {1140, 0.0f}};
    // The clip runs from x 20 to 100, so 5 px of margin admit 15 to 105: the points at 16 and 104
    // are drawn and those at 6 and 114 are not.
    const PaintRecording rec = painted_in({{20.0f, -50.0f}, {100.0f, 500.0f}}, [&](Painter& p) {
        paint_automation_curve(p, lane, points, {0.0, 10.0, 0.0f}, k_volume, editors::white);
    });
    std::vector<float> xs;
    for (const Shape& s : rec) {
        // Picks one of the three circles of a dot by its radius, so each dot is counted once.
        if (s.kind == Shape::Kind::Circle && s.rounding == 4.5f) {
            xs.push_back(s.rect.center().x);
        }
    }
    EXPECT_EQ(xs, (std::vector<float>{16.0f, 104.0f}));
}

TEST(AutomationCurve, OnlyPointsWithRoomOnBothSidesGetADot) {
    const Rect lane{{0.0f, 0.0f}, {1400.0f, 114.0f}};
    // At 1 sample a pixel: a dense run (3 points a pixel), then points 7 px
    // apart (too close), then 8 px apart and a lone one.
    std::vector<AutomationPoint> points;
    // The integer division puts three points on each of the times 0 to 19. Points at one time
    // share an x at any zoom, so this run never gets a dot.
    for (std::uint64_t t = 0; t < 60; ++t) {
        points.push_back({t / 3, static_cast<float>(t % 5) * -6.0f});
    }
    // The point at 100 is 81 px after the dense run but 7 px before its neighbour, so room on one
    // side is not enough. At four times the zoom those 7 px become 28 and all three points show.
    for (const std::uint64_t t : {100u, 107u, 114u, 200u, 208u, 216u, 300u}) {
        points.push_back({t, -6.0f});
    }
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    const auto dot_xs = [&](LaneTimeMapping mapping) {
        const PaintRecording rec = painted_in({{-1e6f, -1e6f}, {1e6f, 1e6f}}, [&](Painter& p) {
            paint_automation_curve(p, lane, points, mapping, k_volume, editors::white);
        });
        std::vector<float> xs;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Circle && s.rounding == 4.5f) {
                xs.push_back(s.rect.center().x);
            }
        }
        return xs;
    };
    // 114 has room after it but not before; 200 after 114 has room before
    // and after (8 px is enough).
    EXPECT_EQ(dot_xs({0.0, 1.0, 0.0f}), (std::vector<float>{200.0f, 208.0f, 216.0f, 300.0f}));
    // Zoomed in 4x the dense run still shares pixels, the 7 px steps now have room.
    EXPECT_EQ(dot_xs({0.0, 0.25, 0.0f}),
              (std::vector<float>{400.0f, 428.0f, 456.0f, 800.0f, 832.0f, 864.0f, 1200.0f}));
}

TEST(AutomationLaneScale, AnEmptyVolumeLaneDrawsOnlyLinesAndSpacedLabels) {
    // 124 px high: 110 px between the paddings, bottom line at 217.
    const Rect lane{{0.0f, 100.0f}, {300.0f, 224.0f}};
    const editors::Visuals style = editors::default_dark_visuals();
    const PaintRecording rec = painted_in({{-1e6f, -1e6f}, {1e6f, 1e6f}}, [&](Painter& p) {
        // A curve without points must paint nothing. Both painters write to the same recording, so
        // a stray mesh, path or circle from this call would fail the kind check in the loop.
        paint_automation_curve(p, lane, {}, {0.0, 10.0, 0.0f}, k_volume, editors::white);
        automation_lane_scale(p, lane, k_volume, style);
    });
    std::vector<float> line_ys;
    for (const Shape& s : rec) {
        ASSERT_TRUE(s.kind == Shape::Kind::Line || s.kind == Shape::Kind::Text);
        if (s.kind == Shape::Kind::Line) {
            // A reference line is horizontal, so the y of its first end is enough.
            line_ys.push_back(s.points[0].y);
            EXPECT_EQ(s.stroke.width, 1.0f);
            EXPECT_EQ(s.stroke.color, scaled(style.noninteractive.fg_stroke.color, 0.13f));
        }
    }
    // +6 dB (11 px under +12) is drawn but not labelled.
    const float expected[] = {107.0f, 118.0f, 131.2f, 146.6f, 159.8f, 180.48f, 217.0f};
    ASSERT_EQ(line_ys.size(), std::size(expected));
    for (std::size_t i = 0; i < line_ys.size(); ++i) {
        EXPECT_NEAR(line_ys[i], expected[i], 1e-3f) << i;
    }
    EXPECT_EQ(texts_of(rec),
              (std::vector<std::string>{"+12.0 dB", "+0.0 dB", "-6.0 dB", "-12.0 dB", "-24.0 dB", "-∞ dB"}));
}

TEST(AutomationLaneScale, ReferenceValuesOfPanMuteAndRanges) {
    // 414 px high leaves 400 px between the paddings, so no label is dropped for lack of room.
    const Rect lane{{0.0f, 0.0f}, {300.0f, 414.0f}};
    const editors::Visuals style = editors::default_dark_visuals();
    const auto labels = [&](const AutomationTargetInfo& info) {
        return texts_of(painted_in({{-1e6f, -1e6f}, {1e6f, 1e6f}},
                                   [&](Painter& p) { automation_lane_scale(p, lane, info, style); }));
    };
    EXPECT_EQ(labels(k_pan), (std::vector<std::string>{"L 100", "Center", "R 100"}));
    EXPECT_EQ(labels(k_mute), (std::vector<std::string>{"Not muted", "Muted"}));
    // Five lines at quarter steps, labelled by their share of the range and not by the raw value.
    // On the logarithmic range below, the lines are evenly spaced but the shares are still linear:
    // √10 is (3.16 - 1) / 99, shown as 2 %.
    EXPECT_EQ(labels(info_of(TargetKind::Other, 0.0f, 2.0f)),
              (std::vector<std::string>{"0 %", "25 %", "50 %", "75 %", "100 %"}));
    // Logarithmic: 1, √10, 10, 10√10, 100 of 1 … 100 sit on the percentages of the range.
    EXPECT_EQ(labels(info_of(TargetKind::Other, 1.0f, 100.0f, true)),
              (std::vector<std::string>{"0 %", "2 %", "9 %", "31 %", "100 %"}));
}

TEST(AutomationLaneScale, SettingGetsADashedLineAndAReadOutKeptInsideTheLane) {
    const Rect lane{{0.0f, 100.0f}, {300.0f, 214.0f}};
    const editors::Visuals style = editors::default_dark_visuals();
    const Rgba c = style.noninteractive.fg_stroke.color;
    struct Case {
        float setting;
        std::optional<std::string> value_text;
        const char* readout;
        bool held_inside;
    };
    const Case cases[] = {
        {-12.0f, std::nullopt, "Set: -12.0 dB", false},
        {12.0f, std::nullopt, "Set: +12.0 dB", true},  // would be at 96: held 1 px inside the lane
        {0.0f, std::string("unity"), "Set: unity", false},
    };
    for (const Case& c_ : cases) {
        SCOPED_TRACE(c_.readout);
        AutomationTargetInfo info = k_volume;
        info.value = c_.setting;
        info.value_text = c_.value_text;
        const PaintRecording rec = painted_in({{-1e6f, -1e6f}, {1e6f, 1e6f}},
                                              [&](Painter& p) { automation_lane_scale(p, lane, info, style); });
        std::vector<std::pair<float, float>> dashes;
        // Taken from the same function the painter's geometry is tested against above: -12 dB lies
        // at 155, 0 dB at 129 and +12 dB at 107.
        const float y = lane_value_to_y(info, lane, c_.setting);
        // No fonts: the text is 9 px high and 0 wide.
        const float readout_top = c_.held_inside ? 101.0f : y - 11.0f;
        for (const Shape& s : rec) {
            // The strength tells the dashes apart from the reference lines, which use the same
            // colour at 0.13.
            if (s.kind == Shape::Kind::Line && s.stroke.color == scaled(c, 0.8f)) {
                EXPECT_EQ(s.points[0].y, y);
                dashes.emplace_back(s.points[0].x, s.points[1].x);
            }
        }
        // Dashes are 5 px long with gaps of 4, so the 28th starts at 52 + 27 × 9 = 295 and ends
        // exactly at the lane's right edge.
        ASSERT_EQ(dashes.size(), 28u);  // from 52 every 9 px up to 295
        EXPECT_EQ(dashes.front(), (std::pair{52.0f, 57.0f}));
        EXPECT_EQ(dashes.back(), (std::pair{295.0f, 300.0f}));
        ASSERT_FALSE(rec.empty());
        // The read-out is painted last, directly after its box, so the filled box covers the lines
        // beneath and the text stays on top. The checks rely on that order.
        const Shape& text = rec.back();
        ASSERT_EQ(text.kind, Shape::Kind::Text);
        EXPECT_EQ(text.text, c_.readout);
        EXPECT_EQ(text.rect.min, (Vec2{290.0f, readout_top}));  // no fonts: width 0
        const Shape& box = rec[rec.size() - 2];
        // The box leaves 4 px at the sides and 1 px above and below the 9 px text. With a text
        // width of 0 that makes 8 by 11 px.
        EXPECT_EQ(box.rect, (Rect{{286.0f, readout_top - 1.0f}, {294.0f, readout_top + 10.0f}}));
        EXPECT_EQ(box.fill, style.panel_fill);
    }
    // No setting: neither dashes nor read-out.
    const PaintRecording plain = painted_in({{-1e6f, -1e6f}, {1e6f, 1e6f}},
                                            [&](Painter& p) { automation_lane_scale(p, lane, k_volume, style); });
    // The reference labels are still painted for this lane, so the check looks for the word of the
    // read-out and not for an absence of text.
    for (const std::string& t : texts_of(plain)) {
        EXPECT_EQ(t.find("Set"), std::string::npos);
    }
}

TEST(ValueBubble, BoxAboveRightOfThePointer) {
    const editors::Visuals style = editors::default_light_visuals();
    const Rgba outline{0, 98, 220, 255};
    const PaintRecording rec = painted_in({{-1e6f, -1e6f}, {1e6f, 1e6f}},
                                          [&](Painter& p) { paint_value_bubble(p, style, "-3.0 dB", 100.0f, 50.0f, outline); });
    // The box has to come before the text, or its fill would hide the value.
    ASSERT_EQ(rec.size(), 2u);
    // Offset from the pointer at (100, 50) by 14 px to the right and 26 px up. The text has no
    // width here, so the 12 px across are padding alone, 6 on each side; the height is 11.5 px of
    // text plus 3 above and below.
    EXPECT_EQ(rec[0].rect, (Rect{{114.0f, 24.0f}, {126.0f, 24.0f + 11.5f + 6.0f}}));
    EXPECT_EQ(rec[0].rounding, 4.0f);
    EXPECT_EQ(rec[0].fill, style.panel_fill);
    EXPECT_EQ(rec[0].stroke, (editors::Stroke{1.0f, outline}));
    EXPECT_EQ(rec[1].text, "-3.0 dB");
    // The text starts inside that padding: 114 + 6 across and 24 + 3 down.
    EXPECT_EQ(rec[1].rect.min, (Vec2{120.0f, 27.0f}));
    EXPECT_EQ(rec[1].font.size, 11.5f);
}

} // namespace
} // namespace orvella::ui::timeline
