/*
 * Checks the filters that take keys from a frame's input before widgets see them: letters played
 * as piano notes, chords bound to actions, and keys that arrive from plugin windows. The first
 * tests run the filters on plain event lists. The fixture then runs computer_piano in a second
 * window, which sends actions to the main window through a shared cell that can be borrowed by one
 * holder at a time. The last tests cover the main window with an edited field and the handing on
 * of the keymap. Throughout, both the resulting actions and the events left behind are compared,
 * in order.
 */
#include "keys/keyboard_filters.hpp"
#include "orvella/ui/keys/ui_shared.hpp"

#include <orvella/editors_testing/harness.hpp>
#include <orvella/plugins/crash_guard.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Key;
using editors::Modifiers;
using editors::testing::Harness;

// Command and ctrl go together here. Cases that need raw Control alone set the ctrl field on the
// event themselves.
Modifiers mods(bool command, bool shift = false, bool alt = false) {
    Modifiers m;
    m.command = command;
    m.ctrl = command;
    m.shift = shift;
    m.alt = alt;
    return m;
}

// Without a physical key the piano filter goes by the logical one, so most cases can leave it out.
InputEvent key(Key k, bool pressed = true, Modifiers m = {}, bool repeat = false,
               std::optional<Key> physical = std::nullopt) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = k;
    e.pressed = pressed;
    e.modifiers = m;
    e.repeat = repeat;
    e.physical_key = physical;
    return e;
}

// Copy, cut and paste arrive as events of their own kind, not as Ctrl+C and the like; only a paste
// carries text.
InputEvent clip(InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    if (kind == InputEvent::Kind::Paste)
        e.text = "pasted";
    return e;
}

// The character that a letter produces is an event separate from its key press, so tests of fields
// send both.
InputEvent typed(const char* text) {
    InputEvent e;
    e.kind = InputEvent::Kind::Text;
    e.text = text;
    return e;
}

// A compact trace of what stays in the input, to compare whole frames.
std::string trace(const std::vector<InputEvent>& events) {
    std::string out;
    for (const auto& e : events) {
        if (!out.empty())
            out += ' ';
        // Modifiers are not written, so Ctrl+S appears as "+S". A repeated press gets an r, as in
        // "+Plusr".
        switch (e.kind) {
        case InputEvent::Kind::Key:
            out += std::string(e.pressed ? "+" : "-") + std::string(editors::key_name(e.key));
            if (e.repeat)
                out += "r";
            break;
        case InputEvent::Kind::Copy: out += "copy"; break;
        case InputEvent::Kind::Cut: out += "cut"; break;
        case InputEvent::Kind::Paste: out += "paste"; break;
        case InputEvent::Kind::Text: out += "'" + e.text + "'"; break;
        default: out += "other"; break;
        }
    }
    return out;
}

TEST(PianoKeys, TakesUnmodifiedLettersByPosition) {
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        std::vector<PianoKey> played;
        const char* kept;
    };
    // A repeat is removed from the input but not reported, so a held key sounds once. In the last
    // case W and K are taken from the middle of the list while B, the text and C keep their order.
    const Case cases[] = {
        { "A down and up", { key(Key::A), key(Key::A, false) }, { { Key::A, true }, { Key::A, false } }, "" },
        { "shift passes", { key(Key::A, true, mods(false, true)) }, {}, "+A" },
        { "ctrl passes", { key(Key::S, true, mods(true)) }, {}, "+S" },
        { "repeats removed, not listed",
          { key(Key::A), key(Key::A, true, {}, true), key(Key::A, true, {}, true), key(Key::A, false) },
          { { Key::A, true }, { Key::A, false } },
          "" },
        // A layout that calls the US Q key "A" plays the note of the Q position: none.
        { "layout differs: logical A at the Q place", { key(Key::A, true, {}, false, Key::Q) }, {}, "+A" },
        { "layout differs: logical Q at the A place", { key(Key::Q, true, {}, false, Key::A) }, { { Key::A, true } }, "" },
        { "other letters and digits stay",
          { key(Key::B), key(Key::Num1), key(Key::M), key(Key::Space) }, {}, "+B +1 +M +Space" },
        { "two letters in order, the rest kept in order",
          { key(Key::B), key(Key::W), typed("x"), key(Key::K), key(Key::C) },
          { { Key::W, true }, { Key::K, true } },
          "+B 'x' +C" },
    };
    for (const auto& c : cases) {
        // The filter edits the list in place, so each case works on a copy of its events.
        auto events = c.events;
        EXPECT_EQ(take_piano_keys(events), c.played) << c.name;
        EXPECT_EQ(trace(events), c.kept) << c.name;
    }
}

