// The capture of a new shortcut: which press it takes out of a frame's
// input, what the press binds, and the notice that names the action that
// lost its key.
#include "support/key_events.hpp"
#include "windows/preferences/preferences_window.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Key;
using editors::Modifiers;
using test::key_event;

// Typed text arrives as an event of its own, apart from the key press that produced it, which is
// why the capture has two events to remove.
InputEvent text_event(std::string text) {
    InputEvent e;
    e.kind = InputEvent::Kind::Text;
    e.text = std::move(text);
    return e;
}

// count_if returns a signed difference, so the cast lets callers compare with unsigned literals.
std::size_t bindings_of(const Keymap& keymap, Action action) {
    return static_cast<std::size_t>(std::count_if(keymap.bindings.begin(), keymap.bindings.end(),
                                                  [&](const Binding& b) { return b.action == action; }));
}

// Returns the first match in list order, or nothing when the shortcut is free.
std::optional<Action> holder(const Keymap& keymap, const Shortcut& shortcut) {
    for (const Binding& b : keymap.bindings)
        if (b.shortcut == shortcut)
            return b.action;
    return std::nullopt;
}

TEST(ShortcutCapture, TheFirstPressAndTheTextItTypedLeaveTheInput) {
    // The S press at index 2 and its text at index 3 should go. Left are the text "a", the release
    // of A, the release of S and the press of D: four events in their old order.
    std::vector<InputEvent> events{ text_event("a"), key_event(Key::A, false), key_event(Key::S, true),
                                    text_event("s"), key_event(Key::S, false), key_event(Key::D, true) };
    const auto press = take_capture_press(events);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->key, Key::S);
    // What came before stays, the later press stays for the frame.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].text, "a");
    EXPECT_EQ(events[1].key, Key::A);
    // This is the release of S; only the press and its text are taken, so the release still
    // reaches whoever reads the input next.
    EXPECT_FALSE(events[2].pressed);
    EXPECT_EQ(events[3].key, Key::D);

    // With no press among the events nothing is captured, and even the text stays where it was.
    std::vector<InputEvent> releases{ key_event(Key::S, false), text_event("x") };
    EXPECT_FALSE(take_capture_press(releases));
    EXPECT_EQ(releases.size(), 2u);
}

TEST(ShortcutCapture, TheShortcutTakesCommandShiftAndAltButNeverTheControlFlag) {
    // The modifiers come from ctrl_held, yet the shortcut is expected with command set and ctrl
    // clear.
    Modifiers all = test::ctrl_held();
    all.shift = all.alt = true;
    const Shortcut s = captured_shortcut({ Key::F5, all });
    EXPECT_EQ(s, (Shortcut{ .command = true, .ctrl = false, .shift = true, .alt = true, .key = "F5" }));
}

// One press with its outcome; saves is both the expected return value and whether the keymap may
// change.
struct CaptureCase {
    const char* name;
    KeyPress press;
    bool saves;
    /** The notice after the capture; "keep" leaves the earlier one. */
    std::optional<std::string> notice;
};

TEST(ShortcutCapture, ThePressBindsTheAwaitedActionAndTheNoticeNamesTheLoser) {
    editors::set_language(editors::InterfaceLanguage::English);
    Modifiers shift;
    shift.shift = true;
    const Keymap start = Keymap::preset_bindings(KeymapPreset::Orvella);
    const Shortcut ctrl_s{ .command = true, .key = "S" };
    // The first case needs a loser to name: if Save did not hold Ctrl+S in the preset, the
    // expected notice would make no sense.
    ASSERT_EQ(holder(start, ctrl_s), Action::Save);
    // A notice left by an earlier capture.
    const std::string earlier = "F2 was used by \"Undo\"; it now runs \"Redo\".";
    const CaptureCase cases[] = {
        { "another action's key", { Key::S, test::ctrl_held() }, true,
          "Ctrl+S was used by \"Save\"; it now runs \"Export…\"." },
        { "an unused key clears the notice", { Key::F9, test::ctrl_held() }, true, std::nullopt },
        { "Escape alone cancels", { Key::Escape, {} }, false, earlier },
        { "Shift+Escape binds", { Key::Escape, shift }, true, std::nullopt },
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy of the preset, so a key bound by one case is not already
        // taken in the next.
        Keymap keymap = start;
        PreferencesWindowState state;
        state.capturing = Action::Export;
        // Set before every capture, so a cleared notice can be told from one that was left alone.
        state.status_message = earlier;
        EXPECT_EQ(finish_capture(state, keymap, c.press), c.saves);
        EXPECT_FALSE(state.capturing) << "one press ends the capture";
        EXPECT_EQ(state.status_message, c.notice);
        const Shortcut shortcut = captured_shortcut(c.press);
        // After a save the key must belong to Export; after a cancel its holder, if there is one,
        // must be the same as in the preset.
        EXPECT_EQ(holder(keymap, shortcut), c.saves ? std::optional(Action::Export) : holder(start, shortcut));
        if (!c.saves) {
            // Comparing the whole keymap also catches a change to bindings other than the pressed
            // key's.
            EXPECT_EQ(keymap, start);
        }
    }
}

TEST(ShortcutCapture, TheActionsOwnKeyShowsNoNoticeAndLeavesOneBinding) {
    Keymap keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
    ASSERT_EQ(bindings_of(keymap, Action::Save), 1u);
    PreferencesWindowState state;
    state.capturing = Action::Save;
    // Save captures the key it already has. That counts as a save, but nobody lost the key, so no
    // notice appears, and the binding is not added a second time.
    EXPECT_TRUE(finish_capture(state, keymap, { Key::S, test::ctrl_held() }));
    EXPECT_FALSE(state.status_message);
    EXPECT_EQ(bindings_of(keymap, Action::Save), 1u);

    // A fresh state awaits no action, so the same press that saved above is refused here.
    PreferencesWindowState idle;
    EXPECT_FALSE(finish_capture(idle, keymap, { Key::S, test::ctrl_held() })) << "no awaited action, no change";
}

TEST(ShortcutCapture, TheNoticeSpeaksTheInterfaceLanguage) {
    // Declared before the switch to French and alive until the test ends, so its destructor runs
    // even if the ASSERT below returns early.
    editors::testing::EnglishAfter restore;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    // The arguments are the shortcut, the action that loses it and the action that gains it;
    // swapping the last two would reverse the sentence. The command flag is written as Ctrl.
    EXPECT_EQ(reassignment_notice({ .command = true, .key = "S" }, Action::Save, Action::Export),
              "Ctrl+S servait à « Enregistrer » ; il lance maintenant « Exporter… ».");
}

} // namespace
} // namespace orvella::ui
