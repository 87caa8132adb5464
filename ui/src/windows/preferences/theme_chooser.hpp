#pragma once
/** The theme section of the Appearance page, the theme preview card and
    swatches the setup assistant shows too, and the custom theme window's
    editor. Every edit goes straight into the interface preferences; nothing
    here keeps anything between frames.  [ui] */

#include "orvella/ui/prefs/preferences.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The palette the interface takes for a theme choice: the built-in ones,
    or `custom_palette` of the custom theme (its radius used as at most 10).  [any] */
editors::Palette theme_choice_palette(ThemeChoice choice, const CustomTheme& custom);

/** The custom theme's own palette.  [any] */
editors::Palette custom_theme_palette(const CustomTheme& custom);

/** "#" and the colour's bytes as upper-case hexadecimal pairs: "#1E2126".  [any] */
std::string hex_text(const Rgb& colour);

/** The "Start from" presets: Dark, Studio gray and Light, contrast 0.5.  [any] */
CustomTheme custom_theme_preset(ThemeChoice built_in) noexcept;

/** What the palette changed of the chosen colours: the background kept
    otherwise than chosen, the accent adjusted.  [any] */
struct ThemeAdjustments {
    bool background = false;
    bool accent = false;
};
ThemeAdjustments theme_adjustments(const CustomTheme& custom);

/** A 132 × 92 clickable miniature of the interface in the palette's
    colours: a channel strip with two meters and a fader, a "Play" button,
    the name; outlined in the accent when selected.  [ui] */
editors::Response theme_preview_card(editors::Ui& ui, std::string_view name, const editors::Palette& palette,
                                     bool selected);

/** Six 20-point squares 4 apart: well, first and second surface shades,
    text, secondary text and accent.  [ui] */
void palette_swatches(editors::Ui& ui, const editors::Palette& palette);

/** The four cards, Dark, Studio gray, Light and Custom, 12 points apart,
    wrapping; a click chooses the card's theme and sets `changed`, the
    Custom card also `dialog_open`.  [ui] */
void theme_cards(editors::Ui& ui, ThemeChoice& choice, const CustomTheme& custom, bool& dialog_open, bool& changed);

/** "Customize…", usable only while Custom is chosen, and its note.  [ui] */
void customize_row(editors::Ui& ui, bool& dialog_open, ThemeChoice choice);

/** The Appearance page's theme section: the cards, 8 points, the row.  [ui] */
void theme_section(editors::Ui& ui, UiPrefs& prefs, bool& dialog_open, bool& changed);

/** The grid of the custom theme's controls; any edit sets `changed`.  [ui] */
void custom_theme_editor(editors::Ui& ui, CustomTheme& theme, bool& changed, editors::Rgba weak_text);

} // namespace orvella::ui