TEST(BoundKeys, MatchesPressesAndClipboardEvents) {
    const Keymap orvella = Keymap::preset_bindings(KeymapPreset::Orvella);
    // Shows that a paste event is removed even where no binding for Paste exists.
    Keymap no_paste = orvella;
    std::erase_if(no_paste.bindings, [](const Binding& b) { return b.action == Action::Paste; });
    const Keymap empty{ KeymapPreset::Orvella, {}, 18 };
    struct Case {
        const char* name;
        // References to the keymaps above, which have to outlive the table.
        const Keymap& keymap;
        // Whether a text field is being edited. Then plain keys and clipboard events belong to the
        // field, while Ctrl chords still run.
        bool held;
        std::vector<InputEvent> events;
        std::vector<Action> actions;
        const char* kept;
    };
    // Running an action does not always remove its key. Ctrl+S and L run and stay visible to
    // widgets, whereas Space is removed together with its release. Repeats run zoom and undo again
    // but not save: three Plus events give three ZoomIn, two Ctrl+S events give one Save.
    const Case cases[] = {
        { "ctrl+S stays for widgets", orvella, false, { key(Key::S, true, mods(true)) }, { Action::Save }, "+S" },
        { "space and its release removed", orvella, false, { key(Key::Space), key(Key::Space, false) },
          { Action::PlayPause }, "" },
        { "space in a field stays, not run", orvella, true, { key(Key::Space) }, {}, "+Space" },
        { "zoom repeats, save once", orvella, false,
          { key(Key::Plus), key(Key::Plus, true, {}, true), key(Key::Plus, true, {}, true),
            key(Key::S, true, mods(true)), key(Key::S, true, mods(true), true) },
          { Action::ZoomIn, Action::ZoomIn, Action::ZoomIn, Action::Save },
          "+Plus +Plusr +Plusr +S +Sr" },
        { "undo repeats", orvella, false, { key(Key::Z, true, mods(true), true) }, { Action::Undo }, "+Zr" },
        { "paste outside fields runs Paste and is removed", orvella, false,
          { clip(InputEvent::Kind::Paste), key(Key::B) }, { Action::Paste }, "+B" },
        { "unbound paste removed all the same", no_paste, false, { clip(InputEvent::Kind::Paste) }, {}, "" },
        { "copy and cut in order", orvella, false,
          { clip(InputEvent::Kind::Cut), clip(InputEvent::Kind::Copy) }, { Action::Cut, Action::Copy }, "" },
        { "copy in a field copies the text", orvella, true, { clip(InputEvent::Kind::Copy) }, {}, "copy" },
        { "plain letter in a field is typed", orvella, true, { key(Key::L), typed("l") }, {}, "+L 'l'" },
        { "ctrl shortcut in a field runs", orvella, true, { key(Key::S, true, mods(true)) }, { Action::Save }, "+S" },
        { "release runs nothing", orvella, false, { key(Key::L, false) }, {}, "-L" },
        { "unbound chord", orvella, false, { key(Key::L, true, mods(true, false, true)) }, {}, "+L" },
        // Raw Control without the primary command modifier matches the plain binding.
        { "control alone plays no part", orvella, false,
          { [] { auto e = key(Key::L); e.modifiers.ctrl = true; return e; }() }, { Action::ToggleLoop }, "+L" },
        { "empty keymap keeps keys, still takes pastes", empty, false,
          { key(Key::Space), clip(InputEvent::Kind::Paste) }, {}, "+Space" },
        { "shift+L is LoopSelection", orvella, false, { key(Key::L, true, mods(false, true)) },
          { Action::LoopSelection }, "+L" },
    };
    for (const auto& c : cases) {
        auto events = c.events;
        EXPECT_EQ(take_bound_keys(events, c.keymap, c.held), c.actions) << c.name;
        EXPECT_EQ(trace(events), c.kept) << c.name;
    }
}

// The ctrl switch of a shortcut is separate from command. A binding that sets it is passed over,
// even when the event has Control down.
TEST(BoundKeys, FirstBindingWinsAndControlSwitchNeverMatches) {
    const Keymap k{ KeymapPreset::Orvella,
                    { Binding{ Shortcut{ false, true, false, false, "F5" }, Action::Stop },
                      Binding{ Shortcut{ false, false, false, false, "F5" }, Action::Record },
                      Binding{ Shortcut{ false, false, false, false, "F5" }, Action::Save } },
                    18 };
    // Two presses, one plain and one with raw Control. Both skip Stop, match Record and never
    // reach Save, which has the same chord later in the list.
    std::vector<InputEvent> events = { key(Key::F5), [] { auto e = key(Key::F5); e.modifiers.ctrl = true; return e; }() };
    EXPECT_EQ(take_bound_keys(events, k, false), (std::vector<Action>{ Action::Record, Action::Record }));
}

