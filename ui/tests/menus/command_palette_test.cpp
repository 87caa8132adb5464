#include "orvella/ui/menus/command_palette.hpp"

#include <orvella/editors/interface_language.hpp>
#include <orvella/editors/style.hpp>
#include <orvella/editors/translation.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace orvella::ui {
namespace {

// Every test leaves the interface in English, as the others expect it.
struct EnglishAfter {
    ~EnglishAfter() { editors::set_language(editors::InterfaceLanguage::English); }
};

TEST(PaletteMatch, ScoresWordStartsRunsAndSkips) {
    struct Case {
        const char* query;
        const char* candidate;
        bool matched;
        int score;
    };
    const Case cases[] = {
        {"sv", "File Save", true, 6},
        {"save", "File Save", true, 17},
        {"fs", "File Save", true, 11},
        {"", "File Save", true, 0},
        {"   ", "File Save", true, 0},
        {"f s", "File Save", true, 11},  // white space of the query is skipped
        {"SAVE", "file save", true, 17}, // both sides lower-cased
        {"vs", "File Save", false, 0},   // order matters
        {"x", "File Save", false, 0},
        {"ss", "File Save", false, 0},   // a character is used once
        {"e", "File Save", true, 1 - 3 / 4}, // the first e follows a letter
        {"z", "Edit Zoom", true, 6 - 5 / 4},
        {"é", "Édition", true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.candidate);
        const PaletteMatch m = palette_match(c.query, c.candidate);
        EXPECT_EQ(m.matched, c.matched);
        if (c.matched) {
            EXPECT_EQ(m.score, c.score);
        }
    }
}

TEST(PaletteRows, EmptyQueryListsRecentThenEveryOtherByIdOnce) {
    for (const char* query : {"", "   "}) {
        SCOPED_TRACE(query);
        const std::vector<Action> recent{Action::Export, Action::Save, Action::ZoomIn};
        const PaletteRows rows = palette_rows(query, recent);
        EXPECT_FALSE(rows.searching);
        EXPECT_EQ(rows.recent_rows, 3u);
        ASSERT_EQ(rows.rows.size(), k_action_count);
        EXPECT_EQ(std::vector<Action>(rows.rows.begin(), rows.rows.begin() + 3), recent);
        EXPECT_EQ(std::set<Action>(rows.rows.begin(), rows.rows.end()).size(), k_action_count);
        EXPECT_TRUE(std::is_sorted(rows.rows.begin() + 3, rows.rows.end()));
        EXPECT_EQ(rows.rows[3], Action::NewProject);
    }
}

TEST(PaletteRows, SearchOrdersByScoreThenLabel) {
    const PaletteRows rows = palette_rows("save", {Action::Quit});
    EXPECT_TRUE(rows.searching);
    EXPECT_EQ(rows.recent_rows, 0u);
    ASSERT_GE(rows.rows.size(), 2u);
    // "File Save" (17) before "File Save as…" (17, longer label).
    EXPECT_EQ(rows.rows[0], Action::Save);
    EXPECT_EQ(rows.rows[1], Action::SaveAs);
    const auto scored = palette_matches("save");
    for (std::size_t i = 1; i < rows.rows.size(); ++i) {
        const auto score_of = [&](Action a) {
            return std::find_if(scored.begin(), scored.end(), [&](const ScoredAction& s) { return s.action == a; })->score;
        };
        EXPECT_GE(score_of(rows.rows[i - 1]), score_of(rows.rows[i]));
    }
    EXPECT_TRUE(palette_rows("qqqqzz", {}).rows.empty());
}

TEST(PaletteRows, EnglishQueriesStillMatchUnderFrench) {
    EnglishAfter english;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    ASSERT_NE(editors::tr("Save"), "Save");
    const PaletteRows english_rows = palette_rows("file save", {});
    ASSERT_FALSE(english_rows.rows.empty());
    EXPECT_EQ(english_rows.rows[0], Action::Save);
    // The French words find it too.
    const PaletteRows french_rows = palette_rows("fichier enregistrer", {});
    ASSERT_FALSE(french_rows.rows.empty());
    EXPECT_EQ(french_rows.rows[0], Action::Save);
    // Each text is scored on its own: an English word and a French one
    // together find nothing.
    EXPECT_TRUE(palette_rows("fichier save", {}).rows.empty());
}

TEST(PaletteKeys, EscapeWinsEnterChoosesArrowsStayInside) {
    const PaletteRows three{{Action::Save, Action::Quit, Action::Undo}, true, 0};
    const PaletteRows none{};
    struct Case {
        const char* name;
        const PaletteRows* rows;
        std::size_t selected_before;
        PaletteKeys keys;
        bool open_after;
        std::size_t selected_after;
        std::optional<Action> chosen;
    };
    const Case cases[] = {
        {"escape and enter", &three, 1, {false, false, true, true}, false, 1, std::nullopt},
        {"enter", &three, 1, {false, false, true, false}, true, 1, Action::Quit},
        {"down then enter", &three, 1, {false, true, true, false}, true, 2, Action::Undo},
        {"down at the end", &three, 2, {false, true, false, false}, true, 2, std::nullopt},
        {"up at the top", &three, 0, {true, false, false, false}, true, 0, std::nullopt},
        {"down and up", &three, 0, {true, true, false, false}, true, 0, std::nullopt},
        {"selection past the end is clamped", &three, 9, {false, false, true, false}, true, 2, Action::Undo},
        {"no rows: enter runs nothing", &none, 3, {false, true, true, false}, true, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteState state;
        state.open = true;
        state.selected = c.selected_before;
        EXPECT_EQ(apply_palette_keys(state, *c.rows, c.keys), c.chosen);
        EXPECT_EQ(state.open, c.open_after);
        EXPECT_EQ(state.selected, c.selected_after);
    }
}

TEST(PaletteState, RepeatStaysOnceAtTheFrontAndASixthPushesTheOldestOut) {
    PaletteState state;
    std::vector<Action> actions;
    state.open = true;
    run_palette_choice(state, Action::Save, actions);
    EXPECT_FALSE(state.open);
    run_palette_choice(state, Action::Save, actions);
    EXPECT_EQ(state.recent, std::vector<Action>{Action::Save});
    EXPECT_EQ(actions, (std::vector<Action>{Action::Save, Action::Save}));
    for (Action a : {Action::Undo, Action::Redo, Action::Copy, Action::Cut, Action::Paste})
        run_palette_choice(state, a, actions);
    EXPECT_EQ(state.recent, (std::vector<Action>{Action::Paste, Action::Cut, Action::Copy, Action::Redo, Action::Undo}));
    run_palette_choice(state, Action::Copy, actions);
    EXPECT_EQ(state.recent, (std::vector<Action>{Action::Copy, Action::Paste, Action::Cut, Action::Redo, Action::Undo}));
    state.query = "old";
    state.selected = 4;
    state.open_palette();
    EXPECT_TRUE(state.open);
    EXPECT_TRUE(state.query.empty());
    EXPECT_EQ(state.selected, 0u);
}

editors::InputEvent key_event(editors::Key key) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::Key;
    e.key = key;
    e.pressed = true;
    return e;
}

TEST(CommandPaletteWindow, KeysRunThroughTheFrameListAndCloseThePalette) {
    editors::testing::Harness h;
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    PaletteState state;
    state.open_palette();
    std::vector<Action> actions;
    const auto step = [&](editors::Ui& ui) { command_palette_step(ui, state, {}, actions); };
    h.frame(step);
    h.frame(step);
    EXPECT_TRUE(state.open);
    EXPECT_TRUE(actions.empty());

    // Escape and Enter in one frame close without running anything.
    h.ui().push_event(key_event(editors::Key::Escape));
    h.ui().push_event(key_event(editors::Key::Enter));
    h.frame(step);
    EXPECT_FALSE(state.open);
    EXPECT_TRUE(actions.empty());

    state.open_palette();
    state.recent = {Action::Quit};
    h.frame(step);
    h.ui().push_event(key_event(editors::Key::Down));
    h.ui().push_event(key_event(editors::Key::Enter));
    h.frame(step);
    // Recent Quit first, then New project: Down selects the second row.
    EXPECT_EQ(actions, std::vector<Action>{Action::NewProject});
    EXPECT_FALSE(state.open);
    EXPECT_EQ(state.recent, (std::vector<Action>{Action::NewProject, Action::Quit}));
}

} // namespace
} // namespace orvella::ui

