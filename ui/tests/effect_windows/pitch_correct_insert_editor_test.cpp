// The pitch correction editor over the parameter host of its insert on a
// track of a real document: a click on the scale keyboard writes the notes
// and the Custom scale as one undo step, and "Use this key" writes the key
// and scale as one.

#include "support/insert_editor_rig.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// The keyboard's rectangle, from its seven white keys.
std::optional<editors::Rect> keyboard(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 3.0f && s.rect.width() == 27.0f &&
            s.rect.height() == 52.0f)
            return editors::Rect{ s.rect.min, { s.rect.min.x + 196.0f, s.rect.max.y } };
    return std::nullopt;
}

TEST(PitchCorrectInsertEditor, AKeyboardClickIsOneStepThatUndoRevertsWhole) {
    test::InsertEditorRig c("pitch_correct", { { "scale", 0.0f }, { "notes", 4095.0f }, { "key", 2.0f } });
    const std::optional<editors::Rect> k = keyboard(c.record());
    ASSERT_TRUE(k);
    const std::size_t before = c.doc->history.undo_stack.size();
    c.harness.click({ k->min.x + 2.0f * 28.0f + 14.0f, k->max.y - 6.0f });  // E
    c.run();
    EXPECT_EQ(c.param("notes"), 4079.0f);
    EXPECT_EQ(c.param("scale"), 8.0f);
    EXPECT_EQ(c.param("key"), 2.0f);
    ASSERT_EQ(c.doc->history.undo_stack.size(), before + 1);
    EXPECT_FALSE(c.doc->history.merge_open);
    c.doc->history.undo();
    EXPECT_EQ(c.param("notes"), 4095.0f);
    EXPECT_EQ(c.param("scale"), 0.0f);
}

TEST(PitchCorrectInsertEditor, UseThisKeyWritesKeyAndScaleAsOneStep) {
    test::InsertEditorRig c("pitch_correct", { { "scale", 3.0f }, { "key", 0.0f } },
                            { 0.0f, 0.0f, 0.0f, 0.0f, 9.0f, 2.0f, 0.9f });
    const editors::PaintRecording rec = c.record();
    const editors::Shape* button = nullptr;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.text == "Use this key")
            button = &s;
    ASSERT_NE(button, nullptr);
    const std::size_t before = c.doc->history.undo_stack.size();
    c.harness.click(button->rect.center());
    c.run();
    EXPECT_EQ(c.param("key"), 9.0f);
    EXPECT_EQ(c.param("scale"), 2.0f);
    ASSERT_EQ(c.doc->history.undo_stack.size(), before + 1);
    c.doc->history.undo();
    EXPECT_EQ(c.param("key"), 0.0f);
    EXPECT_EQ(c.param("scale"), 3.0f);
}

} // namespace
} // namespace orvella::ui
