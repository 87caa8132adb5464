// The drawing step's order with recording stand-ins for its pieces, the
// commands chosen while drawing, the shared timeline settings and the track
// strip's width fit.
#include "orvella/ui/frame/drawing_step.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvella::ui {
namespace {

// Stands in for the real pieces of a frame. Each one writes its name to a single list, so the
// order of the whole step can be compared at once, and those that may choose commands also add the
// ones a test has set. No piece looks at the frame's conditions, so a name missing from the list
// means that the step itself skipped the call.
class RecordingParts final : public FrameParts {
public:
    std::vector<std::string> calls{};
    // What each piece will choose, to be filled in before the step runs. A piece with an empty
    // list still records its name.
    std::vector<Action> keys{}, menu{}, transport_buttons{}, palette{};
    // Runs inside the panes' piece on the settings handed to it, so a test can change them like a
    // pane would or look at what arrived.
    std::function<void(TimelineSettings&)> pane_edit{};

    void import_dropped_files() override { calls.push_back("dropped files"); }
    void intercept_close() override { calls.push_back("close"); }
    void update_title() override { calls.push_back("title"); }
    void clear_focus_marks() override { calls.push_back("focus marks"); }
    void take_bound_keys(FrameActions& a) override { append("keys", keys, a); }
    void menu_bar(FrameActions& a) override { append("menu bar", menu, a); }
    void update_recording_status() override { calls.push_back("recording status"); }
    void transport(FrameActions& a) override { append("transport", transport_buttons, a); }
    void after_transport() override { calls.push_back("after transport"); }
    void tab_strip() override { calls.push_back("tab strip"); }
    // The settings come by reference, so an edit made here is seen by the step once the panes
    // return.
    void panes(TimelineSettings& settings) override {
        calls.push_back("panes");
        if (pane_edit)
            pane_edit(settings);
    }
    void fit_track_strip() override { calls.push_back("strip fit"); }
    void effect_browsers() override { calls.push_back("effect browsers"); }
    void share_with_other_windows() override { calls.push_back("shared"); }
    void pane_windows_and_extensions() override { calls.push_back("pane windows"); }
    void command_palette(FrameActions& a) override { append("palette", palette, a); }
    void export_window() override { calls.push_back("export"); }
    void open_setup() override { calls.push_back("open setup"); }
    void setup_window() override { calls.push_back("setup"); }
    void preferences_windows() override { calls.push_back("preferences"); }
    void handle_requests_and_dialogs() override { calls.push_back("requests and dialogs"); }
    void file_dialog_answers() override { calls.push_back("file dialogs"); }
    void update_notice() override { calls.push_back("update notice"); }
    void whats_new_window() override { calls.push_back("whats new"); }
    void assistants_window() override { calls.push_back("assistants"); }
    void update_prompt() override { calls.push_back("update prompt"); }
    void open_whats_new_after_update() override { calls.push_back("whats new after update"); }
    void crash_reports() override { calls.push_back("crash reports"); }
    void feedback_window() override { calls.push_back("feedback"); }
    void update_check() override { calls.push_back("update check"); }
    void notices() override { calls.push_back("notices"); }
    void end_of_frame() override { calls.push_back("end of frame"); }
    void publish_keyboard() override { calls.push_back("keyboard"); }
    void automation() override { calls.push_back("automation"); }
    void ask_next_frame() override { calls.push_back("next frame"); }

private:
    // Adds behind what earlier pieces chose, so the list keeps the order of the calls. The name is
    // recorded even when nothing is chosen.
    void append(const char* name, const std::vector<Action>& chosen, FrameActions& actions) {
        calls.push_back(name);
        actions.insert(actions.end(), chosen.begin(), chosen.end());
    }
};

// One drawing step with its own settings and records. The records are not cleared between runs, so
// a test that compares whole lists takes a new Frame for each run.
struct Frame {
    RecordingParts parts;
    TimelineSettings shared{};
    TimelineSettings tab{};
    std::vector<Action> ran{};

