// Panes in windows of their own: the records they open and merge with, and
// the real App's main window on a private X server opening, placing,
// forwarding and closing them through the window layer.
#include "frame/pane_windows.hpp"

#include "support/app_rig.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/window/window_loop.hpp"
#include "orvella/ui/frame/run_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <limits>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;

WindowState placed(float w, float h, std::optional<std::pair<float, float>> at = std::nullopt, bool max = false) {
    return { { w, h }, at, max };
}

// Besides the sizes, this holds the window ids to two rules: asking twice for a pane gives the
// same id, and no two of the panes share one. Windows are looked up by that id, so a shared id
// would make two panes compete for one window.
TEST(PaneWindowRecords, DefaultSizesByKindAndOneIdPerPane) {
    EXPECT_EQ(default_pane_window_size(Pane::Mixer), (std::pair{ 1100.0f, 560.0f }));
    EXPECT_EQ(default_pane_window_size(Pane::PianoRoll), (std::pair{ 1000.0f, 520.0f }));
    EXPECT_EQ(default_pane_window_size(Pane::Rack), (std::pair{ 1000.0f, 300.0f }));
    std::vector<std::string> ids;
    for (const Pane pane : { Pane::Timeline, Pane::Mixer, Pane::Browser, Pane::Inspector, Pane::Markers,
                             Pane::PianoRoll, Pane::Rack, Pane::Strip }) {
        if (pane != Pane::Mixer && pane != Pane::PianoRoll && pane != Pane::Rack) {
            EXPECT_EQ(default_pane_window_size(pane), (std::pair{ 420.0f, 600.0f }));
        }
        ids.push_back(pane_window_id(pane));
        EXPECT_EQ(pane_window_id(pane), ids.back()) << "the same pane, the same window";
    }
    // unique removes equal neighbours and nothing else, so the ids are sorted first; an end that
    // has not moved then proves there were no duplicates.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

    // Position, size and the maximized flag come from the given state, while the title follows the
    // pane and the smallest size is the same 240 by 160 that the opened Mixer window shows below.
    const auto d = pane_window_description(Pane::PianoRoll, placed(900, 500, std::pair{ 30.0f, 40.0f }, true));
    EXPECT_EQ(d.title, "Piano roll — Orvella");
    EXPECT_EQ(d.position, (editors::Vec2{ 30, 40 }));
    EXPECT_EQ(d.inner_size, (editors::Vec2{ 900, 500 }));
    EXPECT_EQ(d.min_inner_size, (editors::Vec2{ 240, 160 }));
    EXPECT_TRUE(d.maximized);
}

TEST(PaneWindowRecords, ReportsMergeIntoOneEntryPerPaneAndTheFirstPlacementOfARunStays) {
    PanePlacements remembered{ { Pane::Rack, placed(1000, 300) }, { Pane::Mixer, placed(800, 400) } };
    PanePlacements reports{ { Pane::Mixer, placed(900, 450, std::pair{ 5.0f, 6.0f }) },
                            { Pane::Strip, placed(300, 500) },
                            { Pane::Mixer, placed(910, 450, std::pair{ 5.0f, 6.0f }) } };
    // Reports are applied in order and the last one for a pane wins: the Mixer ends at 910 wide,
    // not 900. A known pane is updated in its place in the list, a new one such as Strip goes to
    // the end, and the reports are used up.
    merge_placement_reports(remembered, reports);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(remembered, (PanePlacements{ { Pane::Rack, placed(1000, 300) },
                                           { Pane::Mixer, placed(910, 450, std::pair{ 5.0f, 6.0f }) },
                                           { Pane::Strip, placed(300, 500) } }));
    const PanePlacements before = remembered;
    reports = { { Pane::Strip, placed(300, 500) } };
    merge_placement_reports(remembered, reports);
    EXPECT_EQ(remembered, before) << "the same placement again changes nothing";

    // Holds the state each pane first opened with in this run. pane_window_state fills it on the
    // first request and answers from it afterwards.
    std::map<Pane, WindowState> states;
    EXPECT_EQ(pane_window_state(states, remembered, Pane::Mixer), placed(910, 450, std::pair{ 5.0f, 6.0f }));
    // Nothing is remembered for the Inspector, so it gets its default size and no position.
    EXPECT_EQ(pane_window_state(states, remembered, Pane::Inspector), placed(420, 600));
    // Stands for a later report in the same run; the answer must still be the 910 by 450 kept in
    // states.
    remembered[1].second = placed(1, 1);
    EXPECT_EQ(pane_window_state(states, remembered, Pane::Mixer), placed(910, 450, std::pair{ 5.0f, 6.0f }))
        << "opened again in the same run, as it first opened";

    // A remembered size no window can have, from a damaged preferences file,
    // opens at the pane's default size.
    remembered = { { Pane::Rack, placed(std::numeric_limits<float>::infinity(), 300) },
                   { Pane::Strip, placed(-500, -500, std::pair{ 5.0f, 6.0f }) } };
    // Begins as a new run does, with no states kept, so the damaged sizes are really looked at.
    states.clear();
    EXPECT_EQ(pane_window_state(states, remembered, Pane::Rack), placed(1000, 300));
    // The position of 5, 6 is dropped along with the bad size, though it would be usable by
    // itself.
    EXPECT_EQ(pane_window_state(states, remembered, Pane::Strip), placed(420, 600));
}

