/*
 * Tests the command palette from its scoring up to the drawn window. The first tests call the
 * plain functions: palette_match scores one text, palette_rows orders the list, apply_palette_keys
 * turns keys into a selection or a chosen action, and run_palette_choice carries the choice out.
 * The later ones run command_palette_step in a Harness, which feeds it queued input frame by
 * frame, and read back the state, the actions, the ImGui windows or a recording of the painted
 * shapes. PaletteState keeps query, selection and recent commands between frames, so these tests
 * open the palette and run frames before they send input.
 */
#include "orvella/ui/menus/command_palette.hpp"

#include <orvella/editors/text/interface_language.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace orvella::ui {
namespace {

// Every test leaves the interface in English, as the others expect it.
struct EnglishAfter {
    // The reset sits in a destructor so that it also runs when a failed ASSERT returns from the
    // test early; the language would otherwise stay changed for the tests that follow.
    ~EnglishAfter() { editors::set_language(editors::InterfaceLanguage::English); }
};

// The expected scores fit one scale: 1 for a matched letter, 5 more at the start of a word, 3 more
// right after the previous match, less a quarter of the characters skipped before it, rounded
// down. In "File Save", "save" skips five characters to S (6 - 1 = 5) and then runs on for three
// letters (3 × 4), which makes 17. "sv" gets the same 5 for S and 1 for v, where one skipped
// letter costs 1 / 4 = 0, which makes 6.
TEST(PaletteMatch, ScoresWordStartsRunsAndSkips) {
    struct Case {
        const char* query;
        const char* candidate;
        bool matched;
        int score;
    };
    // For "fs", F gives 6 and S gives 6 less 4 / 4 for the four characters between them, so 11.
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

// An empty query and one of blanks give the same list: the recent commands in the order they were
// passed, then the rest by ascending Action value.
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
    // Past the labels that start with the query, best score first.
    const auto scored = palette_matches("save");
    const auto starts_with_save = [](Action a) { return action_label(a).starts_with("Save"); };
    // The rows come in two parts, first the labels that start with the query, then the others by
    // falling score. This finds the border; a label starting with "Save" beyond it would mean that
    // the parts are mixed.
    const auto later = std::find_if_not(rows.rows.begin(), rows.rows.end(), starts_with_save);
    EXPECT_TRUE(std::none_of(later, rows.rows.end(), starts_with_save));
    // The first condition keeps at + 1 from stepping past the end when there is no second part;
    // the second stops at the last row, which has no neighbour to compare with.
    for (auto at = later; at != rows.rows.end() && at + 1 != rows.rows.end(); ++at) {
        const auto score_of = [&](Action a) {
            return std::find_if(scored.begin(), scored.end(), [&](const ScoredAction& s) { return s.action == a; })->score;
        };
        EXPECT_GE(score_of(*at), score_of(*(at + 1)));
    }
    EXPECT_TRUE(palette_rows("qqqqzz", {}).rows.empty());
}

// A label that is the query, then one that starts with it, comes before a
// better-scored match across the menu name or later words.
TEST(PaletteRows, TheNamedCommandComesFirst) {
    struct Case {
        const char* query;
        Action first;
    };
    const PaletteRows expo = palette_rows("expo", {});
    // The place of an action in the list. For an action that isn't listed this is the number of
    // rows, larger than any real place.
    const auto at = [&](Action a) { return std::find(expo.rows.begin(), expo.rows.end(), a) - expo.rows.begin(); };
    EXPECT_EQ(at(Action::ExportMidi), 0) << "labels starting with the query, by label";
    EXPECT_EQ(at(Action::Export), 1);
    EXPECT_LT(at(Action::Export), at(Action::PrepareTracks)) << "Express Mix of the selected tracks…";
    // Typed in full, "export" names "Export…" and puts it ahead of "Export MIDI file…", the
    // reverse of "expo" above. Letter case, a leading blank and the label's final ellipsis must
    // not stand in the way of that, hence the variants.
    for (const Case& c : {Case{"export", Action::Export}, Case{"Export…", Action::Export},
                          Case{" export midi", Action::ExportMidi}, Case{"undo", Action::Undo},
                          Case{"save", Action::Save}, Case{"save as", Action::SaveAs}}) {
        SCOPED_TRACE(c.query);
        const PaletteRows rows = palette_rows(c.query, {});
        ASSERT_FALSE(rows.rows.empty());
        EXPECT_EQ(rows.rows[0], c.first);
    }
}

TEST(PaletteRows, EnglishQueriesStillMatchUnderFrench) {
    EnglishAfter english;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    // Guards the test itself: without a loaded translation "Save" would come back unchanged, and
    // the English query would match for the wrong reason.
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
        // In the order up, down, enter, escape.
        PaletteKeys keys;
        bool open_after;
        std::size_t selected_after;
        std::optional<Action> chosen;
    };
    // Moves come before Enter in the same frame: with Down and Enter at 1, the selection goes to 2
    // and Undo, the third row, is chosen. Down and Up at 0 end at 0; taking Up first would stop at
    // the top and then leave the selection at 1. A selection of 9 over three rows becomes 2 before
    // Enter reads it, and with no rows it becomes 0 and Enter yields nothing.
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
        // The call changes the state in place, so it comes before the checks on open and selected.
        // Enter alone leaves the palette open here; closing it goes with run_palette_choice,
        // tested below.
        EXPECT_EQ(apply_palette_keys(state, *c.rows, c.keys), c.chosen);
        EXPECT_EQ(state.open, c.open_after);
        EXPECT_EQ(state.selected, c.selected_after);
    }
}