TEST(PluginKeys, KeysymsAndX11StatesFindTheirBindings) {
    Keymap keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
    // Added so that the F5 case finds a binding for its key and still has to reject it because of
    // the switch.
    keymap.bindings.push_back(Binding{ Shortcut{ false, true, false, false, "F5" }, Action::Record }); // control switch
    struct Case {
        std::uint32_t keysym;
        std::uint16_t state;
        std::optional<Action> action;
    };
    // The state is an X11 modifier mask: 1 is Shift, 4 Control, 8 Alt (Mod1) and 16 Mod2. So 4 |
    // 16 is Ctrl+S with Num Lock on and still saves, while 4 | 8 adds Alt and makes another chord.
    const Case cases[] = {
        { 0x20, 0, Action::PlayPause },          // Space
        { 0x73, 4, Action::Save },               // Ctrl+S
        { 0x73, 4 | 16, Action::Save },          // Num Lock (Mod2) plays no part
        { 0x6c, 0, Action::ToggleLoop },         // L
        { 0x6c, 1, Action::LoopSelection },      // Shift+L
        { 0xff50, 0, Action::GoToStart },        // Home
        { 0x53, 4, std::nullopt },               // upper-case S names no key
        { 0x6c, 4 | 8, std::nullopt },           // Ctrl+Alt+L is bound to nothing
        { 0xffc2, 0, std::nullopt },             // F5: bound only with the control switch
        { 0x12345, 0, std::nullopt },            // no key has this keysym
    };
    // The keysym is printed in hexadecimal on failure, to match the table.
    for (const auto& c : cases)
        EXPECT_EQ(plugin_key_action(keymap, c.keysym, c.state), c.action) << std::hex << c.keysym << " " << c.state;
}

// Two windows, each with its own context: the main window, whose shared
// state other windows reach, and an instrument's window.
class OtherWindow : public ::testing::Test {
protected:
    // The lent state is reached through free functions and outlives a single test, so anything
    // lent before is cleared first. The repaint callback captures this fixture.
    void SetUp() override {
        clear_ui_shared();
        lend_ui_shared({ cell, [this] { ++main_repaints; } });
    }
    // Has to run before the fixture goes away, since the callback points into it.
    void TearDown() override { clear_ui_shared(); }

    // Empties the queue as it reads it, so each step sees its own actions only. The borrow is not
    // checked, so no other one may be held during the call; it ends on return, which leaves the
    // cell free for the next frame.
    std::vector<Action> queued() {
        auto shared = cell->try_borrow();
        return std::exchange(shared->queued_actions, {});
    }

    // One frame of the instrument window: the piano filter first, then the
    // editor's side, which turns its switch into memory and takes the keys.
    struct Frame {
        std::vector<PianoKey> played;
        // Traced after the filter and before the field is drawn.
        std::string seen; // what the window's widgets still see
    };
    // The piano switch is written after computer_piano has run, so it takes effect one frame
    // later. That is why tests begin with an empty frame when they need the piano on.
    Frame frame(bool piano_on, std::vector<InputEvent> events, bool with_field = false) {
        for (auto& e : events)
            window.ui().push_event(e);
        Frame out;
        window.frame([&](editors::Ui& ui) {
            computer_piano(ui);
            out.seen = trace(ui.input().events);
            if (const auto* keys = ui.find_memory<std::vector<PianoKey>>(piano_keys_key())) {
                out.played = *keys;
                // Removed once read, or the next frame would report the same notes again.
                ui.remove_memory(piano_keys_key());
            }
            // Off is expressed by the absence of the entry, not by storing false.
            if (piano_on)
                ui.store_memory(piano_switch_key(), true);
            else
                ui.remove_memory(piano_switch_key());
            if (with_field) {
                static char text[32] = "";
                // Focus is asked for once; repeating the request each frame would disturb the
                // field being edited.
                if (!field_focused) {
                    ImGui::SetKeyboardFocusHere();
                    field_focused = true;
                }
                ImGui::InputText("##name", text, sizeof text);
            }
        });
        return out;
    }

    // No test in this fixture sets a keymap: they count on the one a new cell holds, where Ctrl+S
    // saves, Space plays and L toggles the loop.
    std::shared_ptr<UiSharedCell> cell = std::make_shared<UiSharedCell>();
    // Goes up each time the main window is asked to repaint, which it needs in order to notice a
    // queued action.
    int main_repaints = 0;
    Harness window;
    bool field_focused = false;
};

