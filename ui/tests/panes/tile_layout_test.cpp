// The tile layout's clean-up and placement on small trees written as they
// are stored.
#include "orvella/ui/panes/tile_layout.hpp"

#include "orvella/ui/panes/opening_layout.hpp"

#include <gtest/gtest.h>

#include <set>

namespace orvella::ui {
namespace {

// The counter starts at 100 by default, above the ids in these trees, so a tile added by the
// clean-up is easy to spot: it gets 100 and the counter moves to 101. Tiles keep the order they
// are written in, which lets a test reach the first one as tiles[0].
LayoutTree tree_of(std::optional<TileId> root, std::vector<std::pair<TileId, Tile>> tiles, TileId next = 100,
                   std::vector<TileId> invisible = {}) {
    LayoutTree tree;
    tree.root = root;
    tree.tiles = std::move(tiles);
    tree.next_tile_id = next;
    tree.invisible = std::move(invisible);
    return tree;
}

LinearTile row(std::vector<TileId> children, TileShares shares = {}) {
    return LinearTile{ std::move(children), LinearDir::Horizontal, std::move(shares) };
}

// Each case gives a tree and the tree the clean-up must leave. Several need more than one rule in
// turn: when the empty group 3 goes, row 1 is left with one child, so group 2 takes its place and
// becomes the root.
TEST(TileLayoutSimplify, ATableOfTrees) {
    struct Case {
        const char* name;
        LayoutTree before;
        LayoutTree after;
    };
    // In the flattening case the inner row has share 3 and its children 1 and 2, so they take 3 ×
    // 1/3 = 1 and 3 × 2/3 = 2 in the outer row. In the low counter case 1 to 4 are all in use, so
    // the new group gets 5 and the counter ends at 6. Invisible marks go only with their tile: of
    // 9 and 4, 4 stays because its pane is still reachable.
    const Case cases[] = {
        { "an empty tab group leaves its row, which then holds one child",
          tree_of(1, { { 1, row({ 2, 3 }) }, { 2, TabsTile{ { 4 }, 4 } }, { 3, TabsTile{} }, { 4, Pane::Mixer } }),
          tree_of(2, { { 2, TabsTile{ { 4 }, 4 } }, { 4, Pane::Mixer } }) },
        { "an empty grid goes",
          tree_of(1, { { 1, row({ 2, 3, 5 }) }, { 2, TabsTile{ { 4 }, 4 } }, { 3, GridTile{ { std::nullopt } } },
                       { 4, Pane::Mixer }, { 5, TabsTile{ { 6 }, 6 } }, { 6, Pane::Rack } }),
          tree_of(1, { { 1, row({ 2, 5 }) }, { 2, TabsTile{ { 4 }, 4 } }, { 4, Pane::Mixer },
                       { 5, TabsTile{ { 6 }, 6 } }, { 6, Pane::Rack } }) },
        { "a one-pane tab group stays", tree_of(2, { { 2, TabsTile{ { 4 }, 4 } }, { 4, Pane::Timeline } }),
          tree_of(2, { { 2, TabsTile{ { 4 }, 4 } }, { 4, Pane::Timeline } }) },
        { "a tab group holding one row becomes the row",
          tree_of(1, { { 1, TabsTile{ { 2 }, 2 } }, { 2, row({ 3, 4 }) }, { 3, TabsTile{ { 5 }, 5 } },
                       { 4, TabsTile{ { 6 }, 6 } }, { 5, Pane::Mixer }, { 6, Pane::Rack } }),
          tree_of(2, { { 2, row({ 3, 4 }) }, { 3, TabsTile{ { 5 }, 5 } }, { 4, TabsTile{ { 6 }, 6 } },
                       { 5, Pane::Mixer }, { 6, Pane::Rack } }) },
        { "a pane outside any tab group gets one",
          tree_of(1, { { 1, row({ 2, 3 }) }, { 2, Pane::Mixer }, { 3, TabsTile{ { 4 }, 4 } }, { 4, Pane::Rack } }),
          tree_of(1, { { 1, row({ 100, 3 }) }, { 2, Pane::Mixer }, { 3, TabsTile{ { 4 }, 4 } }, { 4, Pane::Rack },
                       { 100, TabsTile{ { 2 }, 2 } } },
                  101) },
        { "a row in a row flattens, each pane keeping its width",
          tree_of(1, { { 1, row({ 2, 3 }, { { 2, 1.0f }, { 3, 3.0f } }) }, { 2, TabsTile{ { 5 }, 5 } },
                       { 3, row({ 4, 6 }, { { 4, 1.0f }, { 6, 2.0f } }) }, { 4, TabsTile{ { 7 }, 7 } },
                       { 5, Pane::Mixer }, { 6, TabsTile{ { 8 }, 8 } }, { 7, Pane::Rack }, { 8, Pane::Timeline } }),
          tree_of(1, { { 1, row({ 2, 4, 6 }, { { 2, 1.0f }, { 4, 1.0f }, { 6, 2.0f } }) },
                       { 2, TabsTile{ { 5 }, 5 } }, { 4, TabsTile{ { 7 }, 7 } }, { 5, Pane::Mixer },
                       { 6, TabsTile{ { 8 }, 8 } }, { 7, Pane::Rack }, { 8, Pane::Timeline } }) },
        { "a column in a row stays",
          tree_of(1, { { 1, row({ 2, 3 }) }, { 2, TabsTile{ { 5 }, 5 } },
                       { 3, LinearTile{ { 4, 6 }, LinearDir::Vertical, {} } }, { 4, TabsTile{ { 7 }, 7 } },
                       { 5, Pane::Mixer }, { 6, TabsTile{ { 8 }, 8 } }, { 7, Pane::Rack }, { 8, Pane::Timeline } }),
          tree_of(1, { { 1, row({ 2, 3 }) }, { 2, TabsTile{ { 5 }, 5 } },
                       { 3, LinearTile{ { 4, 6 }, LinearDir::Vertical, {} } }, { 4, TabsTile{ { 7 }, 7 } },
                       { 5, Pane::Mixer }, { 6, TabsTile{ { 8 }, 8 } }, { 7, Pane::Rack }, { 8, Pane::Timeline } }) },
        { "unreachable tiles and their invisible marks go",
          tree_of(2, { { 2, TabsTile{ { 4 }, 4 } }, { 4, Pane::Timeline }, { 9, Pane::Browser } }, 100, { 9, 4 }),
          tree_of(2, { { 2, TabsTile{ { 4 }, 4 } }, { 4, Pane::Timeline } }, 100, { 4 }) },
        { "a counter naming tiles in use: the new tab group takes the first free id",
          tree_of(1, { { 1, row({ 2, 3 }) }, { 2, Pane::Mixer }, { 3, TabsTile{ { 4 }, 4 } }, { 4, Pane::Rack } }, 1),
          tree_of(1, { { 1, row({ 5, 3 }) }, { 2, Pane::Mixer }, { 3, TabsTile{ { 4 }, 4 } }, { 4, Pane::Rack },
                       { 5, TabsTile{ { 2 }, 2 } } },
                  6) },
        { "a child that does not exist is dropped",
          tree_of(2, { { 2, TabsTile{ { 4, 77 }, 77 } }, { 4, Pane::Timeline } }),
          tree_of(2, { { 2, TabsTile{ { 4 }, 4 } }, { 4, Pane::Timeline } }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutTree tree = c.before;
        simplify_layout(tree);
        // The trees are compared as the text that is written for them, so a failure prints both
        // layouts. The second pass below compares the trees themselves.
        EXPECT_EQ(write_layout_json(tree), write_layout_json(c.after));
        // A second pass finds nothing more to do.
        LayoutTree again = tree;
        simplify_layout(again);
        EXPECT_EQ(again, tree);
    }
}

// A missing tile fails the test but does not stop it; the empty rectangle then lets the later
// expectations run and fail too.
TileRect rect_of(const std::vector<std::pair<TileId, TileRect>>& placed, TileId id) {
    for (const auto& [tile, rect] : placed)
        if (tile == id)
            return rect;
    ADD_FAILURE() << "tile " << id << " not placed";
    return {};
}

TEST(TileLayoutPlacement, SharesGapsTabBarsAndHiddenTiles) {
    const LayoutTree three = tree_of(
        1, { { 1, row({ 2, 3, 4 }, { { 2, 1.3f }, { 3, 4.5f }, { 4, 1.2f } }) }, { 2, TabsTile{ { 5 }, 5 } },
             { 3, TabsTile{ { 6 }, 6 } }, { 4, TabsTile{ { 7 }, 7 } }, { 5, Pane::Strip }, { 6, Pane::Timeline },
             { 7, Pane::Inspector } });
    // Two gaps of 3 points leave 1200 of the 1206, and the shares add up to 7: 1200 × 1.3 / 7 =
    // 222.857, 1200 × 4.5 / 7 = 771.429 and 1200 × 1.2 / 7 = 205.714. The second tile starts one
    // gap after the first one's end.
    const auto placed = place_tiles(three, { 0, 0, 1206, 600 });
    EXPECT_NEAR(rect_of(placed, 2).width, 222.857f, 0.01f);
    EXPECT_NEAR(rect_of(placed, 3).width, 771.429f, 0.01f);
    EXPECT_NEAR(rect_of(placed, 4).width, 205.714f, 0.01f);
    EXPECT_NEAR(rect_of(placed, 3).x, 222.857f + 3.0f, 0.01f);
    // The pane lies under its group's tab bar.
    EXPECT_EQ(rect_of(placed, 6).y, 28.0f);
    EXPECT_EQ(rect_of(placed, 6).height, 600.0f - 28.0f);

    // A hidden pane's group and a column whose panes are all hidden take no room.
    LayoutTree hidden = three;
    // Only the pane is marked, yet its group 4 must go as well, so 5 of the 7 tiles are placed.
    // The row then has one gap and a share sum of 1.3 + 4.5 = 5.8, and the two groups left grow to
    // fill it.
    hidden.invisible = { 7 };
    const auto without = place_tiles(hidden, { 0, 0, 1206, 600 });
    EXPECT_EQ(without.size(), 5u);
    EXPECT_NEAR(rect_of(without, 2).width, (1206.0f - 3.0f) * 1.3f / 5.8f, 0.01f);

    // Nothing is placed under 32 points.
    const LayoutTree narrow = tree_of(
        1, { { 1, row({ 2, 3 }, { { 2, 0.01f }, { 3, 10.0f } }) }, { 2, TabsTile{ { 5 }, 5 } },
             { 3, TabsTile{ { 6 }, 6 } }, { 5, Pane::Strip }, { 6, Pane::Timeline } });
    // By shares alone the first group would get 397 × 0.01 / 10.01, about 0.4 points, and a pane
    // under a 28-point tab bar would have 12 of the 40 points of height. Both are raised to 32,
    // even though the tiles then need more room than there is.
    const auto tight = place_tiles(narrow, { 0, 0, 400, 40 });
    for (const auto& [id, rect] : tight) {
        SCOPED_TRACE(id);
        EXPECT_GE(rect.width, 32.0f);
        EXPECT_GE(rect.height, 32.0f);
    }
}

TEST(TileLayoutPlacement, AutomaticGridsComeNearFourToThree) {
    struct Case {
        std::size_t count;
        float width, height;
        std::size_t columns;
    };
    // In four of the cases the expected columns give cells of exactly 400 by 300: 8 tiles in 1600
    // × 600 make 4 columns and 2 rows, and in 800 × 1200 they make 2 columns and 4 rows. A single
    // tile has one column whatever its shape.
    const Case cases[] = {
        { 8, 1600, 600, 4 }, { 8, 800, 1200, 2 }, { 4, 800, 600, 2 }, { 1, 300, 300, 1 }, { 3, 1200, 300, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(auto_grid_columns(c.count, c.width, c.height), c.columns);
    }
}

TEST(TileLayoutSimplify, EveryPaneOfTheClassicArrangementGetsATabBar) {
    LayoutTree tree = classic_layout_tree();
    simplify_layout(tree);
    std::size_t panes = 0;
    for (const auto& [id, tile] : tree.tiles) {
        if (!std::holds_alternative<Pane>(tile))
            continue;
        ++panes;
        // The named copy of id is there because a lambda could not capture a structured binding
        // directly before C++20.
        const bool in_tabs = std::any_of(tree.tiles.begin(), tree.tiles.end(), [&, id = id](const auto& entry) {
            const auto* tabs = std::get_if<TabsTile>(&entry.second);
            return tabs && std::find(tabs->children.begin(), tabs->children.end(), id) != tabs->children.end();
        });
        EXPECT_TRUE(in_tabs) << id;
    }
    // Without the count, a clean-up that lost panes would still pass, since the loop only looks at
    // those that remain.
    EXPECT_EQ(panes, 8u);
    // The text settles after one pass, so the 2-second check stores it once.
    LayoutTree again = tree;
    simplify_layout(again);
    EXPECT_EQ(write_layout_json(again), write_layout_json(tree));
}

// Finds the tile that holds a pane, so the tests need not know the ids of the classic arrangement.
// When there is none it fails the test and returns 0.
TileId pane_tile(const LayoutTree& tree, Pane pane) {
    for (const auto& [id, tile] : tree.tiles)
        if (const Pane* held = std::get_if<Pane>(&tile); held && *held == pane)
            return id;
    ADD_FAILURE() << "no such pane";
    return 0;
}

// Unlike pane_tile, this takes an absent group as a normal answer. Callers that dereference the
// result at once rely on simplify_layout having put each pane in a tab group.
std::optional<TileId> group_of(const LayoutTree& tree, TileId id) {
    for (const auto& [group, tile] : tree.tiles)
        if (const auto* tabs = std::get_if<TabsTile>(&tile);
            tabs && std::find(tabs->children.begin(), tabs->children.end(), id) != tabs->children.end())
            return group;
    return std::nullopt;
}

TEST(TileLayoutDrags, TabsDroppedOnGroupsAndEdges) {
    LayoutTree classic = classic_layout_tree();
    // The ids are looked up after this clean-up because it can add groups and remove tiles. Each
    // drop then works on its own copy, so classic stays the common starting point.
    simplify_layout(classic);
    const TileId mixer = pane_tile(classic, Pane::Mixer);
    const TileId inspector = pane_tile(classic, Pane::Inspector);
    const TileId timeline = pane_tile(classic, Pane::Timeline);

    // Onto the Inspector's group: the Mixer becomes its active tab.
    LayoutTree joined = classic;
    ASSERT_TRUE(drop_into_tabs(joined, mixer, *group_of(joined, inspector)));
    simplify_layout(joined);
    EXPECT_EQ(group_of(joined, mixer), group_of(joined, inspector));
    // The group's id is asked for again, since the clean-up after the drop may have changed the
    // groups.
    for (const auto& [id, tile] : joined.tiles) {
        if (id == *group_of(joined, mixer)) {
            EXPECT_EQ(std::get<TabsTile>(tile).active, mixer);
        }
    }
    // The Mixer's old group keeps the Piano roll and the Rack.
    EXPECT_TRUE(group_of(joined, pane_tile(joined, Pane::PianoRoll)));

    // Onto the Timeline group's left edge: a row of the Mixer and the Timeline.
    LayoutTree row = classic;
    // From here on row names the tree and hides the helper function of the same name.
    const TileId timeline_group = *group_of(row, timeline);
    ASSERT_TRUE(drop_beside(row, mixer, timeline_group, DropSide::Left));
    simplify_layout(row);
    const auto mixer_group = group_of(row, mixer);
    ASSERT_TRUE(mixer_group);
    bool found = false;
    // The new row's id and place in the tree are not known beforehand, so any horizontal row will
    // do that holds just these two groups, the Mixer's first because it was dropped on the left.
    for (const auto& [id, tile] : row.tiles)
        if (const auto* linear = std::get_if<LinearTile>(&tile);
            linear && linear->dir == LinearDir::Horizontal && linear->children.size() == 2 &&
            linear->children[0] == *mixer_group && linear->children[1] == timeline_group)
            found = true;
    EXPECT_TRUE(found) << write_layout_json(row);

    // A counter read from a file may name a tile already there; the new row
    // takes an id of its own.
    LayoutTree counted_low = classic;
    // There is no clean-up after this drop, so drop_beside itself has to step past the ids in use.
    // Inserting into the set fails for an id seen before, which shows up a doubled tile.
    counted_low.next_tile_id = timeline_group;
    ASSERT_TRUE(drop_beside(counted_low, mixer, timeline_group, DropSide::Left));
    std::set<TileId> ids;
    for (const auto& [id, tile] : counted_low.tiles)
        EXPECT_TRUE(ids.insert(id).second) << "tile " << id << " twice";

    // These drops must be refused: the target is the dragged pane itself, then a pane where a tab
    // group is needed, and last the dragged tile 999 does not exist.
    EXPECT_FALSE(drop_into_tabs(classic, mixer, mixer));
    EXPECT_FALSE(drop_into_tabs(classic, mixer, timeline)); // a pane is no tab group
    EXPECT_FALSE(drop_beside(classic, 999, timeline, DropSide::Top));
}

TEST(TileLayoutDrags, AGapDragTradesLengthAndKeepsTheTwoSharesSum) {
    LayoutTree tree = tree_of(
        1, { { 1, row({ 2, 3, 4 }, { { 2, 1.3f }, { 3, 4.5f }, { 4, 1.2f } }) }, { 2, TabsTile{ { 5 }, 5 } },
             { 3, TabsTile{ { 6 }, 6 } }, { 4, TabsTile{ { 7 }, 7 } }, { 5, Pane::Strip }, { 6, Pane::Timeline },
             { 7, Pane::Inspector } });
    // These are the lengths that place_tiles gives the same row at a width of 1206, so one share
    // is worth 1200 / 7, about 171.4 points.
    const std::vector<float> lengths = { 222.857f, 771.429f, 205.714f };
    struct Case {
        float delta;
        float first_length;
    };
    // A drag of 50 gives 222.857 + 50 = 272.857. At -500 the first tile stops at the 32-point
    // minimum, and at 2000 the second one does, leaving the first 222.857 + 771.429 - 32 =
    // 962.286.
    for (const Case c : { Case{ 50.0f, 272.857f }, Case{ -500.0f, 32.0f }, Case{ 2000.0f, 994.286f - 32.0f } }) {
        SCOPED_TRACE(c.delta);
        LayoutTree dragged = tree;
        ASSERT_TRUE(drag_gap(dragged, 1, 0, c.delta, lengths));
        const auto& shares = std::get<LinearTile>(dragged.tiles[0].second).shares;
        // The sum is compared exactly, so repeated drags may not let it drift. With the third
        // share untouched too, the third tile keeps its width.
        EXPECT_EQ(shares[0].second + shares[1].second, 1.3f + 4.5f);
        EXPECT_EQ(shares[2].second, 1.2f);
        // Placing the tree again checks that the new shares turn back into the lengths asked for.
        const auto placed = place_tiles(dragged, { 0, 0, 1206, 600 });
        EXPECT_NEAR(rect_of(placed, 2).width, c.first_length, 0.05f);
    }
    // Three children have gaps 0 and 1 only, so index 2 must be refused.
    EXPECT_FALSE(drag_gap(tree, 1, 2, 10.0f, lengths)); // no gap after the last child
}

} // namespace
} // namespace orvella::ui
