/*
 * Writes the tree of docked panes as JSON, reads it back, and gives the lookups and id handling
 * that edits of the tree use. Tiles lie in one flat list and name each other by id, so the reader
 * first takes each tile by itself and checks the links once all are known. Faults in the text are
 * thrown inside the reading helpers and turned into a failed result in one place. Code that adds
 * tiles takes ids through a shared counter that skips ids in use, either by scanning the list or
 * through an index of positions that must be kept in step with it.
 */
#include "orvella/ui/state/pane_layout.hpp"

#include "orvella/core/json/json_writer.hpp"
#include "state/state_json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

namespace orvella::ui {

using namespace state_json;
using project_file::JsonWriter;

namespace {

// For shares, which must be numbers in the text: read_tile refuses null there, unlike for the
// sizes of the whole tree.
float finite_or_zero(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

// Null stands for a size without bound, and read_size turns it back into positive infinity. A NaN
// is written as null too, so it also comes back as infinity.
void write_size(JsonWriter& w, float x) {
    if (std::isfinite(x))
        w.f32(x);
    else
        w.null();
}

void write_ids(JsonWriter& w, const std::vector<TileId>& ids) {
    w.begin_array();
    for (TileId id : ids)
        w.u64(id);
    w.end_array();
}

void write_optional_id(JsonWriter& w, const std::optional<TileId>& id) {
    if (id)
        w.u64(*id);
    else
        w.null();
}

// Each choice is an object with a single member named after the kind, as single_member expects
// when reading: a pane gives {"Pane": name}, a tab group {"Container": {"Tabs": {...}}}.
void write_tile(JsonWriter& w, const Tile& tile) {
    w.begin_object();
    if (const auto* pane = std::get_if<Pane>(&tile)) {
        w.key("Pane");
        w.string(enum_name(*pane));
        w.end_object();
        return;
    }
    w.key("Container");
    w.begin_object();
    if (const auto* tabs = std::get_if<TabsTile>(&tile)) {
        w.key("Tabs");
        w.begin_object();
        w.key("children");
        write_ids(w, tabs->children);
        w.key("active");
        write_optional_id(w, tabs->active);
        w.end_object();
    } else if (const auto* linear = std::get_if<LinearTile>(&tile)) {
        w.key("Linear");
        w.begin_object();
        w.key("children");
        write_ids(w, linear->children);
        w.key("dir");
        w.string(linear->dir == LinearDir::Horizontal ? "Horizontal" : "Vertical");
        w.key("shares");
        // The shares sit in an object inside an object of the same name, {"shares": {"shares":
        // {"4": 1.0}}}; read_tile unwraps both levels, so neither can go alone.
        w.begin_object();
        w.key("shares");
        w.begin_object();
        for (const auto& [id, share] : linear->shares) {
            w.key(std::to_string(id));
            w.f32(finite_or_zero(share));
        }
        w.end_object();
        w.end_object();
        w.end_object();
    } else if (const auto* grid = std::get_if<GridTile>(&tile)) {
        w.key("Grid");
        w.begin_object();
        w.key("children");
        w.begin_array();
        // An empty cell is written as null and not skipped, because a child's place in the list is
        // its place in the grid.
        for (const auto& child : grid->children)
            write_optional_id(w, child);
        w.end_array();
        w.key("layout");
        if (grid->columns) {
            w.begin_object();
            w.key("Columns");
            w.u64(*grid->columns);
            w.end_object();
        } else {
            w.string("Auto");
        }
        for (const auto* list : { &grid->col_shares, &grid->row_shares }) {
            w.key(list == &grid->col_shares ? "col_shares" : "row_shares");
            w.begin_array();
            for (float share : *list)
                w.f32(finite_or_zero(share));
            w.end_array();
        }
        w.end_object();
    }
    w.end_object();
    w.end_object();
}

// Ids are object keys and so arrive as text. The whole key must be digits: "12" gives 12, while
// "12a" stops before the end and faults, as do an empty key and a number too large for an id.
TileId read_tile_key(const std::string& name) {
    TileId id = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, id);
    if (name.empty() || ec != std::errc() || ptr != end)
        fault("invalid tile id `" + name + "`");
    return id;
}

std::optional<TileId> read_optional_id(const Value* v) {
    if (v == nullptr || v->is_null())
        return std::nullopt;
    return read_u64(*v);
}

std::vector<TileId> read_ids(const Value& v) {
    std::vector<TileId> out;
    for (const auto& item : read_array(v))
        out.push_back(read_u64(item));
    return out;
}

float read_size(const Value& v) {
    return v.is_null() ? std::numeric_limits<float>::infinity() : read_f32(v);
}

// The reference points into `v`, so the parsed value must outlive what the caller binds to it.
const std::pair<std::string, Value>& single_member(const Value& v) {
    const auto& members = read_object(v);
    if (members.size() != 1)
        fault("expected an object with a single member");
    return members.front();
}

// Turns the failed result of pane_from_name into the exception the other readers use, keeping its
// message.
Pane read_pane(const Value& v) {
    auto pane = pane_from_name(read_string(v));
    if (!pane.ok())
        fault(pane.error().message);
    return *pane;
}

// Reads one tile and the ids it names, without looking those ids up, since their own entries may
// come later in the text. The paths that end in a fault return nothing, so fault must never come
// back.
Tile read_tile(const Value& v) {
    const auto& [kind, body] = single_member(v);
    if (kind == "Pane")
        return read_pane(body);
    if (kind != "Container")
        fault("unknown variant `" + kind + "`, expected `Pane` or `Container`");
    const auto& [container, c] = single_member(body);
    if (container == "Tabs") {
        const Record r(c, { "children", "active" });
        return TabsTile{ read_ids(r.require("children")), read_optional_id(r.find("active")) };
    }
    if (container == "Linear") {
        const Record r(c, { "children", "dir", "shares" });
        LinearTile t;
        t.children = read_ids(r.require("children"));
        const std::string dir = read_string(r.require("dir"));
        if (dir == "Horizontal")
            t.dir = LinearDir::Horizontal;
        else if (dir == "Vertical")
            t.dir = LinearDir::Vertical;
        else
            fault("unknown variant `" + dir + "`, expected `Horizontal` or `Vertical`");
        const Record shares(r.require("shares"), { "shares" });
        std::unordered_set<TileId> seen;
        for (const auto& [name, share] : read_object(shares.require("shares"))) {
            const TileId id = read_tile_key(name);
            // Compares numbers, not spellings: "7" and "07" are different keys but the same tile,
            // so the second faults.
            if (!seen.insert(id).second)
                fault("duplicate field `" + name + "`");
            t.shares.emplace_back(id, read_f32(share));
        }
        return t;
    }
    if (container == "Grid") {
        const Record r(c, { "children", "layout", "col_shares", "row_shares" });
        GridTile t;
        for (const auto& item : read_array(r.require("children")))
            t.children.push_back(item.is_null() ? std::nullopt : std::optional(read_u64(item)));
        const Value& layout = r.require("layout");
        // Either the word "Auto", which leaves `columns` empty, or an object such as {"Columns":
        // 3}, which sets it to 3.
        if (layout.kind == Value::Kind::String) {
            if (layout.text != "Auto")
                fault("unknown variant `" + layout.text + "`, expected `Auto` or `Columns`");
        } else {
            const auto& [form, columns] = single_member(layout);
            if (form != "Columns")
                fault("unknown variant `" + form + "`, expected `Auto` or `Columns`");
            t.columns = read_u64(columns);
        }
        for (const auto& item : read_array(r.require("col_shares")))
            t.col_shares.push_back(read_f32(item));
        for (const auto& item : read_array(r.require("row_shares")))
            t.row_shares.push_back(read_f32(item));
        return t;
    }
    fault("unknown variant `" + container + "`, expected one of `Tabs`, `Linear`, `Grid`");
}

/** The children a container lists, empty grid cells left out. */
std::vector<TileId> children_of(const Tile& tile) {
    if (const auto* tabs = std::get_if<TabsTile>(&tile))
        return tabs->children;
    if (const auto* linear = std::get_if<LinearTile>(&tile))
        return linear->children;
    std::vector<TileId> out;
    if (const auto* grid = std::get_if<GridTile>(&tile))
        for (const auto& child : grid->children)
            if (child)
                out.push_back(*child);
    return out;
}

// The text's shape says nothing of how its tiles link, and every walk over
// the tree trusts the links: upward from a pane until no container holds it,
// downward by recursion from the root. So a read tree is a forest or nothing:
// each child a tile of the store held by one container once, no container
// holding itself through others, none nested past the depth limit.
void check_links(const LayoutTree& tree) {
    // Maps ids to positions, so the checks below can use plain arrays by position.
    std::map<TileId, std::size_t> index;
    for (std::size_t i = 0; i < tree.tiles.size(); ++i)
        index.emplace(tree.tiles[i].first, i);
    std::vector<std::vector<std::size_t>> children(tree.tiles.size());
    std::vector<bool> held(tree.tiles.size(), false);
    for (std::size_t i = 0; i < tree.tiles.size(); ++i) {
        for (const TileId child : children_of(tree.tiles[i].second)) {
            const auto found = index.find(child);
            if (found == index.end())
                fault("tile " + std::to_string(child) + " is not in the tile map");
            // Catches a child listed by two containers as well as one listed twice by the same
            // container.
            if (held[found->second])
                fault("tile " + std::to_string(child) + " is held twice");
            held[found->second] = true;
            children[i].push_back(found->second);
        }
    }
    // Down from every tile nobody holds: a tile never reached lies on a cycle.
    std::vector<std::pair<std::size_t, std::size_t>> pending; // (tile, containers above it)
    for (std::size_t i = 0; i < tree.tiles.size(); ++i)
        if (!held[i])
            pending.emplace_back(i, 0);
    std::size_t reached = 0;
    // Uses its own stack and not recursion, so a very deep chain in the text ends in a fault and
    // not in an exhausted call stack.
    while (!pending.empty()) {
        const auto [at, depth] = pending.back();
        pending.pop_back();
        // A tile with exactly the limit of containers above it still passes; one more faults.
        if (depth > k_layout_depth_limit)
            fault("containers nested deeper than " + std::to_string(k_layout_depth_limit) +
                  " levels");
        ++reached;
        for (const std::size_t child : children[at])
            pending.emplace_back(child, depth + 1);
    }
    // If 1 holds 2 while 3 and 4 hold each other, only 1 is unheld, so the walk reaches 2 of the 4
    // tiles and the text is refused. A tile listing itself is caught the same way.
    if (reached != tree.tiles.size())
        fault("containers hold each other");
}

} // namespace

// Tiles are written in list order and read back in it, which matters to lookups that return the
// first match.
std::string write_layout_json(const LayoutTree& tree) {
    JsonWriter w(JsonWriter::Layout::compact);
    w.begin_object();
    w.key("id");
    w.u64(tree.id);
    w.key("root");
    write_optional_id(w, tree.root);
    // The outer "tiles" is the store, with the next id and the invisible ids; the inner one maps
    // each id to its tile.
    w.key("tiles");
    w.begin_object();
    w.key("next_tile_id");
    w.u64(tree.next_tile_id);
    w.key("tiles");
    w.begin_object();
    for (const auto& [id, tile] : tree.tiles) {
        w.key(std::to_string(id));
        write_tile(w, tile);
    }
    w.end_object();
    w.key("invisible");
    write_ids(w, tree.invisible);
    w.end_object();
    w.key("height");
    write_size(w, tree.height);
    w.key("width");
    write_size(w, tree.width);
    w.end_object();
    return w.take();
}

Result<LayoutTree> de_layout_tree(std::string_view text) {
    try {
        const Value root = parse(text);
        const Record r(root, { "id", "root", "tiles", "height", "width" });
        LayoutTree tree;
        tree.id = read_u64(r.require("id"));
        if (tree.id == 0)
            fault("invalid value: integer `0`, expected a non-zero id");
        // Looked up with find and not require, so a missing root and a null one both mean a tree
        // without a root.
        tree.root = read_optional_id(r.find("root"));
        const Record store(r.require("tiles"), { "next_tile_id", "tiles", "invisible" });
        tree.next_tile_id = read_u64(store.require("next_tile_id"));
        std::set<TileId> ids;
        for (const auto& [name, tile] : read_object(store.require("tiles"))) {
            const TileId id = read_tile_key(name);
            if (!ids.insert(id).second)
                fault("duplicate field `" + name + "`");
            tree.tiles.emplace_back(id, read_tile(tile));
        }
        tree.invisible = read_ids(store.require("invisible"));
        tree.height = read_size(r.require("height"));
        tree.width = read_size(r.require("width"));
        // Must come after all tiles are read, since a container may name a child whose entry
        // follows its own.
        check_links(tree);
        return tree;
    } catch (const StateFault& f) {
        return fail(f.message);
    }
}

// Scans the list from the front; null when no tile has the id. Adding a tile may move the others
// in memory, so look the pointer up again afterwards.
Tile* find_tile(LayoutTree& tree, TileId id) {
    for (auto& [tile_id, tile] : tree.tiles)
        if (tile_id == id)
            return &tile;
    return nullptr;
}

const Tile* find_tile(const LayoutTree& tree, TileId id) {
    for (const auto& [tile_id, tile] : tree.tiles)
        if (tile_id == id)
            return &tile;
    return nullptr;
}

namespace {

// Starts at the stored counter and steps over ids in use, so a counter that lags behind the tiles
// does no harm: with 5 given and 5 and 6 held, it returns 7 and leaves 8. The id is used up even
// if no tile is then added.
template <class Held>
TileId take_id(LayoutTree& tree, const Held& held) {
    TileId id = tree.next_tile_id;
    while (held(id))
        ++id;
    tree.next_tile_id = id + 1;
    return id;
}

} // namespace

TileId take_tile_id(LayoutTree& tree) {
    return take_id(tree, [&](TileId id) { return find_tile(tree, id) != nullptr; });
}

// Records the position of each tile as it is now. Removing or reordering tiles, or adding one
// other than through append, makes the index stale, and a new one must be built.
TileIndex::TileIndex(const LayoutTree& tree) {
    places_.reserve(tree.tiles.size());
    for (std::size_t i = 0; i < tree.tiles.size(); ++i)
        places_.emplace(tree.tiles[i].first, i);
}

// The index holds positions only, so `tree` must be the one it was built from.
Tile* TileIndex::find(LayoutTree& tree, TileId id) const {
    const auto found = places_.find(id);
    return found == places_.end() ? nullptr : &tree.tiles[found->second].second;
}

const Tile* TileIndex::find(const LayoutTree& tree, TileId id) const {
    const auto found = places_.find(id);
    return found == places_.end() ? nullptr : &tree.tiles[found->second].second;
}

// Keeps list and index in step by adding to both. No container lists the new tile yet; linking the
// returned id is up to the caller.
TileId TileIndex::append(LayoutTree& tree, Tile tile) {
    const TileId id = take_id(tree, [&](TileId taken) { return places_.contains(taken); });
    tree.tiles.emplace_back(id, std::move(tile));
    places_.emplace(id, tree.tiles.size() - 1);
    return id;
}

std::optional<TileId> tile_of(const LayoutTree& tree, Pane pane) {
    for (const auto& [id, tile] : tree.tiles)
        if (const auto* p = std::get_if<Pane>(&tile); p && *p == pane)
            return id;
    return std::nullopt;
}

// None for a tile no container lists, which is how a walk upward knows it has reached the top.
// Each call scans the children of the containers in turn.
std::optional<TileId> parent_of(const LayoutTree& tree, TileId child) {
    const auto lists = [child](const auto& children) {
        return std::find(children.begin(), children.end(), child) != children.end();
    };
    for (const auto& [id, tile] : tree.tiles) {
        if (const auto* tabs = std::get_if<TabsTile>(&tile); tabs && lists(tabs->children))
            return id;
        if (const auto* linear = std::get_if<LinearTile>(&tile); linear && lists(linear->children))
            return id;
        // Grid cells are optional ids, so the id is wrapped to compare; an empty cell never
        // matches.
        if (const auto* grid = std::get_if<GridTile>(&tile);
            grid && std::find(grid->children.begin(), grid->children.end(),
                              std::optional<TileId>(child)) != grid->children.end())
            return id;
    }
    return std::nullopt;
}

// An unknown word fails with a message that lists every accepted name in table order.
Result<Pane> pane_from_name(std::string_view word) {
    if (auto pane = enum_from_name<Pane>(word))
        return *pane;
    std::string m = "unknown variant `";
    m += word;
    m += "`, expected one of ";
    const auto& names = EnumNames<Pane>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            m += ", ";
        m += '`';
        m += names[i];
        m += '`';
    }
    return fail(std::move(m));
}