// run_palette_choice closes the palette, appends to the actions and puts the choice at the front
// of recent. Running Save twice therefore gives two actions but one recent entry. The five
// commands that follow would make six entries, so Save, the oldest, drops out and Paste, the last
// one run, leads. Copy, then third, moves to the front and the length stays five.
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
    // The empty braces stand where PaletteRig below passes its shortcut function. State and
    // actions are held by reference, so each frame goes on from what the last one left.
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
    // Frames without input let the palette appear and its field take the keyboard; text sent
    // earlier would have no field to go to.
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
    // ImGui keeps windows in this list after they stop being drawn, so Active picks one from the
    // latest frame. A child window's name also holds its parent's name, hence a search inside the
    // name rather than a comparison.
    for (ImGuiWindow* w : h.ui().context()->Windows)
        if (w->Active && std::string_view(w->Name).find("palette-rows") != std::string_view::npos)
            rows = w;
    ASSERT_NE(rows, nullptr);
    // Under the 11-point "Recent" heading and 2 points, the first row.
    const editors::Vec2 first{rows->Pos.x + 40, rows->Pos.y + 11.0f + 2.0f + k_palette_row_height / 2};
    // With rows 30 points high the target is 11 + 2 + 15 = 28 points below the top of the list.
    // The pointer settles there first, so the row is already hovered when the click comes.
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

#include "dialogs/dialog_controls.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/controls/keycap.hpp>

