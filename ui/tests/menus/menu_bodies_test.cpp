// The Edit, Transport, View and Help menus in the bar: their rows, the marks
// and greyed rows read from the state handed in each frame, what a click
// appends, and the French texts.
#include "orvella/ui/menus/menu_bodies.hpp"

#include "support/menu_bar_rig.hpp"

#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace orvella::ui {
namespace {

using Bar = test::MenuBarRig;
using test::painted_text;

// Scope guard for the interface language, which is shared by the whole process. Declare it before
// the Bar: locals die in reverse order, so the bar is gone before English comes back. The
// destructor always sets English rather than the language found on entry, so an inner guard would
// end French for an outer one too.
struct French {
    French() { EXPECT_TRUE(editors::set_language(editors::InterfaceLanguage::French)); }
    ~French() { editors::set_language(editors::InterfaceLanguage::English); }
};

// The ticked rows of the open popup at `depth`, top to bottom.
std::vector<std::string> ticked(Bar& b, int depth) {
    // Recorded before the popup is looked up, so that the shapes and the window come from the same
    // state of the interface.
    const editors::PaintRecording rec = b.record();
    // Depth 0 is the menu opened from the bar, depth 1 the submenu opened from it.
    ImGuiWindow* menu = test::open_popup(b.g(), depth);
    // With no popup at that depth the list is empty, the same value as for an open menu without
    // ticks.
    if (menu == nullptr)
        return {};
    // A tick is recognised by its colour, the selection fill of the dark palette, so these tests
    // depend on the bar being painted with that palette.
    return test::ticked_labels(rec, *menu, editors::apply_visuals(editors::dark_palette()).selection_fill);
}

// Whether the row `label` is painted greyed.
bool greyed(Bar& b, std::string_view label) {
    // A fresh recording on each call, so a value changed just before the call already shows in the
    // answer.
    const editors::PaintRecording rec = b.record();
    const editors::Shape* text = painted_text(rec, label);
    // A missing label fails the test here. Without this, EXPECT_FALSE(greyed(...)) would pass for
    // a row that is not painted at all, since the function then returns false.
    EXPECT_NE(text, nullptr) << label;
    // Greyed text is told by its alpha alone: 199 counts as greyed, 200 does not.
    return text != nullptr && text->fill.a < 200;
}

TEST(EditMenu, UndoAndRedoAreNamedAfterTheirStepsOrGreyedWithout) {
    Bar b;
    // The first flag of the chord is Ctrl, as the painted "Ctrl+Z" below shows. The assignment
    // replaces all the bindings, leaving Undo with the sole shortcut.
    b.values.keymap.bindings = { { { true, false, false, false, "Z" }, Action::Undo } };
    b.record();
    std::vector<std::string> rows = b.open("Edit");
    // Fatal on purpose: the next lines index rows 0 and 1, which would read past the end of a
    // shorter list.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Undo");
    EXPECT_EQ(rows[1], "Redo");
    EXPECT_TRUE(greyed(b, "Undo"));
    EXPECT_TRUE(greyed(b, "Redo"));
    EXPECT_TRUE(greyed(b, "Ctrl+Z")) << "the shortcut is shown, greyed too";
    // The result of the click is not asserted, because a greyed row has nothing to hit. The proof
    // is in the two checks after it: no action appended and the menu still open.
    b.click_text("Undo");
    EXPECT_TRUE(b.chosen.empty());
    EXPECT_NE(test::open_popup(b.g(), 0), nullptr) << "nothing to click";
    // The refused click left the menu open, so it has to be closed before it is opened again with
    // new labels.
    b.close();

    // A step pushed, then undone: the labels as stored.
    b.values.edit.undo_label = "Move track";
    rows = b.open("Edit");
    EXPECT_EQ(rows[0], "Undo Move track");
    EXPECT_FALSE(greyed(b, "Undo Move track"));
    EXPECT_TRUE(greyed(b, "Redo"));
    b.close();
    // Cleared so that row 0 falls back to the plain "Undo"; the two labels are independent of each
    // other.
    b.values.edit.undo_label.reset();
    b.values.edit.redo_label = "Move track";
    rows = b.open("Edit");
    EXPECT_EQ(rows[0], "Undo");
    EXPECT_EQ(rows[1], "Redo Move track");
    ASSERT_TRUE(b.click_text("Redo Move track"));
    EXPECT_EQ(b.chosen, std::vector<Action>{ Action::Redo });
    EXPECT_EQ(b.g().OpenPopupStack.Size, 0);
}

TEST(EditMenu, SeparatorsStandBetweenItsGroupsAndPreferencesComesLast) {
    Bar b;
    b.values.edit.undo_label = "Move track";
    b.record();
    const std::vector<std::string> rows = b.open("Edit");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "Preferences…");
    // Each number is the zero-based index of the row just above a separator: 1 is Redo, so the
    // first line stands under the Undo and Redo pair. Adding or removing a row shifts every number
    // after it.
    EXPECT_EQ(b.separated(0), (std::vector<std::size_t>{ 1, 6, 9, 12, 14 }));
    const editors::PaintRecording rec = b.record();
    // Comparing two booleans checks both directions at once: Redo must be greyed and every other
    // text must not be. Undo has a step here, so its row reads "Undo Move track" and is enabled.
    for (const editors::Shape* t : test::texts_in(rec, *test::open_popup(b.g(), 0)))
        EXPECT_EQ(t->fill.a < 200, t->text == "Redo") << t->text << ": only a Redo without a step is greyed";
    // Nothing is selected: Cut is offered all the same.
    ASSERT_TRUE(b.click_text("Cut"));
    EXPECT_EQ(b.chosen, std::vector<Action>{ Action::Cut });
}

