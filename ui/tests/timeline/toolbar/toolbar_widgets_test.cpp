/*
 * Paints the timeline toolbar's widgets in an offscreen harness and compares the recorded shapes
 * with exact pixels, colours and point counts. The icon and button tests go through small helpers
 * that paint at a fixed place and return the recording. The slider and the menu row are also
 * driven by simulated clicks and drags, with the caller's value living in the test and passed in
 * again for the next frame. The tip tests lend a shared cell that holds the keymap and read the
 * text built from it. The stored theme and the lent cell are global, so the tests that set them
 * put them back before they end.
 */
#include "timeline/toolbar/tool_tips.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include "orvella/ui/keys/ui_shared.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <orvella/editors/theme/palette.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <set>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;

/** The shapes painted at `at` by one tool button. */
PaintRecording button_shapes(Harness& h, bool selected, editors::Response* response = nullptr) {
    // The cursor is pinned at (100, 100), so callers can write the expected pixels as constants.
    // The button is 28 × 24 there, which centres a 14 px icon box at (107, 105). The response is
    // copied out because the lambda's own result dies with the frame.
    return h.record([&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 100, 100 });
        const editors::Response r = tool_button(ui, static_cast<std::uint8_t>(ToolIcon::Range), selected, "Range");
        if (response != nullptr)
            *response = r;
    });
}

// Checks the two looks of one button. Selected puts the accent fill first in the paint order, with
// a white icon over it. Unselected leaves out the background and draws the icon's lines at reduced
// opacity.
TEST(ToolButton, SelectedDrawsWhiteOnTheAccentAndUnselectedHasNoFillAndDimmedStrokes) {
    Harness h({ 400, 300 });
    editors::Response r;
    const PaintRecording on = button_shapes(h, true, &r);
    EXPECT_EQ(r.rect, (Rect{ { 100, 100 }, { 128, 124 } }));
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.front().rect, r.rect);
    EXPECT_EQ(on.front().rounding, 5.0f);
    // The accent at 85 % opacity: 0.85 × 255 = 216.75 gives the alpha of 217, and the other
    // channels are stored already multiplied by the opacity.
    EXPECT_EQ(on.front().fill, (Rgba{ 70, 136, 217, 217 }));
    // The band of the range icon fills a 14 × 14 box less its height: icon
    // box (107, 105)..(121, 119), r = 7.
    const auto line = std::find_if(on.begin(), on.end(), [](const Shape& s) { return s.kind == Shape::Kind::Line; });
    // The iterator is dereferenced next, so a missing line has to end the test here.
    ASSERT_NE(line, on.end());
    EXPECT_EQ(line->stroke, (editors::Stroke{ 1.4f, editors::white }));
    // The line is the upright at the icon's centre: x = 107 + 7 = 114, from the box's top at 105
    // to its bottom at 119.
    EXPECT_EQ(line->points.front(), (Vec2{ 114, 105 }));
    EXPECT_EQ(line->points.back(), (Vec2{ 114, 119 }));

    const PaintRecording off = button_shapes(h, false);
    for (const Shape& s : off) // NOLINT
        EXPECT_FALSE(s.kind == Shape::Kind::Rect && s.rect == r.rect) << "no background while unselected";
    // 0.78 is the opacity of an unselected button's strokes. The expected colour goes through
    // at_opacity, so it carries the same rounding as a painted one.
    const Rgba dimmed = editors::at_opacity(Rgba::rgb(222, 226, 233), 0.78f);
    for (const Shape& s : off) {
        if (s.kind == Shape::Kind::Line) {
            EXPECT_EQ(s.stroke.color, dimmed);
        }
    }
}

