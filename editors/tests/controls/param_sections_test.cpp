/*
 * Lays out parameter sections in a headless window of known size and checks the cells returned by
 * param_sections, the shapes it paints and the calls it makes on a FakeParamAccess. Cards and
 * controls are found in the recording by fill colour, corner radius or text, so those values act
 * as keys here. The first test also walks ImGui's own index buffer, because the order of recorded
 * shapes does not tell which one ends up behind.
 */
#include "orvella/editors/controls/param_sections.hpp"
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "support/fake_param_access.hpp"
#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::editors {
namespace {

using testing::FakeParamAccess;
using testing::Harness;
using testing::choice_spec;
using testing::continuous_spec;

constexpr Rgba card = Rgba::rgb(25, 29, 38);

dsp::ParamSpec switch_spec(std::string id) {
    dsp::ParamSpec s = continuous_spec(std::move(id), "", 0, 1, 1, "Enable");
    s.flag = 1;
    return s;
}

// The ids used in the grid are all known here except "missing", which gives the grid a cell with
// no parameter behind it.
FakeParamAccess access_for_grid() {
    return FakeParamAccess({continuous_spec("a", "dB", -24, 24, 0), continuous_spec("b", "ms", 1, 500, 10),
                            continuous_spec("c", "%", 0, 100, 50), continuous_spec("d", "", 0, 1, 0),
                            switch_spec("on"), choice_spec("mode", {"Soft", "Hard"})});
}

const std::vector<ParamSection> grid = {
    {"Input", {{"a", "GAIN"}, {"b", "ATTACK"}}},
    {"Shape", {{"c", "MIX"}, {"on", "Enable"}, {"mode", "Mode"}}},
    {"Out", {{"missing", "NONE"}}},
};

TEST(ParamSections, CardsShareTheWidthByCellsAndOneBottom) {
    clear_theme();
    Harness h({616, 600});
    h.ui().set_visuals(apply_visuals(dark_palette()));
    FakeParamAccess access = access_for_grid();
    std::vector<Rect> cells;
    Vec2 cursor_after;
    ImDrawData* data = nullptr;
    PaintRecording rec;
    // Recording is switched by hand instead of through h.record, because the frame's ImDrawData is
    // needed as well. That data is good until the next frame, so no frame may run before the draw
    // order is checked below.
    h.ui().set_recording(&rec);
    data = h.frame([&](Ui& ui) {
        cells = param_sections(ui, access, grid, 44, Rgba::rgb(1, 2, 3));
        cursor_after = ImGui::GetCursorScreenPos();
    });
    h.ui().set_recording(nullptr);

    std::vector<Rect> cards;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.fill == card) {
            cards.push_back(s.rect);
            EXPECT_FLOAT_EQ(s.rounding, 8);
        }
    }
    ASSERT_EQ(cards.size(), 3u);
    // The width of 616 less two gaps of 8 leaves 600 for six cells, 100 each. Cards of 2, 3 and 1
    // cells are therefore 200, 300 and 100 wide, and the second starts at 200 + 8.
    const float lefts[] = {0, 208, 516};
    const float widths[] = {200, 300, 100};
    float tallest = 0;
    for (const Rect& c : cells) {
        tallest = std::max(tallest, c.max.y);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(cards[i].min.x, lefts[i]);
        EXPECT_FLOAT_EQ(cards[i].width(), widths[i]);
        EXPECT_FLOAT_EQ(cards[i].min.y, 0);
        EXPECT_FLOAT_EQ(cards[i].max.y, tallest + 8);
    }
    EXPECT_GT(cursor_after.y, tallest + 8);

    // One rectangle per cell, in order, sharing its card's content width.
    ASSERT_EQ(cells.size(), 6u);
    // Each card keeps 8 points of padding on both sides. The second one starts its content at 208
    // + 8 = 216 and splits 300 - 16 = 284 among three cells.
    const float cell_lefts[] = {8, 100, 216, 216 + 284.0f / 3, 216 + 2 * 284.0f / 3, 524};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(cells[i].min.x, cell_lefts[i], 1e-3);
    }
    // The unknown parameter leaves an empty cell.
    EXPECT_FLOAT_EQ(cells[5].height(), 0);

    // Cards are painted behind their content: in the window's draw order
    // (vertices stay in painting order, triangles follow the channels) the
    // first card triangle comes before the first title or knob arc.
    ASSERT_NE(data, nullptr);
    const ImDrawList* list = data->CmdLists[data->CmdListsCount - 1];
    const ImU32 card_colour = IM_COL32(25, 29, 38, 255);
    const ImU32 arc_colour = IM_COL32(1, 2, 3, 255);
    int first_card = -1;
    int first_arc = -1;
    int drawn = 0;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i, ++drawn) {
            // Indices count from the command's own vertex offset, so it has to be added. The
            // counter drawn runs on across commands, which gives one order for the whole list. The
            // arcs are recognised by the accent 1, 2, 3 passed to param_sections.
            const ImU32 col = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(i)])].col;
            if (first_card < 0 && col == card_colour) {
                first_card = drawn;
            }
            if (first_arc < 0 && col == arc_colour) {
                first_arc = drawn;
            }
        }
    }
    ASSERT_GE(first_card, 0);
    ASSERT_GE(first_arc, 0);
    EXPECT_LT(first_card, first_arc);
}

