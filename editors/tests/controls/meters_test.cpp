/*
 * Checks what the level meters paint by recording their shapes as data and comparing colours,
 * positions and vertex counts with fixed values. Controls that need a Ui run inside a headless
 * Harness frame, while the bare paint functions get a Painter that fills a recording. Expected
 * positions come from the scale functions or from arithmetic on the meter's size, with y growing
 * downward, so a higher level means a smaller y. The theme is set through free functions and
 * outlives a Harness, so tests that depend on it clear it first.
 */
#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors/controls/meters.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvella::editors {
namespace {

using testing::Harness;

// Clearing first drops a theme that an earlier test may have set. Only a non-zero style goes into
// the theme slot, yet the visuals are applied in both cases, so style 0 runs with no theme set.
Harness harness_with(std::uint8_t meter_style) {
    clear_theme();
    Palette p = dark_palette();
    p.meter_style = meter_style;
    if (meter_style != 0) {
        set_theme(p);
    }
    Harness h;
    h.ui().set_visuals(apply_visuals(p));
    return h;
}

PaintRecording painted(const std::function<void(Painter&)>& paint) {
    PaintRecording recording;
    Painter painter(nullptr, nullptr, {{-1e6f, -1e6f}, {1e6f, 1e6f}}, &recording);
    paint(painter);
    return recording;
}

// Top of the meshes painted in the left column of a peak meter at (0, 0).
std::optional<float> left_bar_top(const PaintRecording& rec) {
    // The meter is 18 points wide, so x below 9 keeps to its left half, and an alpha of 255 leaves
    // out translucent vertices. The smallest y is the top. The result stays empty when nothing
    // opaque was found.
    std::optional<float> top;
    for (const Shape& s : rec) {
        if (s.kind != Shape::Kind::Mesh) {
            continue;
        }
        for (const auto& v : s.mesh.vertices) {
            if (v.pos.x < 9 && v.color.a == 255) {
                top = std::min(top.value_or(v.pos.y), v.pos.y);
            }
        }
    }
    return top;
}

TEST(LevelColour, ThresholdsAreStrict) {
    const Rgba red = Rgba::rgb(232, 72, 72);
    const Rgba yellow = Rgba::rgb(236, 200, 70);
    const Rgba green = Rgba::rgb(80, 200, 120);
    struct Case {
        float db;
        Rgba color;
    };
    // The two limits behave differently: -9 itself is still green, while 0 itself is already red.
    // NaN fails every ordered comparison, so it has to end in green as the fallback.
    for (const auto& c : {Case{-9, green}, Case{-8.9f, yellow}, Case{-0.1f, yellow}, Case{0, red},
                          Case{std::numeric_limits<float>::quiet_NaN(), green}, Case{-60, green}}) {
        SCOPED_TRACE(c.db);
        EXPECT_EQ(level_color(c.db), c.color);
    }
}

TEST(PeakMeter, FillsOnTheFaderLaw) {
    struct Case {
        float db;
        std::optional<float> filled;
    };
    // Height 216: columns from y 8 to 208.
    for (const auto& c : {Case{0, 156}, Case{-60, std::nullopt}, Case{-80, std::nullopt}, Case{12, 200}, Case{-12, 104}}) {
        SCOPED_TRACE(c.db);
        Harness h = harness_with(0);
        StereoMeter m;
        // The right channel stays at -60, so only the left one varies. At 0 dB 156 of the 200
        // points are filled, a fader position of 0.78, and the top lies at 208 - 156 = 52.
        m.level_db = {c.db, -60};
        const PaintRecording rec = h.record([&](Ui& ui) { peak_meter(ui, m, 216); });
        const auto top = left_bar_top(rec);
        ASSERT_EQ(top.has_value(), c.filled.has_value());
        if (top) {
            EXPECT_NEAR(208 - *top, *c.filled, 1e-3);
        }
    }
}

/** The vertices, indices and commands of a frame's lists, as bytes and fields. */
struct DrawnLists {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<std::array<float, 5>> commands; ///< clip and element count

    // A frame must have run in the harness before; with no draw data the vectors stay empty.
    // GetDrawData answers for the current context, hence the switch and the switch back.
    // Everything is copied, as ImGui reuses its buffers in the next frame. Indices are not rebased
    // from list to list, so they serve for comparison, not for drawing.
    explicit DrawnLists(Harness& h) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(h.ui().context());
        const ImDrawData* data = ImGui::GetDrawData();
        for (int n = 0; data != nullptr && n < data->CmdListsCount; ++n) {
            const ImDrawList& list = *data->CmdLists[n];
            vertices.insert(vertices.end(), list.VtxBuffer.begin(), list.VtxBuffer.end());
            indices.insert(indices.end(), list.IdxBuffer.begin(), list.IdxBuffer.end());
            for (const ImDrawCmd& cmd : list.CmdBuffer)
                commands.push_back({ cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w,
                                     static_cast<float>(cmd.ElemCount) });
        }
        ImGui::SetCurrentContext(previous);
    }
};

