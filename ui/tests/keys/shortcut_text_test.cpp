/*
 * Checks how a shortcut is written for the user and how it is matched against a frame's input
 * events. The text half runs tables of chords through shortcut_text in words and in symbols, in
 * English and then in French. The matching half passes event lists to consume_binding, which
 * erases matching presses in place and returns whether it found one. Both halves build their
 * shortcuts with chord(), whose key is a case-sensitive name that may also be unknown.
 */
#include "keys/shortcut_text.hpp"
#include "support/key_events.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Key;
using editors::Modifiers;
using test::key_event;

// The flags run command, ctrl, shift, alt, so chord("S", true, false, true) is command and shift
// with S.
Shortcut chord(const char* key, bool command = false, bool ctrl = false, bool shift = false, bool alt = false) {
    return Shortcut{ command, ctrl, shift, alt, key };
}

// Words and symbols share one modifier order: ctrl, command, alt, shift, then the key.
TEST(ShortcutText, WordsAndSymbolsInModifierOrder) {
    struct Case {
        Shortcut shortcut;
        const char* words;
        const char* symbols;
    };
    // In words, command and ctrl both read "Ctrl", so a chord with both gives "Ctrl+Ctrl+S"; only
    // the symbols tell them apart. Named punctuation becomes its character ("Comma" gives ","),
    // while "Quote" keeps its name.
    const Case cases[] = {
        { chord("S", true, false, true), "Ctrl+Shift+S", "\u2318\u21E7S" },
        { chord("Minus", false, false, false, true), "Alt+\u2212", "\u2325\u2212" },
        { chord("S", true, true), "Ctrl+Ctrl+S", "\u2303\u2318S" },
        { chord("Down", true, true, true, true), "Ctrl+Ctrl+Alt+Shift+\u23F7", "\u2303\u2318\u2325\u21E7\u23F7" },
        { chord("Left"), "\u23F4", "\u23F4" },
        { chord("Right"), "\u23F5", "\u23F5" },
        { chord("Up", false, false, false, true), "Alt+\u23F6", "\u2325\u23F6" },
        { chord("Comma", true), "Ctrl+,", "\u2318," },
        { chord("Backtick"), "`", "`" },
        { chord("Backslash"), "\\", "\\" },
        { chord("Equals", true, false, true), "Ctrl+Shift+=", "\u2318\u21E7=" },
        { chord("OpenCurlyBracket"), "{", "{" },
        { chord("Space"), "Space", "Space" },
        { chord("F11"), "F11", "F11" },
        { chord("0", false, false, true, true), "Alt+Shift+0", "\u2325\u21E70" },
        { chord("Quote", false, false, false, true), "Alt+Quote", "\u2325Quote" },
        // Unknown names (names are case-sensitive) stay as typed.
        { chord("Hyper", true), "Ctrl+Hyper", "\u2318Hyper" },
        { chord("comma"), "comma", "comma" },
        { chord(""), "", "" },
    };
    for (const auto& c : cases) {
        // The two checks also cover both overloads: a bare Shortcut here and a whole Binding
        // below. The flag selects symbols when true.
        EXPECT_EQ(shortcut_text(c.shortcut, false), c.words) << c.shortcut.key;
        EXPECT_EQ(shortcut_text(Binding{ c.shortcut, Action::Save }, true), c.symbols) << c.shortcut.key;
    }
}

