// The App's Edit, Transport and View menus in its window: their marks and
// labels follow the live state of the frame they are drawn in, and a click
// runs its action after the frame, with no state kept by the menus.
#include "support/menu_bar_rig.hpp"
#include "support/menu_popups.hpp"
#include "support/window_rig.hpp"

#include "orvella/ui/frame/screens.hpp"

#include <gtest/gtest.h>

namespace orvella::ui::test {
namespace {

// The App's window with a menu of the bar (and a submenu) opened by the
// pointer, read back from the toolkit's open popups.
struct Menus {
    WindowRig t{};

    bool ready() const { return t.ready(); }
    // The toolkit's context, whose popup stack tells which menus are open: depth 0 is the menu of
    // the bar, depth 1 its submenu.
    ImGuiContext& g() { return *t.ui().context(); }

    // Clicks the title in the bar and, when a submenu is named, hovers its row until the second
    // popup is there. Its assertions end this helper alone, so a menu that did not open shows up
    // again in the caller's checks.
    void open(std::string_view menu, std::optional<std::string_view> submenu = std::nullopt) {
        t.frame(2);
        const auto title = WindowRig::painted(t.record(), menu);
        ASSERT_TRUE(title) << menu;
        t.click(title->center());
        ASSERT_NE(open_popup(g(), 0), nullptr) << menu;
        if (!submenu)
            return;
        const editors::PaintRecording rec = t.record();
        // The row is looked for among the texts of the popup, since the same words may be painted
        // elsewhere in the window.
        const auto rows = texts_in(rec, *open_popup(g(), 0));
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const editors::Shape* s) { return s->text == *submenu; });
        ASSERT_NE(row, rows.end()) << *submenu;
        t.pointer({ (*row)->rect.min.x + 4, (*row)->rect.center().y });
        t.frame(30); // the submenu opens after a short hover
        ASSERT_NE(open_popup(g(), 1), nullptr) << *submenu;
    }
    std::vector<std::string> rows(int depth) {
        // The recording comes before the popup lookup, so that the texts and the menu's rectangle
        // belong to the same frame. With no popup at `depth` the answer is an empty list.
        const editors::PaintRecording rec = t.record();
        ImGuiWindow* menu = open_popup(g(), depth);
        return menu ? row_labels(rec, *menu) : std::vector<std::string>{};
    }
    std::vector<std::string> ticked(int depth) {
        const editors::PaintRecording rec = t.record();
        ImGuiWindow* menu = open_popup(g(), depth);
        // The selection colour is handed over as the colour of the mark to look for at the left
        // edge of a row.
        return menu ? ticked_labels(rec, *menu, t.ui().style().visuals.selection_fill) : std::vector<std::string>{};
    }
    // A label counts as greyed when its alpha is below 200 of 255. It is searched in the whole
    // recording, not in one popup. A label that is not painted adds a failure of its own, so an
    // EXPECT_FALSE on the result cannot hide it.
    bool greyed(std::string_view label) {
        const editors::PaintRecording rec = t.record();
        const editors::Shape* s = painted_text(rec, label);
        EXPECT_NE(s, nullptr) << label;
        return s != nullptr && s->fill.a < 200;
    }
    /** Clicks a row of the open menu at `depth` and lets the frame run it. */
    void choose(std::string_view label, int depth) {
        const editors::PaintRecording rec = t.record();
        ImGuiWindow* menu = open_popup(g(), depth);
        ASSERT_NE(menu, nullptr);
        const auto texts = texts_in(rec, *menu);
        const auto row = std::find_if(texts.begin(), texts.end(), [&](const editors::Shape* s) { return s->text == label; });
        ASSERT_NE(row, texts.end()) << label;
        const editors::Vec2 at = (*row)->rect.center();
        t.pointer({ at.x, at.y });
        // The pointer rests on the row before the click, so the menu has already drawn it as
        // hovered when the press arrives.
        t.frame(2);
        t.click(at);
        t.frame(2);
        EXPECT_EQ(g().OpenPopupStack.Size, 0) << "the chain closed";
    }
    void close() {
        t.key(editors::Key::Escape);
        t.frame(4);
    }
};

