/*
 * Cleans, measures and edits a layout held as a flat store of tiles that refer to one another by
 * id, starting from tree.root. simplify_layout rewrites the tree into a regular form and then
 * discards what the root no longer reaches; place_tiles turns the result into rectangles, asking a
 * TileRoom which tiles count and splitting lengths by share. The drop functions and drag_gap
 * change children and shares in place and may leave containers empty or with one child, which the
 * next simplify_layout tidies. Since adding a tile can move the others in memory, code here looks
 * tiles up again by id after any step that may append.
 */
#include "orvella/ui/panes/tile_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace orvella::ui {

namespace {

// What a child without an entry in its row's or column's shares counts.
constexpr float k_unshared = 1.0f;

// The first entry for an id counts. set_share changes that same entry, so a share that was just
// set is the one read back.
float share_of(const TileShares& shares, TileId id) {
    for (const auto& [tile_id, share] : shares)
        if (tile_id == id)
            return share;
    return k_unshared;
}

/** share_of for a walk over every child of a row or column: the first
    entry of each child, found in constant time. */
class SharesOf {
public:
    explicit SharesOf(const TileShares& shares) {
        by_id_.reserve(shares.size());
        // emplace leaves an existing entry alone, so with entries of 2 and then 3 for one tile the
        // share is 2, the same answer the share_of function gives.
        for (const auto& [id, share] : shares)
            by_id_.emplace(id, share);
    }
    float operator()(TileId id) const {
        const auto found = by_id_.find(id);
        return found == by_id_.end() ? k_unshared : found->second;
    }
    // Tells a share written in the layout from the default of 1, so that the clean-up need not
    // write out defaults nobody set.
    bool has(TileId id) const { return by_id_.contains(id); }

private:
    std::unordered_map<TileId, float> by_id_;
};

// The kind of container a tile is visited from. It matters for a pane: under Tabs it stays as it
// is, under either other value it is given a tab group of its own.
enum class Parent { None, Tabs, Other };

/** What the clean-up carries down the tree: the store's index, which the
    tab groups it adds join, and the tiles reached so far. */
struct Walk {
    TileIndex index;
    std::set<TileId> seen;
};

// The new group lists the pane as its one child and its active tab. On the next clean-up the pane
// is met under Parent::Tabs and left alone, so repeated runs don't stack up groups. Appending may
// invalidate tile pointers the caller holds.
TileId wrap_in_tabs(LayoutTree& tree, Walk& walk, TileId pane) {
    return walk.index.append(tree, TabsTile{ { pane }, pane });
}

// Cleans the subtree at id and returns the id that should stand in its place: the same one, a
// wrapper's, or that of a sole surviving child. An empty result means the parent should drop the
// entry.
std::optional<TileId> visit(LayoutTree& tree, TileId id, Parent parent, Walk& walk);

/** The children of a row or column after their own clean-up, nested rows of
    the same direction merged in with shares scaled so each keeps its length.
    Entries of children that stayed keep their place, so an unchanged row
    keeps its text. */
void simplify_linear(LayoutTree& tree, TileId id, Walk& walk) {
    auto* linear = std::get_if<LinearTile>(walk.index.find(tree, id));
    // Children and shares are copied because the visits below may append tab groups to the store,
    // after which linear may no longer point at this tile.
    const std::vector<TileId> children = linear->children;
    const TileShares shares = linear->shares;
    const SharesOf share_of(shares);
    const LinearDir dir = linear->dir;
    std::vector<TileId> kept;
    std::unordered_set<TileId> stayed;
    TileShares added;
    for (TileId child : children) {
        const auto replaced = visit(tree, child, Parent::Other, walk);
        if (!replaced)
            continue;
        // Looked up under the old id, since the shares still name the child as it was before its
        // clean-up.
        const float share = share_of(child);
        const auto* inner = std::get_if<LinearTile>(walk.index.find(tree, *replaced));
        // The test is on the replacement, not the child: a column left with a single row inside
        // gives way to that row, which can then merge into this one.
        if (inner != nullptr && inner->dir == dir && !inner->children.empty()) {
            const SharesOf inner_share(inner->shares);
            float inner_total = 0.0f;
            for (TileId grandchild : inner->children)
                inner_total += inner_share(grandchild);
            for (TileId grandchild : inner->children) {
                kept.push_back(grandchild);
                // The merged tiles divide the nested row's share in their own proportions. With a
                // share of 2 and inner shares of 1 and 3, they get 2 * 1/4 = 0.5 and 2 * 3/4 =
                // 1.5, which add up to 2 again. An inner total of zero gives them all a share of 0
                // instead of dividing by it.
                const float part =
                    inner_total > 0.0f ? inner_share(grandchild) / inner_total : 0.0f;
                added.emplace_back(grandchild, share * part);
            }
            continue;
        }
        // A child that was replaced takes its written share along under the new id; one without an
        // entry gets none and goes on counting as 1.
        kept.push_back(*replaced);
        if (*replaced == child)
            stayed.insert(child);
        else if (share_of.has(child))
            added.emplace_back(*replaced, share);
    }
    TileShares result;
    for (const auto& entry : shares)
        if (stayed.contains(entry.first))
            result.push_back(entry);
    // Entries under new ids go to the end. Their order need not match the children's, because
    // shares are looked up by id.
    result.insert(result.end(), added.begin(), added.end());
    linear =
        std::get_if<LinearTile>(walk.index.find(tree, id)); // visiting may have grown the store
    linear->children = std::move(kept);
    linear->shares = std::move(result);
}

std::optional<TileId> visit(LayoutTree& tree, TileId id, Parent parent, Walk& walk) {
    // A tile listed twice, or a cycle, is reached once.
    if (!walk.seen.insert(id).second)
        return std::nullopt;
    Tile* tile = walk.index.find(tree, id);
    if (tile == nullptr)
        return std::nullopt;

    // After the clean-up a pane therefore sits in a tab group wherever it was found, even as the
    // root, so there is a tab bar to drag it by and to drop others on.
    if (std::holds_alternative<Pane>(*tile))
        return parent == Parent::Tabs ? id : wrap_in_tabs(tree, walk, id);

    if (auto* tabs = std::get_if<TabsTile>(tile)) {
        // Copied for the same reason as in simplify_linear: visiting a child may grow the store
        // and move this group.
        const std::vector<TileId> children = tabs->children;
        const std::optional<TileId> active = tabs->active;
        std::vector<TileId> kept;
        std::optional<TileId> kept_active;
        for (TileId child : children)
            if (const auto replaced = visit(tree, child, Parent::Tabs, walk)) {
                kept.push_back(*replaced);
                // The active tab follows its child to the replacement's id.
                if (active == child)
                    kept_active = *replaced;
            }
        if (kept.empty())
            return std::nullopt;
        // A group around one row, column, grid or other group adds nothing and gives way to it. A
        // group around one pane stays, as the pane would otherwise have to be wrapped again.
        if (kept.size() == 1 && !std::holds_alternative<Pane>(*walk.index.find(tree, kept[0])))
            return kept[0];
        tabs = std::get_if<TabsTile>(walk.index.find(tree, id));
        tabs->children = std::move(kept);
        // If the active child was dropped, was not listed or was never set, the first survivor
        // becomes active, so a kept group has an active tab that is among its children.
        tabs->active = kept_active ? kept_active : std::optional<TileId>(tabs->children.front());
        return id;
    }

    if (std::holds_alternative<LinearTile>(*tile)) {
        // The children are settled before they are counted, since merging and dropping change
        // their number: a row of two can come back with none, one or several.
        simplify_linear(tree, id, walk);
        const auto& linear = std::get<LinearTile>(*walk.index.find(tree, id));
        if (linear.children.empty())
            return std::nullopt;
        if (linear.children.size() == 1)
            return linear.children.front();
        return id;
    }

    auto& grid_children = std::get<GridTile>(*tile).children;
    // A copy, because grid_children may dangle once a visit has grown the store; the result is
    // written back through a new lookup at the end.
    const std::vector<std::optional<TileId>> children = grid_children;
    std::vector<std::optional<TileId>> kept;
    std::size_t filled = 0;
    for (const auto& child : children) {
        if (!child) {
            // A cell that was blank from the start stays blank, while a child that drops out takes
            // its cell with it, and the cells after it move up by one.
            kept.push_back(std::nullopt);
            continue;
        }
        if (const auto replaced = visit(tree, *child, Parent::Other, walk)) {
            kept.push_back(*replaced);
            ++filled;
        }
    }
    if (filled == 0)
        return std::nullopt;
    // Blank cells don't count here: a grid of one tile and three blanks is replaced by that tile.
    if (filled == 1)
        for (const auto& child : kept)
            if (child)
                return *child;
    std::get<GridTile>(*walk.index.find(tree, id)).children = std::move(kept);
    return id;
}

// Adds the ids of a whole subtree. Inserting before descending ends the recursion on a cycle or a
// tile listed twice. Ids without a tile in the store are added as well, and hidden tiles are
// followed like others.
void collect_reachable(const LayoutTree& tree, const TileIndex& index, TileId id,
                       std::set<TileId>& reached) {
    if (!reached.insert(id).second)
        return;
    const Tile* tile = index.find(tree, id);
    if (tile == nullptr)
        return;
    if (const auto* tabs = std::get_if<TabsTile>(tile))
        for (TileId child : tabs->children)
            collect_reachable(tree, index, child, reached);
    else if (const auto* linear = std::get_if<LinearTile>(tile))
        for (TileId child : linear->children)
            collect_reachable(tree, index, child, reached);
    else if (const auto* grid = std::get_if<GridTile>(tile))
        for (const auto& child : grid->children)
            if (child)
                collect_reachable(tree, index, *child, reached);
}

/** Lengths of `count` parts of `length` by weight, less the gaps between them. */
std::vector<float> split(float length, const std::vector<float>& weights) {
    const std::size_t n = weights.size();
    float total = 0.0f;
    for (float w : weights)
        total += w;
    // One gap fewer than there are parts: 303 points by weights 1 and 2 with a gap of 3 leave 300,
    // split into 100 and 200. An area smaller than its gaps leaves 0, not a negative length.
    const float available = std::max(0.0f, length - k_tile_gap * static_cast<float>(n - 1));
    std::vector<float> sizes;
    for (float w : weights) {
        // Weights that add up to zero give equal parts.
        const float part = total > 0.0f ? available * w / total : available / static_cast<float>(n);
        // The minimum is applied to each part by itself and nothing is taken back from the others,
        // so in a tight space the parts can add up to more than the length.
        sizes.push_back(std::max(k_min_tile_size, part));
    }
    return sizes;
}

// Appends a container before its contents, so a later entry lies deeper in the tree or further
// along. The search for a drop target relies on this by walking the list backwards to meet the
// innermost group first.
void place(const LayoutTree& tree, const TileRoom& takes_room, TileId id, TileRect rect,
           std::vector<std::pair<TileId, TileRect>>& out) {
    if (!takes_room(id))
        return;
    rect.width = std::max(k_min_tile_size, rect.width);
    rect.height = std::max(k_min_tile_size, rect.height);
    out.emplace_back(id, rect);
    // Never null here: a tile missing from the store takes no room and has returned above.
    const Tile& tile = *takes_room.index().find(tree, id);
    if (std::holds_alternative<Pane>(tile))
        return;
    if (const auto* tabs = std::get_if<TabsTile>(&tile)) {
        std::optional<TileId> shown;
        // The active tab counts if it is still listed and takes room; otherwise the first child
        // that does is shown. One child at most gets a rectangle, and that is how the drawing code
        // tells which tab to light.
        if (tabs->active && takes_room(*tabs->active) &&
            std::find(tabs->children.begin(), tabs->children.end(), *tabs->active) !=
                tabs->children.end())
            shown = tabs->active;
        for (TileId child : tabs->children)
            if (!shown && takes_room(child))
                shown = child;
        if (shown)
            place(tree, takes_room, *shown,
                  { rect.x, rect.y + k_tab_bar_height, rect.width, rect.height - k_tab_bar_height },
                  out);
        return;
    }
    if (const auto* linear = std::get_if<LinearTile>(&tile)) {
        const SharesOf share_of(linear->shares);
        std::vector<TileId> shown;
        std::vector<float> weights;
        // Hidden children are left out of the weights, so the others share their space: with
        // shares 1, 1 and 2 and the last one hidden, the first two get half each. The stored
        // shares don't change, and the old lengths return when it is shown again.
        for (TileId child : linear->children)
            if (takes_room(child)) {
                shown.push_back(child);
                weights.push_back(share_of(child));
            }
        const bool across = linear->dir == LinearDir::Horizontal;
        const auto sizes = split(across ? rect.width : rect.height, weights);
        float at = across ? rect.x : rect.y;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const TileRect part = across ? TileRect{ at, rect.y, sizes[i], rect.height }
                                         : TileRect{ rect.x, at, rect.width, sizes[i] };
            place(tree, takes_room, shown[i], part, out);
            at += sizes[i] + k_tile_gap;
        }
        return;
    }
    const auto& grid = std::get<GridTile>(tile);
    std::vector<TileId> shown;
    // Blank and hidden cells are closed up here, so the grid is filled without holes, row by row.
    for (const auto& child : grid.children)
        if (child && takes_room(*child))
            shown.push_back(*child);
    const std::size_t columns = grid.columns && *grid.columns > 0
                                    ? static_cast<std::size_t>(*grid.columns)
                                    : auto_grid_columns(shown.size(), rect.width, rect.height);
    // Rounded up, so a part-filled last row counts: 5 tiles in 3 columns give (5 + 2) / 3 = 2
    // rows.
    const std::size_t rows = (shown.size() + columns - 1) / columns;
    const auto weights = [](const std::vector<float>& shares, std::size_t n) {
        // Stored shares apply if there is exactly one for each column or row. When the count has
        // changed, say from 3 columns to 2, all get equal parts.
        return shares.size() == n ? shares : std::vector<float>(n, 1.0f);
    };
    const auto widths = split(rect.width, weights(grid.col_shares, columns));
    const auto heights = split(rect.height, weights(grid.row_shares, rows));
    float y = rect.y;
    for (std::size_t row = 0; row < rows; ++row) {
        float x = rect.x;
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t index = row * columns + column;
            if (index < shown.size())
                place(tree, takes_room, shown[index], { x, y, widths[column], heights[row] }, out);
            x += widths[column] + k_tile_gap;
        }
        y += heights[row] + k_tile_gap;
    }
}

} // namespace

