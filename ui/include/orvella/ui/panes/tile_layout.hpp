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
#include <set>
#include <unordered_map>
#include <unordered_set>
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

/** The tiles the root reaches, itself included; none without a root.  [any] */
std::set<TileId> tiles_reached(const LayoutTree& tree);

/** Where each visible tile goes inside `area`, parents before children; a
    tab group's rectangle includes its tab bar, its shown child lies below
    the bar.  [ui] */
std::vector<std::pair<TileId, TileRect>> place_tiles(const LayoutTree& tree, TileRect area);

/** The rectangle `place_tiles` gave the tile `id`; null when it placed none.  [ui] */
const TileRect* placed_rect(const std::vector<std::pair<TileId, TileRect>>& placed, TileId id);

/** Whether a tile takes room in the layout: it is not invisible and, for a
    container, some child takes room.  [ui] */
bool tile_takes_room(const LayoutTree& tree, TileId id);

/** tile_takes_room for a walk that asks it of many tiles: each tile's
    answer is worked out once, and tiles are found through one index. For a
    tree whose tiles, children and invisible list stay as they are while it
    is used (a tab made active or a share moved changes none of them).  [ui] */
class TileRoom {
public:
    explicit TileRoom(const LayoutTree& tree);

    bool operator()(TileId id) const;
    const TileIndex& index() const noexcept { return index_; }

private:
    const LayoutTree& tree_;
    TileIndex index_;
    std::unordered_set<TileId> invisible_;
    mutable std::unordered_map<TileId, bool> known_;
};

/** Where a dragged tab lands beside a tile. */
enum class DropSide : std::uint8_t { Left, Right, Top, Bottom };

/** Drops the dragged `tile` into the tab group `tabs` as its last tab, which
    becomes active. False (and nothing changed) when either is missing, the
    target is no tab group, or the tile is the group itself.  [ui] */
bool drop_into_tabs(LayoutTree& tree, TileId tile, TileId tabs);

/** Drops the dragged `tile` on an edge of `target`: it joins the row
    (Left, Right) or column (Top, Bottom) holding the target, taking half of
    the target's share, or the target is replaced by a new row or column of
    the two with equal shares. False (and nothing changed) when either is
    missing or they are the same tile.  [ui] */
bool drop_beside(LayoutTree& tree, TileId tile, TileId target, DropSide side);

/** Moves the gap after child `gap` of the row or column `linear` by
    `delta` points, given the children's laid-out lengths: the two
    neighbours trade length, no one below 32 points, and their shares keep
    their sum.  [ui] */
bool drag_gap(LayoutTree& tree, TileId linear, std::size_t gap, float delta,
              const std::vector<float>& lengths);

/** The columns of an automatic grid of `count` cells in `area`: the number
    whose cells come nearest to 4 : 3.  [any] */
std::size_t auto_grid_columns(std::size_t count, float width, float height) noexcept;

} // namespace orvella::ui
