/*
 * Turns the layout text kept in the preferences into the tile tree the window opens with. The text
 * is decoded, if need be after unknown panes are cut from its JSON, checked for panes outside the
 * root's tree, and then given a Rack and a Track strip where they are lacking. If a step fails or
 * one of the eight panes is still missing, the Classic arrangement is used and the reason logged.
 * Panes listed as detached are hidden last, whichever tree was chosen.
 */
#include "orvella/ui/panes/opening_layout.hpp"

#include "orvella/core/json/bounded_json.hpp"
#include "orvella/core/log.hpp"
#include "orvella/ui/panes/arrangements.hpp"
#include "orvella/ui/panes/tile_layout.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace orvella::ui {

namespace {

constexpr std::string_view k_log_target = "ui";

// The panes a restored layout must hold, as `complete` checks them. A new pane kind has to be
// listed here too, or a saved layout without it would be accepted.
constexpr std::array all_panes = { Pane::Timeline, Pane::Mixer,     Pane::PianoRoll, Pane::Rack,
                                   Pane::Strip,    Pane::Browser,   Pane::Inspector, Pane::Markers };

// Adding to the list can move the tiles in memory, so a tile pointer or reference taken before
// this call must be looked up again afterwards.
TileId add_tile(LayoutTree& tree, Tile tile) {
    const TileId id = take_tile_id(tree);
    tree.tiles.emplace_back(id, std::move(tile));
    return id;
}

bool is_hidden(const LayoutTree& tree, TileId id) {
    return std::find(tree.invisible.begin(), tree.invisible.end(), id) != tree.invisible.end();
}

void hide(LayoutTree& tree, TileId id) {
    if (!is_hidden(tree, id))
        tree.invisible.push_back(id);
}

// A linear container gets the child without a share entry; the caller adds one where the width
// matters. A pane tile holds no children and is left as it is.
void append_child(Tile& container, TileId child) {
    if (auto* t = std::get_if<TabsTile>(&container))
        t->children.push_back(child);
    else if (auto* l = std::get_if<LinearTile>(&container))
        l->children.push_back(child);
    else if (auto* g = std::get_if<GridTile>(&container))
        g->children.emplace_back(child);
}

template <class Ids>
void erase_id(Ids& ids, TileId id) {
    using Value = typename Ids::value_type;
    // `Value{ id }` builds the list's own element type, so the same code serves child lists whose
    // elements wrap an id instead of being one.
    ids.erase(std::remove(ids.begin(), ids.end(), Value{ id }), ids.end());
}

void remove_child(Tile& container, TileId child) {
    if (auto* t = std::get_if<TabsTile>(&container)) {
        erase_id(t->children, child);
        // The active tab must be one of the children: when it is the one removed, the first
        // remaining child takes over, or none in an emptied group.
        if (t->active == child)
            t->active = t->children.empty() ? std::nullopt : std::optional{ t->children.front() };
    } else if (auto* l = std::get_if<LinearTile>(&container)) {
        erase_id(l->children, child);
        std::erase_if(l->shares, [&](const auto& s) { return s.first == child; });
    } else if (auto* g = std::get_if<GridTile>(&container)) {
        erase_id(g->children, child);
    }
}

// Tiles of pane kinds this program does not know, taken out of the plain
// JSON with every mention of them, so the rest of an otherwise good layout
// survives a pane that was retired.
std::optional<std::string> repaired_text(const std::string& text) {
    using Json = nlohmann::ordered_json;
    // Ordered JSON keeps the keys in the order of the saved text. Each empty result of this
    // function means that there is nothing it can repair, and the caller then reports the decoding
    // error it already has.
    auto parsed = json_text::parse_bounded_ordered(text);
    if (!parsed)
        return std::nullopt;
    Json& doc = *parsed;
    if (!doc.is_object() || !doc.contains("tiles") || !doc["tiles"].is_object())
        return std::nullopt;
    Json& store = doc["tiles"];
    if (!store.contains("tiles") || !store["tiles"].is_object())
        return std::nullopt;
    Json& tiles = store["tiles"];

    // The keys are gathered first and erased after the loop, because erasing from the object while
    // walking it would upset the iterator.
    std::vector<std::string> removed;
    for (auto it = tiles.begin(); it != tiles.end(); ++it) {
        const Json& tile = it.value();
        if (!tile.is_object() || !tile.contains("Pane"))
            continue;
        const Json& pane = tile["Pane"];
        bool known = false;
        if (pane.is_string())
            known = de_pane(pane.get<std::string>(), nullptr).ok();
        else if (pane.is_object() && pane.size() == 1) {
            // A pane is written either as a plain string or as an object with one key, the kind,
            // and its value. The value goes through text because `de_pane` is given the unordered
            // JSON type, not the ordered one used here.
            const auto value = nlohmann::json::parse(pane.begin().value().dump());
            known = de_pane(pane.begin().key(), &value).ok();
        }
        if (!known)
            removed.push_back(it.key());
    }
    // Without an unknown pane the decoding failed for some other reason, which removing tiles
    // would not cure.
    if (removed.empty())
        return std::nullopt;

    auto is_removed = [&](const Json& id) { return !keep_invisible_tile(removed, id); };
    for (const auto& key : removed)
        tiles.erase(key);
    if (store.contains("invisible") && store["invisible"].is_array()) {
        Json& inv = store["invisible"];
        Json kept = Json::array();
        for (const auto& id : inv)
            if (!is_removed(id))
                kept.push_back(id);
        inv = kept;
    }
    for (auto it = tiles.begin(); it != tiles.end(); ++it) {
        Json& tile = it.value();
        if (!tile.is_object() || !tile.contains("Container") || !tile["Container"].is_object())
            continue;
        for (auto kind = tile["Container"].begin(); kind != tile["Container"].end(); ++kind) {
            Json& c = kind.value();
            if (!c.is_object())
                continue;
            bool active_removed = false;
            if (c.contains("children") && c["children"].is_array()) {
                Json kept = Json::array();
                for (const auto& id : c["children"])
                    if (!is_removed(id))
                        kept.push_back(id);
                c["children"] = kept;
            }
            if (c.contains("shares") && c["shares"].is_object() && c["shares"].contains("shares")
                && c["shares"]["shares"].is_object())
                for (const auto& key : removed)
                    c["shares"]["shares"].erase(key);
            // Looked at after the children were filtered, so that the replacement is a tile that
            // stays: with children 5 and 9, active 5 and tile 5 removed, the children become 9
            // alone and 9 becomes active.
            if (c.contains("active"))
                active_removed = is_removed(c["active"]);
            if (active_removed) {
                const Json& children = c["children"];
                c["active"] = children.is_array() && !children.empty() ? children[0] : Json(nullptr);
            }
        }
    }
    return doc.dump();
}

// The Rack joins the Mixer's container as its last child, shown but not made the active tab.
// Without a Mixer inside a container nothing is added, and the later check for completeness turns
// the layout down.
void add_rack(LayoutTree& tree) {
    if (tile_of(tree, Pane::Rack))
        return;
    const auto mixer = tile_of(tree, Pane::Mixer);
    const auto container = mixer ? parent_of(tree, *mixer) : std::nullopt;
    if (!container)
        return;
    const TileId rack = add_tile(tree, Pane::Rack);
    append_child(*find_tile(tree, *container), rack);
}

// A missing strip is created hidden. An existing one is moved just when it is hidden and shares
// its container with the Inspector; shown or placed elsewhere, it stays where it is.
void place_strip(LayoutTree& tree) {
    auto strip = tile_of(tree, Pane::Strip);
    if (!strip) {
        strip = add_tile(tree, Pane::Strip);
        hide(tree, *strip);
    } else {
        const auto home = parent_of(tree, *strip);
        const auto inspector = tile_of(tree, Pane::Inspector);
        const bool beside_inspector = home && inspector && parent_of(tree, *inspector) == home;
        if (!is_hidden(tree, *strip) || !beside_inspector)
            return;
        remove_child(*find_tile(tree, *home), *strip);
    }

    const auto timeline = tile_of(tree, Pane::Timeline);
    if (!timeline)
        return;
    // Bounded by the number of tiles, whatever the links: each step goes one
    // container up.
    TileId path = *timeline;
    std::size_t steps = 0;
    // Climbs from the Timeline to the nearest horizontal row, with `path` always the child through
    // which `up` was reached. In a row of 1, 10, 12 whose column 10 holds the Timeline, the
    // strip's new tab group goes in before 10, giving 1, group, 10, 12.
    for (auto up = parent_of(tree, path); up && steps <= tree.tiles.size();
         path = *up, up = parent_of(tree, path), ++steps) {
        const auto* row = std::get_if<LinearTile>(find_tile(tree, *up));
        if (row == nullptr || row->dir != LinearDir::Horizontal)
            continue;
        const TileId row_id = *up;
        const TileId group = add_tile(tree, TabsTile{ { *strip }, *strip });
        // Looked up again by id, since `add_tile` may have moved the tile that `row` points to.
        auto& r = std::get<LinearTile>(*find_tile(tree, row_id));
        r.children.insert(std::find(r.children.begin(), r.children.end(), path), group);
        r.shares.emplace_back(group, 1.3f);
        return;
    }
}

// Every walk of the window starts at the root, and the first clean-up drops
// what it does not reach: a pane outside the root's tree would be gone for
// good, hidden or shown.
std::optional<std::string> pane_out_of_reach(const LayoutTree& tree) {
    // The root is checked before the walk that starts from it. The text returned is the reason for
    // the log, and no text means that each pane can be reached.
    if (!tree.root)
        return "the layout has no root tile";
    if (find_tile(tree, *tree.root) == nullptr)
        return "the root tile " + std::to_string(*tree.root) + " is not in the tile map";
    const std::set<TileId> reached = tiles_reached(tree);
    for (const auto& [id, tile] : tree.tiles)
        if (const auto* pane = std::get_if<Pane>(&tile); pane && !reached.contains(id))
            return "the " + std::string(enum_name(*pane)) + " pane lies outside the root's tree";
    return std::nullopt;
}

// Hidden panes count as present, because hiding leaves the tile in the tree.
bool complete(const LayoutTree& tree) {
    return std::all_of(all_panes.begin(), all_panes.end(), [&](Pane p) { return tile_of(tree, p).has_value(); });
}

LayoutTree classic_instead(std::string_view why) {
    log::warn(k_log_target, "the saved pane layout is not used (" + std::string(why) + "); the window opens with "
                                                                                         "the Classic arrangement");
    return classic_layout_tree();
}

// No saved text is the ordinary first start and gives Classic without a warning; a text that
// cannot be used gives Classic with one.
LayoutTree saved_or_classic(const std::optional<std::string>& text) {
    if (!text)
        return classic_layout_tree();
    auto tree = de_layout_tree(*text);
    if (!tree.ok()) {
        const auto repaired = repaired_text(*text);
        if (!repaired)
            return classic_instead(tree.error().message);
        // The repair only takes out unknown panes, so its result is decoded like any other text
        // and may still fail for a second reason.
        tree = de_layout_tree(*repaired);
        if (!tree.ok())
            return classic_instead(tree.error().message);
    }
    LayoutTree t = std::move(*tree);
    // Checked before the Rack and the strip are added, as both are placed by following the links
    // between containers.
    if (const auto stray = pane_out_of_reach(t))
        return classic_instead(*stray);
    add_rack(t);
    place_strip(t);
    return complete(t) ? t : classic_instead("a pane is missing");
}

} // namespace

