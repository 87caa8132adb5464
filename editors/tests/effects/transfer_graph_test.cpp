/*
 * Checks the level curves of the compressor and the gate as plain functions, then the graph that
 * draws such a curve. The fixture hands its replaceable curve, a threshold and an input level to
 * the graph, and the tests read the recorded shapes back through the same decibel-to-pixel
 * mapping. The last test drives the graph with pointer drags, feeding the written threshold into
 * every new frame as a host would.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/dynamics/transfer_graph.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::themed_harness;

constexpr float side = 230.0f;

// Maps −60 to 0 dB onto the 230 px side: −18 dB gives 42 / 60 × 230 = 161. The vertical twin is
// flipped, since y grows downwards.
float x_of(float db) { return (db + 60.0f) / 60.0f * side; }
float y_of(float db) { return side - (db + 60.0f) / 60.0f * side; }

TEST(TransferCurves, CompressorAndGateModes) {
    // Threshold −18 dB, ratio 4, knee 6 dB. The knee starts half its width below the threshold, at
    // −21 dB, where the curve still equals its input. At 0 dB the 18 dB above the threshold shrink
    // to 4.5, giving −13.5; 3 dB of make-up gain lifts that to −10.5.
    const CompressorTransfer clean{0, {-18.0f, 4.0f, 6.0f}, 60.0f, 0.0f};
    EXPECT_FLOAT_EQ(compressor_transfer(clean, -21.0f), -21.0f);
    EXPECT_FLOAT_EQ(compressor_transfer(clean, -40.0f), -40.0f);
    EXPECT_FLOAT_EQ(compressor_transfer(clean, 0.0f), -13.5f);
    EXPECT_FLOAT_EQ(compressor_transfer({0, {-18.0f, 4.0f, 6.0f}, 60.0f, 3.0f}, 0.0f), -10.5f);

    struct Case {
        const char* name;
        GateTransfer curve;
        float in;
        float out;
    };
    // The gate adds its range below the threshold: −50 − 80 = −130. The expander doubles the
    // distance below the close threshold: −44 − 2 × 6 = −56. At −58 it would take off 14 dB, but a
    // range of 6 holds it at −64. The ducker takes its range off above the threshold: −20 − 12 =
    // −32.
    const Case cases[] = {
        {"gate below", {0, -40, -40, -80, 2}, -50, -130},
        {"gate at", {0, -40, -40, -80, 2}, -40, -40},
        {"expander below the close threshold", {1, -40, -44, -80, 2}, -50, -56},
        {"expander between the thresholds", {1, -40, -44, -80, 2}, -42, -42},
        {"expander held by the range", {1, -40, -44, -6, 2}, -58, -64},
        {"ducker above", {2, -30, -30, -12, 2}, -20, -32},
        {"ducker below", {2, -30, -30, -12, 2}, -40, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(gate_transfer(c.curve, c.in), c.out);
    }
}

struct Graph : ::testing::Test {
    ProcessorFake params{*dsp::find_descriptor("compressor")};
    Harness h = themed_harness(true, {400, 300});
    // A test may replace this before drawing; draw passes on whatever curve is set by then.
    TransferCurve curve = [](float in) { return compressor_transfer({0, {-18.0f, 4.0f, 6.0f}, 60.0f, 0.0f}, in); };

    PaintRecording draw(float threshold, float input) {
        return h.record([&](Ui& ui) { transfer_graph(ui, params, curve, threshold, input, side); });
    }
};

// The curve is recognised by its 2.2 px stroke. The pointer leads into rec and is null when no
// such path was drawn.
const Shape* curve_path(const PaintRecording& rec) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && s.stroke.width == 2.2f) {
            return &s;
        }
    }
    return nullptr;
}

std::vector<const Shape*> circles(const PaintRecording& rec) {
    return testing::shapes_of_kind(rec, Shape::Kind::Circle);
}

TEST_F(Graph, CleanCurveFollowsTheUnityLineThenBendsDown) {
    const PaintRecording rec = draw(-18.0f, -120.0f);
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec[0].rect, (Rect{{0, 0}, {side, side}}));
    EXPECT_EQ(rec[0].fill, Rgba::rgb(20, 22, 26));
    const Shape* path = curve_path(rec);
    ASSERT_NE(path, nullptr);
    // 121 points over 60 dB are 0.5 dB apart, so point i stands for −60 + i / 2 dB: point 78 is
    // −21 dB, the start of the knee, and point 120 is 0 dB.
    ASSERT_EQ(path->points.size(), 121u);
    EXPECT_FALSE(path->closed);
    EXPECT_EQ(path->stroke.color, dark_palette().accent);
    for (std::size_t i = 0; i <= 78; ++i) {  // up to -21 dB
        EXPECT_NEAR(path->points[i].y, side - path->points[i].x, 1e-3f) << i;
    }
    EXPECT_NEAR(path->points[120].x, side, 1e-3f);
    EXPECT_NEAR(path->points[120].y, y_of(-13.5f), 1e-3f);
    // The threshold line in amber at 60 %, and no dot without an input.
    bool threshold_line = false;
    for (const Shape& s : rec) {
        // The colour has its opacity multiplied in: amber 232, 200, 64 at 60 % becomes 139, 120,
        // 38 with alpha 153.
        threshold_line |= s.kind == Shape::Kind::Line && s.stroke.color == Rgba{139, 120, 38, 153} &&
                          std::abs(s.points[0].x - x_of(-18.0f)) < 1e-3f;
    }
    EXPECT_TRUE(threshold_line);
    EXPECT_TRUE(circles(rec).empty());
}

TEST_F(Graph, GateCurveRunsAlongTheBottomAndJumpsAtTheThreshold) {
    curve = [](float in) { return gate_transfer({0, -40, -40, -80, 2}, in); };
    const PaintRecording rec = draw(-40.0f, -120.0f);
    const Shape* path = curve_path(rec);
    ASSERT_NE(path, nullptr);
    // Here the gate's output is −120.5 dB or lower, far under the graph's floor, so the points are
    // held at the bottom edge.
    for (std::size_t i = 0; i < 40; ++i) {  // below -40 dB
        EXPECT_FLOAT_EQ(path->points[i].y, side) << i;
    }
    EXPECT_NEAR(path->points[40].y, y_of(-40.0f), 1e-3f);
}

TEST_F(Graph, TheInputDotRidesOnTheCurveWithinTheGraph) {
    struct Case {
        float input;
        std::size_t dots;
        float x;
        float y;
    };
    // An input at −60 dB, the left edge, already counts as none. An input of 3 dB is held at 0
    // before the curve is read: the dot sits at −13.5 dB, not at the −12.75 the curve would give
    // for 3.
    for (const Case& c : {Case{-120, 0, 0, 0}, Case{-60, 0, 0, 0}, Case{-30, 2, x_of(-30), y_of(-30)},
                          Case{3, 2, side, y_of(-13.5f)}}) {
        SCOPED_TRACE(c.input);
        const PaintRecording rec = draw(-18.0f, c.input);
        const auto dots = circles(rec);
        ASSERT_EQ(dots.size(), c.dots);
        if (c.dots == 2) {
            EXPECT_NEAR(dots[0]->rect.center().x, c.x, 1e-3f);
            EXPECT_NEAR(dots[0]->rect.center().y, c.y, 1e-3f);
            EXPECT_EQ(dots[0]->rounding, 7.0f);
            EXPECT_EQ(dots[0]->fill, (Rgba{58, 50, 16, 64}));
            EXPECT_EQ(dots[1]->rounding, 4.5f);
            EXPECT_EQ(dots[1]->fill, Rgba::rgb(232, 200, 64));
        }
    }
}

TEST_F(Graph, DraggingSidewaysMovesTheThresholdInOneStepWithinItsRange) {
    params.clamp_writes = true;
    params.values = {{"threshold", -18.0f}};
    const auto body = [&](Ui& ui) { transfer_graph(ui, params, curve, params.values["threshold"], -120, side); };
    h.frame(body);
    params.calls.clear();
    h.drag({100, 100}, {110, 100}, 5);
    h.frames_until_idle(body);
    h.frame(body);
    // 10 px of 230 are 10 / 230 × 60 ≈ 2.61 dB, so the threshold ends near −15.39.
    EXPECT_NEAR(params.values["threshold"], -18.0f + 10.0f / 230.0f * 60.0f, 0.01f);
    // One gesture: the writes lie between one drag start and its stop, and
    // no step is ended on the way.
    int started = 0;
    int stopped = 0;
    for (const auto& c : params.writes()) {
        EXPECT_EQ(c.param, "threshold");
        EXPECT_NE(c.op, "edit_done");
        started += c.response.drag_started ? 1 : 0;
        stopped += c.response.drag_stopped ? 1 : 0;
    }
    EXPECT_EQ(started, 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(h.ui().cursor(), CursorIcon::ResizeHorizontal);

    // A drag past the left end stops at the parameter's minimum.
    h.drag({200, 100}, {-300, 100}, 4);
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_EQ(params.values["threshold"], -60.0f);
}

} // namespace
} // namespace orvella::editors
