/*
 * Runs the graph painters against a painter that only records, and compares the resulting shapes
 * with positions and colours worked out by hand. Shapes are mostly read by their index in the
 * recording, so the order of painting is fixed here along with the geometry. The panel layout
 * needs a whole interface context and is run through the harness instead, where both the returned
 * rectangles and the painted panels are checked.
 */
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella::editors {
namespace {

using testing::Harness;

// The clip rectangle is so large that it cuts nothing a test paints. Fonts are needed only by
// painters that draw text; the others run without a table.
PaintRecording painted(const std::function<void(Painter&)>& paint, const FontTable* fonts = nullptr) {
    PaintRecording recording;
    Painter painter(nullptr, fonts, {{-1e6f, -1e6f}, {1e6f, 1e6f}}, &recording);
    paint(painter);
    return recording;
}

TEST(FrequencyAxis, LogarithmicFrom20HzTo20kHz) {
    struct Case {
        float hz, x;
    };
    // The position is 100 + 600 * log(hz / 20) / log(1000), so 632.4555 Hz, which is 20 * √1000,
    // lies in the middle. Below 1 Hz the frequency counts as 1, which keeps the logarithm finite
    // at 0; the result is left of the area, at about -160, and is not held at its edge.
    for (const auto& c : {Case{20, 100}, Case{632.4555f, 400}, Case{20000, 700}, Case{0.5f, 100 + 600 * std::log(0.05f) / std::log(1000.0f)},
                          Case{0, 100 + 600 * std::log(0.05f) / std::log(1000.0f)}}) {
        SCOPED_TRACE(c.hz);
        EXPECT_NEAR(freq_to_x(c.hz, 100, 600), c.x, 1e-3);
    }
    struct Label {
        float hz;
        const char* text;
    };
    // The "k" form is chosen before rounding: 999.6 is still under 1000 and so becomes "1000", not
    // "1k". A decimal appears only where it is needed, as in 2.5k.
    for (const auto& c : {Label{50, "50"}, Label{200, "200"}, Label{1000, "1k"}, Label{5000, "5k"}, Label{2500, "2.5k"},
                          Label{10000, "10k"}, Label{999.6f, "1000"}}) {
        EXPECT_EQ(freq_label(c.hz), c.text);
    }
}

TEST(FrequencyGrid, TwentyEightLinesThreeBrighterAndTheLabels) {
    const Palette pal = dark_palette();
    const float labels[] = {50, 200, 1000, 5000};
    const PaintRecording rec = painted(
        [&](Painter& p) { paint_freq_grid(p, {{100, 10}, {700, 210}}, pal, labels, 100, 600); },
        &testing::interface_fonts()->table);
    int lines = 0;
    int bright = 0;
    std::vector<std::string> texts;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Line) {
            ++lines;
            bright += s.stroke.color == at_opacity(pal.text_weak, 0.16f);
            EXPECT_GE(s.points[0].x, 100 - 1e-3);
            EXPECT_LE(s.points[0].x, 700 + 1e-3);
        } else if (s.kind == Shape::Kind::Text) {
            texts.push_back(s.text);
            EXPECT_FLOAT_EQ(s.rect.min.y, 215);
        }
    }
    // The count fits lines at each leading digit from 20 Hz to 20 kHz: 8 up to 90, 9 in the
    // hundreds, 9 in the thousands, then 10k and 20k.
    EXPECT_EQ(lines, 28);
    EXPECT_EQ(bright, 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"50", "200", "1k", "5k"}));
}