void simplify_layout(LayoutTree& tree) {
    Walk walk{ TileIndex(tree), {} };
    if (tree.root)
        tree.root = visit(tree, *tree.root, Parent::None, walk);
    // Gathered after the visit, when replaced containers and merged rows have lost their last
    // reference. Without a root nothing is reached and the store is emptied.
    const std::set<TileId> reached = tiles_reached(tree);
    std::erase_if(tree.tiles, [&](const auto& entry) { return !reached.contains(entry.first); });
    // Hidden tiles that are still in the tree keep their mark; marks for discarded tiles go.
    std::erase_if(tree.invisible, [&](TileId id) { return !reached.contains(id); });
}

std::set<TileId> tiles_reached(const LayoutTree& tree) {
    std::set<TileId> reached;
    if (tree.root)
        collect_reachable(tree, TileIndex(tree), *tree.root, reached);
    return reached;
}

// The hidden ids are taken over at construction and answers are remembered, so after a change to
// the layout a new TileRoom is needed.
TileRoom::TileRoom(const LayoutTree& tree)
    : tree_(tree), index_(tree), invisible_(tree.invisible.begin(), tree.invisible.end()) {}

// A pane takes room unless hidden; a container needs at least one child that does, so a row whose
// panes are all hidden disappears with its gap. Remembering the answers keeps a walk down the tree
// from searching the same subtrees again at every level.
bool TileRoom::operator()(TileId id) const {
    if (const auto known = known_.find(id); known != known_.end())
        return known->second;
    const auto takes_room = [&] {
        if (invisible_.contains(id))
            return false;
        const Tile* tile = index_.find(tree_, id);
        if (tile == nullptr)
            return false;
        if (std::holds_alternative<Pane>(*tile))
            return true;
        const auto any = [&](const auto& children) {
            return std::any_of(children.begin(), children.end(),
                               [&](const auto& c) { return (*this)(c); });
        };
        if (const auto* tabs = std::get_if<TabsTile>(tile))
            return any(tabs->children);
        if (const auto* linear = std::get_if<LinearTile>(tile))
            return any(linear->children);
        const auto& grid = std::get<GridTile>(*tile);
        return std::any_of(grid.children.begin(), grid.children.end(),
                           [&](const auto& c) { return c && (*this)(*c); });
    }();
    known_.emplace(id, takes_room);
    return takes_room;
}