namespace orvella::ui {
namespace {

// Marks are half-open byte ranges, and neighbouring letters join into one. In "Édition" the É
// takes bytes 0 and 1, d is 2 and i is 3, so "ti" covers {4, 6}. "sa…" on "Save as…" takes the
// first S and a, then the ellipsis, three bytes from byte 7. A walk that can't place every letter
// gives no marks at all: "fs" doesn't light the S of "Save".
TEST(PaletteLabelMarks, TheWalkOverTheLabelAloneLightsItsLetters) {
    struct Case {
        const char* query;
        const char* label;
        std::vector<TextRun> marks;
    };
    const Case cases[] = {
        {"sv", "Save", {{0, 1}, {2, 3}}},
        {"save", "Save", {{0, 4}}},
        {"SA  ve", "Save", {{0, 4}}},        // white space skipped, case ignored
        {"file", "Save", {}},                 // found through the menu name only
        {"fs", "Save", {}},                   // the walk fails on the label
        {"", "Save", {}},
        {"   ", "Save", {}},
        {"é", "Édition", {{0, 2}}},           // a letter of two bytes
        {"ti", "Édition", {{4, 6}}},          // after it, byte places
        {"sa…", "Save as…", {{0, 2}, {7, 10}}},
        {"i", "\xC4\xB0mport", {{0, 2}}},     // a capital whose lower case is one letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.label);
        EXPECT_EQ(palette_label_marks(c.query, c.label), c.marks);
    }
}

// The plus sign is both the separator and a possible key, so "Ctrl++" has to give "Ctrl" and "+",
// without an empty part.
TEST(ShortcutKeycaps, ModifiersAndTheKeyEachGetABadge) {
    using Parts = std::vector<std::string_view>;
    EXPECT_EQ(shortcut_keycaps("Ctrl+Shift+S"), (Parts{"Ctrl", "Shift", "S"}));
    EXPECT_EQ(shortcut_keycaps("Ctrl++"), (Parts{"Ctrl", "+"}));
    EXPECT_EQ(shortcut_keycaps("+"), (Parts{"+"}));
    EXPECT_EQ(shortcut_keycaps("Alt+\u23F4"), (Parts{"Alt", "\u23F4"}));
    EXPECT_EQ(shortcut_keycaps("F5"), (Parts{"F5"}));
    EXPECT_TRUE(shortcut_keycaps("").empty());
}

// The palette drawn by the frame's step, with one shortcut known.
struct PaletteRig {
    editors::testing::Harness h{{900, 700}};
    PaletteState state{};
    std::vector<Action> actions{};
    ShortcutTextOf shortcut = [](Action a) { return a == Action::Save ? std::string("Ctrl+Shift+S") : std::string(); };
    editors::Palette p{};

    PaletteRig() {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        p = editors::ui_palette(h.ui());
        state.open_palette();
    }
    // The body points at this rig, so the rig has to stay in place while frames run with it.
    editors::testing::Harness::Body step() {
        return [this](editors::Ui& ui) { command_palette_step(ui, state, shortcut, actions); };
    }
    /** Runs the queued input out, then records a frame. */
    editors::PaintRecording settle() {
        h.frames_until_idle(step());
        h.frame(step());
        return h.record(step());
    }
    /** Types into the field, once it is shown. */
    void type(std::string text) {
        settle();
        h.ui().push_event(test::typed(std::move(text)));
        settle();
    }
    /** Opens the palette afresh and types `text`: while the field has the
        keys, the field's own copy of the text is the query. */
    editors::PaintRecording search(std::string text) {
        // The field has to miss a frame to let go of its text. Otherwise typing goes on from what
        // is there, as "ve" after "sa" gives "save" in a test below, and a second search would be
        // for both texts together.
        state.open = false;
        settle();
        state.open_palette();
        type(std::move(text));
        return settle();
    }
    // The release follows the press so that the same key, sent again, counts as a new press, as in
    // the run of Down keys below.
    void press(editors::Key key) {
        h.ui().push_event(test::key_event(key, true));
        h.ui().push_event(test::key_event(key, false));
    }
    // True asks for the list of rows, false for the dialog card around it; nullptr means that the
    // latest frame didn't draw the one asked for.
    ImGuiWindow* window(bool rows) {
        for (ImGuiWindow* w : h.ui().context()->Windows) {
            const std::string_view name(w->Name);
            if (w->Active && (rows ? name.find("palette-rows") != std::string_view::npos : is_dialog_card(name)))
                return w;
        }
        return nullptr;
    }
};

// The texts painted in `font`, by the rows' area when it is given (its clip).
std::vector<const editors::Shape*> texts_in_font(const editors::PaintRecording& rec, editors::FontId font,
                                                 const ImGuiWindow* inside = nullptr) {
    // The pointers lead into rec, which has to outlive them, and keep its painting order. The area
    // matters for the 11.5-point font, which the menu names in the rows share with the command
    // count in the footer.
    std::vector<const editors::Shape*> out;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.font == font &&
            (inside == nullptr || (s.clip.min.y >= inside->Pos.y && s.clip.max.y <= inside->Pos.y + inside->Size.y)))
            out.push_back(&s);
    return out;
}

// Finds the first rectangle with exactly this colour and corner radius. The radius tells the parts
// apart: 5 for a row's fill, 2 for the bar at its left, 4 for a keycap. The result points into
// rec, and nullptr means that no such rectangle was painted.
const editors::Shape* rect_filled_with(const editors::PaintRecording& rec, editors::Rgba fill, float rounding) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.fill == fill && s.rounding == rounding)
            return &s;
    return nullptr;
}

