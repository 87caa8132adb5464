// The note tools' icons as painter recordings: the unit and centre taken
// from the rectangle, the Pointer for unknown values, the shapes inside
// their rectangle, and the line widths kept when the rectangle is empty.
#include "piano_roll/tool_icons.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::Vec2;

constexpr editors::Rgba k_ink = editors::Rgba::rgb(200, 210, 220);

PaintRecording icon(Rect rect, std::uint8_t tool) {
    PaintRecording rec;
    // The first two arguments are null and the strokes go to rec, so an icon can be drawn with no
    // window or frame around it. The bounds given here reach far past the rectangles the tests
    // draw in.
    editors::Painter painter(nullptr, nullptr, { { -1000, -1000 }, { 1000, 1000 } }, &rec);
    paint_note_tool_icon(painter, rect, tool, k_ink);
    return rec;
}

TEST(NoteToolIcon, ThePointerScalesToHalfTheSmallerSide) {
    // The smaller side is 10, so the unit is 5 and the centre is (107, 105). The first point lies
    // 0.55 units left and 0.9 units up, that is 2.75 and 4.5. Scaling by the longer side would
    // give 3.85 and 6.3 instead.
    const PaintRecording rec = icon({ { 100, 100 }, { 114, 110 } }, 0);
    ASSERT_EQ(rec.size(), 1u);
    ASSERT_EQ(rec[0].kind, Shape::Kind::Path);
    ASSERT_EQ(rec[0].points.size(), 5u);
    EXPECT_FLOAT_EQ(rec[0].points[0].x, 107.0f - 2.75f);
    EXPECT_FLOAT_EQ(rec[0].points[0].y, 105.0f - 4.5f);
    EXPECT_EQ(rec[0].fill, k_ink);
    EXPECT_TRUE(rec[0].closed);
}

TEST(NoteToolIcon, AValuePastTheToolsDrawsThePointer) {
    const Rect r{ { 0, 0 }, { 14, 14 } };
    const PaintRecording pointer = icon(r, 0);
    const PaintRecording nine = icon(r, 9);
    ASSERT_EQ(nine.size(), pointer.size());
    EXPECT_EQ(nine[0].points, pointer[0].points);
    EXPECT_EQ(nine[0].fill, pointer[0].fill);
}

TEST(NoteToolIcon, EveryToolStaysInItsSquareInTheOneColour) {
    const Rect r{ { 20, 40 }, { 34, 54 } };
    for (std::uint8_t tool = 0; tool <= 5; ++tool) {
        SCOPED_TRACE(static_cast<int>(tool));
        const PaintRecording rec = icon(r, tool);
        ASSERT_FALSE(rec.empty());
        for (const Shape& s : rec) {
            EXPECT_TRUE(s.fill == k_ink || s.stroke.color == k_ink);
            for (const Vec2 p : s.points)
                EXPECT_TRUE(r.contains(p)) << p.x << ", " << p.y;
            // A circle is checked by its centre only; its radius is not compared with the square.
            if (s.kind == Shape::Kind::Circle) {
                EXPECT_TRUE(r.contains(s.rect.center()));
            }
        }
    }
}

TEST(NoteToolIcon, AnEmptyRectangleCollapsesTheShapesButKeepsTheirWidths) {
    const Vec2 c{ 50, 60 };
    struct Case {
        std::uint8_t tool;
        float width;
    };
    const Case cases[] = { { 1, 3.0f }, { 2, 2.0f }, { 3, 1.5f }, { 4, 1.5f }, { 5, 1.5f } };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.tool));
        // Both corners at c make the unit 0, so each point lands on c. The stroke widths must not
        // be multiplied by that unit, or they would vanish too.
        const PaintRecording rec = icon({ c, c }, k.tool);
        ASSERT_FALSE(rec.empty());
        bool width_seen = false;
        for (const Shape& s : rec) {
            for (const Vec2 p : s.points)
                EXPECT_EQ(p, c);
            // One shape of the expected width is enough, as the other shapes of an icon may use
            // another.
            width_seen = width_seen || s.stroke.width == k.width;
        }
        EXPECT_TRUE(width_seen);
    }
}

} // namespace
} // namespace orvella::ui