TEST_F(OtherWindow, PianoPlaysLettersAndShortcutsReachTheMainWindow) {
    // Turns the piano on for the steps that follow.
    frame(true, {});
    struct Step {
        const char* name;
        std::vector<InputEvent> events;
        std::vector<PianoKey> played;
        const char* seen;
        std::vector<Action> queued;
    };
    // The steps share one window and run in order. The piano looks first, so L plays a note
    // instead of toggling the loop; keys it does not want, such as Ctrl+S and Space, go on to the
    // keymap.
    const Step steps[] = {
        { "A plays", { key(Key::A) }, { { Key::A, true } }, "", {} },
        { "A repeats vanish", { key(Key::A, true, {}, true) }, {}, "", {} },
        { "A released", { key(Key::A, false) }, { { Key::A, false } }, "", {} },
        { "shift+A is no piano key", { key(Key::A, true, mods(false, true)) }, {}, "+A", {} },
        // L toggles the loop in the main window; here it plays.
        { "L plays, no ToggleLoop", { key(Key::L) }, { { Key::L, true } }, "", {} },
        { "by position", { key(Key::Q, true, {}, false, Key::A) }, { { Key::A, true } }, "", {} },
        { "two letters in order", { key(Key::W), key(Key::E) }, { { Key::W, true }, { Key::E, true } }, "", {} },
        { "ctrl+S queued, still seen", { key(Key::S, true, mods(true)) }, {}, "+S", { Action::Save } },
        { "space queued and removed", { key(Key::Space) }, {}, "", { Action::PlayPause } },
        { "space release removed", { key(Key::Space, false) }, {}, "", {} },
    };
    for (const auto& s : steps) {
        const int repaints = main_repaints;
        const auto f = frame(true, s.events);
        EXPECT_EQ(f.played, s.played) << s.name;
        EXPECT_EQ(f.seen, s.seen) << s.name;
        EXPECT_EQ(queued(), s.queued) << s.name;
        // One repaint for a step that queued something and none otherwise, so playing notes does
        // not wake the main window.
        EXPECT_EQ(main_repaints, repaints + (s.queued.empty() ? 0 : 1)) << s.name;
    }
}

TEST_F(OtherWindow, PianoOffForwardsBoundLetters) {
    // The window has never stored a piano switch, so L goes to the keymap: the action is queued
    // and the key stays visible.
    const auto f = frame(false, { key(Key::L) });
    EXPECT_TRUE(f.played.empty());
    EXPECT_EQ(f.seen, "+L");
    EXPECT_EQ(queued(), (std::vector<Action>{ Action::ToggleLoop }));
}

TEST_F(OtherWindow, EditedFieldKeepsItsLetters) {
    // Two frames let the field gain focus and also turn the piano on, so only the editing can
    // explain why A and L are left alone.
    frame(true, {}, true);
    frame(true, {}, true);
    const auto f = frame(true, { key(Key::A), typed("a"), key(Key::L), typed("l") }, true);
    EXPECT_TRUE(f.played.empty());
    EXPECT_EQ(f.seen, "+A 'a' +L 'l'");
    EXPECT_TRUE(queued().empty());
}

TEST_F(OtherWindow, NothingWhileTheMainWindowHoldsTheKeyboard) {
    frame(true, {});
    // The borrow is a temporary that ends with this statement, so the frame below can borrow the
    // cell itself.
    cell->try_borrow()->keyboard_taken = true;
    // One key of each sort: a note, a Ctrl chord and Space, which would otherwise be removed. All
    // three stay, and no repaint is asked for.
    const auto f = frame(true, { key(Key::A), key(Key::S, true, mods(true)), key(Key::Space) });
    EXPECT_TRUE(f.played.empty());
    EXPECT_EQ(f.seen, "+A +S +Space");
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(main_repaints, 0);
}

TEST_F(OtherWindow, BusyOrMissingSharedStateSkipsTheFrame) {
    frame(true, {});
    {
        // Held for the whole block, so the frame cannot borrow the cell. It has to be released
        // before queued() borrows again.
        auto busy = cell->try_borrow();
        const auto f = frame(true, { key(Key::A), key(Key::Space) });
        EXPECT_TRUE(f.played.empty());
        // Keys that could not be handled stay in the input; Space is not removed when its action
        // cannot be queued.
        EXPECT_EQ(f.seen, "+A +Space");
    }
    // Ends the lending only. The fixture still owns the cell, so its queue can be checked below.
    clear_ui_shared();
    const auto f = frame(true, { key(Key::A) });
    EXPECT_EQ(f.seen, "+A");
    EXPECT_TRUE(queued().empty());
}