TEST(CommandPaletteBody, TheFieldTakesTheKeysAndTheListKeepsItsHeight) {
    PaletteRig rig;
    rig.settle();
    ImGuiWindow* card = rig.window(false);
    ImGuiWindow* rows = rig.window(true);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(rows, nullptr);
    // Header 56, content margin 16, the field 16 + 2 × 8 high, 4 points.
    EXPECT_FLOAT_EQ(rows->Pos.y - card->Pos.y, 56.0f + 16.0f + 32.0f + 4.0f);
    EXPECT_FLOAT_EQ(rows->Size.y, k_palette_list_height);
    // Both the field and the rows span the body, inside its 20-point margins.
    EXPECT_FLOAT_EQ(rows->Pos.x, card->Pos.x + 20.0f);
    EXPECT_FLOAT_EQ(rows->Size.x, card->Size.x - 40.0f);
    const ImDrawData* drawn = rig.h.frame(rig.step());
    const auto hint = test::drawn_text(drawn, "Type a command…");
    ASSERT_FALSE(hint.empty());
    EXPECT_GE(hint[0].x, card->Pos.x + 20.0f + 10.0f);
    EXPECT_LT(hint[0].x, card->Pos.x + 20.0f + 12.0f);
    // ImGui uses 0 for no active item, so the equality alone could hold with no field in use;
    // hence the first condition.
    const auto field_has_keys = [&] {
        const ImGuiContext& g = *rig.h.ui().context();
        return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
    };
    EXPECT_TRUE(field_has_keys());

    // Typing searches and highlights the first row again; the field keeps
    // the keys from one frame to the next.
    rig.state.selected = 4;
    rig.type("sa");
    EXPECT_EQ(rig.state.query, "sa");
    EXPECT_EQ(rig.state.selected, 0u);
    EXPECT_TRUE(field_has_keys());
    // "ve" lands after "sa", which shows that the field kept its text as well as the keys.
    rig.type("ve");
    EXPECT_EQ(rig.state.query, "save");
    const PaletteRows few = palette_rows(rig.state.query, {});
    ASSERT_LT(few.rows.size(), 20u);
    EXPECT_FLOAT_EQ(rig.window(true)->Size.y, k_palette_list_height);
}