TEST(EditMenu, InFrenchTheStepLabelIsTranslatedWhenStoredInEnglishAndStandsWhenNot) {
    French french;
    Bar b;
    // An English label (an assistant's edit) has its entry; one stored in
    // French has none and stands.
    b.values.edit.undo_label = "Move track";
    b.values.edit.redo_label = "Déplacer la piste";
    b.record();
    // Menus are opened by their painted title, so the French one is needed here.
    const std::vector<std::string> rows = b.open("Édition");
    ASSERT_GE(rows.size(), 2u);
    // Both rows end in the same words by different routes: "Move track" is looked up and becomes
    // "Déplacer la piste", while the redo label finds no entry and passes through unchanged. Only
    // the prefix differs.
    EXPECT_EQ(rows[0], "Annuler : Déplacer la piste");
    EXPECT_EQ(rows[1], "Rétablir : Déplacer la piste");
    for (const char* title : { "Sélection", "Décaler", "Projet entier", "Outils", "Mode d'édition et grille" })
        EXPECT_NE(std::find(rows.begin(), rows.end(), title), rows.end()) << title;
}

// The tool and mode rows tick exactly the current one; snap ticks on its own.
TEST(EditMenu, ToolsAndModesTickExactlyOneRowAndSnapOnItsOwn) {
    const std::pair<TimelineTool, const char*> tools[] = { { TimelineTool::Smart, "Smart tool" },
                                                           { TimelineTool::Range, "Range tool" },
                                                           { TimelineTool::Split, "Scissors" },
                                                           { TimelineTool::Erase, "Eraser" },
                                                           { TimelineTool::Mute, "Mute tool" } };
    for (const auto& [tool, row] : tools) {
        SCOPED_TRACE(row);
        // A new bar for each case, so no open popup or appended action carries over from the one
        // before.
        Bar b;
        b.values.edit.tool = tool;
        b.record();
        b.open("Edit");
        b.open_submenu("Tools");
        // The whole list is compared, so a second ticked tool fails as surely as a missing one.
        EXPECT_EQ(ticked(b, 1), std::vector<std::string>{ row });
    }
    struct Case {
        Action mode;
        bool snap;
        std::vector<std::string> ticked;
    };
    // Grid appears with snap off and on, which shows that the snap tick comes from its own flag
    // and is not implied by the Grid mode.
    const Case modes[] = {
        { Action::ModeSlip, false, { "Edit mode: Slip" } },
        { Action::ModeShuffle, true, { "Edit mode: Shuffle", "Toggle snap to grid" } },
        { Action::ModeGrid, false, { "Edit mode: Grid" } },
        { Action::ModeGrid, true, { "Edit mode: Grid", "Toggle snap to grid" } },
    };
    for (const Case& c : modes) {
        SCOPED_TRACE(action_identifier(c.mode));
        Bar b;
        b.values.edit.edit_mode = c.mode;
        b.values.edit.snap = c.snap;
        b.record();
        b.open("Edit");
        b.open_submenu("Edit mode and grid");
        EXPECT_EQ(ticked(b, 1), c.ticked);
        // The three modes are rows 0 to 2, so the separator under row 2 sets the snap row apart
        // from them.
        EXPECT_EQ(b.separated(1), std::vector<std::size_t>{ 2 });
    }
}

