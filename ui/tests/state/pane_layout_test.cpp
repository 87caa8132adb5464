/*
 * Writes a layout tree as compact JSON, reads it back and expects an equal tree, then damages that
 * text to pin down what the reader accepts. The damaged cases mostly replace a short piece of the
 * written text, so those pieces must match the writer's output exactly. The shape cases check only
 * whether a text reads; the link cases compare the error message too. The last test calls the pane
 * word reader and the share sum directly.
 */
#include "orvella/ui/state/pane_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::ui {
namespace {

// Links three separate trees: 7 holds 5, 6 and 9, with 6 over 1 and 2, 9 over 3 and 12, and 3 over
// 4; 10 holds 8; 11 is empty. The tiles are not in id order, and the expected text starts with 7,
// then 5, so a writer that sorted them would fail.
LayoutTree sample_tree() {
    LayoutTree t;
    t.id = 1234567890123u;
    t.root = 7;
    t.next_tile_id = 12;
    t.tiles = {
        { 7, LinearTile{ { 5, 6, 9 }, LinearDir::Horizontal, { { 6, 0.25f } } } },
        { 5, Pane::Timeline },
        { 6, TabsTile{ { 1, 2 }, 2 } },
        { 1, Pane::Mixer },
        { 2, Pane::Strip },
        { 9, GridTile{ { 3, std::nullopt, 12 }, std::nullopt, { 1.0f, 2.5f }, { 1.0f } } },
        { 10, GridTile{ { 8 }, 3u, {}, {} } },
        { 11, TabsTile{ {}, std::nullopt } },
        { 3, LinearTile{ { 4 }, LinearDir::Vertical, {} } },
        { 4, Pane::Browser },
        { 8, Pane::Inspector },
        { 12, Pane::Markers },
    };
    t.invisible = { 11, 10 };
    return t;
}

/** `text` with its first `from` replaced by `to`. */
std::string replaced_in(std::string text, std::string_view from, std::string_view to) {
    // A piece that is not found leaves the text undamaged, so the case would not test what its
    // name says; the expectation makes that a failure of its own.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(PaneLayoutText, CompactTextReadsBackToTheSameTree) {
    const LayoutTree tree = sample_tree();
    const std::string text = write_layout_json(tree);
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("{\"id\":1234567890123,\"root\":7,\"tiles\":{\"next_tile_id\":12,"
                                 "\"tiles\":{\"7\":{\"Container\":{\"Linear\":{\"children\":[5,6,9],"
                                 "\"dir\":\"Horizontal\",\"shares\":{\"shares\":{\"6\":0.25}}}}},"
                                 "\"5\":{\"Pane\":\"Timeline\"},"))
        << text;
    EXPECT_TRUE(text.ends_with("\"invisible\":[11,10]},\"height\":null,\"width\":null}")) << text;
    // Grid 9 has no column count and gives "Auto", grid 10 has 3 and gives the Columns object, and
    // the empty tabs tile 11 gives the null active tile.
    EXPECT_NE(text.find("\"layout\":\"Auto\""), std::string::npos);
    EXPECT_NE(text.find("\"layout\":{\"Columns\":3}"), std::string::npos);
    EXPECT_NE(text.find("\"active\":null"), std::string::npos);
    auto back = de_layout_tree(text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, tree);

    LayoutTree sized = tree;
    sized.height = 480.5f;
    sized.width = 1920.0f;
    EXPECT_EQ(*de_layout_tree(write_layout_json(sized)), sized);
}

