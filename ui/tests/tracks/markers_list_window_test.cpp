// The Markers pane of the real App in a window on a private X server: the
// list's grid as the toolkit laid it out and painted it, a click on a bar
// that moves the transport counter, and a rename that shows in the ruler
// and in the Edit menu.

#include "support/drawn_glyphs.hpp"
#include "support/window_rig.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

namespace orvella::ui::test {
namespace {

using editors::Vec2;

// 120 bpm in 4/4 at 48000 Hz: markers at the starts of bars 1 to 3.
Project song() {
    Project p = Project::create("Markers", 48000);
    p.markers = { Marker{ 1, 0, "Intro" }, Marker{ 2, 96000, "Verse" }, Marker{ 3, 192000, "Chorus" } };
    p.next_id = 100;
    return p;
}

struct MarkersWindow {
    WindowRig t{ { 1200, 800 }, [](AppRig& r) {
                    r.adjust = [&r](AppStart& start) {
                        start.document = std::make_shared<Document>(
                            Document::create(song(), std::nullopt, r.folders(), false, r.rig.env()));
                    };
                } };

    bool ready() {
        if (!t.ready())
            return false;
        t.frame(3);
        if (!t.app->pane_shown(Pane::Markers))
            t.app->run_action(t.ui(), Action::ShowMarkers);
        t.frame(3);
        return list() != nullptr;
    }
    /** The scroll area the pane draws its list in. */
    ImGuiWindow* list() {
        for (ImGuiWindow* w : t.ui().context()->Windows)
            if (w->Active && std::strstr(w->Name, "/markers_") != nullptr)
                return w;
        return nullptr;
    }
    ImGuiTable* table() {
        ImGuiWindow* w = list();
        return w ? ImGui::TableFindByID(ImHashStr("markers-list", 0, w->ID)) : nullptr;
    }
    /** Where a toolkit widget of the list drew `text`, top to bottom. */
    std::vector<Vec2> in_list(std::string_view text) {
        t.frame();
        const ImGuiWindow* w = list();
        std::vector<Vec2> out;
        for (const Vec2 at : drawn_text(ImGui::GetDrawData(), text))
            if (w != nullptr && at.x >= w->Pos.x && at.x < w->Pos.x + w->Size.x && at.y >= w->Pos.y)
                out.push_back(at);
        return out;
    }
    void click_in_list(std::string_view text) {
        const std::vector<Vec2> at = in_list(text);
        ASSERT_FALSE(at.empty()) << text;
        t.click({ at[0].x + 3, at[0].y + 5 });
    }
    const Project& project() { return t.app->document()->project(); }
};

TEST(MarkersListWindow, FourColumnsStripedWithTheGridsSpacing) {
    MarkersWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.ready());
    w.t.frame();
    ImGuiTable* table = w.table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ColumnsCount, 4);
    for (int c = 0; c + 1 < table->ColumnsCount; ++c)
        EXPECT_FLOAT_EQ(table->Columns[c + 1].WorkMinX - table->Columns[c].WorkMaxX, 8.0f) << "after column " << c;

    const std::vector<Vec2> one = w.in_list("1.1");
    const std::vector<Vec2> two = w.in_list("2.1");
    const std::vector<Vec2> three = w.in_list("3.1");
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    ASSERT_EQ(three.size(), 1u);
    const float frame_height = ImGui::GetFrameHeight();
    EXPECT_FLOAT_EQ(two[0].y - one[0].y, frame_height + 4.0f) << "4 points between the rows' widgets";
    EXPECT_FLOAT_EQ(three[0].y - two[0].y, frame_height + 4.0f);

    // The second row alone carries the alternate row colour.
    const ImU32 stripe = ImGui::GetColorU32(ImGuiCol_TableRowBgAlt);
    ASSERT_NE(stripe & IM_COL32_A_MASK, 0u);
    float top = 1e9f, bottom = -1e9f;
    for (const ImDrawVert& v : w.list()->DrawList->VtxBuffer)
        if (v.col == stripe) {
            top = std::min(top, v.pos.y);
            bottom = std::max(bottom, v.pos.y);
        }
    ASSERT_LT(top, bottom) << "a stripe was painted";
    EXPECT_GT(top, one[0].y);
    EXPECT_LT(top, two[0].y);
    EXPECT_GT(bottom, two[0].y);
    EXPECT_LT(bottom, three[0].y);
}

TEST(MarkersListWindow, ABarMovesTheCounterAndARenameShowsInTheRulerAndTheEditMenu) {
    MarkersWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.ready());
    EXPECT_TRUE(w.t.paints("  1.1.000"));
    w.click_in_list("2.1");
    EXPECT_TRUE(w.t.paints("  2.1.000")) << "the transport counter";
    EXPECT_TRUE(w.t.app->document()->history.undo_stack.empty());

    w.click_in_list("Verse");
    w.t.key(editors::Key::End);
    w.t.frame(2);
    w.t.type("!");
    w.t.frame();
    EXPECT_EQ(w.project().markers[1].name, "Verse!");
    EXPECT_TRUE(w.t.paints("Verse!")) << "the ruler's marker label, the next frame";

    const auto edit = WindowRig::painted(w.t.record(), "Edit");
    ASSERT_TRUE(edit);
    w.t.click(edit->center());
    EXPECT_TRUE(w.t.paints("Undo Rename marker"));
}

// In the pane's own narrow width: a long name ends in an ellipsis inside
// its field, and the time beside it shows whole.
TEST(MarkersListWindow, ALongNameEndsInAnEllipsisAndTheTimeShowsWhole) {
    MarkersWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.ready());
    w.t.app->document()->history.edit("Rename marker", std::nullopt, [](Project& p) {
        p.markers[1].name = "A very long marker name for the second verse";
    });
    w.t.frame(2);
    const ImGuiWindow* list = w.list();
    ASSERT_NE(list, nullptr);
    const float right = list->Pos.x + list->Size.x;
    const std::vector<Vec2> time = w.in_list("00:02.000");
    ASSERT_EQ(time.size(), 1u) << "the time's every figure drawn";
    const std::vector<Vec2> cut = w.in_list("A very long");
    ASSERT_EQ(cut.size(), 1u);
    const std::vector<Vec2> ellipsis = w.in_list("\u2026");
    ASSERT_EQ(ellipsis.size(), 1u) << "the name ends in an ellipsis";
    EXPECT_LT(ellipsis[0].x, time[0].x);
    EXPECT_LT(time[0].x, right);
    EXPECT_NEAR(cut[0].y, ellipsis[0].y, 12.0f) << "on the name's own line";
}

} // namespace
} // namespace orvella::ui::test
