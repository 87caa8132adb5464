#pragma once
/** One drawing of the pane layout in the central area: the tree is cleaned
    up, its visible tiles placed, each tab group drawn with its 28-point tab
    bar (every tab, also a single one; no close buttons, a middle click does
    nothing, the grab hand over a tab) and its shown pane's body inside a
    6-point margin; a right click on a tab offers "Open in its own window";
    the gaps of rows and columns can be dragged.

    Draws with the toolkit's current context, inside the window being drawn.
    Interface thread.  [ui] */

#include "orvella/ui/state/pane_layout.hpp"
#include "orvella/ui/panes/tile_layout.hpp"

#include <functional>
#include <optional>
#include <string_view>

namespace orvella::ui {

/** The title of a pane's tab, translated ("Piano roll", "Track strip").  [ui] */
std::string_view pane_title(Pane pane);

/** Draws the layout in `area` (screen points); `body` draws a pane's body
    in the area it is given. Returns the pane whose tab asked to open in its
    own window this frame (the last choice wins).  [ui] */
std::optional<Pane> show_panes(LayoutTree& tree, TileRect area,
                               const std::function<void(Pane, TileRect)>& body);

} // namespace orvella::ui
