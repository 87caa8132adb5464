/*
 * Checks how restore_pane_layout turns saved preferences into a pane tree: kept as saved,
 * repaired, or replaced by the Classic arrangement. The cases start from one complete tree, which
 * small helpers alter as a value, or whose JSON text is edited where a typed tree cannot express
 * the damage. Tables then pair each saved text with the tree, the preferences or the log line it
 * must give. Tile ids are written out in the expectations, so changing the starting tree means
 * revisiting them.
 */
#include "orvella/ui/panes/opening_layout.hpp"

#include "orvella/testing/log_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace orvella::ui {
namespace {

// Every pane once: a row of the Browser, the Timeline's column (Timeline over
// a tab group of Mixer, PianoRoll and Rack) and a tab group of Inspector,
// Markers and Strip.
LayoutTree full_tree() {
    LayoutTree t;
    t.id = 77;
    t.root = 0;
    // The first id above those in use. Repairs that need new tiles are expected to take 18, then
    // 19.
    t.next_tile_id = 18;
    // The order counts as well as the ids: the amp case below reaches the row as tiles[0] and the
    // Inspector's group as tiles[4], by position. That group has id 4 and also stands at index 4,
    // after ids 0, 1, 3 and 5.
    t.tiles = {
        { 0, LinearTile{ { 1, 3, 4 }, LinearDir::Horizontal, { { 4, 0.5f } } } },
        { 1, TabsTile{ { 10 }, 10 } },
        { 3, LinearTile{ { 11, 5 }, LinearDir::Vertical, {} } },
        { 5, TabsTile{ { 12, 13, 14 }, 12 } },
        { 4, TabsTile{ { 16, 17, 15 }, 16 } },
        { 10, Pane::Browser },  { 11, Pane::Timeline }, { 12, Pane::Mixer },     { 13, Pane::PianoRoll },
        { 14, Pane::Rack },     { 15, Pane::Strip },    { 16, Pane::Inspector }, { 17, Pane::Markers },
    };
    return t;
}

// Null when no tile has the id. The pointer leads into the tree's own list, so it must not be kept
// while tiles are added or erased.
const Tile* tile(const LayoutTree& t, TileId id) {
    for (const auto& [tid, tl] : t.tiles)
        if (tid == id)
            return &tl;
    return nullptr;
}

std::optional<TileId> pane_tile(const LayoutTree& t, Pane pane) {
    for (const auto& [id, tl] : t.tiles)
        if (std::holds_alternative<Pane>(tl) && std::get<Pane>(tl) == pane)
            return id;
    return std::nullopt;
}

// Looks only for the tile's own id; a tile inside a hidden container does not count as hidden
// here.
bool hidden(const LayoutTree& t, TileId id) {
    return std::find(t.invisible.begin(), t.invisible.end(), id) != t.invisible.end();
}

// Takes the tile out of the map only. Its container still names it, so callers also rewrite the
// container's children, or the tree would refer to a tile that is gone.
void erase_tile(LayoutTree& t, TileId id) {
    std::erase_if(t.tiles, [&](const auto& p) { return p.first == id; });
}

// Returns the list itself so that a case can replace or extend it; the group's active tab stays as
// it was.
std::vector<TileId>& tabs_children(LayoutTree& t, TileId id) {
    for (auto& [tid, tl] : t.tiles)
        if (tid == id)
            return std::get<TabsTile>(tl).children;
    throw std::logic_error("no tab group");
}

// Replaces the first match only. It throws when there is none, so a change in how layouts are
// written stops the test instead of letting a case run on undamaged text.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at == std::string::npos)
        throw std::logic_error("fixture text lacks " + std::string(from));
    return text.replace(at, from.size(), to);
}