    void run(const FrameConditions& conditions) {
        run_drawing_step(parts, conditions, shared, tab, [this](Action a) {
            ran.push_back(a);
            // Commands go into the same list as the pieces, which shows between which two pieces
            // they ran.
            parts.calls.push_back("run " + std::string(action_identifier(a)));
        });
    }
};

TEST(DrawingStep, EveryPieceInTheTablesOrderWhenEveryConditionHolds) {
    FrameConditions all;
    // The open palette is why the expected list has no "keys": the bound keys are not taken while
    // it is up.
    all.files_dropped = all.close_requested = all.pointer_pressed = all.palette_open = true;
    all.tab_count = 2;
    all.strip_fit = all.export_shown = all.setup_requested = all.setup_open = all.preferences_windows_open = true;
    all.newer_release = all.whats_new_open = all.assistants_open = all.crash_reports = all.feedback_open = true;
    all.automation = true;
    Frame f;
    // The one command of this frame. It is chosen in the palette but runs after the preferences,
    // as "run Undo" shows: choosing and running are separate steps.
    f.parts.palette = { Action::Undo };
    f.run(all);
    const std::vector<std::string> expected = {
        "dropped files", "close", "title", "focus marks", "menu bar", "recording status", "transport",
        "after transport", "tab strip", "panes", "strip fit", "effect browsers", "shared", "pane windows", "palette",
        "export", "open setup", "setup", "preferences", "run Undo", "requests and dialogs", "file dialogs",
        "update notice", "whats new", "assistants", "update prompt", "whats new after update", "crash reports",
        "feedback", "update check", "notices", "end of frame", "keyboard", "automation", "next frame",
    };
    EXPECT_EQ(f.parts.calls, expected);
}

TEST(DrawingStep, UnmetConditionsSkipTheirPieces) {
    struct Case {
        const char* name;
        FrameConditions conditions;
        std::vector<std::string> absent;
        std::vector<std::string> present;
    };
    // The defaults alone. No palette is open, so the bound keys are taken here, unlike in the test
    // above.
    FrameConditions quiet;
    FrameConditions quitting;
    // The close request is still set, so it is the quit underway that must keep the piece from
    // being called again.
    quitting.close_requested = quitting.quit_underway = true;
    FrameConditions capturing;
    // While a shortcut is being captured the bound keys must not be taken, or the press meant for
    // the new binding would run a command.
    capturing.capturing_shortcut = true;
    FrameConditions two_tabs;
    // Shows the strip with two tabs; its absence is covered by the quiet frame, which keeps the
    // default count.
    two_tabs.tab_count = 2;
    const Case cases[] = {
        { "a quiet frame", quiet,
          { "dropped files", "close", "focus marks", "tab strip", "strip fit", "palette", "export", "open setup",
            "setup", "preferences", "update notice", "whats new", "assistants", "crash reports", "feedback",
            "automation" },
          { "keys", "title", "menu bar", "panes", "update prompt", "update check", "notices", "next frame" } },
        { "a close while quitting", quitting, { "close" }, {} },
        { "a shortcut being captured", capturing, { "keys" }, { "menu bar" } },
        { "one tab, no strip; two tabs, a strip", two_tabs, {}, { "tab strip" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        f.run(c.conditions);
        // Compares whole names, so "notices" is not found in "update notice".
        const auto has = [&](const std::string& name) {
            return std::find(f.parts.calls.begin(), f.parts.calls.end(), name) != f.parts.calls.end();
        };
        for (const auto& name : c.absent)
            EXPECT_FALSE(has(name)) << name;
        for (const auto& name : c.present)
            EXPECT_TRUE(has(name)) << name;
    }
}

TEST(DrawingStep, ChosenCommandsRunInTheOrderChosenAfterTheFirstWindows) {
    Frame f;
    f.parts.keys = { Action::Save };
    // Save is chosen by a key and by the menu, and runs twice: equal commands are not merged. The
    // order is keys, menu bar, transport.
    f.parts.menu = { Action::Save, Action::Undo };
    f.parts.transport_buttons = { Action::PlayPause };
    f.run(FrameConditions{});
    EXPECT_EQ(f.ran, (std::vector<Action>{ Action::Save, Action::Save, Action::Undo, Action::PlayPause }));

    // With the palette open the keymap's keys are the palette's: only the
    // menu bar, the transport and the palette choose.
    Frame open;
    // Set so that it would run if the keys were taken; its absence from the result is the check.
    open.parts.keys = { Action::Save };
    open.parts.menu = { Action::Undo };
    // The palette is drawn after the menu bar, so Redo comes behind Undo.
    open.parts.palette = { Action::Redo };
    FrameConditions palette;
    palette.palette_open = true;
    open.run(palette);
    EXPECT_EQ(open.ran, (std::vector<Action>{ Action::Undo, Action::Redo }));

    // The frame after a modal dialog was up: the Escape that closed it runs
    // no Deselect.
    Frame after_modal;
    after_modal.parts.keys = { Action::Deselect };
    after_modal.parts.menu = { Action::Undo };
    FrameConditions modal;
    // Holds back the bound keys alone: Undo from the menu bar still runs in the same frame.
    modal.modal_shown = true;
    after_modal.run(modal);
    EXPECT_EQ(after_modal.ran, (std::vector<Action>{ Action::Undo }));
}

TEST(DrawingStep, AGridChangeInOneTabHoldsInEveryTab) {
    TimelineSettings shared;
    TimelineSettings first_tab;
    TimelineSettings second_tab;
    // Differs from the 4 chosen below, so the test can tell which side wins when this tab is
    // drawn.
    second_tab.division = 5; // stale: this tab's views were parked

    RecordingParts parts;
    parts.pane_edit = [](TimelineSettings& s) {
        s.division = 4;
        s.snap = true;
    };
    // An empty runner will do, as none of the pieces chooses a command here.
    run_drawing_step(parts, {}, shared, first_tab, {});
    // The edit was made on what the panes were given and has reached the shared settings by the
    // end of the step.
    EXPECT_EQ(shared.division, 4);
    EXPECT_TRUE(shared.snap);

    TimelineSettings seen;
    // Copies the settings as the panes receive them. That shows the shared values are in place
    // before the drawing, not just after it.
    parts.pane_edit = [&](TimelineSettings& s) { seen = s; };
    run_drawing_step(parts, {}, shared, second_tab, {});
    EXPECT_EQ(seen, shared);
    // The tab's own 5 has given way to the shared 4, rather than being taken for a new edit and
    // spread to the other tabs.
    EXPECT_EQ(second_tab.division, 4);
}

TEST(TrackStripFit, TheShareGivesTheStripItsMeasuredWidth) {
    struct Case {
        const char* name;
        float measured;
        float row_width;
        // The sum of the shares of the row's other children, without the strip's own.
        float other_shares;
        std::size_t children;
        std::optional<float> share;
    };
    // In the first row the others hold 5.7. The expected 1.9 works out with 12 added to the
    // measured 288, making 300, and 3 taken off the row for each of its two gaps, leaving 1200.
    // The others get 900, so the strip's share is 5.7 * 300 / 900 = 1.9. In the last row 1200 + 12
    // is more than the 1200 left, so nothing would remain for the others. Alone in its row, a
    // strip fills it whatever its share.
    const Case cases[] = {
        { "strip at the left of three", 288.0f, 1206.0f, 1.3f + 4.5f + 1.2f - 1.3f, 3, 1.9f },
        { "not measured yet", 0.0f, 1206.0f, 5.7f, 3, std::nullopt },
        { "alone in its row", 288.0f, 1206.0f, 0.0f, 1, std::nullopt },
        { "wider than the row", 1200.0f, 1206.0f, 5.7f, 3, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto share = track_strip_share(c.measured, c.row_width, c.other_shares, c.children);
        // Ends the test when just one side holds a value, as the branch below reads both.
        ASSERT_EQ(share.has_value(), c.share.has_value());
        if (c.share) {
            EXPECT_NEAR(*share, *c.share, 1e-5f);
        }
    }
}

TEST(TrackStripFit, TheTreesRowGetsTheShareOnceTheStripWasMeasured) {
    LayoutTree tree;
    tree.root = 10;
    // Panes 1 to 3 each sit in a tab group, 4 to 6, and the groups make up the row 10. The row
    // must stay last, because the checks below reach it through the end of the list.
    tree.tiles = {
        { 1, Pane::Strip },
        { 2, Pane::Timeline },
        { 3, Pane::Inspector },
        { 4, TabsTile{ { 1 }, 1 } },
        { 5, TabsTile{ { 2 }, 2 } },
        { 6, TabsTile{ { 3 }, 3 } },
        { 10, LinearTile{ { 4, 5, 6 }, LinearDir::Horizontal, { { 4, 1.3f }, { 5, 4.5f }, { 6, 1.2f } } } },
    };
    // Answers for the row and the groups, not for the panes 1 to 3. The fit below succeeds all the
    // same, so the strip counts as visible by its group.
    const auto laid_out = [](TileId id) -> std::optional<float> {
        if (id == 10)
            return 1206.0f;
        if (id >= 4 && id <= 6)
            return 100.0f; // any width: that they take room counts
        return std::nullopt;
    };
    // Kept for two uses: to show that a refused fit leaves the tree as it was, and as a fresh
    // start for the variants below.
    const LayoutTree before = tree;
    EXPECT_FALSE(fit_track_strip(tree, 0.0f, laid_out));
    // A measured strip is not enough: without a lookup for the laid out widths there is nothing to
    // fit against.
    EXPECT_FALSE(fit_track_strip(tree, 288.0f, {}));
    EXPECT_EQ(tree, before);

    ASSERT_TRUE(fit_track_strip(tree, 288.0f, laid_out));
    const auto& row = std::get<LinearTile>(tree.tiles.back().second);
    // The same 1.9 as in the test above, now summed from the tree: 4.5 and 1.2 for the other two
    // groups.
    EXPECT_NEAR(row.shares[0].second, 1.9f, 1e-5f);
    // Just the strip's share is rewritten. The others keep theirs, and with them their proportion
    // to each other.
    EXPECT_EQ(row.shares[1].second, 4.5f);

    // A group with nothing visible takes no room: neither a gap nor a part.
    LayoutTree hidden_browser = before;
    // Without group 6 the others' sum is 4.5 and one gap is left: 1206 - 3 = 1203, less the
    // strip's 300 makes 903. The share is 4.5 * 300 / 903, about 1.495.
    ASSERT_TRUE(fit_track_strip(hidden_browser, 288.0f, [&](TileId id) -> std::optional<float> {
        return id == 6 ? std::nullopt : laid_out(id);
    }));
    EXPECT_NEAR(std::get<LinearTile>(hidden_browser.tiles.back().second).shares[0].second, 4.5f * 300.0f / 903.0f,
                1e-5f);
    // Nor does a hidden strip get a width.
    LayoutTree hidden_strip = before;
    // Group 4 holds the strip, so with no width for it the fit is refused although a measured
    // width is passed in.
    EXPECT_FALSE(fit_track_strip(hidden_strip, 288.0f, [&](TileId id) -> std::optional<float> {
        return id == 4 ? std::nullopt : laid_out(id);
    }));
    EXPECT_EQ(hidden_strip, before);

    // A vertical row is no place for the strip's width.
    LayoutTree column = before;
    // The same tiles, shares and widths that gave a fit above, so the direction alone is what
    // refuses it.
    std::get<LinearTile>(column.tiles.back().second).dir = LinearDir::Vertical;
    EXPECT_FALSE(fit_track_strip(column, 288.0f, laid_out));
}

} // namespace
} // namespace orvella::ui
