/*
 * Builds the preset pane arrangements as tile trees and finds, shows, hides and brings forward the
 * panes in them. Visibility lives in the tree's `invisible` list and the chosen tab in each tab
 * group's `active`, so showing a pane and activating the path to it are separate steps. A pane
 * without a tile leaves the tree unchanged.
 */
#include "orvella/ui/panes/arrangements.hpp"

#include <algorithm>

namespace orvella::ui {

LayoutTree layout_preset_tree(LayoutPreset preset) {
    const bool strip_left = preset == LayoutPreset::StripLeft;
    const bool uncluttered = preset == LayoutPreset::Uncluttered;
    LayoutTree t;
    t.id = k_preset_tree_id;
    t.tiles = {
        { 1, Pane::Browser },
        { 2, Pane::Timeline },
        { 3, Pane::Mixer },
        { 4, Pane::Inspector },
        { 5, Pane::Markers },
        { 6, Pane::PianoRoll },
        { 7, Pane::Rack },
        { 8, Pane::Strip },
        { 9, TabsTile{ { 3, 6, 7 }, 3 } },
        { 10, LinearTile{ { 2, 9 }, LinearDir::Vertical, { { 2, 0.75f }, { 9, 1.0f } } } },
        { 11, TabsTile{ { 8 }, 8 } },
    };
    if (strip_left) {
        t.tiles.emplace_back(12, TabsTile{ { 1, 4, 5 }, 1 });
        t.tiles.emplace_back(13, LinearTile{ { 11, 10, 12 }, LinearDir::Horizontal,
                                             { { 11, 1.3f }, { 10, 4.5f }, { 12, 1.2f } } });
        t.invisible = { 1, 3, 4, 5, 6, 7 };
    } else {
        t.tiles.emplace_back(12, TabsTile{ { 4, 5 }, 4 });
        t.tiles.emplace_back(13, LinearTile{ { 1, 11, 10, 12 }, LinearDir::Horizontal,
                                             { { 1, 1.0f }, { 11, 1.3f }, { 10, 4.5f }, { 12, 1.2f } } });
        // Classic leaves the Timeline, Mixer, Piano roll and Rack shown, Uncluttered just the
        // Timeline. Hidden panes keep their tiles, so they come back in the same place.
        t.invisible = uncluttered ? std::vector<TileId>{ 1, 3, 4, 5, 6, 7, 8 } : std::vector<TileId>{ 1, 4, 5, 8 };
    }
    t.root = 13;
    // One past the largest id used above, so that a tile added later gets an id of its own.
    t.next_tile_id = 14;
    return t;
}

std::optional<TileId> pane_tile(const LayoutTree& tree, Pane pane) {
    for (const auto& [id, tile] : tree.tiles)
        if (const auto* held = std::get_if<Pane>(&tile); held != nullptr && *held == pane)
            return id;
    return std::nullopt;
}

bool pane_tile_shown(const LayoutTree& tree, Pane pane) {
    const auto id = pane_tile(tree, pane);
    return id && std::find(tree.invisible.begin(), tree.invisible.end(), *id) == tree.invisible.end();
}

void show_pane_tile(LayoutTree& tree, Pane pane, bool shown) {
    const auto id = pane_tile(tree, pane);
    if (!id)
        return;
    // Erased in both cases, so hiding a pane twice still leaves its id in the list once.
    std::erase(tree.invisible, *id);
    if (!shown)
        tree.invisible.push_back(*id);
}

void activate_pane_path(LayoutTree& tree, Pane pane) {
    const auto id = pane_tile(tree, pane);
    if (!id || !tree.root)
        return;
    // The path upwards, bounded by the number of tiles so that a damaged
    // tree whose containers hold each other cannot hang the walk.
    std::vector<std::pair<TileId, TileId>> path; // (container, child on the path)
    TileId at = *id;
    for (std::size_t steps = 0; at != *tree.root && steps <= tree.tiles.size(); ++steps) {
        const auto up = parent_of(tree, at);
        if (!up)
            return;
        path.emplace_back(*up, at);
        at = *up;
    }
    if (at != *tree.root)
        return;
    // Nothing is changed until the walk has reached the root. For the Mixer in Classic the path is
    // (9, 3), (10, 9), (13, 10); of these containers just 9 is a tab group, so its active tab
    // becomes 3.
    for (const auto& [container, child] : path)
        if (auto* tabs = std::get_if<TabsTile>(find_tile(tree, container)))
            tabs->active = child;
}

} // namespace orvella::ui