TEST(CommandPaletteBody, WithoutAQueryRowsSitUnderRecentAndTheirMenus) {
    PaletteRig rig;
    rig.state.recent = {Action::Quit, Action::Undo};
    const editors::PaintRecording rec = rig.settle();
    ImGuiWindow* rows = rig.window(true);
    ASSERT_NE(rows, nullptr);
    const float top = rows->Pos.y;
    const auto headings = texts_in_font(rec, k_dialog_note_font, rows);
    std::vector<std::string> expected{"Recent"};
    const PaletteRows list = palette_rows("", rig.state.recent);
    // A heading is due at the first row after the recent ones and wherever the menu differs from
    // that of the row before. The test for the first row comes first, so that it isn't compared
    // with the last recent row, which may belong to the same menu.
    for (std::size_t i = list.recent_rows; i < list.rows.size(); ++i)
        if (i == list.recent_rows || action_menu(list.rows[i]) != action_menu(list.rows[i - 1]))
            expected.emplace_back(action_menu_name(list.rows[i]));
    ASSERT_EQ(headings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(headings[i]->text, expected[i]);
    EXPECT_EQ(expected[1], "File");
    // "Recent" at the top, its two rows 2 points apart, then 6 points
    // more before "File"; the labels centred on their 30-point rows.
    EXPECT_FLOAT_EQ(headings[0]->rect.min.y, top);
    // The heading is 11 points high with 2 points under it, so the first row starts 13 points down
    // and its label is centred at 13 + 15 = 28.
    const float first_row = top + 11.0f + 2.0f;
    const editors::Shape* quit = test::painted_text(rec, "Quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_FLOAT_EQ(quit->rect.center().y, first_row + 15.0f);
    // Two rows of 30 points with 2 after each take 64, and the extra 6 put "File" 13 + 64 + 6 = 83
    // points below the top.
    EXPECT_FLOAT_EQ(headings[1]->rect.min.y, first_row + 2 * (30.0f + 2.0f) + 6.0f);
    // Labels only: no menu names beside them, no lit letters.
    for (const editors::Shape* s : texts_in_font(rec, {editors::proportional_family, 14.0f}))
        EXPECT_EQ(s->fill, rig.p.text) << s->text;
    EXPECT_EQ(texts_in_font(rec, {editors::proportional_family, 11.5f}, rows).size(), 0u);
    // Without a query the list holds k_action_count rows, so this number has to change here and in
    // the footer test whenever an action is added.
    EXPECT_NE(test::painted_text(rec, "140 commands"), nullptr);
}

TEST(CommandPaletteBody, ASearchLightsTheMatchedLettersAndNamesTheMenu) {
    EnglishAfter english;
    PaletteRig rig;
    const editors::PaintRecording rec = rig.search("sv");
    ImGuiWindow* rows = rig.window(true);
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(texts_in_font(rec, k_dialog_note_font, rows).empty());
    const PaletteRows list = palette_rows("sv", {});
    ASSERT_FALSE(list.rows.empty());
    ASSERT_EQ(list.rows[0], Action::Save);
    // The first row: "S" and "v" lit and underlined, "a" and "e" not.
    const auto labels = texts_in_font(rec, {editors::proportional_family, 14.0f});
    // "Save" is painted as four texts because lit and plain letters alternate. The first row's
    // label is painted before the others, so its pieces are the first four in this font.
    ASSERT_GE(labels.size(), 4u);
    const std::vector<std::pair<std::string, editors::Rgba>> save{
        {"S", rig.p.accent}, {"a", rig.p.text}, {"v", rig.p.accent}, {"e", rig.p.text}};
    for (std::size_t i = 0; i < save.size(); ++i) {
        EXPECT_EQ(labels[i]->text, save[i].first);
        EXPECT_EQ(labels[i]->fill, save[i].second) << save[i].first;
    }
    int underlines = 0;
    // An underline is an accent rectangle 1 point high beside the first row's label; the height
    // leaves out the accent bar of the highlighted row. Each one has to start under S or under v,
    // the labels 0 and 2.
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.fill == rig.p.accent && s.rect.height() == 1.0f &&
            s.rect.min.y > labels[0]->rect.min.y && s.rect.max.y <= labels[0]->rect.max.y + 2.0f) {
            ++underlines;
            EXPECT_TRUE(s.rect.min.x == labels[0]->rect.min.x || s.rect.min.x == labels[2]->rect.min.x);
        }
    EXPECT_GE(underlines, 2);
    // Its menu's name 10 points after the label, small and secondary.
    const auto menus = texts_in_font(rec, {editors::proportional_family, 11.5f}, rows);
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus[0]->text, "File");
    EXPECT_EQ(menus[0]->fill, rig.p.text_weak);
    EXPECT_FLOAT_EQ(menus[0]->rect.min.x, labels[3]->rect.max.x + 10.0f);

    // Found through the menu's name alone: the label stays whole and plain.
    const editors::PaintRecording by_menu = rig.search("file");
    const editors::Shape* plain = test::painted_text(by_menu, "New project");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->fill, rig.p.text);

    // Under French the walk runs over the translated label.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    const editors::PaintRecording french = rig.search("enrgis");
    // In "Enregistrer" the query takes E, n and r, skips the e, then takes g, i and s. That paints
    // a lit "Enr", a plain "e" and a lit "gis".
    const editors::Shape* lit = test::painted_text(french, "Enr");
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->fill, rig.p.accent);
    const editors::Shape* plain_e = test::painted_text(french, "e");
    ASSERT_NE(plain_e, nullptr);
    EXPECT_EQ(plain_e->fill, rig.p.text);
    EXPECT_NE(test::painted_text(french, "gis"), nullptr);
}