TEST(TransportMenu, LowLatencyIsTickedWhileTheLimitIsSetAndItsClickOnlyAppendsItsId) {
    for (const bool on : { false, true }) {
        SCOPED_TRACE(on);
        Bar b;
        b.values.low_latency = on;
        b.record();
        const std::vector<std::string> rows = b.open("Transport");
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Reduce the monitoring latency"), 0);
        EXPECT_EQ(b.separated(0), (std::vector<std::size_t>{ 5, 10 }));
        EXPECT_EQ(ticked(b, 0), on ? std::vector<std::string>{ "Low latency mode" } : std::vector<std::string>{});
        ASSERT_TRUE(b.click_text("Low latency mode"));
        EXPECT_EQ(b.chosen, std::vector<Action>{ Action::LowLatency });
        // The click leaves the state as it was: the menu reports the action, and the tick changes
        // once a later frame is handed a new value.
        EXPECT_EQ(b.values.low_latency, on);
    }
}

TEST(TransportMenu, InFrenchItsSubmenusAndTheLowLatencyRowAreTranslated) {
    French french;
    Bar b;
    b.record();
    const std::vector<std::string> rows = b.open("Transport");
    for (const char* text :
         { "Boucle et punch", "Marqueurs", "Transitoires", "Métronome", "Piste de référence", "Mode basse latence" })
        EXPECT_NE(std::find(rows.begin(), rows.end(), text), rows.end()) << text;
    EXPECT_EQ(b.open_submenu("Boucle et punch").size(), 3u);
}