TEST(AppMenus, UndoAndRedoNameTheStepsOfTheCurrentDocument) {
    Menus m;
    if (!m.ready())
        GTEST_SKIP() << m.t.error;
    m.open("Edit");
    EXPECT_TRUE(m.greyed("Undo"));
    EXPECT_TRUE(m.greyed("Redo"));
    m.close();
    // The flipped flag just gives the history something to record; the step's name is what the
    // menu has to show.
    m.t.app->document()->history.edit("Move track", std::nullopt, [](Project& p) { p.groups_off = !p.groups_off; });
    m.open("Edit");
    std::vector<std::string> rows = m.rows(0);
    // Stops the test before rows[0] and rows[1] are read from a list that is too short.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Undo Move track");
    EXPECT_EQ(rows[1], "Redo");
    m.choose("Undo Move track", 0);
    EXPECT_TRUE(m.t.app->document()->history.undo_stack.empty()) << "undone after the frame";
    m.open("Edit");
    rows = m.rows(0);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Undo");
    EXPECT_EQ(rows[1], "Redo Move track");
}

TEST(AppMenus, TabsCarryTheToolAndMixerMarksTheWindowKeepsTheEditMode) {
    Menus m;
    if (!m.ready())
        GTEST_SKIP() << m.t.error;
    App& app = *m.t.app;
    app.run_action(m.t.ui(), Action::ModeGrid);
    app.run_action(m.t.ui(), Action::ToggleSnap); // on: the timeline starts without
    touch(*app.document()); // kept beside the new tab
    app.add_tab(m.t.r.untitled());
    ASSERT_EQ(app.tab_count(), 2u);
    // view() is that of the current tab, here the second one, so the first keeps its starting tool
    // and mixer.
    app.view().compact_mixer = true;
    app.view().timeline.tool = static_cast<std::uint8_t>(TimelineTool::Range);

    struct Shown {
        std::vector<std::string> tools, modes, mixer;
    };
    // Opens the three submenus one after another and reads their ticks at depth 1. Each is closed
    // again, so that the next click on the bar starts from no open menu.
    const auto shown = [&] {
        Shown s;
        m.open("Edit", "Tools");
        s.tools = m.ticked(1);
        m.close();
        m.open("Edit", "Edit mode and grid");
        s.modes = m.ticked(1);
        m.close();
        m.open("View", "Mixer");
        s.mixer = m.ticked(1);
        m.close();
        return s;
    };
    const Shown second = shown();
    EXPECT_EQ(second.tools, std::vector<std::string>{ "Range tool" });
    EXPECT_EQ(second.mixer, std::vector<std::string>{ "Compact" });
    EXPECT_EQ(second.modes, (std::vector<std::string>{ "Edit mode: Grid", "Toggle snap to grid" }));
    app.select_tab(0);
    const Shown first = shown();
    EXPECT_EQ(first.tools, std::vector<std::string>{ "Smart tool" });
    EXPECT_TRUE(first.mixer.empty());
    EXPECT_EQ(first.modes, second.modes) << "the edit mode and snap belong to the window";
}

TEST(AppMenus, FinerGridAtTheFinestStaysEnabledAndChangesNothing) {
    Menus m;
    if (!m.ready())
        GTEST_SKIP() << m.t.error;
    App& app = *m.t.app;
    // More steps than the grid needs to reach its end; the assertion after the loop confirms that
    // it got there.
    for (int i = 0; i < 6; ++i)
        app.run_action(m.t.ui(), Action::GridFiner);
    ASSERT_EQ(app.grid(), GridStep::ThirtySecond);
    m.open("Edit", "Edit mode and grid");
    EXPECT_FALSE(m.greyed("Finer grid"));
    // The row has to take the click and close the menu like a working one, while the step stays
    // what it was.
    m.choose("Finer grid", 1);
    EXPECT_EQ(app.grid(), GridStep::ThirtySecond);
}

TEST(AppMenus, LowLatencyIsTickedWhileTheDocumentsLimitIsSet) {
    Menus m;
    if (!m.ready())
        GTEST_SKIP() << m.t.error;
    m.open("Transport");
    EXPECT_TRUE(m.ticked(0).empty());
    // The menu opened for the tick check is still open, so the row is chosen in it directly.
    m.choose("Low latency mode", 0);
    ASSERT_TRUE(m.t.app->document()->latency_threshold.has_value()) << "switched on after the frame";
    m.open("Transport");
    EXPECT_EQ(m.ticked(0), std::vector<std::string>{ "Low latency mode" });
    m.choose("Low latency mode", 0);
    EXPECT_FALSE(m.t.app->document()->latency_threshold.has_value());
}