// Builds an index and a set for a single question; code that asks about many tiles should keep one
// TileRoom.
bool tile_takes_room(const LayoutTree& tree, TileId id) {
    return TileRoom(tree)(id);
}

std::vector<std::pair<TileId, TileRect>> place_tiles(const LayoutTree& tree, TileRect area) {
    std::vector<std::pair<TileId, TileRect>> out;
    if (tree.root)
        place(tree, TileRoom(tree), *tree.root, area, out);
    return out;
}

// The pointer leads into placed and holds as long as that vector is neither changed nor destroyed.
const TileRect* placed_rect(const std::vector<std::pair<TileId, TileRect>>& placed, TileId id) {
    for (const auto& [tile_id, rect] : placed)
        if (tile_id == id)
            return &rect;
    return nullptr;
}

namespace {

/** Takes `id` out of whichever container lists it; its own tile stays. */
void detach_from_parent(LayoutTree& tree, TileId id) {
    for (auto& [parent_id, tile] : tree.tiles) {
        if (auto* tabs = std::get_if<TabsTile>(&tile)) {
            // The active tab moves on to the first remaining child if it was the one taken out.
            if (std::erase(tabs->children, id) > 0 && tabs->active == id)
                tabs->active = tabs->children.empty()
                                   ? std::nullopt
                                   : std::optional<TileId>(tabs->children.front());
        } else if (auto* linear = std::get_if<LinearTile>(&tile)) {
            // The share goes too, so a tile that returns to this row later doesn't bring back its
            // old length.
            if (std::erase(linear->children, id) > 0)
                std::erase_if(linear->shares, [&](const auto& entry) { return entry.first == id; });
        } else if (auto* grid = std::get_if<GridTile>(&tile)) {
            // The cell is removed, not blanked, so later tiles move up.
            std::erase(grid->children, std::optional<TileId>(id));
        }
    }
}

void set_share(TileShares& shares, TileId id, float share) {
    for (auto& entry : shares)
        if (entry.first == id) {
            entry.second = share;
            return;
        }
    shares.emplace_back(id, share);
}

} // namespace