TEST(ParamSections, SwitchAndChoiceCellsSpaceTheirControls) {
    clear_theme();
    Harness h({616, 600});
    h.ui().set_visuals(apply_visuals(dark_palette()));
    FakeParamAccess access = access_for_grid();
    access.values["on"] = 1;
    const std::vector<ParamSection> one = {{"Shape", {{"on", "Enable"}, {"mode", "Mode"}}}};
    std::vector<Rect> cells;
    const auto body = [&](Ui& ui) { cells = param_sections(ui, access, one, 44, white); };
    const PaintRecording rec = h.record(body);
    ASSERT_EQ(cells.size(), 2u);
    // The pill (radius 11) starts d / 2 + 2 below the cell's top.
    const auto pill = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Rect && s.rounding == 11; });
    ASSERT_NE(pill, rec.end());
    EXPECT_FLOAT_EQ(pill->rect.min.y, cells[0].min.y + 24);
    // The choice caption, then d / 2 - 12 before the buttons.
    const auto caption = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "Mode"; });
    const auto soft = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "Soft"; });
    ASSERT_NE(caption, rec.end());
    ASSERT_NE(soft, rec.end());
    EXPECT_FLOAT_EQ(caption->rect.min.y, cells[1].min.y);
    const float spacing = h.ui().style().spacing.item_spacing.y;
    // The button's frame is painted just before its text, so the shape in front of the text gives
    // the button's edge.
    const auto soft_button = std::prev(soft);
    // The toolkit puts the cursor on whole points after each item.
    EXPECT_NEAR(soft_button->rect.min.y, caption->rect.max.y + spacing + 10, 1.0f);

    // Every frame reports the switch; a click writes the opposite and ends
    // the gesture.
    EXPECT_EQ(access.writes().size(), 1u);
    // Dropping the calls of the recorded frame leaves only what the click causes. The switch was
    // set to 1 above, so the opposite is 0.
    access.calls.clear();
    h.click(pill->rect.center());
    h.frames_until_idle(body);
    const auto changes = access.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].value, 0.0f);
    EXPECT_EQ(changes[1].op, "edit_done");
}

TEST(ParamSections, NoSectionsDrawNothing) {
    Harness h;
    FakeParamAccess access({});
    // One rectangle is put in beforehand, so the vector can only end up empty if param_sections
    // returned an empty one.
    std::vector<Rect> cells{{}};
    const PaintRecording rec = h.record([&](Ui& ui) { cells = param_sections(ui, access, {}, 44, white); });
    EXPECT_TRUE(rec.empty());
    EXPECT_TRUE(cells.empty());
}

} // namespace
} // namespace orvella::editors
