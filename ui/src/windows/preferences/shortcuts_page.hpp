#pragma once
/** The Keyboard shortcuts page: the preset choice, "Reset all shortcuts"
    and the command search over every command grouped by its menu, each
    with its keys and the buttons that change them. A new key is recorded
    by the application's key step, which the page starts by setting the
    window state's `capturing`.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/windows/preferences_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

/** The presets in list order with their shown names, never translated. */
inline constexpr std::array<std::pair<KeymapPreset, std::string_view>, 4> k_keymap_presets{ {
    { KeymapPreset::Orvella, "Orvella" },
    { KeymapPreset::ProTools, "Pro Tools" },
    { KeymapPreset::Logic, "Logic Pro" },
    { KeymapPreset::Reaper, "Reaper" },
} };

/** The shown name of a preset.  [any] */
std::string_view keymap_preset_name(KeymapPreset preset) noexcept;

/** "Shortcuts reset to the {preset} preset." in the interface language.  [any] */
std::string keymap_reset_notice(KeymapPreset preset);

/** Replaces the keymap by the preset's own unless it is the current preset;
    whether it did (and then the notice is set).  [any] */
bool choose_keymap_preset(PreferencesWindowState& state, Keymap& keymap, KeymapPreset preset);

/** The commands of one menu the page lists. */
struct ShortcutGroup {
    std::string_view menu{};
    std::vector<Action> commands{};
    friend bool operator==(const ShortcutGroup&, const ShortcutGroup&) = default;
};

/** The commands `query` (trimmed) lists, every one for a blank query, in
    id order, grouped by menu name in the order each menu's first command
    is met.  [any] */
std::vector<ShortcutGroup> shortcut_groups(std::string_view query);

/** The border of a key cap: deepest + (text − deepest) × 0.15.  [any] */
editors::Rgba key_cap_border(const editors::Palette& palette) noexcept;

/** The page; what it changes sets `changed`.  [ui] */
void shortcuts_page(editors::Ui& ui, PreferencesWindowState& state, Keymap& keymap, bool symbols, bool& changed);

} // namespace orvella::ui
