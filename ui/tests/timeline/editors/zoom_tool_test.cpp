/*
 * Runs the zoom gesture and its toolbar buttons in a headless harness and checks what they return.
 * ZoomRig queues pointer and modifier input, draws a frame and collects each action other than
 * None, while its ZoomDrag carries the gesture from one frame to the next. Input therefore has to
 * be pushed before the frame that should see it, and a drag or click takes several frames. The
 * painted shapes are checked too, for the band under a drag and the fill of the selected button.
 */
#include "timeline/editors/zoom_tool.hpp"

#include "support/timeline_pane.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <variant>

namespace orvella::ui {
namespace {

using editors::PointerButton;
using timeline_test::Harness;
using timeline_test::Modifiers;
using timeline_test::PaintRecording;
using timeline_test::Rect;
using timeline_test::Vec2;

// The area starts at 100, 100 and not at the origin, so the tests can tell screen positions from
// positions within the area: a drag from 200 to 300 must give the span 200 to 300, not 100 to 200.
constexpr Rect k_area{ { 100, 100 }, { 700, 300 } };

/** The gesture over `k_area`, one headless frame per step, keeping every
    result it gave. */
struct ZoomRig {
    Harness harness{ { 800, 400 } };
    ZoomDrag drag{};
    std::vector<ZoomAction> results{};
    PaintRecording last{};