bool drop_into_tabs(LayoutTree& tree, TileId tile, TileId tabs) {
    // Checked before anything is detached, so a refused drop leaves the tree as it was.
    if (tile == tabs || find_tile(tree, tile) == nullptr ||
        !std::get_if<TabsTile>(find_tile(tree, tabs)))
        return false;
    detach_from_parent(tree, tile);
    auto& group = std::get<TabsTile>(*find_tile(tree, tabs));
    // A tile already in the group moves to the end: dropping a onto a, b, c gives b, c, a.
    group.children.push_back(tile);
    group.active = tile;
    if (tree.root == tile)
        tree.root = tabs;
    return true;
}

bool drop_beside(LayoutTree& tree, TileId tile, TileId target, DropSide side) {
    if (tile == target || find_tile(tree, tile) == nullptr || find_tile(tree, target) == nullptr)
        return false;
    detach_from_parent(tree, tile);
    const LinearDir dir = side == DropSide::Left || side == DropSide::Right ? LinearDir::Horizontal
                                                                            : LinearDir::Vertical;
    const bool before = side == DropSide::Left || side == DropSide::Top;
    const auto parent = parent_of(tree, target);
    if (parent) {
        if (auto* linear = std::get_if<LinearTile>(find_tile(tree, *parent));
            linear && linear->dir == dir) {
            // Both take half of the target's share, so the other children keep their proportions:
            // a target with share 1 becomes 0.5 and 0.5. The value is read before set_share
            // overwrites it.
            const float share = share_of(linear->shares, target) / 2.0f;
            auto at = std::find(linear->children.begin(), linear->children.end(), target);
            linear->children.insert(before ? at : at + 1, tile);
            set_share(linear->shares, target, share);
            set_share(linear->shares, tile, share);
            return true;
        }
    }
    // With no parent running in the wanted direction, a new row or column holds the pair. It has
    // no shares, so the two get equal lengths.
    const TileId row = take_tile_id(tree);
    LinearTile made{
        before ? std::vector<TileId>{ tile, target } : std::vector<TileId>{ target, tile }, dir, {}
    };
    // The new container takes over the target's place in the parent, including its active tab or
    // its share, so the layout around it keeps its lengths.
    if (parent) {
        Tile& holder = *find_tile(tree, *parent);
        if (auto* tabs = std::get_if<TabsTile>(&holder)) {
            std::replace(tabs->children.begin(), tabs->children.end(), target, row);
            if (tabs->active == target)
                tabs->active = row;
        } else if (auto* linear = std::get_if<LinearTile>(&holder)) {
            std::replace(linear->children.begin(), linear->children.end(), target, row);
            for (auto& entry : linear->shares)
                if (entry.first == target)
                    entry.first = row;
        } else if (auto* grid = std::get_if<GridTile>(&holder)) {
            std::replace(grid->children.begin(), grid->children.end(),
                         std::optional<TileId>(target), std::optional<TileId>(row));
        }
    } else if (tree.root == target) {
        tree.root = row;
    }
    // Added last, because growing the store may move the tile that holder refers to.
    tree.tiles.emplace_back(row, std::move(made));
    return true;
}

