/*
 * Checks how actions get their key chords: the names of actions, the presets, and how a keymap is
 * upgraded, rebound, reset and turned into transport key codes. Many tests take a fresh preset,
 * change that local copy and compare bindings by index, because order is part of what is promised:
 * preset order first, with new or rebound chords at the end. chord, bind and of_chord are shared
 * by the tests, which keep no common state. The binding counts and the generation 18 are written
 * out, so a change to the defaults has to be made here too.
 */
#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/keymap.hpp"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace orvella::ui {
namespace {

// A tuple supplies both equality and the ordering that std::set needs. All four switches take
// part, so chords with the same key but different switches stay distinct.
auto chord(const Shortcut& s) { return std::tuple(s.key, s.command, s.ctrl, s.shift, s.alt); }

// The control switch is fixed at false; tests that need it spell out a Shortcut. Note the order of
// the flags: command, shift, alt.
Binding bind(Action action, const char* key, bool command = false, bool shift = false, bool alt = false) {
    return Binding{ Shortcut{ command, false, shift, alt, key }, action };
}

TEST(Actions, IdentifiersReadBackAndMatchExactly) {
    // The cast relies on the action values running from 0 to k_action_count - 1 without gaps.
    for (std::size_t i = 0; i < k_action_count; ++i) {
        const auto action = static_cast<Action>(i);
        EXPECT_EQ(action_from_identifier(action_identifier(action)), action) << i;
    }
    struct Case {
        const char* text;
        std::optional<Action> expect;
    };
    const Case cases[] = {
        { "NewProject", Action::NewProject }, { "Save", Action::Save },
        { "ToggleFullscreen", Action::ToggleFullscreen }, { "NextPlaylist", Action::NextPlaylist },
        { "save", std::nullopt }, { "Save ", std::nullopt }, { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(action_from_identifier(c.text), c.expect) << c.text;
}

TEST(KeymapPresets, SharedThenOwnThenFullScreenWithEveryChordOnce) {
    struct Case {
        KeymapPreset preset;
        std::size_t own;
        Binding first_own;
    };
    const Case cases[] = {
        { KeymapPreset::Orvella, 21, bind(Action::GroupTracks, "G", true) },
        { KeymapPreset::ProTools, 14, bind(Action::Split, "E", true) },
        { KeymapPreset::Logic, 12, bind(Action::Split, "T", true) },
        { KeymapPreset::Reaper, 15, bind(Action::GroupTracks, "G", true) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.preset));
        const Keymap k = Keymap::preset_bindings(c.preset);
        EXPECT_EQ(k.preset, c.preset);
        EXPECT_EQ(k.version, 18u);
        // The list is 83 shared bindings, then the preset's own, then full screen. Orvella has 83
        // + 21 + 1 = 105, so its own start at index 83 and full screen is at 104.
        ASSERT_EQ(k.bindings.size(), 83 + c.own + 1);
        EXPECT_EQ(k.bindings[0], bind(Action::NewProject, "N", true));
        EXPECT_EQ(k.bindings[3], bind(Action::SaveAs, "S", true, true));
        EXPECT_EQ(k.bindings[82], bind(Action::RouteToNewBus, "B", true, true));
        EXPECT_EQ(k.bindings[83], c.first_own);
        EXPECT_EQ(k.bindings.back(), bind(Action::ToggleFullscreen, "F11"));
        std::set<decltype(chord(Shortcut{}))> chords;
        for (const auto& b : k.bindings) {
            EXPECT_FALSE(b.shortcut.ctrl);
            // insert reports false when the chord is already in the set, which is how a second use
            // of it is found.
            EXPECT_TRUE(chords.insert(chord(b.shortcut)).second)
                << "chord bound twice: " << b.shortcut.key << " " << action_identifier(b.action);
        }
    }
}

TEST(KeymapUpgrade, AddsLaterDefaultsWhereTheChordIsFree) {
    // An old keymap whose user bound Ctrl+M to the mixer and Ctrl+W elsewhere.
    Keymap old{ KeymapPreset::Orvella,
                { bind(Action::ShowMixer, "M", true), bind(Action::Quit, "W", true),
                  bind(Action::ShowMixer, "M", true, true) },
                4 };
    // The upgrade works in place. The user's three bindings keep their positions, even the one
    // whose action changes, and added defaults follow from index 3.
    Keymap::upgrade(old);
    EXPECT_EQ(old.version, 18u);
    EXPECT_EQ(old.bindings[0], bind(Action::DetachMixer, "M", true)) << "Ctrl+M now detaches";
    EXPECT_EQ(old.bindings[1], bind(Action::Quit, "W", true)) << "the user's Ctrl+W stays";
    EXPECT_EQ(old.bindings[2].action, Action::ShowMixer) << "only Ctrl+M alone changes";
    EXPECT_EQ(old.bindings[3], bind(Action::DetachPianoRoll, "P", true));
    EXPECT_EQ(old.bindings[4], bind(Action::ToggleFullscreen, "F11"));
    EXPECT_EQ(old.bindings[5], bind(Action::AddTracks, "N", true, true));
    EXPECT_EQ(old.bindings[6], bind(Action::ToggleGroups, "G", true, true));
    EXPECT_EQ(old.bindings[7], bind(Action::NewProjectTab, "N", true, false, true));
    std::size_t ctrl_m = 0, close_tab = 0;
    for (const auto& b : old.bindings) {
        // Save is only a filler here: bind is called for its shortcut, and the action is not
        // compared. The count shows that no second Ctrl+M was added beside the changed one.
        ctrl_m += chord(b.shortcut) == chord(bind(Action::Save, "M", true).shortcut);
        close_tab += b.action == Action::CloseTab;
    }
    EXPECT_EQ(ctrl_m, 1u);
    EXPECT_EQ(close_tab, 0u) << "Ctrl+W was taken";

    // A keymap at the current generation, or above it, keeps its bindings.
    for (std::uint32_t version : { 18u, 30u }) {
        Keymap k{ KeymapPreset::Logic, { bind(Action::Save, "S", true) }, version };
        Keymap::upgrade(k);
        // A version above the current one is brought down to 18 as well. The single binding also
        // shows that missing defaults are not filled in at this generation.
        EXPECT_EQ(k, (Keymap{ KeymapPreset::Logic, { bind(Action::Save, "S", true) }, 18 }));
    }

    // A keymap of generation 9 lacking only the later shared bindings gets all of them.
    Keymap nine = Keymap::preset_bindings(KeymapPreset::Orvella);
    // Removes indices 36 to 82, 47 of the 83 shared bindings, and leaves 105 - 47 = 58. The
    // upgrade must bring back all 47; only the total is compared, as added bindings go to the end.
    nine.bindings.erase(nine.bindings.begin() + 36, nine.bindings.begin() + 83);
    nine.version = 9;
    Keymap::upgrade(nine);
    EXPECT_EQ(nine.bindings.size(), Keymap::preset_bindings(KeymapPreset::Orvella).bindings.size());
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

// Returns copies in keymap order, empty when the chord is free, so the size tells how often a
// chord is bound.
std::vector<Binding> of_chord(const Keymap& k, const Shortcut& s) {
    std::vector<Binding> out;
    for (const auto& b : k.bindings)
        if (chord(b.shortcut) == chord(s))
            out.push_back(b);
    return out;
}

TEST(KeymapBind, ReplacesTheChordAndReportsTheDisplacedAction) {
    const Shortcut ctrl_s{ true, false, false, false, "S" };
    struct Case {
        const char* name;
        Shortcut shortcut;
        Action action;
        std::optional<Action> displaced;
    };
    // The first two chords are bound in the preset, the other three are free. Rebinding a chord to
    // the action it already has displaces nothing.
    const Case cases[] = {
        { "same action", ctrl_s, Action::Save, std::nullopt },
        { "another action's chord", ctrl_s, Action::Export, Action::Save },
        { "free chord", Shortcut{ true, false, true, true, "F5" }, Action::Save, std::nullopt },
        // The control switch makes a different chord from the command switch.
        { "control is its own chord", Shortcut{ false, true, false, false, "S" }, Action::Export, std::nullopt },
        { "names compare byte for byte", Shortcut{ true, false, false, false, "s" }, Action::Export, std::nullopt },
    };
    for (const auto& c : cases) {
        Keymap k = Keymap::preset_bindings(KeymapPreset::Orvella);
        const auto size = k.bindings.size();
        // Must be read before bind, which changes the answer.
        const bool was_bound = !of_chord(k, c.shortcut).empty();
        EXPECT_EQ(Keymap::bind(k, c.shortcut, c.action), c.displaced) << c.name;
        // A bound chord loses its old entry and gains one at the end, so the size stays the same;
        // a free chord adds one. This holds for the same action too: its binding moves to the end.
        EXPECT_EQ(k.bindings.size(), was_bound ? size : size + 1) << c.name;
        EXPECT_EQ(k.bindings.back(), (Binding{ c.shortcut, c.action })) << c.name;
        EXPECT_EQ(of_chord(k, c.shortcut).size(), 1u) << c.name;
    }
}

TEST(KeymapBind, FirstDifferentActionOfSeveralIsReported) {
    const Shortcut f5{ false, false, false, false, "F5" };
    Keymap k{ KeymapPreset::Orvella,
              { Binding{ f5, Action::Stop }, bind(Action::Save, "S", true), Binding{ f5, Action::Record } },
              18 };
    // F5 is bound twice. Stop is the action being bound, so it is passed over and Record is
    // reported; both old entries go and a single one is appended.
    EXPECT_EQ(Keymap::bind(k, f5, Action::Stop), Action::Record);
    EXPECT_EQ(k.bindings, (std::vector<Binding>{ bind(Action::Save, "S", true), Binding{ f5, Action::Stop } }));
}

TEST(KeymapResetAction, DefaultsComeBackInPresetOrder) {
    {
        // ZoomIn has Plus and Equals in the first preset; Equals was taken meanwhile.
        Keymap k = Keymap::preset_bindings(KeymapPreset::Orvella);
        EXPECT_EQ(Keymap::bind(k, Shortcut{ false, false, false, false, "Equals" }, Action::Stop), Action::ZoomIn);
        Keymap::bind(k, Shortcut{ true, false, false, false, "F9" }, Action::ZoomIn);
        // The reset drops the added F9 binding, then appends the preset's chords for ZoomIn in
        // preset order. Equals is taken back from Stop, which is why it is counted once below.
        Keymap::reset_action(k, Action::ZoomIn);
        const auto n = k.bindings.size();
        ASSERT_GE(n, 2u);
        EXPECT_EQ(k.bindings[n - 2], bind(Action::ZoomIn, "Plus"));
        EXPECT_EQ(k.bindings[n - 1], bind(Action::ZoomIn, "Equals"));
        EXPECT_TRUE(of_chord(k, Shortcut{ true, false, false, false, "F9" }).empty());
        EXPECT_EQ(of_chord(k, Shortcut{ false, false, false, false, "Equals" }).size(), 1u);
    }
    {
        // Logic has no default for GoToEnd: a reset leaves it unbound.
        Keymap k = Keymap::preset_bindings(KeymapPreset::Logic);
        Keymap::bind(k, Shortcut{ false, false, false, false, "End" }, Action::GoToEnd);
        Keymap::bind(k, Shortcut{ false, false, true, false, "End" }, Action::GoToEnd);
        Keymap::reset_action(k, Action::GoToEnd);
        // Both End chords were free in this preset, so removing them restores it completely, order
        // included.
        EXPECT_EQ(k, Keymap::preset_bindings(KeymapPreset::Logic));
    }
}

TEST(KeyCodes, KeysymsOfTheToolkitKeys) {
    using editors::Key;
    struct Case {
        Key key;
        std::optional<std::uint32_t> code;
    };
    // Letters give their lower-case ASCII code and digits their own. F1 to F12 run on from 0xffbe,
    // so F11 is 0xffbe + 10 = 0xffc8; from F13 on there is no code.
    const Case cases[] = {
        { Key::A, 0x61 },         { Key::Z, 0x7a },         { Key::Num0, 0x30 },       { Key::Num7, 0x37 },
        { Key::F1, 0xffbe },      { Key::F11, 0xffc8 },     { Key::F12, 0xffc9 },      { Key::F13, std::nullopt },
        { Key::F35, std::nullopt }, { Key::Down, 0xff54 },  { Key::Up, 0xff52 },       { Key::Home, 0xff50 },
        { Key::Delete, 0xffff },  { Key::Space, 0x20 },     { Key::PageDown, 0xff56 }, { Key::Comma, 0x2c },
        { Key::Semicolon, 0x3b }, { Key::Minus, 0x2d },     { Key::Backtick, std::nullopt },
        { Key::Quote, std::nullopt }, { Key::Copy, std::nullopt }, { Key::Colon, std::nullopt },
        { Key::CloseCurlyBracket, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_char(c.key), c.code) << editors::key_name(c.key);
}

TEST(TransportKeys, TransportChordsInKeymapOrder) {
    const auto keys = transport_shortcut_keys(Keymap::preset_bindings(KeymapPreset::Orvella));
    ASSERT_GE(keys.size(), 4u);
    const std::vector<TransportKey> first(keys.begin(), keys.begin() + 4);
    // Each pair is a key code and a sum of switch bits. Command is 4 and shift is 1, so
    // Ctrl+Shift+L below is 5 with the code of a lower-case l.
    EXPECT_EQ(first, (std::vector<TransportKey>{ { 0x20, 0 }, { 0x70, 0 }, { 0x6b, 1 }, { 0x72, 8 } }));
    EXPECT_NE(std::find(keys.begin(), keys.end(), TransportKey{ 0xff50, 0 }), keys.end());
    // Ctrl+Shift+L toggles the loop in the ProTools preset; Ctrl+S is no transport key.
    const auto pt = transport_shortcut_keys(Keymap::preset_bindings(KeymapPreset::ProTools));
    EXPECT_NE(std::find(pt.begin(), pt.end(), TransportKey{ 0x6c, 5 }), pt.end());
    EXPECT_EQ(std::find(pt.begin(), pt.end(), TransportKey{ 0x73, 4 }), pt.end());

    // Each binding fails for its own reason: Backtick and F20 have no code, Nope is no key name,
    // the control switch is not supported here, and Save is not a transport action.
    const Keymap odd{ KeymapPreset::Orvella,
                      { bind(Action::PlayPause, "Backtick"), bind(Action::Record, "F20"),
                        bind(Action::Stop, "Nope"), Binding{ Shortcut{ false, true, false, false, "R" }, Action::Record },
                        bind(Action::Save, "S") },
                      18 };
    EXPECT_TRUE(transport_shortcut_keys(odd).empty());
}

} // namespace
} // namespace orvella::ui
