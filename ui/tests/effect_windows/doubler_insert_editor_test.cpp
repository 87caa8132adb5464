// The doubler's and the pitch shifter's editors over the parameter host of
// their insert on a track of a real document, in the headless harness: a
// dot's drag writes the width and the delay as one undo step, and a
// right-click on the keyboard gives a silent voice B its interval and its
// level as one, and opens no parameter menu.

#include "support/insert_editor_rig.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <optional>

namespace orvella::ui {
namespace {

TEST(DoublerInsertEditor, ADotDragIsOneStepForTheWidthAndTheDelayThatUndoReverts) {
    test::InsertEditorRig d("doubler", { { "drift", 0.0f }, { "width", 100.0f }, { "delay", 10.0f } });
    const editors::PaintRecording rec = d.record();
    std::optional<editors::Rect> field;
    std::optional<editors::Vec2> left_dot;
    for (const editors::Shape& s : rec) {
        if (!field && s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 220.0f)
            field = s.rect;
        // The left double: 13 px (delay 10 ms) above the base line.
        if (field && !left_dot && s.kind == editors::Shape::Kind::Circle && s.rounding == 13.0f &&
            s.rect.center().x < field->center().x)
            left_dot = s.rect.center();
    }
    ASSERT_TRUE(field);
    ASSERT_TRUE(left_dot);
    const float cx = field->center().x;
    const float hs = field->width() / 2.0f - 70.0f;
    const float y0 = field->min.y + 124.0f;
    const std::size_t before = d.doc->history.undo_stack.size();
    d.harness.drag(*left_dot, { cx - 0.5f * hs, y0 - 39.0f }, 6);
    d.run();
    EXPECT_NEAR(d.param("width"), 50.0f, 0.01f);
    EXPECT_NEAR(d.param("delay"), 30.0f, 0.01f);
    ASSERT_EQ(d.doc->history.undo_stack.size(), before + 1);
    EXPECT_FALSE(d.doc->history.merge_open);
    d.doc->history.undo();
    EXPECT_EQ(d.param("width"), 100.0f);
    EXPECT_EQ(d.param("delay"), 10.0f);
}

TEST(PitchInsertEditor, ARightClickGivesASilentVoiceBItsIntervalAndLevelInOneStep) {
    test::InsertEditorRig p("pitch", { { "b_level", 0.0f }, { "b_semis", -12.0f } });
    const editors::PaintRecording rec = p.record();
    std::optional<editors::Rect> keyboard;
    for (const editors::Shape& s : rec)
        if (!keyboard && s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 112.0f)
            keyboard = s.rect;
    ASSERT_TRUE(keyboard);
    // Key +7: white key 19 of 29, clicked low, under the black keys' ends.
    const float w = (keyboard->width() - 20.0f) / 29.0f;
    const editors::Vec2 at{ keyboard->min.x + 10.0f + 18.5f * w, keyboard->max.y - 14.0f };
    const std::size_t before = p.doc->history.undo_stack.size();
    p.harness.click(at, editors::PointerButton::Secondary);
    // The keyboard carries no parameter menu: the right-click opens none.
    bool menu = false;
    const auto body = [&](editors::Ui& ui) {
        p.draw(ui);
        menu = menu || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    };
    p.harness.frames_until_idle(body);
    p.harness.frame(body);
    EXPECT_FALSE(menu);
    EXPECT_EQ(p.param("b_semis"), 7.0f);
    EXPECT_EQ(p.param("b_level"), 100.0f);
    ASSERT_EQ(p.doc->history.undo_stack.size(), before + 1);
    p.doc->history.undo();
    EXPECT_EQ(p.param("b_semis"), -12.0f);
    EXPECT_EQ(p.param("b_level"), 0.0f);
}

} // namespace
} // namespace orvella::ui