using editors::testing::ask_window_to_close;
using editors::testing::look_at_window;

/** The App's main window frames as the program runs them, on a window of
    its own; the App is reached through its hooks and shared state. */
struct MainWindowRig {
    // Declared first, so it is there before a window is opened and is destroyed after the members
    // that use it.
    editors::testing::XServer server{};
    test::AppRig rig{};
    std::unique_ptr<editors::WindowSession> session{};
    std::unique_ptr<editors::FrameworkApp> frames{};
    std::shared_ptr<UiSharedCell> shared{};

    // Starts the program on a new window, and starts it again when called a second time, which is
    // how a test plays a restart. Of the given prefs, the keymap, the main window's placement and
    // the seen version are overwritten. False means no test window could be opened.
    bool open(UiPrefs prefs) {
        // The frames were built on the session, so they go before it.
        frames.reset();
        session.reset();
        session = test::open_test_window();
        if (!session)
            return false;
        prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
        prefs.window = WindowState{ { 1000, 640 }, std::nullopt, false };
        prefs.seen_version = std::string(k_program_version);
        // Captures the prefs by copy, since the function is stored in the rig and outlives this
        // call's parameter.
        rig.adjust = [prefs](AppStart& start) {
            start.prefs = prefs;
            start.environment.plugins_allowed = false;
        };
        App app = rig.make();
        // Taken before the App is moved into the frames, after which it can't be asked any more.
        shared = app.shared();
        frames = main_window_frames(std::move(app), *session);
        return true;
    }
    ~MainWindowRig() {
        frames.reset();
        session.reset();
    }

    editors::SecondaryWindows& layer() { return session->secondary_windows(); }
    // Null while the pane has no window; the tests use this to see one open and close. The pointer
    // belongs to the layer and must be fetched again after the window was closed.
    editors::NativeWindow* window_of(Pane pane) { return layer().native_window(pane_window_id(pane)); }
    /** Frames as the loop runs them until `done` holds (bounded). */
    bool frames_until(const std::function<bool()>& done, int limit = 300) {
        // False when the limit is reached first, so a condition that never comes true fails the
        // test and does not hang it.
        return test::frames_until(*session, *frames, done, limit);
    }
};

TEST(PaneWindows, TheMixersWindowOpensAtItsDefaultSizeAndAfterAMoveAndARestartWhereItWasLeft) {
    MainWindowRig t;
    // Without a private X server there is nothing to open a window on, so the test is skipped, not
    // failed.
    if (!t.server.running())
        GTEST_SKIP() << "no private X server: " << t.server.error();
    UiPrefs prefs;
    prefs.detached = { Pane::Mixer };
    ASSERT_TRUE(t.open(prefs));
    // A single frame has to be enough to open the windows of the panes listed as detached.
    t.session->frame(*t.frames);
    editors::NativeWindow* mixer = t.window_of(Pane::Mixer);
    ASSERT_NE(mixer, nullptr);
    // The X server settles size and position in its own time, so the test runs frames until they
    // arrive and does not check them at once.
    ASSERT_TRUE(t.frames_until([&] { return mixer->inner_size() == editors::Vec2{ 1100, 560 }; }));
    const auto seen = look_at_window(mixer->host_window_id());
    EXPECT_EQ(seen.title, "Mixer — Orvella");
    EXPECT_EQ(seen.min_width, 240);
    EXPECT_EQ(seen.min_height, 160);

    // Moves the window from outside the App, which has to learn of it through the window's own
    // reports.
    glfwSetWindowPos(mixer->handle(), 300, 200);
    ASSERT_TRUE(t.frames_until([&] { return mixer->position() == editors::Vec2{ 300, 200 }; }));
    t.session->frame(*t.frames); // the report of the move reaches the App's placements
    t.session->frame(*t.frames);
    // Closed by the user: the pane goes back into the layout, which is stored
    // with the placements.
    ask_window_to_close(mixer->host_window_id());
    ASSERT_TRUE(t.frames_until([&] { return t.window_of(Pane::Mixer) == nullptr; }));
    ASSERT_FALSE(t.rig.saved_ui.empty());
    // The last prefs the App saved; they are checked here and then given to the second run below.
    UiPrefs stored = t.rig.saved_ui.back();
    EXPECT_TRUE(stored.detached.empty());
    ASSERT_EQ(stored.pane_windows.size(), 1u);
    EXPECT_EQ(stored.pane_windows[0],
              (std::pair{ Pane::Mixer, placed(1100, 560, std::pair{ 300.0f, 200.0f }) }));

    // Moved out again in the same run: placed afresh from where it was left,
    // not as it first opened.
    queue_action(Action::DetachMixer);
    ASSERT_TRUE(t.frames_until([&] { return t.window_of(Pane::Mixer) != nullptr; }));
    // The old pointer belonged to the window that was closed.
    mixer = t.window_of(Pane::Mixer);
    ASSERT_TRUE(t.frames_until([&] { return mixer->position() == editors::Vec2{ 300, 200 }; }));

    // The next run, with the Mixer moved out again.
    stored.detached = { Pane::Mixer };
    // Session and App are built anew, so the position can come from nowhere but the stored prefs.
    ASSERT_TRUE(t.open(stored));
    t.session->frame(*t.frames);
    mixer = t.window_of(Pane::Mixer);
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(t.frames_until([&] { return mixer->position() == editors::Vec2{ 300, 200 }; }));
    EXPECT_EQ(mixer->inner_size(), (editors::Vec2{ 1100, 560 }));
}

