/*
 * Exercises the UI state that is lent out globally and reached by queue_action and shortcut_label
 * without passing it along. Both calls borrow the shared cell for a moment, so they do nothing
 * useful while someone else holds it: an action is dropped and a label list comes back empty. The
 * tests therefore confine their own borrows to inner blocks before calling either.
 */
#include "orvella/ui/keys/ui_shared.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// Lends a fresh cell for the length of a test and clears it on the way out. The repaint callback
// captures `this`, so it must not remain lent after the object is gone.
struct LentState {
    std::shared_ptr<UiSharedCell> cell = std::make_shared<UiSharedCell>();
    int repaints = 0;
    LentState() {
        clear_ui_shared();
        lend_ui_shared({ cell, [this] { ++repaints; } });
    }
    ~LentState() { clear_ui_shared(); }
};

TEST(UiShared, QueuedActionsAreDroppedWhileTheStateIsBusy) {
    clear_ui_shared();
    queue_action(Action::Save); // no main window yet: nothing to reach, nothing breaks

    LentState lent;
    queue_action(Action::Save);
    {
        auto busy = lent.cell->try_borrow();
        ASSERT_TRUE(busy);
        // `busy` still holds the cell, so Undo is lost rather than kept for later.
        queue_action(Action::Undo);
        EXPECT_TRUE(shortcut_label(Action::Save).empty());
    }
    queue_action(Action::Redo);
    auto shared = lent.cell->try_borrow();
    EXPECT_EQ(shared->queued_actions, (std::vector<Action>{ Action::Save, Action::Redo }));
    // One repaint each for Save and Redo; the dropped Undo asked for none.
    EXPECT_EQ(lent.repaints, 2);
}

TEST(UiShared, ShortcutLabelsFollowTheKeymapOrder) {
    LentState lent;
    {
        auto shared = lent.cell->try_borrow();
        // The flags run command, ctrl, shift, alt. Two actions are bound twice, and their labels
        // must come out in this list's order.
        shared->keymap.bindings = {
            { { true, false, true, false, "S" }, Action::SaveAs },
            { { false, false, false, false, "Space" }, Action::PlayPause },
            { { true, true, false, true, "F2" }, Action::SaveAs },
            { { false, false, false, true, "Minus" }, Action::ZoomOut },
            { { false, false, false, false, "Left" }, Action::ZoomOut },
        };
    }
    EXPECT_EQ(shortcut_label(Action::ZoomOut), (std::vector<std::string>{ "Alt+\u2212", "\u23F4" }));
    EXPECT_EQ(shortcut_label(Action::SaveAs), (std::vector<std::string>{ "Ctrl+Shift+S", "Ctrl+Ctrl+Alt+F2" }));
    EXPECT_EQ(shortcut_label(Action::PlayPause), (std::vector<std::string>{ "Space" }));
    EXPECT_TRUE(shortcut_label(Action::Undo).empty());
}

} // namespace
} // namespace orvella::ui