LayoutTree classic_layout_tree() { return layout_preset_tree(LayoutPreset::Classic); }

LayoutTree restore_pane_layout(UiPrefs& prefs) {
    // Layouts up to version 2 are dropped, not converted. The preferences themselves are changed,
    // so a layout stored from now on counts as version 3 and is kept at the next start.
    if (prefs.layout_version <= 2) {
        prefs.layout.reset();
        prefs.layout_version = 3;
    }
    LayoutTree tree = saved_or_classic(prefs.layout);
    // Hidden, not removed, so a detached pane keeps its place in the tree. A pane listed twice or
    // already hidden adds no second entry.
    for (Pane pane : prefs.detached)
        if (const auto id = tile_of(tree, pane))
            hide(tree, *id);
    return tree;
}

// Looks just at the tab groups that hold the pane directly, unlike `activate_pane_path`, which
// follows the whole way to the root. It does not take the pane off the hidden list, and it returns
// false for a pane that sits in no tab group.
bool reveal_pane_tile(LayoutTree& tree, Pane pane) {
    std::vector<TileId> holders;
    for (const auto& [id, tile] : tree.tiles) {
        const Pane* held = std::get_if<Pane>(&tile);
        if (held != nullptr && *held == pane)
            holders.push_back(id);
    }
    bool revealed = false;
    for (auto& [id, tile] : tree.tiles) {
        auto* tabs = std::get_if<TabsTile>(&tile);
        if (tabs == nullptr)
            continue;
        for (const TileId child : tabs->children) {
            if (std::find(holders.begin(), holders.end(), child) != holders.end()) {
                tabs->active = child;
                revealed = true;
            }
        }
    }
    return revealed;
}

} // namespace orvella::ui