#include <imgui_internal.h>

namespace orvella::ui {
namespace {

TEST(CommandPaletteWindow, TypedLettersSearchAndAClickedRowRuns) {
    editors::testing::Harness h({900, 700});
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    PaletteState state;
    state.open_palette();
    std::vector<Action> actions;
    const auto step = [&](editors::Ui& ui) { command_palette_step(ui, state, {}, actions); };
    h.frame(step);
    h.frame(step);
    h.frame(step);

    // The search field has the keyboard: typed letters become the query.
    editors::InputEvent typed;
    typed.kind = editors::InputEvent::Kind::Text;
    typed.text = "save as";
    h.ui().push_event(typed);
    h.frames_until_idle(step);
    h.frame(step);
    EXPECT_EQ(state.query, "save as");
    ASSERT_TRUE(state.open);
    h.ui().push_event(key_event(editors::Key::Enter));
    h.frame(step);
    EXPECT_EQ(actions, std::vector<Action>{Action::SaveAs});
    EXPECT_FALSE(state.open);

    // Opened again, the query starts empty and a click on the first row
    // (the recent Save as…) runs it.
    state.open_palette();
    h.frame(step);
    h.frame(step);
    ImGuiWindow* rows = nullptr;
    for (ImGuiWindow* w : h.ui().context()->Windows)
        if (w->Active && std::string_view(w->Name).find("palette-rows") != std::string_view::npos)
            rows = w;
    ASSERT_NE(rows, nullptr);
    const ImGuiStyle& style = h.ui().context()->Style;
    // Under the "Recent" heading, the first row.
    const editors::Vec2 first{rows->Pos.x + 40, rows->Pos.y + style.WindowPadding.y +
                                                    1.5f * (ImGui::GetFontSize() + style.ItemSpacing.y)};
    h.move_to(first);
    h.frames_until_idle(step);
    h.click(first);
    h.frames_until_idle(step);
    EXPECT_EQ(actions, (std::vector<Action>{Action::SaveAs, Action::SaveAs}));
    EXPECT_FALSE(state.open);
    EXPECT_EQ(state.recent, std::vector<Action>{Action::SaveAs});
}

} // namespace
} // namespace orvella::ui
