/*
 * Checks the painting of cabinets, amplifier heads, knobs and other small hardware by geometry and
 * colour, without a window or pixels. A painter without a draw list records its shapes into a
 * PaintRecording, and the tests pick shapes out of it by kind, fill, size or position in the list
 * and compare them with numbers worked out from the input. Where a recording is indexed directly
 * the test depends on painting order, so reordering shapes breaks it even if the picture looks the
 * same.
 */
#include <orvella/editors/paint/hardware.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::editors {
namespace {

PaintRecording painted(const std::function<void(Painter&)>& paint) {
    PaintRecording recording;
    // The clip reaches a million points each way, so the test rectangles lie well inside it. The
    // font table is there for painting that sets text, such as the amp head's name.
    Painter painter(nullptr, &testing::interface_fonts()->table, {{-1e6f, -1e6f}, {1e6f, 1e6f}}, &recording);
    paint(painter);
    return recording;
}

bool same_shapes(const PaintRecording& a, const PaintRecording& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Strokes, rounding, clips, texts and the positions and colours of mesh vertices are not
        // compared, so equality here means the same kinds, rectangles, points, fills and vertex
        // counts in the same order.
        if (a[i].kind != b[i].kind || !(a[i].rect == b[i].rect) || a[i].points != b[i].points ||
            !(a[i].fill == b[i].fill) || a[i].mesh.vertices.size() != b[i].mesh.vertices.size()) {
            return false;
        }
    }
    return true;
}

TEST(Cabinet, LayoutsSetTheSpeakerGrid) {
    const GearStyle style;
    const Rect r{{0, 0}, {400, 300}};
    EXPECT_TRUE(painted([&](Painter& p) { paint_cabinet(p, r, 9, style); }).empty());
    EXPECT_TRUE(same_shapes(painted([&](Painter& p) { paint_cabinet(p, r, 0, style); }),
                            painted([&](Painter& p) { paint_cabinet(p, r, 1, style); })));

    const PaintRecording one = painted([&](Painter& p) { paint_cabinet(p, r, 5, style); });
    // The grille is the recessed panel's covered quad, inset by 0.075 of the
    // shorter side; the speaker's surround is the circle outlined 0.07 D wide.
    const auto grille = std::find_if(one.begin(), one.end(), [](const Shape& s) {
        // The corner is 0.075 × 300 = 22.5 in from both edges. Testing for four uvs first keeps
        // vertices[0] from being read on shapes that carry no mesh.
        return s.kind == Shape::Kind::Mesh && s.mesh.uvs.size() == 4 && s.mesh.vertices[0].pos == Vec2(22.5f, 22.5f);
    });
    ASSERT_NE(grille, one.end());
    EXPECT_EQ(grille->mesh.vertices[3].pos, Vec2(377.5f, 277.5f));
    int speakers = 0;
    for (const Shape& s : one) {
        if (s.kind == Shape::Kind::Circle && s.stroke.width > 5) {
            ++speakers;
            EXPECT_NEAR(s.rounding, 112.2f, 1e-3);
            EXPECT_EQ(s.rect.center(), Vec2(200, 150));
            EXPECT_EQ(s.clip, (Rect{{22.5f, 22.5f}, {377.5f, 277.5f}}));
        }
    }
    // Without this count the checks in the loop could pass by never running.
    EXPECT_EQ(speakers, 1);
    const PaintRecording eight = painted([&](Painter& p) { paint_cabinet(p, r, 7, style); });
    EXPECT_EQ(std::count_if(eight.begin(), eight.end(), [](const Shape& s) { return s.kind == Shape::Kind::Circle && s.stroke.width > 1; }), 8);
}

TEST(AmpHead, HandleAndFaceSplit) {
    struct Case {
        Rect rect;
        float handle_from, handle_to;
    };
    // The handle is 160 wide and centred in both cases: (400 - 160) / 2 = 120 and (200 - 160) / 2
    // = 20.
    for (const auto& c : {Case{{{0, 0}, {400, 120}}, 120, 280}, Case{{{0, 0}, {200, 120}}, 20, 180}}) {
        SCOPED_TRACE(c.rect.width());
        GearStyle style;
        style.trim = Rgba::rgb(20, 200, 40);
        AmpHeadLayout layout;
        const PaintRecording rec = painted([&](Painter& p) { layout = paint_amp_head(p, c.rect, style, "ORVELLA"); });
        const auto strap = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.fill == Rgba::rgb(28, 24, 22); });
        ASSERT_NE(strap, rec.end());
        EXPECT_FLOAT_EQ(strap->rect.min.x, c.handle_from);
        EXPECT_FLOAT_EQ(strap->rect.max.x, c.handle_to);
        EXPECT_NEAR(layout.controls.min.y, 52.128f + 4, 1e-3);
        EXPECT_NEAR(layout.controls.min.x, 0.035f * c.rect.width(), 1e-3);
        EXPECT_NEAR(layout.lamp.x, layout.controls.max.x - 0.32f * layout.controls.height(), 1e-3);
        // The plate: Brushed tinted with the trim 30 darker, stopping at 0.
        const auto plate = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Mesh && !s.mesh.vertices.empty() && s.mesh.vertices[0].color == Rgba::rgb(0, 170, 10);
        });
        ASSERT_NE(plate, rec.end());
        EXPECT_EQ(rec.back().text, "ORVELLA");
        EXPECT_NEAR(rec.back().rect.center().x, layout.plate.center().x, 1e-3);
        EXPECT_NEAR(rec.back().rect.center().y, layout.plate.center().y, 1e-3);
    }
}