TEST(CommandPaletteBody, TheHighlightFollowsTheKeysAndAMovingPointer) {
    PaletteRig rig;
    rig.state.recent = {Action::Save};
    editors::PaintRecording rec = rig.settle();
    ImGuiWindow* rows = rig.window(true);
    ASSERT_NE(rows, nullptr);
    const editors::Rgba selected = editors::mix(rig.p.widget_fill, rig.p.accent, 0.35f);
    const editors::Shape* highlight = rect_filled_with(rec, selected, 5.0f);
    ASSERT_NE(highlight, nullptr);
    // A copy, since rec is assigned anew further down and the shapes of the first recording go
    // with it.
    const editors::Rect row = highlight->rect;
    EXPECT_FLOAT_EQ(row.height(), 30.0f);
    EXPECT_FLOAT_EQ(row.min.y, rows->Pos.y + 13.0f);
    const editors::Shape* bar = rect_filled_with(rec, rig.p.accent, 2.0f);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->rect, (editors::Rect{row.min, {row.min.x + 3.0f, row.max.y}}));

    // Keycaps of Save's shortcut, 4 points apart, ending 8 points inside.
    std::vector<const editors::Shape*> badges;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.fill == rig.p.widget_fill && s.rounding == 4.0f &&
            s.rect.min.y >= row.min.y && s.rect.max.y <= row.max.y)
            badges.push_back(&s);
    ASSERT_EQ(badges.size(), 3u);
    for (std::size_t i = 1; i < badges.size(); ++i)
        EXPECT_FLOAT_EQ(badges[i]->rect.min.x, badges[i - 1]->rect.max.x + 4.0f);
    EXPECT_FLOAT_EQ(badges[2]->rect.max.x, row.max.x - 8.0f);
    for (const char* key : {"Ctrl", "Shift", "S"})
        EXPECT_NE(test::painted_text(rec, key), nullptr) << key;

    // The pointer moved onto the second row (New project, under "File")
    // takes the highlight; resting there, it leaves the keys their say.
    const editors::Vec2 second{row.min.x + 60.0f, row.max.y + 2.0f + 6.0f + 11.0f + 2.0f + 15.0f};
    // From the bottom of the first row this is 2 + 6 + 11 + 2 + 15 = 36 points down, the middle of
    // the second row.
    rig.h.move_to(second);
    rig.settle();
    EXPECT_EQ(rig.state.selected, 1u);
    // The pointer hasn't moved since, so Down has its way: the selection goes from 1 to 2 while
    // the pointer's row keeps the hover fill.
    rig.press(editors::Key::Down);
    rec = rig.settle();
    EXPECT_EQ(rig.state.selected, 2u);
    const editors::Shape* hover = rect_filled_with(rec, rig.p.widget_hover_fill, 5.0f);
    ASSERT_NE(hover, nullptr);
    EXPECT_TRUE(hover->rect.contains(second));
    EXPECT_EQ(rig.h.ui().cursor(), editors::CursorIcon::PointingHand);

    // Down far past the area's end scrolls the highlighted row into view.
    for (int i = 0; i < 30; ++i) {
        // Each press is settled before the next, so all thirty count: from row 2 to row 32.
        rig.press(editors::Key::Down);
        rig.h.frames_until_idle(rig.step());
    }
    rec = rig.settle();
    EXPECT_EQ(rig.state.selected, 32u);
    EXPECT_GT(rig.window(true)->Scroll.y, 0.0f);
    const editors::Shape* shown = rect_filled_with(rec, selected, 5.0f);
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(shown->rect.min.y, rows->Pos.y);
    EXPECT_LE(shown->rect.max.y, rows->Pos.y + k_palette_list_height);
}