TEST(ValueLabel, GoesAboveBelowAndStaysInside) {
    const Rect bounds{{0, 0}, {400, 200}};
    const FontTable& fonts = testing::interface_fonts()->table;
    const ImVec2 text = fonts.text_size("-12.0 dB", {monospace_family, 11});
    // The box is measured with the font the label uses, plus 7 px of padding at the left and right
    // and 8 px of height in all.
    const Vec2 box{text.x + 14, text.y + 8};
    struct Case {
        const char* name;
        float x, y;
        float left, top;
    };
    // The label keeps 14 px from the point. At y = 10 there is no room above, so its top goes to
    // 10 + 14 = 24. At the sides it is pushed in until 2 px remain to the bound.
    const Case cases[] = {
        {"near the top goes below", 200, 10, 200 - box.x / 2, 24},
        {"middle goes above", 200, 100, 200 - box.x / 2, 100 - 14 - box.y},
        {"right edge pushed in", 398, 100, 400 - box.x - 2, 100 - 14 - box.y},
        {"left edge pushed in", 1, 100, 2, 100 - 14 - box.y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintRecording rec = painted([&](Painter& p) { paint_value_label(p, bounds, "-12.0 dB", c.x, c.y); }, &fonts);
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_NEAR(rec[0].rect.min.x, c.left, 1e-3);
        EXPECT_NEAR(rec[0].rect.min.y, c.top, 1e-3);
        EXPECT_EQ(rec[0].fill, Rgba::black_alpha(215));
        EXPECT_NEAR(rec[1].rect.min.x, c.left + 7, 1e-3);
    }
    // Bounds narrower than the box: held at the left bound.
    const PaintRecording narrow = painted([&](Painter& p) { paint_value_label(p, {{50, 0}, {60, 200}}, "-12.0 dB", 55, 100); }, &fonts);
    // The limits cross here, as the right one lies left of the left one. The left limit has to
    // win, 50 + 2 = 52, so the start of the text stays in place.
    EXPECT_FLOAT_EQ(narrow[0].rect.min.x, 52);
}

TEST(FilledCurve, FadesToTheBaselineAndNeedsTwoPoints) {
    const Rgba c{100, 50, 20, 200};
    struct Case {
        float opacity;
        Rgba curve;
    };
    const Vec2 pts[] = {{0, 10}, {10, 5}, {20, 8}};
    // The opacity replaces the colour's own alpha of 200 and is held to at most 1. Channels are
    // premultiplied: at 0.5, 100 becomes 50 and the alpha 127, cut down from 127.5.
    for (const auto& k : {Case{1.5f, Rgba::rgb(100, 50, 20)}, Case{0, transparent}, Case{0.5f, Rgba{50, 25, 10, 127}}}) {
        SCOPED_TRACE(k.opacity);
        const PaintRecording rec = painted([&](Painter& p) { paint_filled_curve(p, pts, c, 50, k.opacity); });
        ASSERT_EQ(rec.size(), 1u);
        const Mesh& m = rec[0].mesh;
        // Each point gives two vertices, the curve's at an even index and the baseline's after it,
        // so vertices 2 and 3 belong to the point at x = 10. Each segment between points then
        // takes two triangles.
        ASSERT_EQ(m.vertices.size(), 6u);
        EXPECT_EQ(m.vertices[2].color, k.curve);
        EXPECT_EQ(m.vertices[3].color, transparent);
        EXPECT_EQ(m.vertices[3].pos, Vec2(10, 50));
        EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}));
    }
    const PaintRecording one = painted([&](Painter& p) { paint_filled_curve(p, std::span(pts, 1), c, 50, 1); });
    // A single point still records a mesh, an empty one, so the number of shapes does not depend
    // on the data.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].mesh.vertices.empty());
    EXPECT_TRUE(one[0].mesh.indices.empty());
}

TEST(TailBarAndLed, Colours) {
    // Only the rectangle's height is used; the bar runs from x = 40 to x = 90. It starts at a
    // fifth of the colour, 200 to 40 and alpha 255 to 51, and fades to nothing.
    const PaintRecording bar = painted([](Painter& p) { paint_tail_bar(p, {{0, 10}, {5, 30}}, Rgba::rgb(200, 100, 0), 40, 90); });
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].mesh.vertices[0].color, (Rgba{40, 20, 0, 51}));
    EXPECT_EQ(bar[0].mesh.vertices[0].pos, Vec2(40, 10));
    EXPECT_EQ(bar[0].mesh.vertices[3].pos, Vec2(90, 30));
    EXPECT_EQ(bar[0].mesh.vertices[3].color, transparent);
    EXPECT_EQ(bar[0].mesh.indices, (std::vector<std::uint32_t>{0, 1, 3, 0, 3, 2}));

    const Rgba c{200, 100, 0, 128};
    const PaintRecording on = painted([&](Painter& p) { paint_led(p, c, true, black, 5, 5); });
    // Lit, the shapes are halo, body and ring. The body ignores the colour's alpha of 128. The
    // halo is premultiplied at alpha 40: 200 * 40 / 255 is 31.
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[0].fill, (Rgba{31, 16, 0, 40}));
    EXPECT_FLOAT_EQ(on[0].rounding, 13);
    EXPECT_EQ(on[1].fill, Rgba::rgb(200, 100, 0));
    EXPECT_EQ(on[2].stroke, (Stroke{2, white}));
    const PaintRecording off = painted([&](Painter& p) { paint_led(p, c, false, Rgba::rgb(9, 9, 9), 5, 5); });
    // Unlit there is no halo, so the body moves to index 0, and the ring takes over the LED's
    // colour.
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0].fill, Rgba::rgb(9, 9, 9));
    EXPECT_EQ(off[1].stroke, (Stroke{2.2f, Rgba::rgb(200, 100, 0)}));
}