TEST(AppLayout, StartLayoutRepairsUpgradesOrFallsBack) {
    // With classic set, the outcome is the fallback and check is null; otherwise check examines
    // the repaired tree.
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::uint32_t version;
        std::vector<Pane> detached;
        bool classic;
        std::function<void(const LayoutTree&)> check;
    };
    const std::string full = write_layout_json(full_tree());

    // An unknown pane that is the active tab of a group holding more.
    LayoutTree amp_tree = full_tree();
    // The typed tree can hold only known panes, so tile 18 is built as a second Markers and
    // renamed in the text afterwards.
    amp_tree.tiles.emplace_back(18, Pane::Markers);
    amp_tree.tiles.emplace_back(19, TabsTile{ { 18 }, 18 });
    // Tile 18 is the active tab here and the sole tab of group 19, so its removal has to mend both
    // kinds of group.
    std::get<TabsTile>(amp_tree.tiles[4].second) = TabsTile{ { 16, 18, 17, 15 }, 18 };
    std::get<LinearTile>(amp_tree.tiles[0].second).children.push_back(19);
    std::get<LinearTile>(amp_tree.tiles[0].second).shares.emplace_back(19, 2.0f);
    amp_tree.invisible = { 18 };
    amp_tree.next_tile_id = 20;
    // The key "18" is part of the match, which leaves the real Markers pane in tile 17 untouched.
    const std::string amp = replaced(write_layout_json(amp_tree), "\"18\":{\"Pane\":\"Markers\"}",
                                     "\"18\":{\"Pane\":\"Amp\"}");

    LayoutTree no_rack = full_tree();
    erase_tile(no_rack, 14);
    tabs_children(no_rack, 5) = { 12, 13 };

    LayoutTree no_rack_loose_mixer = no_rack;
    // The Mixer's tile 12 stays in the map but no container holds it, so the Rack has no group to
    // join.
    tabs_children(no_rack_loose_mixer, 5) = { 13 };

    LayoutTree no_strip = full_tree();
    erase_tile(no_strip, 15);
    tabs_children(no_strip, 4) = { 16, 17 };

    LayoutTree strip_hidden_by_inspector = full_tree();
    // The Strip is still a tab beside the Inspector, only hidden: the arrangement that restoring
    // must pull apart.
    strip_hidden_by_inspector.invisible = { 15 };

    LayoutTree no_markers = full_tree();
    erase_tile(no_markers, 17);
    tabs_children(no_markers, 4) = { 16, 15 };

    // Shared by two cases that differ in ids. A missing Strip becomes tile 18 in a new group 19; a
    // Strip already there keeps 15, and its new group takes 18.
    auto expect_strip_group_before_column = [](const LayoutTree& t, TileId strip, TileId group) {
        EXPECT_EQ(pane_tile(t, Pane::Strip), strip);
        EXPECT_TRUE(hidden(t, strip));
        // On failure this leaves the lambda only, before the null pointer is read on the next
        // line.
        ASSERT_NE(tile(t, group), nullptr);
        EXPECT_EQ(std::get<TabsTile>(*tile(t, group)), (TabsTile{ { strip }, strip }));
        const auto& row = std::get<LinearTile>(*tile(t, 0));
        EXPECT_EQ(row.children, (std::vector<TileId>{ 1, group, 3, 4 }));
        EXPECT_NE(std::find(row.shares.begin(), row.shares.end(), std::pair{ group, 1.3f }), row.shares.end());
    };

    // The root row inside one of its own tab groups, and the strip missing,
    // so that placing it walks up from the timeline.
    LayoutTree cycle = no_strip;
    // Gives the loop 0, 3, 5, 0. A walk towards the root would never end unless the loop is
    // noticed.
    tabs_children(cycle, 5).push_back(0);

    const Case cases[] = {
        { "nothing saved", std::nullopt, 3, {}, true, nullptr },
        { "containers holding each other", write_layout_json(cycle), 3, {}, true, nullptr },
        { "version 2 is dropped", full, 2, {}, true, nullptr },
        { "unreadable text", "{\"tiles\":", 3, {}, true, nullptr },
        { "kept as saved", full, 3, {}, false,
          [](const LayoutTree& t) { EXPECT_EQ(t, full_tree()); } },
        { "unknown pane removed everywhere", amp, 3, {}, false,
          [](const LayoutTree& t) {
              EXPECT_EQ(tile(t, 18), nullptr);
              // The active tab was the removed tile 18, so it passes to 16.
              EXPECT_EQ(std::get<TabsTile>(*tile(t, 4)), (TabsTile{ { 16, 17, 15 }, 16 }));
              // The group left without tabs stays in the tree, with no active tab.
              EXPECT_EQ(std::get<TabsTile>(*tile(t, 19)), (TabsTile{ {}, std::nullopt }));
              EXPECT_TRUE(t.invisible.empty());
              const auto& row = std::get<LinearTile>(*tile(t, 0));
              // Shares of the remaining children survive, including that of the emptied group 19.
              EXPECT_EQ(row.shares, (TileShares{ { 4, 0.5f }, { 19, 2.0f } }));
          } },
        { "rack joins the mixer's group", write_layout_json(no_rack), 3, {}, false,
          [](const LayoutTree& t) {
              EXPECT_EQ(pane_tile(t, Pane::Rack), 18u);
              EXPECT_EQ(std::get<TabsTile>(*tile(t, 5)).children, (std::vector<TileId>{ 12, 13, 18 }));
              // The new Rack tile used 18, so the counter has moved on by one.
              EXPECT_EQ(t.next_tile_id, 19u);
          } },
        { "rack with a loose mixer", write_layout_json(no_rack_loose_mixer), 3, {}, true, nullptr },
        { "strip placed hidden before the timeline's column", write_layout_json(no_strip), 3, {}, false,
          [&](const LayoutTree& t) { expect_strip_group_before_column(t, 18, 19); } },
        { "hidden strip leaves the inspector's group", write_layout_json(strip_hidden_by_inspector), 3, {},
          false,
          [&](const LayoutTree& t) {
              EXPECT_EQ(std::get<TabsTile>(*tile(t, 4)).children, (std::vector<TileId>{ 16, 17 }));
              expect_strip_group_before_column(t, 15, 18);
          } },
        { "markers missing", write_layout_json(no_markers), 3, {}, true, nullptr },
        { "detached mixer hidden", full, 3, { Pane::Mixer }, false,
          [](const LayoutTree& t) {
              // Detaching hides the tile but does not remove it, so its place in the group is
              // kept.
              EXPECT_EQ(t.invisible, (std::vector<TileId>{ 12 }));
              EXPECT_NE(tile(t, 12), nullptr);
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiPrefs prefs;
        prefs.layout = c.text;
        prefs.layout_version = c.version;
        prefs.detached = c.detached;
        const LayoutTree t = restore_pane_layout(prefs);
        // Restoring also writes to the preferences: a version of 2 comes back as 3, and 3 stays 3.
        EXPECT_EQ(prefs.layout_version, std::max<std::uint32_t>(c.version, 3));
        // Only the old version's text is cleared. Text of version 3 stays in the preferences even
        // when it could not be used.
        EXPECT_EQ(prefs.layout, c.version <= 2 ? std::nullopt : c.text) << "written back";
        if (c.classic) {
            LayoutTree classic = classic_layout_tree();
            for (Pane p : c.detached)
                classic.invisible.push_back(*pane_tile(classic, p));
            EXPECT_EQ(t, classic);
        } else {
            // Makes sure the case did not pass through the fallback before its own details are
            // checked.
            EXPECT_NE(t, classic_layout_tree());
            c.check(t);
        }
    }
}

// A layout that breaks its own rules gives the Classic arrangement and one
// warning; one whose counter names tiles already there is fine, since new
// tiles skip the ids in use.
TEST(AppLayout, AFallBackFromASavedLayoutIsLogged) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::string warning; ///< empty: none, and the saved tree opens
    };
    const std::string full = write_layout_json(full_tree());
    LayoutTree no_markers = full_tree();
    erase_tile(no_markers, 17);
    tabs_children(no_markers, 4) = { 16, 15 };
    // The common start of each warning; a case adds its reason and the closing bracket, and the
    // check below adds the rest of the sentence.
    const std::string fallback = "the saved pane layout is not used (";
    // Each edit breaks one rule. Tile 11 is already a child of 3, so adding it to group 5 holds it
    // twice. With 3 as the root, tile 1 and its Browser can no longer be reached. Adding 0 to
    // group 5 closes the loop 0, 3, 5, 0.
    const Case cases[] = {
        { "nothing saved", std::nullopt, "" },
        { "kept as saved", full, "" },
        { "a counter naming tiles in use", replaced(full, "\"next_tile_id\":18", "\"next_tile_id\":1"), "" },
        { "unreadable", "{\"tiles\":", fallback + "unexpected end of input)" },
        { "a tile held twice", replaced(full, "[12,13,14]", "[12,13,14,11]"), fallback + "tile 11 is held twice)" },
        { "a tile id given twice", replaced(full, "\"17\":{\"Pane\":\"Markers\"}", "\"16\":{\"Pane\":\"Markers\"}"),
          fallback + "duplicate field `16`)" },
        { "a child not in the tile map", replaced(full, "[12,13,14]", "[12,13,14,99]"),
          fallback + "tile 99 is not in the tile map)" },
        { "a pane missing", write_layout_json(no_markers), fallback + "a pane is missing)" },
        { "no root", replaced(full, "\"root\":0,", "\"root\":null,"), fallback + "the layout has no root tile)" },
        { "a root not in the tile map", replaced(full, "\"root\":0,", "\"root\":99,"),
          fallback + "the root tile 99 is not in the tile map)" },
        { "a root inside a container", replaced(full, "\"root\":0,", "\"root\":3,"),
          fallback + "the Browser pane lies outside the root's tree)" },
        { "containers holding each other", replaced(full, "[12,13,14]", "[12,13,14,0]"),
          fallback + "containers hold each other)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case and in place before the restore, so it holds the lines of this one
        // call.
        log::testing::LogCapture log("ui");
        UiPrefs prefs;
        prefs.layout = c.text;
        prefs.layout_version = 3;
        const LayoutTree opened = restore_pane_layout(prefs);
        if (c.warning.empty()) {
            EXPECT_EQ(log.lines(), std::vector<std::string>{});
            // Compared with the text read back without repairs, so a counter of 1 must also come
            // through unchanged.
            EXPECT_EQ(opened, c.text ? *de_layout_tree(*c.text) : classic_layout_tree());
        } else {
            // The whole list is compared, so a second warning or any other line fails too.
            EXPECT_EQ(log.lines(), std::vector<std::string>{ "warning " + c.warning +
                                                              "; the window opens with the Classic arrangement" });
            EXPECT_EQ(opened, classic_layout_tree());
        }
    }
}

TEST(AppLayout, ClassicHoldsEveryPaneOnceAndReadsBack) {
    const LayoutTree classic = classic_layout_tree();
    // The panes are listed by hand, so a new one has to be added here to be covered.
    for (Pane p : { Pane::Timeline, Pane::Mixer, Pane::Browser, Pane::Inspector, Pane::Markers,
                    Pane::PianoRoll, Pane::Rack, Pane::Strip })
        EXPECT_EQ(std::count_if(classic.tiles.begin(), classic.tiles.end(),
                                [&](const auto& e) {
                                    return std::holds_alternative<Pane>(e.second) && std::get<Pane>(e.second) == p;
                                }),
                  1)
            << enum_name(p);
    // The start layout must survive its own upgrades unchanged.
    UiPrefs prefs;
    prefs.layout = write_layout_json(classic);
    prefs.layout_version = 3;
    EXPECT_EQ(restore_pane_layout(prefs), classic);
}

} // namespace
} // namespace orvella::ui
