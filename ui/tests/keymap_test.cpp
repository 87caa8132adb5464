/*
 * Checks the keymap data without a window: action names, the preset tables and the upgrade of
 * saved keymaps. Bindings are built with one helper and compared whole, so a wrong modifier fails
 * as surely as a wrong action. Several expectations are positional, so adding or moving a default
 * binding means changing the indexes and totals here. The expected generation, 18, recurs in the
 * preset and upgrade tests and has to move together with the code.
 */
#include "orvella/ui/action.hpp"
#include "orvella/ui/prefs/keymap.hpp"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace orvella::ui {
namespace {

// A tuple supplies the ordering that std::set needs and leaves the action out, so two bindings on
// the same keys compare equal.
auto chord(const Shortcut& s) { return std::tuple(s.key, s.command, s.ctrl, s.shift, s.alt); }

// The ctrl field of the shortcut is always false here, because Ctrl in these tests means the
// command modifier.
Binding bind(Action action, const char* key, bool command = false, bool shift = false, bool alt = false) {
    return Binding{ Shortcut{ command, false, shift, alt, key }, action };
}

TEST(Actions, IdentifiersReadBackAndMatchExactly) {
    for (std::size_t i = 0; i < k_action_count; ++i) {
        const auto action = static_cast<Action>(i);
        EXPECT_EQ(action_from_identifier(action_identifier(action)), action) << i;
    }
    struct Case {
        const char* text;
        std::optional<Action> expect;
    };
    // The last three cases must find nothing: case matters, a trailing space is not trimmed, and
    // empty text is no action.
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
    // The second value counts the preset's own bindings, which sit between 83 shared ones and the
    // final F11. For Orvella that makes 83 + 21 + 1 = 105, for Logic 83 + 12 + 1 = 96.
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
        // An assertion that stops the test, since the fixed indexes below would run past a shorter
        // list.
        ASSERT_EQ(k.bindings.size(), 83 + c.own + 1);
        EXPECT_EQ(k.bindings[0], bind(Action::NewProject, "N", true));
        EXPECT_EQ(k.bindings[3], bind(Action::SaveAs, "S", true, true));
        EXPECT_EQ(k.bindings[82], bind(Action::RouteToNewBus, "B", true, true));
        EXPECT_EQ(k.bindings[83], c.first_own);
        EXPECT_EQ(k.bindings.back(), bind(Action::ToggleFullscreen, "F11"));
        std::set<decltype(chord(Shortcut{}))> chords;
        for (const auto& b : k.bindings) {
            EXPECT_FALSE(b.shortcut.ctrl);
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
    // Upgrading edits the keymap in place: the three old bindings keep their positions and new
    // defaults are appended from index 3.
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
        // Only the chord is compared, so the action passed to the helper has no effect.
        ctrl_m += chord(b.shortcut) == chord(bind(Action::Save, "M", true).shortcut);
        close_tab += b.action == Action::CloseTab;
    }
    EXPECT_EQ(ctrl_m, 1u);
    EXPECT_EQ(close_tab, 0u) << "Ctrl+W was taken";

    // A keymap at the current generation, or above it, keeps its bindings.
    for (std::uint32_t version : { 18u, 30u }) {
        Keymap k{ KeymapPreset::Logic, { bind(Action::Save, "S", true) }, version };
        Keymap::upgrade(k);
        // Version 30 is brought down to 18 while the bindings stay as they were.
        EXPECT_EQ(k, (Keymap{ KeymapPreset::Logic, { bind(Action::Save, "S", true) }, 18 }));
    }

    // A keymap of generation 9 lacking only the later shared bindings gets all of them.
    Keymap nine = Keymap::preset_bindings(KeymapPreset::Orvella);
    // Removes indexes 36 to 82, which is 47 bindings, and leaves 36 shared ones, the preset's 21
    // and F11: 58 in all. The upgrade has to bring the count back to 105.
    nine.bindings.erase(nine.bindings.begin() + 36, nine.bindings.begin() + 83);
    nine.version = 9;
    Keymap::upgrade(nine);
    EXPECT_EQ(nine.bindings.size(), Keymap::preset_bindings(KeymapPreset::Orvella).bindings.size());
}

} // namespace
} // namespace orvella::ui