TEST(PaneLayoutText, ReaderChecksTheShapeStrictly) {
    const std::string good = write_layout_json(sample_tree());
    const auto replaced = [&](std::string_view from, std::string_view to) { return replaced_in(good, from, to); };
    struct Case {
        const char* name;
        std::string text;
        bool reads;
    };
    // A null height reads but a missing one does not, while the root may be left out. A whole
    // number passes where a float is due (300 as a height), but 6.0 is refused as a tile id.
    const Case cases[] = {
        { "no root", replaced("\"root\":7,", ""), true },
        { "unknown member", replaced("\"root\":7,", "\"root\":7,\"zoom\":[1,{}],"), true },
        { "integer height", replaced("\"height\":null", "\"height\":300"), true },
        { "id 0", replaced("{\"id\":1234567890123", "{\"id\":0"), false },
        { "id twice", replaced("{\"id\":1234567890123", "{\"id\":1,\"id\":2"), false },
        { "no invisible", replaced(",\"invisible\":[11,10]", ""), false },
        { "no height", replaced("\"height\":null,", ""), false },
        { "pane in lower case", replaced("\"Pane\":\"Strip\"", "\"Pane\":\"strip\""), false },
        { "tile key not a number", replaced("\"5\":{\"Pane\"", "\"x\":{\"Pane\""), false },
        { "tile key twice", replaced("\"1\":{\"Pane\"", "\"5\":{\"Pane\""), false },
        { "tile with two members", replaced("{\"Pane\":\"Mixer\"}", "{\"Pane\":\"Mixer\",\"Pane\":\"Rack\"}"), false },
        { "null share", replaced("\"6\":0.25", "\"6\":null"), false },
        { "unknown direction", replaced("\"Horizontal\"", "\"Diagonal\""), false },
        { "float tile id", replaced("\"children\":[5,6,9]", "\"children\":[5,6.0,9]"), false },
        { "trailing second object", good + "{}", false },
        { "trailing white space", good + " \n\t", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(de_layout_tree(c.text).ok(), c.reads) << c.text;
    }
    auto no_root = de_layout_tree(cases[0].text);
    ASSERT_TRUE(no_root.ok());
    EXPECT_EQ(no_root->root, std::nullopt);
    // The null height in the text comes back as infinity, for which JSON has no number.
    EXPECT_TRUE(std::isinf(no_root->height));
}

// Every walk over the tree trusts its links: upward from a pane it went on
// for ever round two containers holding each other, at every start.
TEST(PaneLayoutText, ReaderChecksHowTheTilesLink) {
    const std::string good = write_layout_json(sample_tree());
    const auto replaced = [&](std::string_view from, std::string_view to) { return replaced_in(good, from, to); };
    // Tile 1 holds 2, 2 holds 3 and so on down to one pane: chain(2) gives containers 1 and 2 and
    // pane 3, so the argument is the number of containers above the pane.
    const auto chain = [](std::size_t containers) {
        LayoutTree t;
        t.root = 1;
        for (TileId id = 1; id <= containers; ++id)
            t.tiles.emplace_back(id, TabsTile{ { id + 1 }, id + 1 });
        t.tiles.emplace_back(containers + 1, Pane::Mixer);
        return write_layout_json(t);
    };
    struct Case {
        const char* name;
        std::string text;
        std::string error; ///< empty: the text reads
    };
    // Adding 7 below 3 closes the loop 7, 9, 3, 7. No tile is held twice there, since 7 had no
    // holder before, so only a check for loops can find it. Tile 11 holding itself is out of reach
    // from root 7 and still refused, so walking down from the root is not enough.
    const Case cases[] = {
        { "several trees, unknown invisible and active ids",
          replaced("\"invisible\":[11,10]", "\"invisible\":[11,10,77]"), "" },
        { "a child not in the tile map", replaced("\"children\":[5,6,9]", "\"children\":[5,6,9,99]"),
          "tile 99 is not in the tile map" },
        { "a tile held by two containers", replaced("\"children\":[5,6,9]", "\"children\":[5,6,9,1]"),
          "tile 1 is held twice" },
        { "a tile listed twice", replaced("\"children\":[5,6,9]", "\"children\":[5,6,9,5]"), "tile 5 is held twice" },
        { "a grid cell twice", replaced("[3,null,12]", "[3,null,12,12]"), "tile 12 is held twice" },
        { "containers holding each other", replaced("\"children\":[4]", "\"children\":[4,7]"),
          "containers hold each other" },
        { "a container holding itself", replaced("{\"children\":[],\"active\":null}", "{\"children\":[11],\"active\":null}"),
          "containers hold each other" },
        { "a pane in 128 containers", chain(128), "" },
        { "a pane in 129", chain(129), "containers nested deeper than 128 levels" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = de_layout_tree(c.text);
        EXPECT_EQ(read.ok() ? "" : read.error().message, c.error);
    }
}

TEST(PaneLayoutText, PaneWordsAndShares) {
    const nlohmann::json null_value = nullptr, one = 1;
    EXPECT_EQ(de_pane("Mixer", nullptr).value_or(Pane::Timeline), Pane::Mixer);
    EXPECT_EQ(de_pane("Mixer", &null_value).value_or(Pane::Timeline), Pane::Mixer);
    EXPECT_FALSE(de_pane("Mixer", &one).ok());
    auto unknown = de_pane("Sidebar", nullptr);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, "unknown variant `Sidebar`, expected one of `Timeline`, "
                                       "`Mixer`, `Browser`, `Inspector`, `Markers`, `PianoRoll`, "
                                       "`Rack`, `Strip`");

    struct Case {
        std::vector<TileId> children;
        TileId child;
        TileShares shares;
        float sum;
    };
    // A child without an entry counts as 1, and the given child's own share is left out: 1 + 1 =
    // 2, then 1 + 0.5 = 1.5. Child 9 is not in the list, so all three count, 2 + 0.25 + 1 = 3.25;
    // an only child leaves 0.
    const Case cases[] = {
        { { 1, 2, 3 }, 2, {}, 2.0f },
        { { 1, 2, 3 }, 1, { { 3, 0.5f } }, 1.5f },
        { { 1, 2, 3 }, 9, { { 1, 2.0f }, { 2, 0.25f } }, 3.25f },
        { { 4 }, 4, { { 4, 3.0f } }, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sum_other_shares(c.children, c.child, c.shares), c.sum);
}

} // namespace
} // namespace orvella::ui
