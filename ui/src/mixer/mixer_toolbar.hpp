#pragma once
// The one-line tool bar over the Mixer pane's strips: the Add, Groups and
// Snapshots menus, the Express Mix button and the import status on the
// left, the project's console colour in the middle, the strip width mode
// on the right, then a separator. It records no undo step of its own: the
// panels it opens and the console switch do, and the add-track menu and
// the width mode queue their actions in the pane state.  [ui]

#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/console.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <string_view>

namespace orvella::ui {

/** The space the console group keeps from the groups beside it. */
inline constexpr float k_console_group_gap = 12.0f;

/** The console button's text, "Console: {name}".  [ui] */
std::string console_button_text(ConsoleModel model);

/** The left edge of the console group `width` wide: centred on `centre`,
    then kept 12 before `right_start` and 12 after `left_end`; when both
    cannot hold, the left one does.  [any] */
float console_group_left(float centre, float width, float left_end, float right_start);

/** The Express Mix button's fill: the palette's second surface shade moved
    80 % toward orange, 95 % while `hovered`.  [any] */
editors::Rgba express_mix_fill(const editors::Palette& palette, bool hovered);

/** The width mode button's tooltip for `compact`, with `keys` the first
    binding of the compact mode's action (empty without one).  [ui] */
std::string width_mode_tooltip(bool compact, std::string_view keys);

/** The tool bar at the layout cursor, `width` wide (the pane's); needs
    `state.document`. The layout cursor ends below its separator.  [ui] */
void mixer_toolbar(PaneState& state, editors::Ui& ui, float width);

} // namespace orvella::ui