TEST(CommandPaletteBody, TheFooterHintsTheKeysAndCountsTheRows) {
    PaletteRig rig;
    const editors::PaintRecording rec = rig.settle();
    ImGuiWindow* card = rig.window(false);
    ASSERT_NE(card, nullptr);
    // ASSERT can't be used in a lambda that returns a value, so a miss is recorded as a failure
    // and an empty rectangle goes back, and the checks that follow still run. The badge is the
    // rectangle with 4-point corners around the text's centre.
    const auto badge_of = [&](std::string_view key) -> editors::Rect {
        const editors::Shape* text = test::painted_text(rec, key);
        EXPECT_NE(text, nullptr) << key;
        if (text == nullptr)
            return {};
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Rect && s.rounding == 4.0f && s.rect.contains(text->rect.center()))
                return s.rect;
        ADD_FAILURE() << "no badge under " << key;
        return {};
    };
    const auto label_of = [&](std::string_view label) {
        const editors::Shape* s = test::painted_text(rec, label);
        EXPECT_NE(s, nullptr) << label;
        return s != nullptr ? s->rect : editors::Rect{};
    };
    // The badges' font holds the arrows itself: a missing glyph would draw "?".
    ImFont* badge_font = rig.h.ui().fonts().find(editors::FontId{editors::semibold_family, 10.5f});
    ASSERT_NE(badge_font, nullptr);
    // These are the code points of the up and down arrows. FindGlyphNoFallback gives null for a
    // missing glyph, where FindGlyph would hand back the replacement.
    for (const ImWchar arrow : {ImWchar{0x2191}, ImWchar{0x2193}})
        EXPECT_NE(badge_font->FindGlyphNoFallback(arrow), nullptr) << arrow;
    const editors::Rect up = badge_of("\xE2\x86\x91");
    const editors::Rect down = badge_of("\xE2\x86\x93");
    const editors::Rect choose = label_of("Choose");
    const editors::Rect enter = badge_of("Enter");
    const editors::Rect run = label_of("Run");
    const editors::Rect esc = badge_of("Esc");
    const editors::Rect close = label_of("Close");
    // From the left: a margin of 16, 4 between the two arrows, 6 between a badge and its word (4 +
    // 2 before "Choose"), and 16 between one hint and the next.
    EXPECT_FLOAT_EQ(up.min.x, card->Pos.x + 16.0f);
    EXPECT_FLOAT_EQ(down.min.x, up.max.x + 4.0f);
    EXPECT_FLOAT_EQ(choose.min.x, down.max.x + 4.0f + 2.0f);
    EXPECT_FLOAT_EQ(enter.min.x, choose.max.x + 16.0f);
    EXPECT_FLOAT_EQ(run.min.x, enter.max.x + 6.0f);
    EXPECT_FLOAT_EQ(esc.min.x, run.max.x + 16.0f);
    EXPECT_FLOAT_EQ(close.min.x, esc.max.x + 6.0f);
    // One line, centred in the 52-point strip at the card's foot.
    const float strip_middle = card->Pos.y + card->Size.y - 26.0f;
    for (const editors::Rect& r : {up, enter, esc, choose, close})
        EXPECT_FLOAT_EQ(r.center().y, strip_middle);
    const editors::Shape* count = test::painted_text(rec, "140 commands");
    ASSERT_NE(count, nullptr);
    EXPECT_FLOAT_EQ(count->rect.max.x, card->Pos.x + card->Size.x - 16.0f);
    EXPECT_EQ(count->fill, rig.p.text_weak);
    EXPECT_EQ(count->font, (editors::FontId{editors::proportional_family, 11.5f}));
}

TEST(CommandPaletteBody, AnEmptyListSaysSoAndEnterRunsNothing) {
    PaletteRig rig;
    const editors::PaintRecording rec = rig.search("qqqqzz");
    ImGuiWindow* rows = rig.window(true);
    ASSERT_NE(rows, nullptr);
    const editors::Shape* none = test::painted_text(rec, "No matching command");
    ASSERT_NE(none, nullptr);
    EXPECT_FLOAT_EQ(none->rect.min.y, rows->Pos.y + 30.0f);
    EXPECT_NEAR(none->rect.center().x, rows->Pos.x + rows->Size.x / 2, 0.5f);
    EXPECT_NE(test::painted_text(rec, "0 commands"), nullptr);
    EXPECT_FLOAT_EQ(rows->Size.y, k_palette_list_height);
    // With no row to choose there is no action to run, and so nothing that closes the palette.
    rig.press(editors::Key::Enter);
    rig.settle();
    EXPECT_TRUE(rig.actions.empty());
    EXPECT_TRUE(rig.state.open);
}

} // namespace
} // namespace orvella::ui
