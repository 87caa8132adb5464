// The pane layout drawn headless: bodies in their places, tabs that switch,
// the tab menu's own-window choice and a dragged gap.
#include "orvella/ui/panes/show_panes.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <map>

namespace orvella::ui {
namespace {

using editors::PointerButton;
using editors::Vec2;

LayoutTree two_groups() {
    LayoutTree tree;
    tree.root = 1;
    tree.next_tile_id = 10;
    tree.tiles = { { 1, LinearTile{ { 2, 3 }, LinearDir::Horizontal, {} } },
                   { 2, TabsTile{ { 4, 5 }, 4 } },
                   { 3, TabsTile{ { 6 }, 6 } },
                   { 4, Pane::Mixer },
                   { 5, Pane::Rack },
                   { 6, Pane::Timeline } };
    return tree;
}

struct Drawn {
    std::map<Pane, TileRect> bodies;
    std::optional<Pane> own_window;
    float rack_tab_x = 0.0f;
    std::optional<Vec2> popup{};
};

TEST(ShowPanes, BodiesTabsMenuAndGaps) {
    editors::testing::Harness h({ 803, 600 });
    LayoutTree tree = two_groups();
    Drawn drawn;
    const auto body = [&](editors::Ui&) {
        drawn.bodies.clear();
        drawn.rack_tab_x = ImGui::CalcTextSize("Mixer").x + 24.0f + 10.0f;
        const auto chosen = show_panes(tree, { 0, 0, 803, 600 }, [&](Pane pane, TileRect r) { drawn.bodies[pane] = r; });
        if (chosen)
            drawn.own_window = chosen;
        // Where the tab menu opened, to click its one entry.
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        drawn.popup.reset();
        if (!g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window != nullptr) {
            const ImVec2 pos = g.OpenPopupStack.back().Window->Pos;
            drawn.popup = Vec2{ pos.x, pos.y };
        }
    };
    h.frame(body);
    // Two halves of 400 points; bodies under the tab bars inside a 6-point margin.
    ASSERT_EQ(drawn.bodies.size(), 2u);
    EXPECT_EQ(drawn.bodies[Pane::Mixer], (TileRect{ 6, 34, 388, 560 }));
    EXPECT_EQ(drawn.bodies[Pane::Timeline], (TileRect{ 409, 34, 388, 560 }));

    // A click on the Rack's tab shows the Rack; a middle click on the Mixer's does nothing.
    h.click({ drawn.rack_tab_x, 14 });
    h.frames_until_idle(body);
    EXPECT_TRUE(drawn.bodies.contains(Pane::Rack));
    h.click({ 10, 14 }, PointerButton::Middle);
    h.frames_until_idle(body);
    EXPECT_TRUE(drawn.bodies.contains(Pane::Rack));
    EXPECT_EQ(std::get<TabsTile>(tree.tiles[1].second).children.size(), 2u);

    // The tab menu of the Timeline offers its own window.
    h.click({ 420, 14 }, PointerButton::Secondary);
    h.frames_until_idle(body);
    h.frame(body);
    ASSERT_TRUE(drawn.popup);
    h.click({ drawn.popup->x + 30, drawn.popup->y + ImGui::GetStyle().WindowPadding.y + 6 });
    h.frames_until_idle(body);
    EXPECT_EQ(drawn.own_window, Pane::Timeline);

    // Dragging the gap 100 points to the right widens the left group.
    h.drag({ 401.5f, 300 }, { 501.5f, 300 }, 4);
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_NEAR(drawn.bodies[Pane::Rack].width, 488.0f, 1.0f);
    const auto& shares = std::get<LinearTile>(tree.tiles[0].second).shares;
    float sum = 0.0f;
    for (const auto& [id, share] : shares)
        sum += share;
    EXPECT_FLOAT_EQ(sum, 2.0f);

    // The gap is taken a few points beside it too, inside the tiles'
    // margins: dragged back from 3 points left of it.
    h.drag({ 497.0f, 300 }, { 397.0f, 300 }, 4);
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_NEAR(drawn.bodies[Pane::Rack].width, 388.0f, 1.0f);
}

TEST(ShowPanes, TabTitles) {
    EXPECT_EQ(pane_title(Pane::PianoRoll), "Piano roll");
    EXPECT_EQ(pane_title(Pane::Strip), "Track strip");
}

TEST(ShowPanes, TabsDraggedOntoAGroupOrAnEdge) {
    struct Case {
        const char* name;
        Vec2 release;
        bool joins_timeline;
        bool row_of_three;
    };
    const Case cases[] = {
        { "onto the Timeline's tab bar", { 600, 14 }, true, false },
        { "onto the middle of the Timeline's body", { 600, 300 }, true, false },
        { "onto the Timeline's left edge", { 420, 300 }, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editors::testing::Harness h({ 803, 600 });
        LayoutTree tree = two_groups();
        const auto body = [&](editors::Ui&) { show_panes(tree, { 0, 0, 803, 600 }, {}); };
        h.frame(body);
        h.drag({ 10, 14 }, c.release, 6);
        h.frames_until_idle(body);
        h.frame(body);
        const auto group_holding = [&](TileId pane) -> std::optional<TileId> {
            for (const auto& [id, tile] : tree.tiles)
                if (const auto* tabs = std::get_if<TabsTile>(&tile);
                    tabs && std::find(tabs->children.begin(), tabs->children.end(), pane) != tabs->children.end())
                    return id;
            return std::nullopt;
        };
        EXPECT_EQ(group_holding(4) == group_holding(6), c.joins_timeline) << write_layout_json(tree);
        const auto& root = std::get<LinearTile>(tree.tiles[0].second);
        EXPECT_EQ(root.children.size() == 3, c.row_of_three) << write_layout_json(tree);
        if (c.row_of_three) {
            EXPECT_EQ(root.children[1], *group_holding(4)); // between the Rack's group and the Timeline's
        }
    }
}

} // namespace
} // namespace orvella::ui
