#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::editors {
namespace {

using testing::Harness;

PaintRecording painted(const std::function<void(Painter&)>& paint) {
    PaintRecording recording;
    Painter painter(nullptr, nullptr, {{-1e6f, -1e6f}, {1e6f, 1e6f}}, &recording);
    paint(painter);
    return recording;
}

// A harness in the dark or light visuals with nothing in the theme slot.
Harness themed(bool dark) {
    clear_theme();
    Harness h;
    h.ui().set_visuals(apply_visuals(dark ? dark_palette() : light_palette()));
    return h;
}

TEST(Symbols, ScaleWithHalfTheShorterSideAndKeepAMinimumStroke) {
    struct Case {
        Symbol kind;
        Rect rect;
        Shape::Kind shape;
        float radius;  // circles; 0 when not checked
        float stroke;  // outlined shapes; 0 when filled
    };
    const Rect small{{0, 0}, {20, 12}};
    const Rect large{{0, 0}, {100, 100}};
    const Case cases[] = {
        {Symbol::Record, small, Shape::Kind::Circle, 0.58f * 6, 0},
        {Symbol::Record, large, Shape::Kind::Circle, 29, 0},
        {Symbol::Stopwatch, small, Shape::Kind::Circle, 0.62f * 6, 1.4f},
        {Symbol::Stopwatch, large, Shape::Kind::Circle, 31, 8},
        {Symbol::Metronome, small, Shape::Kind::Path, 0, 1.4f},
        {Symbol::Magnet, small, Shape::Kind::Path, 0, 1.6f * 1.4f},
        {Symbol::Loop, large, Shape::Kind::Path, 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const PaintRecording rec = painted([&](Painter& p) { paint_symbol(p, c.rect, static_cast<std::uint8_t>(c.kind), white); });
        ASSERT_FALSE(rec.empty());
        EXPECT_EQ(rec[0].kind, c.shape);
        if (c.radius > 0) {
            EXPECT_FLOAT_EQ(rec[0].rounding, c.radius);
        }
        if (c.stroke > 0) {
            EXPECT_FLOAT_EQ(rec[0].stroke.width, c.stroke);
        }
        for (const Shape& s : rec) {
            for (const Vec2& p : s.points) {
                EXPECT_TRUE(c.rect.shrink(-0.5f).contains(p)) << p.x << "," << p.y;
            }
        }
    }
    EXPECT_TRUE(painted([](Painter& p) { paint_symbol(p, {{0, 0}, {20, 20}}, 11, white); }).empty());
    // The stop square is 1.05 r on a side around the centre.
    const PaintRecording stop = painted([](Painter& p) { paint_symbol(p, {{0, 0}, {20, 12}}, 3, white); });
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_FLOAT_EQ(stop[0].rect.width(), 6.3f);
    EXPECT_EQ(stop[0].rect.center(), Vec2(10, 6));
}

TEST(StateButton, FillOutlineAndSymbolFollowStateAndKind) {
    const Rgba red = Rgba::rgb(232, 72, 72);
    const Palette d = dark_palette();
    struct Case {
        const char* name;
        Symbol kind;
        bool on;
        bool hover;
        Rgba fill;
        Rgba symbol;
    };
    const Case cases[] = {
        {"record on", Symbol::Record, true, false, {51, 16, 16, 56}, red},
        {"record off keeps red", Symbol::Record, false, false, d.widget_fill, red},
        {"play on", Symbol::Play, true, false, {51, 16, 16, 56}, red},
        {"play off", Symbol::Play, false, false, d.widget_fill, at_opacity(d.text, 0.85f)},
        {"play off hovered", Symbol::Play, false, true, d.widget_hover_fill, d.text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h = themed(true);
        if (c.hover) {
            h.move_to({10, 10});
        }
        h.frame({});
        const PaintRecording rec = h.record([&](Ui& ui) {
            const Response r = state_button(ui, static_cast<std::uint8_t>(c.kind), c.on, red, "Record", 1.0f);
            EXPECT_EQ(r.rect, (Rect{{0, 0}, {30, 26}}));
            EXPECT_EQ(r.tooltip, "Record");
        });
        ASSERT_GE(rec.size(), 2u);
        EXPECT_EQ(rec[0].fill, c.fill);
        if (c.on) {
            ASSERT_GE(rec.size(), 3u);
            EXPECT_EQ(rec[1].stroke.color, (Rgba{162, 50, 50, 179}));
        }
        EXPECT_EQ(rec.back().fill, c.symbol);
        if (c.kind == Symbol::Record) {
            // r is half the shorter side of the button inset by 6.
            EXPECT_EQ(rec.back().rect.center(), Vec2(15, 13));
            EXPECT_FLOAT_EQ(rec.back().rounding, 0.58f * 7);
        }
    }
}

TEST(StateButton, ScalesAndOutlinesOnlyWithALightPalette) {
    Harness h = themed(false);
    const PaintRecording rec = h.record([](Ui& ui) {
        EXPECT_EQ(state_button(ui, 1, false, white, "", 2.0f).rect, (Rect{{0, 0}, {60, 52}}));
    });
    ASSERT_GE(rec.size(), 2u);
    EXPECT_EQ(rec[1].stroke, (Stroke{1, light_palette().line}));
}

TEST(TagAndLetterButtons, LabelColourAndLetterSize) {
    struct TagCase {
        Rgba fill;
        Rgba label;
    };
    for (const auto& c : {TagCase{Rgba::rgb(255, 200, 0), Rgba::rgb(20, 20, 20)}, TagCase{Rgba::rgb(40, 90, 200), white}}) {
        Harness h = themed(true);
        const PaintRecording rec = h.record([&](Ui& ui) { paint_tag_button(ui, {{0, 0}, {40, 16}}, {}, "FX", true, c.fill); });
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_EQ(rec[0].fill, c.fill);
        EXPECT_EQ(rec[1].fill, c.label);
        EXPECT_EQ(rec[1].font, semibold_font(10.5f));
    }
    // Off and idle: an outline in weak text at a quarter, the label weak.
    {
        Harness h = themed(true);
        const PaintRecording rec = h.record([&](Ui& ui) { paint_tag_button(ui, {{0, 0}, {40, 16}}, {}, "FX", false, white); });
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_EQ(rec[0].stroke, (Stroke{1, at_opacity(dark_palette().text_weak, 0.25f)}));
        EXPECT_EQ(rec[1].fill, dark_palette().text_weak);
    }
    struct LetterCase {
        float height;
        float size;
    };
    for (const auto& c : {LetterCase{12, 9}, LetterCase{20, 11}, LetterCase{30, 13}}) {
        SCOPED_TRACE(c.height);
        Harness h = themed(true);
        const PaintRecording rec = h.record([&](Ui& ui) { paint_letter_button(ui, {{0, 0}, {20, c.height}}, {}, "M", true, white); });
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_FLOAT_EQ(rec[1].font.size, c.size);
        EXPECT_EQ(rec[1].fill, Rgba::rgb(24, 24, 24));
    }
}

TEST(AccentButton, TextIsDarkOnABrightAccentAndWhiteOtherwise) {
    struct Case {
        const char* name;
        Palette palette;
        Rgba text;
    };
    const Case cases[] = {
        {"dark accent", dark_palette(), white},
        {"studio accent", studio_palette(), Rgba::rgb(20, 20, 24)},
    };
    ASSERT_EQ(dark_palette().accent, Rgba::rgb(82, 160, 255));
    ASSERT_EQ(studio_palette().accent, Rgba::rgb(255, 146, 56));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h = themed(true);
        set_theme(c.palette);
        const PaintRecording rec = h.record([](Ui& ui) { accent_button(ui, true, "Apply"); });
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_EQ(rec[0].fill, c.palette.accent);
        EXPECT_EQ(rec[1].text, "Apply");
        EXPECT_EQ(rec[1].fill, c.text);
    }
    clear_theme();
}

TEST(RaisedRect, LightPalettesGetShadowAndHighlight) {
    const Rect r{{10, 10}, {110, 60}};
    const auto light = raised_rect_shapes(r, white, light_palette(), 4.4f);
    // Four shadow rings, the card, the highlight.
    ASSERT_EQ(light.size(), 6u);
    const std::uint8_t alphas[] = {14, 11, 8, 5};
    const float grow[] = {1, 3, 5, 7};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(light[i].fill, Rgba::black_alpha(alphas[i]));
        EXPECT_EQ(light[i].rect, (Rect{{10 - grow[i], 12 - grow[i]}, {110 + grow[i], 62 + grow[i]}}));
        EXPECT_FLOAT_EQ(light[i].rounding, std::round(4.4f + grow[i]));
    }
    EXPECT_EQ(light[4].rect, r);
    EXPECT_EQ(light[4].fill, white);
    EXPECT_EQ(light[5].kind, Shape::Kind::Mesh);
    EXPECT_EQ(light[5].mesh.vertices.front().color, (Rgba{70, 70, 70, 70}));
    EXPECT_FLOAT_EQ(light[5].mesh.vertices.back().pos.y, 11 + 24);

    const auto dark = raised_rect_shapes(r, white, dark_palette(), 4.4f);
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_EQ(dark[0].rect, r);
    EXPECT_FLOAT_EQ(dark[0].rounding, 4);
}

TEST(Marks, PowerRecordDotWellAndGradient) {
    EXPECT_TRUE(painted([](Painter& p) { paint_power_symbol(p, {{0, 0}, {20, 20}}, transparent); }).empty());
    const PaintRecording power = painted([](Painter& p) { paint_power_symbol(p, {{0, 0}, {20, 25}}, white); });
    ASSERT_EQ(power.size(), 2u);
    ASSERT_EQ(power[0].points.size(), 21u);
    // R = 7.2: the ring's ends leave the gap at the top.
    EXPECT_NEAR(power[0].points.front().y, power[0].points.back().y, 1e-4);
    EXPECT_LT(power[0].points.front().y, 12.5f);
    EXPECT_FLOAT_EQ(power[0].stroke.width, 0.32f * 7.2f);
    EXPECT_EQ(power[1].points[0], Vec2(10, 12.5f - 1.15f * 7.2f));

    Harness h = themed(true);
    const PaintRecording on = h.record([](Ui& ui) { paint_record_dot(ui, {{0, 0}, {20, 20}}, {}, true); });
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[0].fill, (Rgba{51, 16, 16, 56}));
    EXPECT_EQ(on[2].fill, Rgba::rgb(232, 72, 72));
    const PaintRecording off = h.record([](Ui& ui) { paint_record_dot(ui, {{0, 0}, {20, 20}}, {}, false); });
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[1].stroke, (Stroke{1.5f, {162, 50, 50, 179}}));

    clear_theme();
    const PaintRecording well = painted([](Painter& p) { paint_well(p, {{0, 0}, {10, 10}}, false); });
    ASSERT_EQ(well.size(), 1u);
    EXPECT_EQ(well[0].fill, Rgba::rgb(160, 165, 173));
    EXPECT_EQ(well[0].stroke, (Stroke{1, Rgba::rgb(110, 116, 125)}));

    const PaintRecording up = painted([](Painter& p) { paint_gradient_rect_up(p, {{0, 0}, {10, 20}}, black, white); });
    ASSERT_EQ(up.size(), 1u);
    for (const auto& v : up[0].mesh.vertices) {
        EXPECT_EQ(v.color, v.pos.y == 20 ? black : white);
    }
}

TEST(ChipLabel, SizedByItsTextAndTintedWhenSelected) {
    const Rgba tint = Rgba::rgb(100, 200, 120);
    Harness h = themed(true);
    const float text = testing::interface_fonts()->table.text_size("Snap", semibold_font(12)).x;
    const PaintRecording rec = h.record([&](Ui& ui) {
        EXPECT_FLOAT_EQ(chip_label(ui, 8, "Snap", true, tint, "").rect.width(), text + 38);
    });
    ASSERT_GE(rec.size(), 3u);
    EXPECT_EQ(rec[0].fill, at_opacity(tint, 0.28f));
    EXPECT_EQ(rec[0].stroke, (Stroke{1, tint}));
    EXPECT_EQ(rec.back().text, "Snap");
    EXPECT_FLOAT_EQ(rec.back().rect.min.x, 28);
}

} // namespace
} // namespace orvella::editors