// The stored theme is a dark one with a red accent. Asking for Light must not borrow that red and
// falls back to the built-in light colours, while asking for Dark uses the stored theme as it is.
TEST(ToolButton, AStoredThemeForTheOtherModeGivesTheBuiltInLightColours) {
    editors::Palette custom = editors::dark_palette();
    custom.accent = Rgba::rgb(255, 0, 0);
    editors::set_theme(custom);
    Harness h({ 400, 300 });
    h.ui().set_theme_preference(editors::ThemePreference::Light);
    const PaintRecording light = button_shapes(h, true);
    h.ui().set_theme_preference(editors::ThemePreference::Dark);
    const PaintRecording dark = button_shapes(h, true);
    // Put back before the first ASSERT: a failing ASSERT returns from the test at once, and the
    // red theme would then stay in force for the tests that run after it.
    editors::set_theme(editors::dark_palette());
    ASSERT_FALSE(light.empty());
    EXPECT_EQ(light.front().fill, (Rgba{ 0, 83, 187, 217 }));
    // The argument tells dark from light, so false asks for the light set. The dark separator is
    // the near-black one the next test expects.
    EXPECT_EQ(toolbar_colors(false).separator, (Rgba{ 165, 174, 188, 255 }));
    ASSERT_FALSE(dark.empty());
    EXPECT_EQ(dark.front().fill, editors::at_opacity(Rgba::rgb(255, 0, 0), 0.85f)) << "the stored dark theme applies";
}

// The separator takes 4 + 1 + 4 = 9 px of width. From x = 50 the line covers 54 to 55 and the item
// ends at 59. It is 18 px high and starts 3 px under the cursor, which centres it in a row of 24
// px, the height of a button.
TEST(ToolbarSeparator, IsFourOneFourWideInTheSeparatorColour) {
    Harness h({ 400, 300 });
    float end = 0.0f;
    const PaintRecording shapes = h.record([&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 50, 10 });
        toolbar_separator(ui);
        // ImGui reports the rectangle of the last item submitted, so this has to be read before
        // anything else is laid out.
        end = ImGui::GetItemRectMax().x;
    });
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].rect, (Rect{ { 54, 13 }, { 55, 31 } }));
    EXPECT_EQ(shapes[0].fill, (Rgba{ 21, 23, 27, 255 }));
    EXPECT_EQ(end, 59.0f);
}

/** The icon of `icon` painted in a 14 × 14 box at (0, 0). */
PaintRecording icon_shapes(Harness& h, std::uint8_t icon) {
    // Paints through the painter alone, without a widget or the cursor. With the box at the origin
    // its centre is (7, 7) and r = 7, so recorded points can be read directly as positions inside
    // the icon.
    return h.record([&](editors::Ui& ui) {
        editors::Painter painter = ui.painter();
        paint_tool_icon(painter, { { 0, 0 }, { 14, 14 } }, icon, editors::white);
    });
}

