#pragma once
/** The saved arrangement of the main window's panes: a tree of tiles whose
    leaves are panes and whose inner nodes are tab groups, rows or columns and
    grids, kept as one line of compact JSON in the interface preferences
    (`layout`, version 3 in `layout_version`).

    Plain data: the tile layout draws it. The reader checks the shape only
    (every member, kind and word), not that the ids it names exist. Maps keyed
    by tile id keep the order of the text, which is the tile store's own, so a
    tree reads back exactly as it was written.  [any] */

#include "orvella/core/result.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::ui {

/** The View menu's layouts. TwoScreens is the Classic tree with the Mixer
    in a window of its own on the second screen. */
enum class LayoutPreset : std::uint8_t {
    Classic = 0,
    StripLeft = 1,
    Uncluttered = 2,
    TwoScreens = 255
};

using TileId = std::uint64_t;
/** Relative sizes by tile id, in the tile store's order; a child without an
    entry counts 1.0. */
using TileShares = std::vector<std::pair<TileId, float>>;

struct TabsTile {
    std::vector<TileId> children{};
    std::optional<TileId> active{};
    friend bool operator==(const TabsTile&, const TabsTile&) = default;
};

enum class LinearDir : std::uint8_t { Horizontal, Vertical };

/** A row (Horizontal: children side by side) or a column. */
struct LinearTile {
    std::vector<TileId> children{};
    LinearDir dir = LinearDir::Horizontal;
    TileShares shares{};
    friend bool operator==(const LinearTile&, const LinearTile&) = default;
};

struct GridTile {
    std::vector<std::optional<TileId>> children{}; ///< reading order; none is an empty cell
    std::optional<std::uint64_t> columns{};        ///< none: automatic arrangement
    std::vector<float> col_shares{};
    std::vector<float> row_shares{};
    friend bool operator==(const GridTile&, const GridTile&) = default;
};

using Tile = std::variant<Pane, TabsTile, LinearTile, GridTile>;

struct LayoutTree {
    std::uint64_t id = 1; ///< the toolkit's memory id of the tree; never 0
    std::optional<TileId> root{};
    TileId next_tile_id = 0;
    std::vector<std::pair<TileId, Tile>> tiles{};
    std::vector<TileId> invisible{};
    float height = std::numeric_limits<float>::infinity(); ///< unbounded until laid out
    float width = std::numeric_limits<float>::infinity();

    friend bool operator==(const LayoutTree&, const LayoutTree&) = default;
};

/** The tile stored under `id`, or null.  [any] */
Tile* find_tile(LayoutTree& tree, TileId id);
const Tile* find_tile(const LayoutTree& tree, TileId id);

/** The id for a new tile: `next_tile_id`, or the first id after it that no
    tile of the store holds; the counter moves past it. A read tree's counter
    may name a tile already there.  [any] */
TileId take_tile_id(LayoutTree& tree);

/** The tiles of a store by id, for a walk that looks up every tile, which
    find_tile would make quadratic in the tiles: it reads the store from its
    start each time. The index holds places in `tree.tiles`, so it serves
    while the store grows only through `append`; taking tiles out or moving
    them leaves it stale.  [any] */
class TileIndex {
public:
    explicit TileIndex(const LayoutTree& tree);

    /** As find_tile: the first tile stored under `id`, or null. */
    Tile* find(LayoutTree& tree, TileId id) const;
    const Tile* find(const LayoutTree& tree, TileId id) const;

    /** Stores `tile` at the store's end under the id take_tile_id gives. */
    TileId append(LayoutTree& tree, Tile tile);

private:
    std::unordered_map<TileId, std::size_t> places_;
};

/** The tile holding `pane` (the first, should two hold it).  [any] */
std::optional<TileId> tile_of(const LayoutTree& tree, Pane pane);

/** The container listing `child` among its children.  [any] */
std::optional<TileId> parent_of(const LayoutTree& tree, TileId child);

/** The compact text of a tree. Heights and widths that are not finite are
    written as null; a share that is not finite as 0, so every text reads back.  [any] */
std::string write_layout_json(const LayoutTree& tree);

/** The most containers a tile of a read tree may lie in. */
inline constexpr std::size_t k_layout_depth_limit = 128;

/** The tree of a text, or a failure; nothing partial. Besides the shape, the
    links are checked, since every walk over the tree relies on them: a
    child that is not in the tile map, a tile held twice, containers that
    hold each other, or more than 128 containers around a tile is a
    failure.  [any] */
Result<LayoutTree> de_layout_tree(std::string_view text);

/** The pane of one of the eight words, case included; the failure lists them.  [any] */
Result<Pane> pane_from_name(std::string_view word);

/** A pane written as a word, or as an object whose single member is the word
    with `value` (which must then be null); used to repair a saved text.  [any] */
Result<Pane> de_pane(std::string_view word, const nlohmann::json* value);

/** The sum of the shares of the children other than `child`, each 1.0
    without an entry; zero without another child.  [any] */
float sum_other_shares(const std::vector<TileId>& children, TileId child, const TileShares& shares);

/** Whether an entry of a saved layout's list of tile ids stays when the
    tiles named by `dropped` (decimal texts) go: only a non-negative integer
    whose decimal text is among them is dropped; any other entry stays.  [any] */
bool keep_invisible_tile(const std::vector<std::string>& dropped, const nlohmann::json& entry);

} // namespace orvella::ui