// The language is set for the interface as a whole, not passed to shortcut_text, so the guard is
// created before the switch and lives to the end of the test.
TEST(ShortcutText, FrenchNamesTheKeysAsFrenchKeyboardsPrintThem) {
    editors::testing::EnglishAfter restore;
    editors::set_language(editors::InterfaceLanguage::French);
    struct Case {
        Shortcut shortcut;
        const char* words;
        const char* symbols;
    };
    // Only the words for shift and for named keys change, with shift as "Maj"; the modifier
    // symbols stay the same. Key names are translated in the symbol form too.
    const Case cases[] = {
        // "Delete" alone is the command "Supprimer": the key is "Suppr".
        { chord("Delete", true, false, true), "Ctrl+Maj+Suppr", "\u2318\u21E7Suppr" },
        { chord("Escape"), "\u00C9chap", "\u00C9chap" },
        { chord("Space", false, false, true), "Maj+Espace", "\u21E7Espace" },
        { chord("Enter", false, false, false, true), "Alt+Entr\u00E9e", "\u2325Entr\u00E9e" },
        { chord("Backspace", true), "Ctrl+Retour arri\u00E8re", "\u2318Retour arri\u00E8re" },
        { chord("Tab", false, false, true), "Maj+Tab", "\u21E7Tab" },
        { chord("Insert"), "Inser", "Inser" },
        { chord("Home"), "D\u00E9but", "D\u00E9but" },
        { chord("End", true, true, true), "Ctrl+Ctrl+Maj+Fin", "\u2303\u2318\u21E7Fin" },
        { chord("PageUp"), "Pg pr\u00E9c.", "Pg pr\u00E9c." },
        { chord("PageDown", true), "Ctrl+Pg suiv.", "\u2318Pg suiv." },
        { chord("Copy"), "Copier", "Copier" },
        { chord("Cut"), "Couper", "Couper" },
        { chord("Paste"), "Coller", "Coller" },
        { chord("Quote", false, false, false, true), "Alt+Apostrophe", "\u2325Apostrophe" },
        // Letters, digits, function keys, arrows and punctuation read the same.
        { chord("S", true, false, true), "Ctrl+Maj+S", "\u2318\u21E7S" },
        { chord("F11"), "F11", "F11" },
        { chord("0", false, false, true, true), "Alt+Maj+0", "\u2325\u21E70" },
        { chord("Down", false, false, true), "Maj+\u23F7", "\u21E7\u23F7" },
        { chord("Minus", true), "Ctrl+\u2212", "\u2318\u2212" },
        // A name that names no key stays as typed, even a French one.
        { chord("Suppr", true), "Ctrl+Suppr", "\u2318Suppr" },
        { chord(""), "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortcut_text(c.shortcut, false), c.words) << c.shortcut.key;
        EXPECT_EQ(shortcut_text(c.shortcut, true), c.symbols) << c.shortcut.key;
    }
    // Gives the key's name alone, without modifiers, in the language now set.
    EXPECT_EQ(key_display_text("Delete"), "Suppr");
    EXPECT_EQ(key_display_text("Comma"), ",");
}

// One fixed list of six events is matched against various shortcuts. Releases must survive, and
// every matching press must go, not just the first.
TEST(ConsumeBinding, RemovesOnlyMatchingPresses) {
    const Modifiers none{};
    Modifiers alt{};
    alt.alt = true;
    Modifiers ctrl_only{};
    ctrl_only.ctrl = true;
    // Has ctrl set along with command, so matching chord("S", true) shows that the additional ctrl
    // does not prevent a match.
    Modifiers command{};
    command.command = true;
    command.ctrl = true;
    // Positions used by `kept`: 0 F11 press, 1 F11 release, 2 F11 with alt, 3 F11 with ctrl, 4 F11
    // press again, 5 S with command.
    const std::vector<InputEvent> frame = {
        key_event(Key::F11, true, none),      key_event(Key::F11, false, none),
        key_event(Key::F11, true, alt),       key_event(Key::F11, true, ctrl_only),
        key_event(Key::F11, true, none),      key_event(Key::S, true, command),
    };
    struct Case {
        Shortcut shortcut;
        bool removed;
        std::vector<std::size_t> kept; // indexes into `frame`
    };
    // Plain F11 removes 0, 3 and 4: the ctrl held in 3 is ignored, but the alt in 2 is not. A
    // shortcut that itself asks for ctrl removes nothing here, not even 3. Unknown names and wrong
    // case ("f11") match no event.
    const Case cases[] = {
        // The raw Control state plays no part: only command, shift and alt.
        { chord("F11"), true, { 1, 2, 5 } },
        { chord("F11", false, false, false, true), true, { 0, 1, 3, 4, 5 } },
        { chord("S", true), true, { 0, 1, 2, 3, 4 } },
        { chord("S", true, true), false, { 0, 1, 2, 3, 4, 5 } },
        { chord("F11", false, true), false, { 0, 1, 2, 3, 4, 5 } },
        { chord("Hyper"), false, { 0, 1, 2, 3, 4, 5 } },
        { chord("f11"), false, { 0, 1, 2, 3, 4, 5 } },
        { chord("F12"), false, { 0, 1, 2, 3, 4, 5 } },
    };
    for (const auto& c : cases) {
        // consume_binding edits the list it is given, so each case works on a copy and `frame`
        // stays as the reference.
        auto events = frame;
        EXPECT_EQ(consume_binding(Binding{ c.shortcut, Action::ToggleFullscreen }, events), c.removed)
            << c.shortcut.key;
        // Stops the test on a wrong size, which keeps events[i] below within range.
        ASSERT_EQ(events.size(), c.kept.size()) << c.shortcut.key;
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            const auto& want = frame[c.kept[i]];
            EXPECT_EQ(events[i].key, want.key) << c.shortcut.key << " " << i;
            EXPECT_EQ(events[i].pressed, want.pressed) << c.shortcut.key << " " << i;
            EXPECT_EQ(events[i].modifiers, want.modifiers) << c.shortcut.key << " " << i;
        }
    }
}

// The text event carries the same letter as the shortcut, yet only the key press is taken. The
// remaining events keep their order.
TEST(ConsumeBinding, LeavesOtherEventKinds) {
    InputEvent text;
    text.kind = InputEvent::Kind::Text;
    text.text = "s";
    InputEvent copy;
    copy.kind = InputEvent::Kind::Copy;
    std::vector<InputEvent> events = { text, copy, key_event(Key::S, true) };
    EXPECT_TRUE(consume_binding(chord("S"), events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::Text);
    EXPECT_EQ(events[1].kind, InputEvent::Kind::Copy);
}

} // namespace
} // namespace orvella::ui