// Runs through the icon numbers from 0 up to the count and checks that each paints something and
// stays in its box. Then it pins the make-up of a few icons by kind, number of shapes and number
// of points.
TEST(ToolIcons, EachIconDrawsItsShapesInsideItsBox) {
    Harness h({ 100, 100 });
    for (std::uint8_t icon = 0; icon < k_tool_icon_count; ++icon) {
        const PaintRecording shapes = icon_shapes(h, icon);
        EXPECT_FALSE(shapes.empty()) << "icon " << int(icon);
        // An arrow's tip lies 0.1 px past its line's end, which may be the box's edge.
        for (const Shape& s : shapes)
            for (const Vec2& p : s.points) {
                // The margin is the 0.1 px overshoot of an arrow's tip plus 0.01 for float
                // rounding, on both sides: -0.11 to 14 + 0.11.
                EXPECT_GE(p.x, -0.11f) << "icon " << int(icon);
                EXPECT_LE(p.x, 14.11f) << "icon " << int(icon);
                EXPECT_GE(p.y, -0.11f) << "icon " << int(icon);
                EXPECT_LE(p.y, 14.11f) << "icon " << int(icon);
            }
    }
    // The numbers start at 0, so the count itself is the first one without an icon.
    EXPECT_TRUE(icon_shapes(h, k_tool_icon_count).empty()) << "an unknown number paints nothing";

    struct Case {
        ToolIcon icon;
        Shape::Kind kind;
        std::size_t count;     ///< shapes of that kind
        std::size_t points;    ///< points of the first, 0 unchecked
    };
    const Case cases[] = {
        { ToolIcon::ShorterTracks, Shape::Kind::Rect, 3, 0 },
        { ToolIcon::TallerTracks, Shape::Kind::Rect, 2, 0 },
        { ToolIcon::PointsSmooth, Shape::Kind::Path, 1, 17 },
        { ToolIcon::Waveforms, Shape::Kind::Path, 1, 25 },
    };
    for (const Case& c : cases) {
        const PaintRecording shapes = icon_shapes(h, static_cast<std::uint8_t>(c.icon));
        std::vector<const Shape*> of_kind;
        for (const Shape& s : shapes)
            if (s.kind == c.kind)
                of_kind.push_back(&s);
        // The count of the wanted kind and the count of all shapes must both equal c.count, so a
        // stray shape of another kind fails too. The first check is an ASSERT because front()
        // below needs a non-empty list.
        ASSERT_EQ(of_kind.size(), c.count) << "icon " << int(c.icon);
        EXPECT_EQ(shapes.size(), c.count) << "icon " << int(c.icon);
        if (c.points != 0) {
            EXPECT_EQ(of_kind.front()->points.size(), c.points) << "icon " << int(c.icon);
        }
    }
    // Three bars: each slot of 14 / 3 less a pixel at both ends.
    const PaintRecording bars = icon_shapes(h, static_cast<std::uint8_t>(ToolIcon::ShorterTracks));
    // A slot is 14 / 3 = 4.667 px high. The first bar therefore runs from 0 + 1 = 1 to 4.667 - 1 =
    // 3.667, and the bars span the full 14 px of width.
    EXPECT_NEAR(bars[0].rect.min.y, 1.0f, 1e-4);
    EXPECT_NEAR(bars[0].rect.max.y, 14.0f / 3.0f - 1.0f, 1e-4);
    EXPECT_EQ(bars[2].rect.max.x - bars[2].rect.min.x, 14.0f);
    // The smooth curve runs from (-r, 0.6r) to (r, -0.6r) about the centre.
    const PaintRecording smooth = icon_shapes(h, static_cast<std::uint8_t>(ToolIcon::PointsSmooth));
    // With the centre at (7, 7) and r = 7 the curve starts at x = 0, y = 7 + 4.2 = 11.2 and ends
    // at y = 7 - 4.2 = 2.8. Y grows downwards, so it rises to the right. It must stay open, or a
    // closing stroke would join its ends.
    EXPECT_NEAR(smooth[0].points.front().x, 0.0f, 1e-4);
    EXPECT_NEAR(smooth[0].points.front().y, 7.0f + 4.2f, 1e-4);
    EXPECT_NEAR(smooth[0].points.back().y, 7.0f - 4.2f, 1e-4);
    EXPECT_FALSE(smooth[0].closed);
}