TEST(ViewMenu, PanelsTickAPaneInTheLayoutOrInItsOwnWindow) {
    // The panels and mixer lists hold the ticks expected in the two submenus, in the order of the
    // menu's rows and not of the panes given. In the last case Browser precedes PianoRoll in the
    // layout, yet "Show piano roll" comes before "Show browser".
    struct Case {
        const char* what;
        std::vector<Pane> in_layout;
        std::vector<Pane> detached;
        std::vector<std::string> panels;
        std::vector<std::string> mixer;
    };
    // A pane is ticked under Panels when it is in the layout or detached, and once when it is
    // both, as the piano roll shows. "In its own window" depends on the Mixer being detached, so a
    // detached piano roll leaves that list empty.
    const Case cases[] = {
        { "nothing shown", {}, {}, {}, {} },
        { "the mixer in its own window, its tile hidden", { Pane::Timeline }, { Pane::Mixer },
          { "Show timeline", "Show mixer" }, { "In its own window" } },
        { "the piano roll in both", { Pane::PianoRoll, Pane::Markers }, { Pane::PianoRoll },
          { "Show piano roll", "Show markers" }, {} },
        { "every pane in the layout", { Pane::Timeline, Pane::Mixer, Pane::Browser, Pane::Inspector, Pane::Markers,
                                        Pane::PianoRoll, Pane::Rack, Pane::Strip },
          {},
          { "Show timeline", "Show mixer", "Show piano roll", "Show rack", "Show track strip", "Show browser",
            "Show inspector", "Show markers" },
          {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bar b;
        // The layout flags are indexed by the numeric value of Pane.
        for (Pane p : c.in_layout)
            b.values.view.in_layout[static_cast<std::size_t>(p)] = true;
        b.values.view.detached = c.detached;
        b.record();
        b.open("View");
        b.open_submenu("Panels");
        EXPECT_EQ(ticked(b, 1), c.panels);
        EXPECT_TRUE(b.separated(1).empty());
        // Both submenus open at depth 1, so the whole chain is closed before the second one is
        // read there.
        b.close();
        b.open("View");
        b.open_submenu("Mixer");
        EXPECT_EQ(ticked(b, 1), c.mixer);
    }
}

TEST(ViewMenu, MixerAndTopRowsFollowTheirFlags) {
    struct Case {
        const char* what;
        ViewMenuState state;
        std::vector<std::string> view;
        std::vector<std::string> mixer;
    };
    // Each state starts from the defaults and sets just what its case names. The "none" case
    // passes the defaults untouched and so pins that they tick nothing.
    ViewMenuState compact;
    compact.compact_mixer = true;
    ViewMenuState left_and_master;
    left_and_master.master_left = true;
    left_and_master.master_track = true;
    ViewMenuState roll_and_full;
    roll_and_full.detached = { Pane::PianoRoll };
    roll_and_full.fullscreen = true;
    // The two master flags land at different depths: master_track ticks a row of View itself,
    // master_left one in its Mixer submenu.
    const Case cases[] = {
        { "none", {}, {}, {} },
        { "compact", compact, {}, { "Compact" } },
        { "master on the left, master track", left_and_master, { "Master track in the timeline" },
          { "Master on the left" } },
        { "piano roll in its own window, full screen", roll_and_full, { "Piano roll in its own window", "Full screen" },
          {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bar b;
        b.values.view = c.state;
        b.record();
        b.open("View");
        EXPECT_EQ(ticked(b, 0), c.view);
        // The same separators are expected in all four cases: the flags change the marks, not the
        // rows or their groups.
        EXPECT_EQ(b.separated(0), (std::vector<std::size_t>{ 2, 6, 9 }));
        b.open_submenu("Mixer");
        EXPECT_EQ(ticked(b, 1), c.mixer);
    }
}

TEST(ViewMenu, TheTransportSubmenuTicksEachSettingOnItsOwn) {
    // Only the first element names std::pair; the bare braces after it take their type from that
    // one, so it cannot be shortened as well.
    for (const auto& [bottom, large] : { std::pair{ false, false }, { true, false }, { false, true }, { true, true } }) {
        SCOPED_TRACE(std::to_string(bottom) + std::to_string(large));
        Bar b;
        b.values.view.transport_at_bottom = bottom;
        b.values.view.transport_large = large;
        b.record();
        b.open("View");
        b.open_submenu("Transport");
        // Built in row order, bottom before large, because ticked() reads from top to bottom: both
        // flags set give "At the bottom", "Large".
        std::vector<std::string> want;
        if (bottom)
            want.push_back("At the bottom");
        if (large)
            want.push_back("Large");
        EXPECT_EQ(ticked(b, 1), want);
    }
}

TEST(ViewMenu, TheSecondScreenRowIsGreyedUnlessTwoMonitorsAreCountedThisFrame) {
    Bar b;
    std::size_t monitors = 1;
    int asked = 0;
    // Captures by reference, so assigning to monitors later changes the answer without handing the
    // bar a new callback.
    b.values.monitor_count = [&] {
        ++asked;
        return monitors;
    };
    b.record();
    b.open("View");
    EXPECT_EQ(asked, 0) << "not asked while Layout is closed";
    EXPECT_EQ(b.open_submenu("Layout"), (std::vector<std::string>{ "Classic", "Strip at the left", "Uncluttered",
                                                                   "Mixer on the second screen" }));
    EXPECT_EQ(b.separated(1), std::vector<std::size_t>{ 2 });
    EXPECT_TRUE(greyed(b, "Mixer on the second screen"));
    EXPECT_FALSE(greyed(b, "Classic"));
    EXPECT_TRUE(ticked(b, 1).empty()) << "the layout in use is not marked";
    // Opening and recording have already raised the counter, so it is reset to measure the single
    // frame that follows.
    asked = 0;
    b.h.frame(b.body);
    EXPECT_EQ(asked, 1) << "once a frame while open";
    // A second monitor: enabled the next frame, nothing restarted.
    monitors = 2;
    // greyed() records anew, which asks the callback again and now gets 2.
    EXPECT_FALSE(greyed(b, "Mixer on the second screen"));
    ASSERT_TRUE(b.click_text("Mixer on the second screen"));
    EXPECT_EQ(b.chosen, std::vector<Action>{ Action::LayoutTwoScreens });
}

TEST(FrameMonitorCount, AsksOnceForTheFrameAndNoneWithoutAWayToAsk) {
    int asked = 0;
    // The object keeps its first answer: the second count() returns the stored 2 without calling
    // the function. A new object is therefore needed for each frame that should notice a change.
    FrameMonitorCount frame([&] {
        ++asked;
        return std::size_t{ 2 };
    });
    EXPECT_EQ(frame.count(), 2u);
    EXPECT_EQ(frame.count(), 2u);
    EXPECT_EQ(asked, 1);
    // Built without a function, it answers 0 instead of calling an empty std::function, which
    // would throw.
    FrameMonitorCount none;
    EXPECT_EQ(none.count(), 0u);
}

TEST(HelpAndViewMenus, TheCommandPaletteStandsInBothAndAboutAppendsItsId) {
    struct Case {
        const char* menu;
        const char* row;
        Action action;
    };
    const Case cases[] = {
        { "View", "Command palette…", Action::CommandPalette },
        { "Help", "Command palette…", Action::CommandPalette },
        { "Help", "About Orvella", Action::About },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " › " + c.row);
        Bar b;
        // The third flag is Shift: with the first one it paints as "Ctrl+Shift+P".
        b.values.keymap.bindings = { { { true, false, true, false, "P" }, Action::CommandPalette } };
        b.record();
        b.open(c.menu);
        if (c.action == Action::CommandPalette) {
            // The recording is a temporary here, so the returned pointer is just compared with
            // null. To read the text, keep the recording in a local as greyed() does.
            EXPECT_NE(painted_text(b.record(), "Ctrl+Shift+P"), nullptr);
        }
        ASSERT_TRUE(b.click_text(c.row));
        EXPECT_EQ(b.chosen, std::vector<Action>{ c.action });
        EXPECT_EQ(b.g().OpenPopupStack.Size, 0);
    }
    // The clicks above closed their menus, so the separators of Help are read from a new bar.
    Bar b;
    b.record();
    b.open("Help");
    EXPECT_EQ(b.separated(0), (std::vector<std::size_t>{ 1, 3, 4 }));
}

TEST(HelpMenu, InFrenchTheManualAndWhatsNewAreTranslated) {
    French french;
    Bar b;
    b.record();
    const std::vector<std::string> rows = b.open("Aide");
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Manuel");
    EXPECT_EQ(rows[1], "Quoi de neuf");
}

// Every submenu of the table drawn with fixed rows, in every menu: each row
// appends its own id once and closes the whole chain.
TEST(MenuClosures, EveryFixedRowAppendsOneIdAndClosesTheChain) {
    // Turns the menu name in the table into the title to open. at() throws for a name not listed,
    // so a further menu that gains a submenu with fixed rows needs an entry here.
    const std::map<std::string_view, std::string_view> titles = {
        { "File", "File" }, { "Edit", "Edit" }, { "Track", "Track" }, { "Transport", "Transport" }, { "View", "View" }
    };
    for (const Submenu& s : submenus()) {
        if (s.body != SubmenuBody::Rows)
            continue;
        for (const MenuRow& r : s.rows) {
            // A row's own check label wins when it has one; otherwise the painted text is the
            // general label of its action.
            const std::string label(r.check_label.empty() ? action_label(r.action) : r.check_label);
            SCOPED_TRACE(std::string(s.menu) + " › " + std::string(s.name) + " › " + label);
            // Each click closes the menus and adds to chosen, so every row gets its own bar. That
            // lets the comparison with a one-element list prove that exactly one id was appended.
            Bar b;
            b.record();
            b.open(titles.at(s.menu));
            b.open_submenu(s.name);
            ASSERT_TRUE(b.click_text(label));
            EXPECT_EQ(b.chosen, std::vector<Action>{ r.action });
            // An empty stack means that the parent menu closed along with the submenu.
            EXPECT_EQ(b.g().OpenPopupStack.Size, 0);
        }
    }
}

} // namespace
} // namespace orvella::ui