TEST(PeakMeter, DrawsTheSameListsWhetherItsShapesAreRecordedOrNot) {
    // Recorded, every shape goes through the painter's own meshes; drawn
    // alone, the scale lines are written straight into the list.
    for (const float height : { 216.0f, 101.5f, 20.0f }) {
        SCOPED_TRACE(height);
        StereoMeter m;
        m.level_db = { -6, -30 };
        m.peak_db = { -3, -20 };
        const auto body = [&](Ui& ui) { peak_meter(ui, m, height); };
        Harness drawn = harness_with(0);
        drawn.frame(body);
        Harness recorded = harness_with(0);
        const PaintRecording shapes = recorded.record(body);
        ASSERT_FALSE(shapes.empty());
        const DrawnLists a(drawn);
        const DrawnLists b(recorded);
        // This has to be an ASSERT: memcmp reads as many bytes as the first buffer holds and would
        // run past the end of a shorter second one.
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(ImDrawVert)), 0);
        EXPECT_EQ(a.indices, b.indices);
        EXPECT_EQ(a.commands, b.commands);
    }
}

TEST(PeakMeter, HeldPeaksTooltipAndClickClearingTheClipLight) {
    Harness h = harness_with(0);
    StereoMeter m;
    m.peak_db = {-3.24f, -60};
    m.clip = true;
    Response r;
    PaintRecording rec = h.record([&](Ui& ui) { r = peak_meter(ui, m, 216); });
    EXPECT_EQ(r.tooltip, "Peak -3.2 / -60.0 dBFS. Click to clear the clip light");
    EXPECT_EQ(r.rect.size(), Vec2(18, 216));
    // Yellow mixed 35 % toward white, truncated, at the held peak.
    const auto peak = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.stroke.width == 1.5f; });
    ASSERT_NE(peak, rec.end());
    // The held peak is above -9 dB, so its base is the yellow 236, 200, 70. The step toward white
    // gives 242.65, 219.25 and 134.75, and cutting the fractions leaves the values here.
    EXPECT_EQ(peak->stroke.color, Rgba::rgb(242, 219, 134));
    EXPECT_NEAR(peak->points[0].y, 208 - fader_position(-3.24f) * 200, 1e-3);
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.stroke.width == 1.5f; }), 1);
    // The light is red with its halo until a click; the frame of the click
    // still shows it.
    EXPECT_EQ(rec[0].fill, (Rgba{70, 22, 22, 77}));
    EXPECT_EQ(rec[1].fill, Rgba::rgb(232, 72, 72));
    h.click({9, 100});
    bool drawn_red = false;
    h.frames_until_idle([&](Ui& ui) {
        PaintRecording frame;
        ui.set_recording(&frame);
        const bool before = m.clip;
        peak_meter(ui, m, 216);
        // The recording lives for one frame only, so the Ui must let go of it before the lambda
        // returns.
        ui.set_recording(nullptr);
        if (before && !m.clip) {
            drawn_red = frame[1].fill == Rgba::rgb(232, 72, 72);
        }
    });
    EXPECT_TRUE(drawn_red);
    EXPECT_FALSE(m.clip);
    rec = h.record([&](Ui& ui) { peak_meter(ui, m, 216); });
    EXPECT_EQ(rec[0].fill, mixed_toward_black(dark_palette().well, 0.5f));
}

TEST(MeterSegments, OwnLinearScaleLightsUpToTheLevel) {
    // At 0 dB the lit segments are those below about 91 % of the column.
    const Rect tall{{0, 0}, {7, 200}};
    const PaintRecording rec = painted([&](Painter& p) { paint_meter_segments(p, tall, 0); });
    ASSERT_EQ(rec.size(), 50u);
    for (const Shape& s : rec) {
        const float centre = (200 - s.rect.center().y) / 200;
        EXPECT_EQ(s.fill.a == 255, centre < 0.91f) << centre;
    }
    struct Case {
        float level;
        bool top_lit;
    };
    // Segments are recorded from bottom to top, so the last one is the top one. Its centre at y
    // 2.5 is 37.5 / 40 = 0.9375 of the column, which on a linear scale from -60 to +6 dB is 1.875
    // dB: 1.9 lights it and 1.8 does not.
    for (const auto& c : {Case{1.9f, true}, Case{1.8f, false}}) {
        SCOPED_TRACE(c.level);
        const PaintRecording col = painted([&](Painter& p) { paint_meter_segments(p, {{0, 0}, {7, 40}}, c.level); });
        ASSERT_EQ(col.size(), 10u);
        EXPECT_EQ(col.back().rect, (Rect{{0, 1}, {7, 4}}));
        EXPECT_EQ(col.back().fill, c.top_lit ? Rgba::rgb(232, 72, 72) : (Rgba{32, 10, 10, 36}));
    }
}