// Checks the arrow's geometry for a size of 10: the tip lies 0.1 px past the end, and the base 3
// px before it with its corners 2.4 px to either side. For the arrow to the right that is a tip at
// 10.1 and a base at x = 7.
TEST(ToolIcons, ArrowHeadsReachJustPastTheLineAndCollapseWithoutALength) {
    Harness h({ 100, 100 });
    struct Case {
        Vec2 start, end;
        std::vector<Vec2> head; // tip, then the base's two corners
    };
    // The upward arrow shows that the head turns with the line: its first corner is at x = 5 + 2.4
    // and its base at y = 3. The last case has no direction at all, and the head must shrink to
    // the point itself. A division by the zero length would give NaN, which fails EXPECT_NEAR.
    const Case cases[] = {
        { { 0, 0 }, { 10, 0 }, { { 10.1f, 0 }, { 7, 2.4f }, { 7, -2.4f } } },
        { { 5, 10 }, { 5, 0 }, { { 5, -0.1f }, { 7.4f, 3 }, { 2.6f, 3 } } },
        { { 4, 4 }, { 4, 4 }, { { 4, 4 }, { 4, 4 }, { 4, 4 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.end.x << ", " << c.end.y);
        const PaintRecording shapes = h.record([&](editors::Ui& ui) {
            editors::Painter painter = ui.painter();
            paint_icon_arrow(painter, { 1.4f, editors::white }, 10.0f, editors::white, c.start, c.end);
        });
        // The line is painted first and the head over it. The count is asserted because both
        // shapes are indexed below.
        ASSERT_EQ(shapes.size(), 2u);
        EXPECT_EQ(shapes[0].kind, Shape::Kind::Line);
        EXPECT_EQ(shapes[0].points, (std::vector<Vec2>{ c.start, c.end })) << "the line runs to the end";
        ASSERT_EQ(shapes[1].points.size(), 3u);
        EXPECT_TRUE(shapes[1].closed);
        EXPECT_EQ(shapes[1].stroke.width, 0.0f) << "no outline";
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(shapes[1].points[i].x, c.head[i].x, 1e-4f) << i;
            EXPECT_NEAR(shapes[1].points[i].y, c.head[i].y, 1e-4f) << i;
        }
    }
}

// Plays the part of the slider's caller: it holds the position between frames, passes it in and
// stores what the slider reports. Input queued on `h` takes effect when run() draws the next
// frames.
struct SliderRig {
    /** One frame without a click first: the toolkit's window exists from then on. */
    SliderRig() {
        h.move_to({ 150, 32 });
        run();
    }
    Harness h{ { 400, 100 } };
    float position = 0.5f;
    // Overwritten in each frame, so after run() it describes the last one, which may well report
    // no change. `reported` keeps the whole series of changes and is what the tests look at.
    ZoomSliderChange last{};
    std::vector<float> reported{};
    /** The slider at (100, 20), 110 wide: its track runs from 105 to 205. */
    void run() {
        h.frames_until_idle([&](editors::Ui& ui) {
            ImGui::SetCursorScreenPos({ 100, 20 });
            last = zoom_slider(ui, "Zoom", position, 110.0f);
            // Storing the new position here makes the next frame draw the slider where the pointer
            // put it. Without it, each frame would start again from the old value.
            if (last.changed) {
                reported.push_back(last.position);
                position = last.position;
            }
        });
    }
};

// The clicks land inside the 110 px widget but outside its track: 101 is left of 105 and 209 is
// right of 205. They must give exactly 0 and 1, not -0.04 and 1.04.
TEST(ZoomSlider, ClicksAtTheEndsGiveZeroAndOneAndDragsNeverLeaveTheRange) {
    {
        SliderRig rig;
        rig.h.click({ 101, 32 });
        rig.run();
        ASSERT_FALSE(rig.reported.empty());
        EXPECT_EQ(rig.reported.back(), 0.0f);
    }
    {
        SliderRig rig;
        rig.h.click({ 209, 32 });
        rig.run();
        ASSERT_FALSE(rig.reported.empty());
        EXPECT_EQ(rig.reported.back(), 1.0f);
    }
    {
        SliderRig rig;
        // Both drags leave the widget, to x = 390 and to x = 2, and pass through intermediate
        // positions on the way. The loop below checks each reported value and not just the last.
        // The maximum proves that the first drag reached the right end, the last value that the
        // second reached the left one.
        rig.h.drag({ 150, 32 }, { 390, 32 }, 4).drag({ 200, 32 }, { 2, 32 }, 4);
        rig.run();
        ASSERT_FALSE(rig.reported.empty());
        for (const float p : rig.reported) {
            EXPECT_GE(p, 0.0f);
            EXPECT_LE(p, 1.0f);
        }
        EXPECT_EQ(*std::max_element(rig.reported.begin(), rig.reported.end()), 1.0f);
        EXPECT_EQ(rig.reported.back(), 0.0f);
    }
}

// The caller's value is clamped for drawing: 1.7 fills the track up to 105 + 100 = 205, and -3
// leaves the fill empty at 105. The fill is still recorded then, so there are three shapes in both
// cases: track, fill and knob.
TEST(ZoomSlider, APositionOutsideTheRangeIsDrawnClamped) {
    Harness h({ 400, 100 });
    for (const auto& [drawn, fill_right] : { std::pair{ 1.7f, 205.0f }, std::pair{ -3.0f, 105.0f } }) {
        const float position = drawn;
        const PaintRecording shapes = h.record([&](editors::Ui& ui) {
            ImGui::SetCursorScreenPos({ 100, 20 });
            (void)zoom_slider(ui, "Zoom", position, 110.0f);
        });
        ASSERT_EQ(shapes.size(), 3u);
        EXPECT_EQ(shapes[0].rect, (Rect{ { 105, 30 }, { 205, 34 } })) << "the track";
        EXPECT_EQ(shapes[0].fill, (Rgba{ 20, 22, 26, 255 }));
        EXPECT_EQ(shapes[1].rect.max.x, fill_right);
        // The fill is painted at 60 % opacity: 0.6 × 255 = 153.
        EXPECT_EQ(shapes[1].fill, (Rgba{ 49, 96, 153, 153 }));
        EXPECT_EQ(shapes[2].kind, Shape::Kind::Circle);
        EXPECT_EQ(shapes[2].rounding, 5.5f);
    }
}

TEST(MenuChoiceRow, WritesItsPairOnlyWhenClicked) {
    Harness h({ 400, 300 });
    // Differs from the pairs of both rows, so a write by either of them would show in the check
    // before the click.
    std::pair<std::uint32_t, float> out{ 7, 0.25f };
    std::vector<Rect> rows;
    bool open = false;
    const auto body = [&](editors::Ui& ui) {
        // Opens the menu in the first frame and not again. A call in each frame would bring it
        // back after the click that should close it.
        if (ImGui::GetFrameCount() <= 1)
            ImGui::OpenPopup("choices");
        ImGui::SetNextWindowPos({ 20, 20 });
        // BeginPopup returns false while the menu is closed, and EndPopup may then not be called.
        // `open` thus tells after a frame whether the menu was still up, while `rows` keeps the
        // rectangles of the last frame that showed it.
        open = ImGui::BeginPopup("choices");
        if (open) {
            rows.clear();
            (void)menu_choice_row(ui, out, "Normalize", 3, -1.0f);
            // The rectangle belongs to the last item, so it is taken right after its row and
            // before the next one is submitted.
            rows.push_back({ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() });
            (void)menu_choice_row(ui, out, "Gain", 4, 6.5f);
            rows.push_back({ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() });
            ImGui::EndPopup();
        }
    };
    h.frames_until_idle(body);
    h.frame(body);
    ASSERT_TRUE(open);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(out, (std::pair<std::uint32_t, float>{ 7, 0.25f })) << "drawn, not clicked";
    h.click(rows[1].center());
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_EQ(out, (std::pair<std::uint32_t, float>{ 4, 6.5f }));
    EXPECT_FALSE(open) << "the click closed the menu";
}

// --- tips ------------------------------------------------------------------

TEST(ToolTipText, KeysAndGestureLinesAppearOnlyWhenThereIsSomethingToSay) {
    struct Case {
        std::vector<std::string> keys;
        std::optional<std::string_view> gesture;
        std::string expected;
    };
    const Case cases[] = {
        { {}, std::nullopt, "Zoom in" },
        { { "Ctrl+=" }, std::nullopt, "Zoom in\nKeys: Ctrl+=" },
        { { "Ctrl+=", "=" }, std::nullopt, "Zoom in\nKeys: Ctrl+=, =" },
        { {}, "Ctrl+wheel", "Zoom in\nMouse: Ctrl+wheel" },
        { { "=" }, "Ctrl+wheel", "Zoom in\nKeys: =\nMouse: Ctrl+wheel" },
    };
    // A line appears for the keys and for the gesture just when there is content for it. Several
    // keys share one line, joined by a comma, and the text doesn't end in a line break.
    for (const Case& c : cases)
        EXPECT_EQ(tool_tip_text_with("Zoom in", c.keys, c.gesture), c.expected);
}

// The text is looked up by action in the lent keymap. Two bindings of ZoomIn with one of Split
// between them show that other actions are left out and that the keys keep the order of the list.
TEST(ToolTipText, ReadsTheBindingsOfTheSharedKeymapInOrder) {
    const Shortcut ctrl_equals{ false, true, false, false, "=" };
    const Shortcut plus{ false, false, false, false, "+" };
    auto cell = std::make_shared<UiSharedCell>();
    {
        // The inner scope ends this borrow before the cell is lent and the tip texts read the
        // keymap from it.
        auto shared = cell->try_borrow();
        ASSERT_TRUE(shared);
        shared->keymap.bindings = { { ctrl_equals, Action::ZoomIn },
                                    { { false, false, false, false, "Z" }, Action::Split },
                                    { plus, Action::ZoomIn } };
    }
    lend_ui_shared({ cell, [] {} });
    const std::string zoom = tool_tip_text("Zoom in", static_cast<std::uint8_t>(Action::ZoomIn), std::nullopt);
    const std::string none = tool_tip_text("Zoom out", static_cast<std::uint8_t>(Action::ZoomOut), std::nullopt);
    const std::string request = tool_tip_text("Show the playhead", k_no_action, std::nullopt);
    // The three texts are built first and the cell is taken back before they are compared, so
    // nothing lent here reaches the next test.
    clear_ui_shared();
    EXPECT_EQ(zoom, "Zoom in\nKeys: " + shortcut_words(ctrl_equals) + ", " + shortcut_words(plus));
    EXPECT_EQ(none, "Zoom out") << "no binding, no Keys line";
    EXPECT_EQ(request, "Show the playhead") << "no trailing line break";
}

// Follows one button while the pointer moves and the key changes. The tip text is empty away from
// the button, and over it the text is made from the keymap as it is in that frame, so a text kept
// from an earlier hover would fail the last check.
TEST(ToolTip, IsFormattedOnlyWhileHoveredWithTheKeysBoundThen) {
    const Shortcut ctrl_equals{ false, true, false, false, "=" };
    const Shortcut plus{ false, false, false, false, "+" };
    auto cell = std::make_shared<UiSharedCell>();
    // Changes the same cell that was lent below. The borrow ends with the lambda, so the frames
    // drawn after it can read the keymap.
    const auto bind = [&](const Shortcut& key) {
        auto shared = cell->try_borrow();
        ASSERT_TRUE(shared);
        shared->keymap.bindings = { { key, Action::ZoomIn } };
    };
    lend_ui_shared({ cell, [] {} });
    Harness h({ 400, 300 });
    const ToolTip tip{ "Zoom in", static_cast<std::uint8_t>(Action::ZoomIn), "Ctrl+wheel" };
    const auto shown = [&] {
        editors::Response r;
        h.frames_until_idle([&](editors::Ui& ui) {
            ImGui::SetCursorScreenPos({ 100, 100 });
            r = tool_button(ui, static_cast<std::uint8_t>(ToolIcon::ZoomIn), false, tip);
        });
        return r.tooltip;
    };
    bind(ctrl_equals);
    h.move_to({ 300, 250 });
    EXPECT_EQ(shown(), "") << "away from the button";
    h.move_to({ 110, 110 });
    EXPECT_EQ(shown(), "Zoom in\nKeys: " + shortcut_words(ctrl_equals) + "\nMouse: Ctrl+wheel");
    bind(plus);
    // Still inside the button, which covers x from 100 to 128 and y from 100 to 124: the pointer
    // keeps hovering while the key behind the tip has changed.
    h.move_to({ 112, 110 });
    EXPECT_EQ(shown(), "Zoom in\nKeys: " + shortcut_words(plus) + "\nMouse: Ctrl+wheel") << "a rebound key at once";
    clear_ui_shared();
}

TEST(GestureHint, OnlyTheButtonsWithAMouseWayHaveOne) {
    // Raw icon numbers: an icon inserted before one of these shifts the numbers, and this set has
    // to follow. The loop checks both directions, so a hint that appears on another icon fails as
    // well as one that is lost.
    const std::set<std::uint8_t> with{ 11, 12, 23, 24, 25, 28, 29 };
    for (std::uint8_t icon = 0; icon < k_tool_icon_count; ++icon)
        EXPECT_EQ(gesture_hint(icon).has_value(), with.contains(icon)) << "icon " << int(icon);
    EXPECT_EQ(gesture_hint(24), gesture_hint(25));
    EXPECT_EQ(*gesture_hint(28), "Alt+wheel, around the pointer");
}

} // namespace
} // namespace orvella::ui
