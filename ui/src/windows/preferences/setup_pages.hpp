#pragma once
/** The controls of the welcome assistant's pages: the group titles and the
    step bar, the choices of language, theme and shortcuts that write the
    preferences as they are clicked, and the layout cards of the last page.
    None keeps anything between frames.  [ui] */

#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/state/pane_layout.hpp"

#include <orvella/editors/text/interface_language.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <span>
#include <string_view>

namespace orvella::ui {

/** A layout card's size, points. */
inline constexpr editors::Vec2 k_layout_card_size{ 196.0f, 158.0f };
/** Between the cards of a row, and between the rows. */
inline constexpr float k_setup_card_gap = 12.0f;

/** Strong 10.5-point text in the secondary text colour, 4 points of space
    before and 2 after: the heading of a group of controls.  [ui] */
void setup_section_label(editors::Ui& ui, std::string_view english);

/** The numbered step names ("1  Welcome") separated by "›", the current
    one strong in the accent colour, the others in the secondary colour.  [ui] */
void setup_step_row(editors::Ui& ui, std::span<const std::string_view> names, std::size_t page);

/** Selectable labels "Automatic" (translated), "English" and "Français"
    (as written); a click on another one than the current language stores
    it and sets `changed`.  [ui] */
void setup_language_choice(editors::Ui& ui, editors::InterfaceLanguage& value, bool& changed);
/** The miniatures of Dark, Studio gray and Light, 12 points apart; a click
    on another one than the chosen theme stores it and sets `changed`.  [ui] */
void setup_theme_choice(editors::Ui& ui, ThemeChoice& value, bool& changed);
/** Selectable labels "Orvella", "Pro Tools", "Logic Pro", "Reaper"; a click
    on another preset than the keymap's replaces the whole keymap, customised
    keys included, by that preset's and sets `changed`.  [ui] */
void setup_keymap_choice(editors::Ui& ui, Keymap& keymap, bool& changed);

/** The preset's name and description as the cards show them, in English.  [any] */
std::string_view layout_preset_name(LayoutPreset preset) noexcept;
std::string_view layout_preset_description(LayoutPreset preset) noexcept;

/** A 196 × 158 layout card: the picture, the translated name and
    description, outlined in the accent when chosen. An unusable card is
    veiled and answers no click; a usable one shows the pointing hand while
    hovered.  [ui] */
editors::Response layout_preset_picker(editors::Ui& ui, LayoutPreset preset, bool chosen, bool usable);

} // namespace orvella::ui
