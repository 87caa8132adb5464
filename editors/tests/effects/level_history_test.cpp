/*
 * Checks the scrolling level graph on recorded paint shapes and on the parameter writes made by
 * its threshold drag. Histories are filled with equal entries, drawn in one harness frame, and the
 * recording is then searched by shape kind, colour and text. The expected pixels follow from a 480
 * by 230 graph whose level axis runs from 0 dB at the top to -60 dB at the bottom. The drag test
 * runs many frames over one fake processor instead, because the graph has to read back the
 * threshold it wrote before.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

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

constexpr Vec2 size{480, 230};
// The full ring has 240 entries across 480 px, so neighbours lie 2 px apart and the newest sits
// one step inside the right edge, at x = 478.
constexpr float step = 480.0f / 240.0f;
constexpr Rgba red = Rgba::rgb(232, 72, 72);
constexpr Rgba amber = Rgba::rgb(232, 200, 64);

// The ring caps itself, so n = 300 leaves 240 entries. As the entries are equal, it does not
// matter here which of them are dropped.
DynamicsHistory steady(std::size_t n, float gain, float input, float output) {
    DynamicsHistory h;
    for (std::size_t i = 0; i < n; ++i) {
        push_dynamics_history(h, {gain, input, output});
    }
    return h;
}

using testing::shapes_of_kind;
constexpr auto of_kind = [](const PaintRecording& rec, Shape::Kind kind) { return shapes_of_kind(rec, kind); };

bool has_text(const PaintRecording& rec, std::string_view text) {
    for (const Shape* s : of_kind(rec, Shape::Kind::Text)) {
        if (s->text == text) {
            return true;
        }
    }
    return false;
}

// The dashes of a dashed line in `colour`: the y of their middles.
std::vector<float> dash_rows(const PaintRecording& rec, Rgba colour) {
    std::vector<float> out;
    for (const Shape* s : of_kind(rec, Shape::Kind::Rect)) {
        // A dash is under 3 px tall; the limit keeps larger areas of the same colour out of the
        // result.
        if (s->fill == colour && s->rect.height() < 3.0f) {
            out.push_back(s->rect.center().y);
        }
    }
    return out;
}

struct History : ::testing::Test {
    ProcessorFake params{*dsp::find_descriptor("gate")};
    // The surface is larger than the graph, which leaves room to move the pointer off it in the
    // drag test.
    Harness h = themed_harness(true, {600, 300});

    PaintRecording draw(const DynamicsHistory& history, HistoryMarkers markers, float gain_now = 0.0f,
                        float scale = 24.0f) {
        return h.record([&](Ui& ui) { level_history_graph(ui, params, history, markers, size, gain_now, scale); });
    }
};

TEST(HistoryPoints, TheRingScrollsInFromTheRight) {
    const Rect rect{{0, 0}, size};
    const DynamicsHistory full = steady(300, -30, -6, -12);
    ASSERT_EQ(full.size(), 240u);
    // The level traces do not use the 24 dB gain scale: -6 dB lies 6/60 of 230 px down, at y = 23,
    // and the output's -12 dB at 46.
    const std::vector<Vec2> input = history_points(full, rect, HistoryTrace::input, 24);
    ASSERT_EQ(input.size(), 240u);
    EXPECT_FLOAT_EQ(input.front().x, 0.0f);
    EXPECT_FLOAT_EQ(input.back().x, size.x - step);
    EXPECT_FLOAT_EQ(input.front().y, 23.0f);
    EXPECT_FLOAT_EQ(history_points(full, rect, HistoryTrace::output, 24).front().y, 46.0f);
    // The gain change from the top: -30 dB on a 24 dB scale is clamped.
    EXPECT_FLOAT_EQ(history_points(full, rect, HistoryTrace::gain, 24).front().y, size.y);
    EXPECT_FLOAT_EQ(history_points(full, rect, HistoryTrace::gain, 80).front().y, size.y * 30 / 80);
    // Three entries take up the right end alone: the oldest is at 480 - 3 * 2 = 474, and its -90
    // dB is held at the bottom edge.
    const std::vector<Vec2> few = history_points(steady(3, 0, -90, 0), rect, HistoryTrace::input, 24);
    EXPECT_FLOAT_EQ(few.front().x, size.x - 3 * step);
    EXPECT_FLOAT_EQ(few.front().y, size.y);
}

TEST_F(History, TracesOfAFullRing) {
    const PaintRecording rec = draw(steady(240, -6, -12, -18), {-20, false, -20}, -6);
    const auto meshes = of_kind(rec, Shape::Kind::Mesh);
    ASSERT_EQ(meshes.size(), 2u);
    const Palette pal = dark_palette();
    EXPECT_EQ(meshes[0]->mesh.vertices.front().color, scale_opacity(pal.text_weak, 0.22f));
    EXPECT_FLOAT_EQ(meshes[0]->mesh.vertices.front().pos.x, 0.0f);
    // The red at 0.22 opacity with its channels multiplied by alpha: 232 * 0.22 is about 51, 72 *
    // 0.22 about 16 and 255 * 0.22 about 56.
    EXPECT_EQ(meshes[1]->mesh.vertices.front().color, (Rgba{51, 16, 16, 56}));
    const auto paths = of_kind(rec, Shape::Kind::Path);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0]->stroke, (Stroke{1.4f, scale_opacity(pal.text, 0.75f)}));
    EXPECT_EQ(paths[1]->stroke, (Stroke{2.0f, red}));
    EXPECT_FLOAT_EQ(paths[1]->points.back().x, size.x - step);
    EXPECT_TRUE(has_text(rec, "Threshold -20.0 dB"));
    EXPECT_TRUE(has_text(rec, "-48"));
    for (const char* legend : {"Input", "Output", "Reduction"}) {
        EXPECT_TRUE(has_text(rec, legend)) << legend;
    }
}

TEST_F(History, OneEntryDrawsNoLinesAndAnEmptyRingOnlyTheFrame) {
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(n);
        const PaintRecording rec = draw(steady(n, -6, -12, -18), {-20, false, -20});
        // A line needs two points, so neither ring yields a path, while the threshold dashes and
        // the readout do not depend on the history.
        EXPECT_TRUE(of_kind(rec, Shape::Kind::Path).empty());
        for (const Shape* m : of_kind(rec, Shape::Kind::Mesh)) {
            EXPECT_TRUE(m->mesh.vertices.empty());
        }
        EXPECT_FALSE(dash_rows(rec, amber).empty());
        EXPECT_TRUE(has_text(rec, "GR 0.0 dB"));
    }
}

TEST_F(History, GainReadoutRoundsAwayTheLastHundredths) {
    // The readout comes from gain_now, as the history is empty here. -0.04 must not show as
    // "-0.0", and a positive gain counts as no reduction.
    for (const auto& [gain, text] : {std::pair{-0.04f, "GR 0.0 dB"}, std::pair{-3.24f, "GR -3.2 dB"},
                                     std::pair{1.0f, "GR 0.0 dB"}}) {
        SCOPED_TRACE(text);
        const PaintRecording rec = draw({}, {-20, false, -20}, gain);
        bool found = false;
        for (const Shape* s : of_kind(rec, Shape::Kind::Text)) {
            if (s->text == text) {
                found = true;
                EXPECT_EQ(s->fill, red);
                EXPECT_EQ(s->font.size, 15.0f);
                EXPECT_EQ(s->font.family, "inter-semibold");
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(History, CloseThresholdOnlyBelowTheThreshold) {
    // Half the opacity gives the closing line a colour of its own, so dash_rows can tell it from
    // the threshold line.
    const Rgba close_colour = scale_opacity(amber, 0.5f);
    const PaintRecording same = draw({}, {-40, true, -40});
    EXPECT_TRUE(dash_rows(same, close_colour).empty());
    EXPECT_FALSE(has_text(same, "Closes at -40.0 dB"));
    const PaintRecording apart = draw({}, {-40, true, -40.1f});
    EXPECT_FALSE(dash_rows(apart, close_colour).empty());
    EXPECT_TRUE(has_text(apart, "Closes at -40.1 dB"));
    // The flag alone decides here: the closing level is 10 dB below the threshold and still stays
    // hidden.
    const PaintRecording hidden = draw({}, {-40, false, -50});
    EXPECT_TRUE(dash_rows(hidden, close_colour).empty());
}

TEST_F(History, ThresholdBelowTheAxisLiesOnTheBottomEdge) {
    const std::vector<float> rows = dash_rows(draw({}, {-70, false, -70}), amber);
    ASSERT_FALSE(rows.empty());
    for (const float y : rows) {
        EXPECT_FLOAT_EQ(y, size.y);
    }
}

TEST_F(History, DraggingUpRaisesTheThresholdAndHoverAsksForTheResizeCursor) {
    params.clamp_writes = true;
    params.values = {{"threshold", -20.0f}};
    // The threshold is read from the fake in each frame, so the graph continues from what it
    // wrote.
    const auto body = [&](Ui& ui) {
        level_history_graph(ui, params, {}, {params.values["threshold"], false, 0}, size, 0, 24);
    };
    h.move_to({100, 100});
    h.frames_until_idle(body);
    h.frame(body);  // the first frame of a context has no window to hover
    EXPECT_EQ(h.ui().cursor(), CursorIcon::ResizeVertical);
    // The drag is relative: 23 px up is 23/230 of 60 dB, so -20 becomes -14. Taking the level
    // under the pointer would give about -20 at y = 77.
    h.drag({100, 100}, {100, 77}, 4);
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_NEAR(params.values["threshold"], -14.0f, 1e-3f);
    h.move_to({590, 290});
    h.frames_until_idle(body);
    EXPECT_NE(h.ui().cursor(), CursorIcon::ResizeVertical);
    // The gate's range ends at 0 dB.
    h.drag({100, 100}, {100, -200}, 4);
    // 300 px up asks for some 78 dB more, so the write has to stop at the end of the range.
    h.frames_until_idle(body);
    EXPECT_EQ(params.values["threshold"], 0.0f);
}

} // namespace
} // namespace orvella::editors
