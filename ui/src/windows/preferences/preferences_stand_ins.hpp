#pragma once
/** STAND-INS: the preferences pages and the shared controls of the setup
    assistant, in their plainest form, until the preferences pages with
    their rows, search and shared widgets replace them behind these same
    calls. Each draws only dialog buttons, notes and the landed layout
    pictures; none keeps anything between frames.  [ui] */

#include "orvella/ui/state/pane_layout.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "windows/preferences/preferences_window.hpp"

#include <orvella/editors/text/interface_language.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** Strong 10.5-point text in the secondary text colour, 4 points of space
    before and 2 after: the heading of a group of controls.  [ui] */
void setup_section_label(editors::Ui& ui, std::string_view english);

/** The numbered step names ("1  Welcome") separated by "›", the current
    one strong in the accent colour, the others in the secondary colour.  [ui] */
void setup_step_row(editors::Ui& ui, std::span<const std::string_view> names, std::size_t page);

/** "Automatic", "English", "Français"; a click sets the value and
    `changed`.  [ui] */
void setup_language_choice(editors::Ui& ui, editors::InterfaceLanguage& value, bool& changed);
/** "Dark", "Studio gray", "Light"; a click sets the value and `changed`.  [ui] */
void setup_theme_choice(editors::Ui& ui, ThemeChoice& value, bool& changed);
/** "Orvella", "Pro Tools", "Logic Pro", "Reaper"; a click on another preset
    than the keymap's replaces it with that preset's bindings and sets
    `changed`.  [ui] */
void setup_keymap_choice(editors::Ui& ui, Keymap& keymap, bool& changed);

/** The preset's name the layout cards show.  [any] */
std::string_view layout_preset_name(LayoutPreset preset) noexcept;

/** A layout card: the preset's picture and name, framed in the accent
    colour when chosen; an unusable card is faded and answers no click.  [ui] */
editors::Response layout_preset_picker(editors::Ui& ui, LayoutPreset preset, bool chosen, bool usable);

} // namespace orvella::ui
