#pragma once
/** The key and scale button of the note editor and the body of its chord
    menu. The button's menu body (the scale list, "Detect from the notes")
    belongs to the tool bar and is handed in.  [ui], inside a toolkit window. */

#include "orvella/core/clip.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** Draws the menu under the key and scale button, on copies of the view's
    scale and its fold and keep flags. */
using ScaleMenuBody = void (*)(editors::Ui& ui, ScaleSetting& scale, bool& fold, bool& keep,
                               std::span<const Note> notes);

/** "D Dorian", or "No scale" while none is active.  [ui] */
std::string scale_button_label(const ScaleSetting& scale);

struct ScaleButtonColors {
    editors::Rgba text;
    editors::Rgba fill;
};
/** The theme's text and accent at 18 % while a scale is active, else its
    text at 80 % on the surface of idle buttons.  [ui] */
ScaleButtonColors scale_button_colors(bool dark, bool active);

/** A menu button of the note editor's tool bar: `text` at 11.5 pt on
    `colors.fill` with corner radius 6, where the layout puts it.  [ui] */
editors::Response drop_down_button(editors::Ui& ui, std::string_view text, ScaleButtonColors colors,
                                   std::string_view tooltip);

/** The key and scale button; a click opens `menu` below it. Every draw
    writes the menu's copies back into the view, the fold and keep flags
    only while a scale is active (they are off without one).  [ui] */
void scale_button(PianoRollView& view, editors::Ui& ui, std::span<const Note> notes, ScaleMenuBody menu);

/** The chord menu's content: scale chord sizes while a scale is active,
    the eighteen fixed kinds, the inversion and the voicing.  [ui] */
void chord_menu(editors::Ui& ui, ChordSettings& chord, bool scale_active);

} // namespace orvella::ui