TEST(AppMenus, ThePianoRollInItsOwnWindowIsTickedInTheViewMenuAndInPanels) {
    Menus m;
    if (!m.ready())
        GTEST_SKIP() << m.t.error;
    App& app = *m.t.app;
    // Remembered because the start layout decides whether the pane is shown; the last check
    // compares with it instead of a fixed answer.
    const bool in_layout = app.pane_shown(Pane::PianoRoll);
    app.run_action(m.t.ui(), Action::DetachPianoRoll);
    ASSERT_EQ(app.detached(), std::vector<Pane>{ Pane::PianoRoll });
    // One opening leaves both lists readable: the View menu at depth 0 with the row for the pane's
    // own window, and Panels at depth 1 with the row that shows the pane.
    m.open("View", "Panels");
    const std::vector<std::string> view = m.ticked(0);
    EXPECT_NE(std::find(view.begin(), view.end(), "Piano roll in its own window"), view.end());
    const std::vector<std::string> panels = m.ticked(1);
    EXPECT_NE(std::find(panels.begin(), panels.end(), "Show piano roll"), panels.end());
    m.close();
    app.run_action(m.t.ui(), Action::DetachPianoRoll);
    ASSERT_TRUE(app.detached().empty());
    m.open("View", "Panels");
    const std::vector<std::string> after = m.ticked(0);
    EXPECT_EQ(std::find(after.begin(), after.end(), "Piano roll in its own window"), after.end());
    const std::vector<std::string> panels_after = m.ticked(1);
    // The tick has to agree with the layout, whichever way the layout has it.
    EXPECT_EQ(std::find(panels_after.begin(), panels_after.end(), "Show piano roll") != panels_after.end(),
              app.pane_shown(Pane::PianoRoll));
    EXPECT_EQ(app.pane_shown(Pane::PianoRoll), in_layout) << "back where it was";
}

/** `c` as it shows over the opaque `under`. */
editors::Rgba over(editors::Rgba under, editors::Rgba c) {
    // The alpha becomes the weight of the mix: 255 gives `c` itself, 0 leaves `under`, and 51
    // takes one fifth of `c`.
    return editors::mix(under, { c.r, c.g, c.b, 255 }, static_cast<float>(c.a) / 255.0f);
}

// Ticked rows were filled whole with the selection colour: they read as the
// hovered row, and their faint shortcuts were lost on the fill. They carry a
// mark at their left edge now (which `ticked` looks for) on a tint.
TEST(AppMenus, TickedPanelRowsLookUnlikeTheHoveredRowAndTheirShortcutsRead) {
    Menus m;
    if (!m.ready())
        GTEST_SKIP() << m.t.error;
    m.open("View", "Panels");
    const editors::Visuals& visuals = m.t.ui().style().visuals;
    const std::vector<std::string> ticked = m.ticked(1);
    ASSERT_FALSE(ticked.empty()) << "the panes shown are ticked";
    const editors::PaintRecording rec = m.t.record();
    const ImGuiWindow* menu = open_popup(m.g(), 1);
    ASSERT_NE(menu, nullptr);
    int shortcuts = 0;
    for (const editors::Shape* label : row_texts(rec, *menu)) {
        // Rows without a tick have no tint to measure, so they are passed over.
        if (std::find(ticked.begin(), ticked.end(), label->text) == ticked.end())
            continue;
        SCOPED_TRACE(label->text);
        // The widest fill under the row's label is its tint.
        const editors::Shape* fill = nullptr;
        // A candidate starts at the same height as the label and to its left. The width decides
        // because the narrow mark at the row's edge can meet the same conditions.
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Rect && s.rect.min.y == label->rect.min.y &&
                s.rect.min.x < label->rect.min.x && (fill == nullptr || s.rect.width() > fill->rect.width()))
                fill = &s;
        ASSERT_NE(fill, nullptr);
        // The fill may be translucent, so the colour seen is worked out over the window's own fill
        // before contrast is measured on it.
        const editors::Rgba tint = over(visuals.window_fill, fill->fill);
        EXPECT_NE(fill->fill, visuals.selection_fill) << "a tint, not the selection colour whole";
        // A text with the same top as the label and to the right of its end is the row's shortcut.
        for (const editors::Shape* t : texts_in(rec, *menu))
            if (t != label && t->rect.min.y == label->rect.min.y && t->rect.min.x > label->rect.max.x) {
                ++shortcuts;
                EXPECT_GE(editors::contrast_ratio(over(tint, t->fill), tint), 4.5f) << t->text;
            }
    }
    // Without this count the test would pass with no shortcut painted and so no contrast measured.
    EXPECT_GT(shortcuts, 0) << "the ticked rows show their shortcuts";
}

