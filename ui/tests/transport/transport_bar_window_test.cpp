// The transport bar of the real App in a window on a private X server: its
// panel at the top below the menu bar or at the bottom of the window, and
// the large transport's sizes.

#include "support/window_rig.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::ui {
namespace {

struct Placement {
    /** The transport panel's top and height. */
    float top = 0.0f;
    float height = 0.0f;
    /** The counter well: the first well as wide as the counter's. */
    std::optional<editors::Rect> counter{};
    std::optional<editors::Rect> caption{};
    float menu_height = 0.0f;
};

Placement placement(bool bottom, bool large) {
    test::WindowRig t({ 1600, 640 }, [&](test::AppRig& r) {
        r.adjust = [=](AppStart& start) {
            start.prefs.transport_bottom = bottom;
            start.prefs.transport_large = large;
        };
    });
    Placement p;
    if (!t.ready()) {
        ADD_FAILURE() << t.error;
        return p;
    }
    t.frame(3);
    const editors::PaintRecording shapes = t.record();
    if (ImGuiWindow* panel = t.shown("##transport")) {
        p.top = panel->Pos.y;
        p.height = panel->Size.y;
    }
    if (ImGuiWindow* menu = t.shown("##menu-bar"))
        p.menu_height = menu->Size.y;
    const float s = large ? 1.4f : 1.0f;
    for (const editors::Shape& shape : shapes)
        if (shape.kind == editors::Shape::Kind::Rect && std::abs(shape.rect.width() - 196.0f * s) < 0.01f &&
            std::abs(shape.rect.height() - 40.0f * s) < 0.01f) {
            p.counter = shape.rect;
            break;
        }
    p.caption = test::WindowRig::painted(shapes, "LUFS short-term");
    return p;
}

TEST(TransportBarWindow, ThePanelSitsBelowTheMenuBarOrAtTheBottom) {
    {
        const Placement top = placement(false, false);
        EXPECT_FLOAT_EQ(top.top, top.menu_height);
        EXPECT_FLOAT_EQ(top.height, 50.0f);
        ASSERT_TRUE(top.counter.has_value());
        // The side space above the row: 5 points.
        EXPECT_FLOAT_EQ(top.counter->min.y, top.top + 5.0f);
        ASSERT_TRUE(top.caption.has_value());
        EXPECT_NEAR(top.caption->center().y, top.top + 5.0f + 40.0f - 9.0f, 1.0f);
    }
    {
        const Placement bottom = placement(true, false);
        EXPECT_FLOAT_EQ(bottom.top, 640.0f - 50.0f);
        ASSERT_TRUE(bottom.counter.has_value());
        EXPECT_FLOAT_EQ(bottom.counter->min.y, 640.0f - 50.0f + 5.0f);
        EXPECT_FLOAT_EQ(bottom.counter->max.y, 640.0f - 5.0f);
    }
}

TEST(TransportBarWindow, TheLargeTransportGrowsTheRowAndItsSpaces) {
    const Placement large = placement(false, true);
    EXPECT_FLOAT_EQ(large.height, 70.0f);
    ASSERT_TRUE(large.counter.has_value());
    EXPECT_FLOAT_EQ(large.counter->width(), 196.0f * 1.4f);
    EXPECT_FLOAT_EQ(large.counter->min.y, large.top + 7.0f);
    EXPECT_FLOAT_EQ(large.counter->max.y, large.top + 70.0f - 7.0f);
}

TEST(TransportBarWindow, TheMasterMeterShowsTheStreamsDropouts) {
    test::WindowRig t({ 1600, 640 }, [](test::AppRig& r) { r.audio->health = StreamHealth{}; });
    ASSERT_TRUE(t.ready()) << t.error;
    t.frame(3);
    EXPECT_TRUE(test::WindowRig::painted(t.record(), "No dropout"));
    // What the audio host reads from the stream reaches the transport in
    // the next frame.
    t.r.audio->health->xruns = 2;
    t.frame(2);
    const editors::PaintRecording shapes = t.record();
    EXPECT_TRUE(test::WindowRig::painted(shapes, "2 dropouts"));
    EXPECT_FALSE(test::WindowRig::painted(shapes, "No dropout"));
}

} // namespace
} // namespace orvella::ui