TEST_F(OtherWindow, ASwitchOfAnotherTypeCountsAsOff) {
    // Stores an int where a bool is expected. This is done without the fixture's frame helper,
    // which would overwrite the entry, and in a frame of its own, because the switch is read in
    // the next one.
    window.frame([](editors::Ui& ui) { ui.store_memory(piano_switch_key(), 1); });
    window.ui().push_event(key(Key::A));
    std::string seen;
    window.frame([&](editors::Ui& ui) {
        computer_piano(ui);
        seen = trace(ui.input().events);
    });
    EXPECT_EQ(seen, "+A");
}

TEST(MainWindowKeys, AnEditedFieldCopiesAndTypesButCtrlShortcutsRun) {
    Harness main;
    const Keymap keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
    bool focused = false;
    const auto frame = [&](std::vector<InputEvent> events) {
        for (auto& e : events)
            main.ui().push_event(e);
        std::pair<std::vector<Action>, std::string> out;
        main.frame([&](editors::Ui& ui) {
            // This form is given no flag for an edited field; it finds that out from the UI,
            // before the field is drawn in the same frame.
            out.first = take_bound_keys(ui, keymap);
            out.second = trace(ui.input().events);
            static char text[32] = "";
            if (!focused) {
                ImGui::SetKeyboardFocusHere();
                focused = true;
            }
            ImGui::InputText("##marker", text, sizeof text);
        });
        return out;
    };
    // The field becomes active over these two frames. Without them L would toggle the loop instead
    // of being left to the field.
    frame({});
    frame({});
    EXPECT_EQ(frame({ clip(InputEvent::Kind::Copy) }), (std::pair<std::vector<Action>, std::string>{ {}, "copy" }));
    EXPECT_EQ(frame({ key(Key::L), typed("l") }), (std::pair<std::vector<Action>, std::string>{ {}, "+L 'l'" }));
    // L is released first, so the frame holds one new press, and its Ctrl chord runs despite the
    // edited field.
    EXPECT_EQ(frame({ key(Key::L, false), key(Key::S, true, mods(true)) }),
              (std::pair<std::vector<Action>, std::string>{ { Action::Save }, "-L +S" }));
}

TEST(ShareKeys, OtherWindowsAndPluginWindowsFollowTheKeymap) {
    // The forwarded keys are global to the process, so they are kept here and put back at the end
    // for other tests.
    const auto before = plugins::forwarded_keys();
    UiShared shared;
    Keymap logic = Keymap::preset_bindings(KeymapPreset::Logic);
    // Alt+F5 is bound last, so its entry can be looked for at the end of the forwarded list.
    Keymap::bind(logic, Shortcut{ false, false, false, true, "F5" }, Action::Record);
    EXPECT_TRUE(share_keys(shared, logic, true));
    EXPECT_TRUE(shared.keyboard_taken);
    EXPECT_EQ(shared.keymap, logic);
    std::vector<plugins::ForwardedKey> expected;
    // The expected list is built from the keymap's own transport keys, so it follows changes to
    // the preset.
    for (const auto& k : transport_shortcut_keys(logic))
        expected.emplace_back(k.key_code, k.modifiers);
    EXPECT_EQ(plugins::forwarded_keys(), expected);
    // A fixed value beside the derived list: 0xffc2 is the keysym of F5 and 8 the X11 bit for Alt.
    EXPECT_EQ(plugins::forwarded_keys().back(), (plugins::ForwardedKey{ 0xffc2, 8 }));
    // Another value for the last argument does not count as a change; the result speaks of the
    // keys alone.
    EXPECT_FALSE(share_keys(shared, logic, false)) << "unchanged keys are not handed on again";
    EXPECT_EQ(plugins::forwarded_keys(), expected);

    // Its one binding, Ctrl+S for Save, is no transport shortcut. The keymap has changed, so the
    // call returns true, and the forwarded list becomes empty instead of keeping the old keys.
    const Keymap none{ KeymapPreset::Orvella, { Binding{ Shortcut{ true, false, false, false, "S" }, Action::Save } }, 18 };
    EXPECT_TRUE(share_keys(shared, none, false));
    EXPECT_FALSE(shared.keyboard_taken);
    EXPECT_TRUE(plugins::forwarded_keys().empty());
    plugins::set_forwarded_keys(before);
}

} // namespace
} // namespace orvella::ui