TEST(MeterSegments, PeakMeterUsesThemInTheSegmentsStyle) {
    Harness h = harness_with(1);
    StereoMeter m;
    m.level_db = {0, 0};
    const PaintRecording rec = h.record([&](Ui& ui) { peak_meter(ui, m, 216); });
    EXPECT_FALSE(left_bar_top(rec).has_value());
    // 200 / 4 segments per column.
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Rect && s.rounding == 0 && s.rect.width() == 7; }), 100);
    clear_theme();
}

TEST(MeterBar, BandsFollowTheScaleAndSkipEmptyOnes) {
    struct Case {
        const char* name;
        MeterScale scale;
        Rect bar;
        std::size_t quads;
    };
    // Each quad is one colour band cut to the filled part. Up to -9 dB two bands remain, one
    // ending at -18 and one at -9. The linear scale ends at +6 dB and so loses the topmost band
    // that the fader law still shows. An empty bar still records one mesh, without vertices.
    const Case cases[] = {
        {"linear, full", linear_meter_position, {{0, 0}, {7, 100}}, 5},
        {"fader law, full", fader_position, {{0, 0}, {7, 100}}, 6},
        {"fader law, to -9", fader_position, {{0, 100 - fader_position(-9) * 100}, {7, 100}}, 2},
        {"empty", fader_position, {{0, 50}, {7, 50}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintRecording rec = painted([&](Painter& p) { paint_meter_bar(p, c.bar, c.scale, 0, 100); });
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(rec[0].mesh.vertices.size(), 4 * c.quads);
        if (c.quads > 0) {
            EXPECT_EQ(rec[0].mesh.vertices[3].color, Rgba::rgb(40, 150, 90));
            EXPECT_FLOAT_EQ(rec[0].mesh.vertices[3].pos.y, c.bar.max.y);
        }
    }
    // Halfway through the band from -18 to -9 dB, truncated per channel.
    const float y_lo = 100 - fader_position(-18) * 100;
    const float y_hi = 100 - fader_position(-9) * 100;
    const float mid = (y_lo + y_hi) / 2;
    const PaintRecording half = painted([&](Painter& p) { paint_meter_bar(p, {{0, mid}, {7, 100}}, fader_position, 0, 100); });
    EXPECT_EQ(half[0].mesh.vertices.back().pos.y, y_lo);
    // Four from the end is the first vertex of the last quad, a top corner, where the cut band has
    // its mixed colour.
    EXPECT_EQ(half[0].mesh.vertices[half[0].mesh.vertices.size() - 4].color, Rgba::rgb(140, 205, 100));
}

TEST(TrackHeaderMeter, LinearBarsPeaksAndClipStrip) {
    clear_theme();
    Harness h = harness_with(0);
    StereoMeter m;
    m.level_db = {6, -60};
    m.peak_db = {-27, -60};
    m.clip = true;
    const PaintRecording rec = h.record([&](Ui& ui) { track_header_meter(ui, {{0, 0}, {11, 70}}, m); });
    EXPECT_EQ(rec[0].fill, Rgba::rgb(232, 72, 72));
    EXPECT_EQ(rec[0].rect, (Rect{{0, 0}, {11, 3}}));
    // The bars run from y 4 to 70, so they are 66 points high. A peak of -27 dB is (60 - 27) / 66
    // = 0.5 of that, at y 37. The right channel rests at -60 and records its background alone.
    EXPECT_EQ(rec[1].rect, (Rect{{0, 4}, {5, 70}}));
    EXPECT_EQ(rec[2].kind, Shape::Kind::Mesh);
    EXPECT_EQ(rec[2].mesh.vertices.size(), 20u);  // +6 dB fills the bar; the last band is empty
    EXPECT_EQ(rec[3].points[0].y, 70 - 0.5f * 66);
    EXPECT_EQ(rec[3].stroke.color, Rgba::rgb(80, 200, 120));
    EXPECT_EQ(rec[4].rect, (Rect{{6, 4}, {11, 70}}));
    EXPECT_EQ(rec.size(), 5u);
}

} // namespace
} // namespace orvella::editors