// lengths holds the current length of each child in order, which is why the drawing code passes a
// copy of the row with just its shown children. Where false is returned, the shares are untouched.
bool drag_gap(LayoutTree& tree, TileId linear_id, std::size_t gap, float delta,
              const std::vector<float>& lengths) {
    auto* linear = std::get_if<LinearTile>(find_tile(tree, linear_id));
    if (linear == nullptr || gap + 1 >= linear->children.size() ||
        lengths.size() != linear->children.size())
        return false;
    const TileId a = linear->children[gap];
    const TileId b = linear->children[gap + 1];
    const float both = lengths[gap] + lengths[gap + 1];
    // Guarantees that the lower bound of the clamp below stays under its upper one, as std::clamp
    // requires. Written as a negation so that a NaN length is refused too.
    if (!(both > 2.0f * k_min_tile_size))
        return false;
    const float first = std::clamp(lengths[gap] + delta, k_min_tile_size, both - k_min_tile_size);
    const float sum = share_of(linear->shares, a) + share_of(linear->shares, b);
    // The pair's combined share stays the same, so the other children don't move. Lengths 100 and
    // 200 with shares 1 and 2, dragged by 30, give 3 * 130 / 300 = 1.3 and 3 - 1.3 = 1.7.
    const float share_a = sum * first / both;
    set_share(linear->shares, a, share_a);
    set_share(linear->shares, b, sum - share_a);
    return true;
}