    void frame() {
        // The recording is replaced by each frame, so `last` shows only the newest one, while the
        // results pile up over the life of the rig.
        last = harness.record([&](editors::Ui& ui) {
            editors::Painter painter = ui.painter();
            const ZoomAction a = zoom_tool_canvas(ui, k_area, "test", painter, drag);
            if (!std::holds_alternative<zoom_action::None>(a))
                results.push_back(a);
        });
    }
    void hold(Modifiers m) { timeline_test::push_modifiers(harness.ui(), m); }
    // The move is queued ahead of the button, so the pointer is already at the spot when the
    // button changes.
    void press(Vec2 at, bool down, PointerButton b = PointerButton::Primary) {
        timeline_test::push_move(harness.ui(), at);
        timeline_test::push_button(harness.ui(), at, down, b);
        frame();
    }
    void move(Vec2 at) {
        timeline_test::push_move(harness.ui(), at);
        frame();
    }
    // The drag passes through the midpoint, so the button is held over at least two moves before
    // it is released at the end point.
    void drag_across(float from, float to) {
        move({ from, 200 });
        press({ from, 200 }, true);
        move({ (from + to) / 2.0f, 200 });
        move({ to, 200 });
        press({ to, 200 }, false);
    }
    // The modifiers stay down through the frame of the release and are let go only afterwards, so
    // the click sees them from start to end.
    void click(Vec2 at, PointerButton b = PointerButton::Primary, Modifiers held = {}) {
        hold(held);
        move(at);
        press(at, true, b);
        press(at, false, b);
        hold({});
        frame();
    }
};

// The edges are compared exactly, which works because the tests use whole pixels. The stroke width
// and the full height of the area tell the band from other rectangles.
bool has_band(const PaintRecording& shapes, float x0, float x1) {
    return std::any_of(shapes.begin(), shapes.end(), [&](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Rect && s.rect.min.x == x0 && s.rect.max.x == x1 &&
               s.rect.min.y == k_area.min.y && s.rect.max.y == k_area.max.y && s.stroke.width == 1.0f;
    });
}

// The limit lies between 6 and 7 px. The ends are put in order, so 300 to 200 gives the same span
// as 200 to 300, and a drag that is too short still ends the gesture.
TEST(ZoomTool, DragsGiveTheSpanEitherWayAndShortOnesNothing) {
    struct Case {
        const char* what;
        float from, to;
        std::vector<ZoomAction> want;
    };
    const Case cases[] = {
        { "left to right", 200, 300, { zoom_action::Span{ 200, 300 } } },
        { "right to left, the same span", 300, 200, { zoom_action::Span{ 200, 300 } } },
        { "7 px is enough", 200, 207, { zoom_action::Span{ 200, 207 } } },
        { "6 px does nothing", 200, 206, {} },
    };
    for (const Case& c : cases) {
        ZoomRig r;
        r.frame();
        r.drag_across(c.from, c.to);
        EXPECT_EQ(r.results, c.want) << c.what;
        EXPECT_FALSE(r.drag.active) << c.what;
    }
}

// The pointer gets 12 px away, more than a zoom needs, but is released 4 px from the start and
// gives nothing: the distance at the release decides, not the widest one reached.
TEST(ZoomTool, TheBandShowsWhileDraggingEvenWhenTooNarrowToZoom) {
    ZoomRig r;
    r.frame();
    r.move({ 300, 200 });
    r.press({ 300, 200 }, true);
    r.move({ 312, 200 });
    EXPECT_TRUE(has_band(r.last, 300, 312));
    r.move({ 296, 200 });
    EXPECT_TRUE(has_band(r.last, 296, 300)) << "back across the start";
    r.press({ 296, 200 }, false);
    EXPECT_TRUE(r.results.empty());
}

// Each click must give exactly one action or none, so a press and a release that both reported
// would fail. Only the x of the click, 400, is handed on.
TEST(ZoomTool, ClicksZoomInOrOutByButtonAndAlt) {
    struct Case {
        const char* what;
        PointerButton button;
        bool alt;
        std::vector<ZoomAction> want;
    };
    const Case cases[] = {
        { "click zooms in", PointerButton::Primary, false, { zoom_action::In{ 400 } } },
        { "Alt+click zooms out", PointerButton::Primary, true, { zoom_action::Out{ 400 } } },
        { "right click zooms out", PointerButton::Secondary, false, { zoom_action::Out{ 400 } } },
        { "middle click does nothing", PointerButton::Middle, false, {} },
    };
    for (const Case& c : cases) {
        ZoomRig r;
        r.frame();
        Modifiers m;
        m.alt = c.alt;
        r.click({ 400, 200 }, c.button, m);
        EXPECT_EQ(r.results, c.want) << c.what;
    }
}

TEST(ZoomTool, ButtonsReportWhichWasClickedAndMarkTheCurrentTool) {
    struct Case {
        // The buttons cover 10 to 38, 40 to 68 and 70 to 98, so 20, 50 and 80 each fall inside a
        // different one.
        float x;
        std::uint8_t want;
    };
    // Three 28 px buttons from x 10, 2 apart.
    for (const Case c : { Case{ 20, k_zoom_button_tool }, Case{ 50, k_zoom_button_out }, Case{ 80, k_zoom_button_frame } }) {
        Harness h({ 400, 200 });
        std::uint8_t got = k_zoom_button_none;
        const auto body = [&](editors::Ui& ui) {
            ToolbarCursor row{ 10.0f, 30.0f, 2.0f };
            // Frames without a click return none, so the answer is kept when it comes and is not
            // overwritten by the frames after it.
            const std::uint8_t r = zoom_tool_buttons(ui, row, 0, "Frame");
            if (r != k_zoom_button_none)
                got = r;
        };
        // The buttons are drawn once before the pointer arrives, then the move, the press and the
        // release each get a frame of their own.
        h.frame(body);
        timeline_test::push_move(h.ui(), { c.x, 30 });
        h.frame(body);
        timeline_test::push_button(h.ui(), { c.x, 30 }, true);
        h.frame(body);
        timeline_test::push_button(h.ui(), { c.x, 30 }, false);
        h.frame(body);
        EXPECT_EQ(got, c.want) << c.x;
    }
    Harness h({ 400, 200 });
    // Only the 28 px wide rectangles with a visible fill are counted. No pointer is pushed to this
    // harness, so a hover fill cannot be mistaken for the mark of the current tool.
    const auto selected_fills = [&](std::uint8_t tool) {
        const PaintRecording shapes = h.record([&](editors::Ui& ui) {
            ToolbarCursor row{ 10.0f, 30.0f, 2.0f };
            zoom_tool_buttons(ui, row, tool, "Frame");
        });
        return std::count_if(shapes.begin(), shapes.end(), [](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Rect && s.rect.width() == 28.0f && s.fill.a != 0;
        });
    };
    EXPECT_EQ(selected_fills(k_tool_zoom), 1) << "the zoom tool's button alone";
    EXPECT_EQ(selected_fills(0), 0);
}

} // namespace
} // namespace orvella::ui