TEST(GraphBackground, LightPalettesLightenTheWell) {
    const Palette l = light_palette();
    const PaintRecording rec = painted([&](Painter& p) { paint_graph_background(p, {{0, 0}, {100, 50}}, l); });
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].fill, mix(l.well, white, 0.82f));
    // The sheen is recorded even where a light palette makes it invisible, which keeps the border
    // at index 2 in both themes.
    EXPECT_EQ(rec[1].mesh.vertices[0].color, transparent);
    EXPECT_EQ(rec[2].stroke, (Stroke{1, l.line}));
    const PaintRecording dark = painted([&](Painter& p) { paint_graph_background(p, {{0, 0}, {100, 50}}, dark_palette()); });
    EXPECT_EQ(dark[0].fill, dark_palette().well);
    EXPECT_EQ(dark[1].mesh.vertices[0].color, Rgba::white_alpha(10));
}

TEST(EditorPanelLayout, DelayAndReverbUpperAreas) {
    // A theme set by an earlier test in the same process would otherwise reach this one.
    clear_theme();
    Harness h({1000, 400});
    h.ui().set_visuals(apply_visuals(dark_palette()));
    EditorPanelLayout delay;
    const PaintRecording rec = h.record([&](Ui& ui) {
        delay = editor_panel_layout(ui, 3, {{{"Tone", 2}, {"Character", 2}, {"Stereo", 1}, {"Ducking", 1}}}, 128, 96, 150);
    });
    // Two panels, four titles, three dividers between sections.
    ASSERT_EQ(rec.size(), 9u);
    // Three cards of 128 and 12 px of padding at each side make 408; the height is 150 + 24. The
    // second panel starts 8 px further on and takes the remaining width.
    EXPECT_EQ(rec[0].rect, (Rect{{0, 0}, {408, 174}}));
    EXPECT_EQ(rec[1].rect, (Rect{{416, 0}, {1000, 174}}));
    ASSERT_EQ(delay.cards.size(), 3u);
    EXPECT_EQ(delay.cards[2], (Rect{{268, 12}, {396, 162}}));
    ASSERT_EQ(delay.rows.size(), 1u);
    ASSERT_EQ(delay.rows[0].size(), 6u);
    // The second panel's inner width, 428 to 988, is shared by weight: 2 + 2 + 1 + 1 gives 6 units
    // of 93.3 px, one for each cell.
    const float unit = (988.0f - 428.0f) / 6;
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(delay.rows[0][i].min.x, 428 + unit * static_cast<float>(i), 1e-3);
        EXPECT_FLOAT_EQ(delay.rows[0][i].min.y, 30 + 18);
        EXPECT_FLOAT_EQ(delay.rows[0][i].height(), 96);
    }
    std::vector<std::string> titles;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text) {
            titles.push_back(s.text);
            EXPECT_FLOAT_EQ(s.rect.min.y, 30);
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Tone", "Character", "Stereo", "Ducking"}));

    struct Case {
        float min_height;
        float height;
    };
    // Two rows of 18 + 78 with a gap of 10 need 202, or 226 with padding, so a minimum of 150 has
    // no effect and 300 gives 324. NaN must lose to the content's height, which depends on how the
    // comparison is written.
    for (const auto& c : {Case{150, 226}, Case{std::numeric_limits<float>::quiet_NaN(), 226}, Case{300, 324}}) {
        SCOPED_TRACE(c.min_height);
        EditorPanelLayout reverb;
        const PaintRecording r = h.record([&](Ui& ui) {
            reverb = editor_panel_layout(ui, 3,
                                         {{{"Reflections", 3}, {"Motion", 2}, {"Ducking", 2}},
                                          {{"Tone", 5}, {"Stereo", 1}, {"Shimmer", 1}}},
                                         104, 78, c.min_height);
        });
        EXPECT_FLOAT_EQ(r[0].rect.height(), c.height);
        ASSERT_EQ(reverb.rows.size(), 2u);
        // Spare height is split evenly above and below the rows: at 324 the first title starts at
        // 98 / 2 + 12 = 61, at 226 directly at the padding of 12.
        const float first = (c.height - 24 - 202) / 2 + 12;
        EXPECT_FLOAT_EQ(reverb.rows[0][0].min.y - 18, first);
        EXPECT_FLOAT_EQ(reverb.rows[1][0].min.y - 18, first + 106);
    }
}

} // namespace
} // namespace orvella::editors