// Tries each column count and picks the one whose cells come closest to 4:3. Four tiles in 403 by
// 303 with gaps of 3 get 2 columns, as the cells are then exactly 200 by 150. The result is at
// least 1, so callers can divide by it.
std::size_t auto_grid_columns(std::size_t count, float width, float height) noexcept {
    if (count == 0)
        return 1;
    std::size_t best = 1;
    float best_error = std::numeric_limits<float>::infinity();
    for (std::size_t columns = 1; columns <= count; ++columns) {
        const std::size_t rows = (count + columns - 1) / columns;
        const float cell_width =
            (width - k_tile_gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
        const float cell_height =
            (height - k_tile_gap * static_cast<float>(rows - 1)) / static_cast<float>(rows);
        // Counts whose gaps alone use up the space are passed over, which also keeps the
        // logarithm's argument positive. If none fits, one column remains.
        if (!(cell_width > 0.0f) || !(cell_height > 0.0f))
            continue;
        // The logarithm makes a cell twice too wide count as much as one twice too narrow.
        const float error = std::abs(std::log(cell_width / cell_height / (4.0f / 3.0f)));
        // On a tie the smaller number of columns wins, as it was tried first.
        if (error < best_error) {
            best_error = error;
            best = columns;
        }
    }
    return best;
}

} // namespace orvella::ui