TEST(AppMenus, MasterTrackFollowsTheCurrentTab) {
    Menus m;
    if (!m.ready())
        GTEST_SKIP() << m.t.error;
    App& app = *m.t.app;
    // Touched so that this document stays as tab 0 when the next one is added; the tab count below
    // confirms it.
    touch(*app.document());
    app.add_tab(m.t.r.untitled());
    ASSERT_EQ(app.tab_count(), 2u);
    app.view().master_track = true;
    // Opens and closes the menu on every call, so the answer comes from the tab that is current at
    // that moment.
    const auto master_ticked = [&] {
        m.open("View");
        const std::vector<std::string> ticked = m.ticked(0);
        m.close();
        return std::find(ticked.begin(), ticked.end(), "Master track in the timeline") != ticked.end();
    };
    EXPECT_TRUE(master_ticked());
    app.select_tab(0);
    EXPECT_FALSE(master_ticked());
}

TEST(AppMenus, TheSecondScreenRowIsGreyedOnOneMonitor) {
    Menus m; // on Xvfb: one screen
    if (!m.ready())
        GTEST_SKIP() << m.t.error;
    m.open("View", "Layout");
    EXPECT_EQ(m.rows(1), (std::vector<std::string>{ "Classic", "Strip at the left", "Uncluttered",
                                                    "Mixer on the second screen" }));
    EXPECT_TRUE(m.greyed("Mixer on the second screen"));
    EXPECT_FALSE(m.greyed("Classic"));
}

// The bar counting the monitors as `screens` does in a window on X11 (the
// listing in points), on Xorg's dummy driver: a second output switched on
// enables the row the next frame, switched off greys it again, with nothing
// restarted.
TEST(AppMenus, TheSecondScreenRowFollowsTheMonitorsWithoutARestart) {
    std::optional<std::string> display;
    // The value is copied into a string, since the pointer from getenv may no longer hold once the
    // environment is changed.
    if (const char* d = std::getenv("DISPLAY"))
        display = d;
    // Puts DISPLAY back on any way out, including a skip or a failed assertion. It is declared
    // before the server, so the server is gone by the time the variable is restored.
    struct Kept {
        std::optional<std::string>& display;
        ~Kept() {
            if (display)
                setenv("DISPLAY", display->c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
    } kept{ display };
    editors::testing::DummyXorg server;
    if (!server.running())
        GTEST_SKIP() << "no Xorg dummy server: " << server.error();
    MenuBarRig b;
    // A callback instead of a number: the monitors are listed again whenever the bar asks, which
    // lets the row change while the menu stays open.
    b.values.monitor_count = [&] {
        return monitors_in_points(list_monitors(), b.h.ui().input().native_pixels_per_point, true).size();
    };
    b.record();
    b.open("View");
    b.open_submenu("Layout");
    // Draws a new frame on every call, so a check right after an output is switched already sees
    // the new count.
    const auto greyed = [&] {
        const editors::PaintRecording rec = b.record();
        const editors::Shape* s = painted_text(rec, "Mixer on the second screen");
        EXPECT_NE(s, nullptr);
        return s != nullptr && s->fill.a < 200;
    };
    EXPECT_TRUE(greyed()) << "one output";
    ASSERT_TRUE(server.two_outputs());
    EXPECT_FALSE(greyed());
    ASSERT_TRUE(server.second_output_off());
    EXPECT_TRUE(greyed());
}

} // namespace
} // namespace orvella::ui::test