TEST(PaneWindows, TwoPanesGetTwoWindowsAndAShortcutInOneRunsInTheMainWindow) {
    MainWindowRig t;
    if (!t.server.running())
        GTEST_SKIP() << "no private X server: " << t.server.error();
    UiPrefs prefs;
    prefs.detached = { Pane::Rack, Pane::Markers };
    ASSERT_TRUE(t.open(prefs));
    t.session->frame(*t.frames);
    editors::NativeWindow* rack = t.window_of(Pane::Rack);
    editors::NativeWindow* markers = t.window_of(Pane::Markers);
    ASSERT_NE(rack, nullptr);
    ASSERT_NE(markers, nullptr);
    EXPECT_NE(rack, markers);
    EXPECT_EQ(t.layer().native_windows(), (std::vector<editors::NativeWindow*>{ rack, markers }))
        << "drawn in the detached list's order";
    // The main window's toolkit context also knows which panes stand in windows of their own, in
    // the same order.
    EXPECT_EQ(shown_pane_windows(t.session->ui()), (std::vector<Pane>{ Pane::Rack, Pane::Markers }));
    ASSERT_TRUE(t.frames_until([&] { return rack->inner_size() == editors::Vec2{ 1000, 300 }; }));
    EXPECT_EQ(look_at_window(markers->host_window_id()).title, "Markers — Orvella");

    // Ctrl+S typed in the Markers window: queued, the main window woken, and
    // on its next frame the untitled project asks where to save.
    editors::NativeWindow& main = t.session->window();
    // Uses up the frames already due, so that the one found due after the key press can be put
    // down to the shortcut.
    while (main.take_due_frame()) {
    }
    editors::InputEvent key;
    key.kind = editors::InputEvent::Kind::Key;
    key.key = editors::Key::S;
    key.pressed = true;
    key.modifiers.ctrl = key.modifiers.command = true;
    // Goes into the Markers window's own context, so the main window does not see the key itself.
    t.layer().window_ui(pane_window_id(Pane::Markers))->push_event(key);
    markers->request_repaint();
    // Draws the pane windows without a frame of the main window. The action therefore still waits
    // in the queue and no dialog has opened yet; the next session frame runs it and empties the
    // queue.
    t.layer().draw_due(t.frames.get());
    EXPECT_EQ(t.shared->try_borrow()->queued_actions, std::vector<Action>{ Action::Save });
    EXPECT_TRUE(main.take_due_frame()) << "the main window repaints at once";
    EXPECT_TRUE(t.rig.dialogs->opened.empty());
    t.session->frame(*t.frames);
    EXPECT_TRUE(t.shared->try_borrow()->queued_actions.empty());
    // Checked before the first entry is read, and it also shows that one key press asked once.
    ASSERT_EQ(t.rig.dialogs->opened.size(), 1u);
    EXPECT_TRUE(t.rig.dialogs->opened[0].starts_with("save-project")) << t.rig.dialogs->opened[0];
}

} // namespace
} // namespace orvella::ui