// A pane name carries no data, so a null pointer and a JSON null both pass and anything else
// fails. An unknown name is reported first, whatever the value.
Result<Pane> de_pane(std::string_view word, const nlohmann::json* value) {
    auto pane = pane_from_name(word);
    if (pane.ok() && value != nullptr && !value->is_null())
        return fail("invalid type: " + std::string(value->type_name()) + ", expected unit");
    return pane;
}

// A child without a stored share counts as 1, and shares of tiles not among the children are
// ignored. For children 1, 2 and 3 with only 1 stored, as 2.0, the sum without child 2 is 2.0 +
// 1.0 = 3.0.
float sum_other_shares(const std::vector<TileId>& children, TileId child,
                       const TileShares& shares) {
    float sum = 0.0f;
    for (TileId c : children) {
        if (c == child)
            continue;
        float share = 1.0f;
        for (const auto& [id, value] : shares)
            if (id == c) {
                share = value;
                break;
            }
        sum += share;
    }
    return sum;
}

// The dropped ids are decimal text, so the entry is turned into text to compare: with "7" dropped,
// the number 7 gives false and 8 gives true. Entries that are not unsigned integers, such as -7 or
// the string "7", are kept.
bool keep_invisible_tile(const std::vector<std::string>& dropped, const nlohmann::json& entry) {
    if (!entry.is_number_unsigned())
        return true;
    const std::string text = std::to_string(entry.get<std::uint64_t>());
    return std::find(dropped.begin(), dropped.end(), text) == dropped.end();
}

} // namespace orvella::ui
