#pragma once
/** The mechanics of the main window's tile layout that need no drawing: the
    clean-up of the tree before each drawing and the placement of the visible
    tiles in the central area.

    The clean-up drops empty tab groups and containers, replaces a container
    of one child by the child (a tab group holding a single pane stays, so
    every pane keeps its tab bar), wraps a pane standing outside any tab group
    in one, flattens a row in a row and a column in a column, and removes the
    tiles that the root cannot reach.

    The placement gives containers their children's parts by share (a child
    without a share counts 1.0) less 3-point gaps, tab bars 28 points, grids
    near 4 : 3 cells when their columns are automatic; invisible tiles, and
    containers with nothing visible, take no room; no tile is placed smaller
    than 32 points.  Interface thread.  [ui] */

#include "orvella/ui/state/pane_layout.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace orvella::ui {

inline constexpr float k_tile_gap = 3.0f;
inline constexpr float k_tab_bar_height = 28.0f;
inline constexpr float k_min_tile_size = 32.0f;

struct TileRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const TileRect&, const TileRect&) = default;
};

/** Cleans the tree up in place (see above); an unchanged tree keeps its text.  [ui] */
void simplify_layout(LayoutTree& tree);

/** Where each visible tile goes inside `area`, parents before children; a
    tab group's rectangle includes its tab bar, its shown child lies below
    the bar.  [ui] */
std::vector<std::pair<TileId, TileRect>> place_tiles(const LayoutTree& tree, TileRect area);

/** The columns of an automatic grid of `count` cells in `area`: the number
    whose cells come nearest to 4 : 3.  [any] */
std::size_t auto_grid_columns(std::size_t count, float width, float height) noexcept;

} // namespace orvella::ui
