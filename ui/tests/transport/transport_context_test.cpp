/*
 * Checks the helpers the transport's parts share: tooltips built from an action's label and
 * shortcut, the status chip's fill and padding, and the flags that open windows. Tooltips are
 * compared as whole strings in English and French, while the chip is recorded as shapes and
 * measured. The interface language outlives a single test, so the French one must put English
 * back.
 */
#include "transport/transport_context.hpp"

#include <orvella/editors/text/interface_language.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::Rgba;

// A destructor does the reset so that it also happens when a failed ASSERT returns from the test
// early.
struct EnglishAfter {
    ~EnglishAfter() { editors::set_language(editors::InterfaceLanguage::English); }
};

Binding bind(Action action, std::string key, bool command, bool shift) {
    Binding binding;
    binding.action = action;
    binding.shortcut.key = std::move(key);
    binding.shortcut.command = command;
    binding.shortcut.shift = shift;
    return binding;
}

TEST(ActionTooltip, NamesTheFirstBindingOfTheAction) {
    const Binding ctrl_shift_r = bind(Action::Record, "R", true, true);
    const Binding f9 = bind(Action::Record, "F9", false, false);
    const Binding other = bind(Action::Stop, "Space", false, false);
    struct Case {
        const char* what;
        std::vector<Binding> bindings;
        const char* expected;
    };
    // List order decides between two bindings of one action, so F9 loses. In the first case a
    // binding of Stop comes first and must be passed over.
    const Case cases[] = {
        { "bound", { other, ctrl_shift_r }, "Record (Ctrl+Shift+R)" },
        { "unbound", { other }, "Record" },
        { "two bindings", { ctrl_shift_r, f9 }, "Record (Ctrl+Shift+R)" },
    };
    ASSERT_EQ(action_label(Action::Record), "Record");
    for (const Case& c : cases) {
        EXPECT_EQ(action_tooltip(c.bindings, false, Action::Record), c.expected) << c.what;
    }
}

TEST(ActionTooltip, TranslatesTheLabelAndTheShortcutAsFrenchKeyboardsNameIt) {
    EnglishAfter english_after;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    const std::string label(editors::tr(action_label(Action::Save)));
    // Without a real translation the next check would pass on the English label and prove nothing
    // about translating.
    ASSERT_NE(label, action_label(Action::Save));
    // Shift is "Maj" there; the letter is the key's own.
    EXPECT_EQ(action_tooltip({ bind(Action::Save, "R", true, true) }, false, Action::Save), label + " (Ctrl+Maj+R)");
}

TEST(StatusChip, FillsAFaintRoundedFrameOfItsColour) {
    // Alpha 36 is about 14 % of 255, and the colour is multiplied by it too: 220 becomes 31, 70
    // becomes 10 and 60 becomes 8.
    EXPECT_EQ(status_chip_fill(Rgba::rgb(220, 70, 60)), (Rgba{ 31, 10, 8, 36 }));

    editors::testing::Harness h;
    const auto shapes = h.record([](editors::Ui& ui) { status_chip(ui, "12 ms", Rgba::rgb(220, 70, 60), "Latency"); });
    // The chip's first rectangle is taken as its frame and the first text as its label.
    const auto fill = std::find_if(shapes.begin(), shapes.end(),
                                   [](const editors::Shape& s) { return s.kind == editors::Shape::Kind::Rect; });
    const auto text = std::find_if(shapes.begin(), shapes.end(),
                                   [](const editors::Shape& s) { return s.kind == editors::Shape::Kind::Text; });
    ASSERT_NE(fill, shapes.end());
    ASSERT_NE(text, shapes.end());
    EXPECT_EQ(fill->fill, (Rgba{ 31, 10, 8, 36 }));
    EXPECT_EQ(fill->rounding, 9.0f);
    EXPECT_EQ(text->text, "12 ms");
    EXPECT_EQ(text->font.size, 11.5f);
    EXPECT_EQ(text->fill, Rgba::rgb(220, 70, 60));
    // All four sides are measured, so the frame must fit the text exactly: 8 points left and
    // right, 3 above and below.
    EXPECT_FLOAT_EQ(text->rect.min.x - fill->rect.min.x, 8.0f);
    EXPECT_FLOAT_EQ(text->rect.min.y - fill->rect.min.y, 3.0f);
    EXPECT_FLOAT_EQ(fill->rect.max.x - text->rect.max.x, 8.0f);
    EXPECT_FLOAT_EQ(fill->rect.max.y - text->rect.max.y, 3.0f);
}

TEST(WindowFlags, AreAbsentUntilSetAndSharedAcrossWindows) {
    editors::testing::Harness h;
    bool before = true;
    bool after = false;
    h.frame([&](editors::Ui& ui) {
        before = window_flag(ui, k_metronome_window_open);
        ImGui::PushID("elsewhere");
        // Set under another ImGui ID and read after it is popped: the flag's key must not depend
        // on the ID stack, or one window could not open another's.
        set_window_flag(ui, k_metronome_window_open, true);
        ImGui::PopID();
        after = window_flag(ui, k_metronome_window_open);
    });
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

} // namespace
} // namespace orvella::ui