TEST(HardwareKnob, PointerEndsAndLooks) {
    struct Case {
        std::uint8_t look;
        float value;
        float degrees;
        Rgba body;
    };
    // Values outside 0 to 1 are held at the ends: -0.5 points to 135 degrees like 0, and 3 to 45
    // like 1. The sweep is 270 degrees clockwise with y pointing down, so 0.5 gives 135 + 135 =
    // 270, straight up. Look 7 has the body colour of look 0.
    const Case cases[] = {
        {0, -0.5f, 135, Rgba::rgb(190, 192, 196)},
        {0, 3, 45, Rgba::rgb(190, 192, 196)},
        {7, 0.5f, 270, Rgba::rgb(190, 192, 196)},
        {1, 0, 135, Rgba::rgb(16, 16, 16)},
        {3, 1, 45, Rgba::rgb(26, 26, 28)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.look) << " " << c.value);
        const PaintRecording rec = painted([&](Painter& p) { paint_hardware_knob(p, c.look, Rgba::rgb(200, 100, 50), 100, 100, 40, c.value); });
        const auto body = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Circle && s.rounding == 20; });
        ASSERT_NE(body, rec.end());
        EXPECT_EQ(body->fill, c.body);
        // The last line before the outline is the pointer.
        const Shape& pointer = rec[rec.size() - 2];
        ASSERT_EQ(pointer.kind, Shape::Kind::Line);
        const float angle = std::atan2(pointer.points[1].y - pointer.points[0].y, pointer.points[1].x - pointer.points[0].x);
        const float expected = c.degrees * std::numbers::pi_v<float> / 180;
        // atan2 returns -90 degrees where the table says 270, so the cosines and sines are
        // compared instead of the angles.
        EXPECT_NEAR(std::cos(angle), std::cos(expected), 1e-4);
        EXPECT_NEAR(std::sin(angle), std::sin(expected), 1e-4);
    }
    const PaintRecording scale = painted([](Painter& p) { paint_hardware_knob(p, 0, Rgba::rgb(200, 100, 50), 0, 0, 40, 0); });
    // The tint at 80 % opacity with its channels premultiplied: 200 × 0.8 = 160, 100 × 0.8 = 80,
    // 50 × 0.8 = 40 and 255 × 0.8 = 204.
    EXPECT_EQ(scale[1].stroke, (Stroke{1.4f, Rgba{160, 80, 40, 204}}));
    EXPECT_EQ(scale[2].stroke, (Stroke{1.0f, Rgba{160, 80, 40, 204}}));
}

TEST(CornerProtector, PointsIntoTheRectangle) {
    const PaintRecording rec = painted([](Painter& p) { paint_corner_protector(p, {{0, 0}, {400, 300}}, {400, 0}, 30); });
    ASSERT_EQ(rec.size(), 3u);
    // At the top right corner the piece grows left and down: 400 - 30 = 370, and the cut edge uses
    // 0.35 × 30 = 10.5, giving 400 - 10.5 = 389.5.
    EXPECT_EQ(rec[0].points, (std::vector<Vec2>{{400, 0}, {370, 0}, {370, 10.5f}, {389.5f, 30}, {400, 30}}));
    EXPECT_EQ(rec[1].rect.center(), Vec2(400 - 0.32f * 30, 0.32f * 30));
}

TEST(SmallHardware, PlatesLampAndBoard) {
    EXPECT_EQ(darkened(Rgba::rgb(20, 40, 31), 30), Rgba::rgb(0, 10, 1));
    const PaintRecording lamp = painted([](Painter& p) { paint_pilot_lamp(p, Rgba::rgb(255, 100, 0), 10, 10, 5); });
    ASSERT_EQ(lamp.size(), 4u);
    EXPECT_EQ(lamp[0].mesh.vertices[0].color, (Rgba{90, 35, 0, 90}));
    EXPECT_FLOAT_EQ(lamp[1].rounding, 7);
    const PaintRecording board = painted([](Painter& p) { paint_pedal_board(p, {{0, 0}, {300, 100}}, {}); });
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].fill, Rgba::rgb(22, 23, 26));
    const Rect pedals[] = {{{10, 10}, {60, 90}}};
    const PaintRecording one = painted([&](Painter& p) { paint_pedal_board(p, {{0, 0}, {300, 100}}, pedals); });
    ASSERT_EQ(one.size(), 2u);
    // The pedal's rectangle grown by 3 on each side, painted after the board.
    EXPECT_EQ(one[1].rect, (Rect{{7, 7}, {63, 93}}));
    const PaintRecording shadow = painted([](Painter& p) { paint_drop_shadow(p, {{0, 0}, {10, 10}}); });
    ASSERT_EQ(shadow.size(), 6u);
    // The first of six layers is grown by 2 and moved down by 6, so y runs from 0 - 2 + 6 = 4 to
    // 10 + 2 + 6 = 18.
    EXPECT_EQ(shadow[0].rect, (Rect{{-2, 4}, {12, 18}}));
    EXPECT_EQ(shadow[5].fill, Rgba::black_alpha(6));
    EXPECT_FLOAT_EQ(shadow[5].rounding, 25);
}

} // namespace
} // namespace orvella::editors
