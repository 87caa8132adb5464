#pragma once
/** The four preset arrangements of the main window's panes and the small
    tree operations that showing, hiding and bringing a pane forward are made
    of. Every operation acts on the pane's tile: the first tile of the store
    that holds the pane; a pane without a tile is left alone.  [any] */

#include "orvella/ui/state/pane_layout.hpp"

#include <cstdint>
#include <optional>

namespace orvella::ui {

/** The memory id every preset tree carries. */
inline constexpr std::uint64_t k_preset_tree_id = 0x0CEA5AAB10E11C11ull;

/** A new tree of the preset: the eight panes as tiles 1 to 8 (Browser,
    Timeline, Mixer, Inspector, Markers, Piano roll, Rack, Strip), then the
    containers 9 to 13, the root. Any value but StripLeft and Uncluttered
    gives the Classic tree.  [any] */
LayoutTree layout_preset_tree(LayoutPreset preset);

/** The first tile of the store holding `pane`.  [any] */
std::optional<TileId> pane_tile(const LayoutTree& tree, Pane pane);

/** The pane has a tile and it is not hidden.  [any] */
bool pane_tile_shown(const LayoutTree& tree, Pane pane);

/** Shows the pane's tile (true) or hides it.  [any] */
void show_pane_tile(LayoutTree& tree, Pane pane, bool shown);

/** Makes the pane's tile the active child of every tab group on its path
    from the root; nothing without a root or when the root does not hold
    the tile.  [any] */
void activate_pane_path(LayoutTree& tree, Pane pane);

} // namespace orvella::ui
