// The body of a pane's own window, frame by frame on a headless context:
// its shortcuts go to the main window, its placement and its close are
// reported, and the panes with moving meters keep the main window's rhythm.
#include "frame/detached_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
using editors::InputEvent;

// Sets the control and the command flag together, so the press matches a binding that looks at
// either one.
InputEvent ctrl_s() {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = editors::Key::S;
    e.pressed = true;
    e.modifiers.ctrl = e.modifiers.command = true;
    return e;
}

// Takes the size, then the place, then whether it is maximized. Without a place the state holds a
// size alone.
WindowState state(float w, float h, std::optional<std::pair<float, float>> at = std::nullopt, bool max = false) {
    return { { w, h }, at, max };
}

// Plays the main window's part around one detached window: it lends the shared state, counts the
// wakes and records the keys that reach the pane. The wake and draw callbacks hold this object's
// address, so a Rig must stay where it was built.
struct Rig {
    editors::testing::Harness harness{ { 500, 400 } };
    std::shared_ptr<UiSharedCell> shared = std::make_shared<UiSharedCell>();
    int wakes = 0;
    /** The keys the pane's own drawing saw. */
    std::vector<editors::Key> keys_seen{};
    bool pane_activity = false;
    DetachedPaneWindow window{};

    Rig() {
        // Drops whatever loan is in place before lending this Rig's own cell.
        clear_ui_shared();
        lend_ui_shared({ shared, [this] { ++wakes; } });
        shared->try_borrow()->keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
        window.initial_placement = state(1100, 560);
        window.shared = shared;
        window.draw = [this](editors::Ui& ui, TileRect, bool& activity) {
            // Reads the events as they stand when the pane is drawn, so a key shows up here if the
            // window has left it in the input.
            for (const auto& e : ui.input().events)
                if (e.kind == InputEvent::Kind::Key)
                    keys_seen.push_back(e.key);
            // Raises the flag but never lowers it, so activity already noted by the caller is
            // kept.
            activity = activity || pane_activity;
        };
    }
    // Ends the loan before the members go, as the wake callback counts in one of them.
    ~Rig() { clear_ui_shared(); }

    /** One frame of the window; what it asked of its window. */
    editors::SecondaryRequests frame(std::vector<InputEvent> events = {}, bool close = false,
                                     std::optional<editors::SecondaryPlacement> placement = std::nullopt) {
        // Pushed before the frame begins, so that this frame's input holds them.
        for (const auto& e : events)
            harness.ui().push_event(e);
        editors::SecondaryRequests requests;
        harness.frame([&](editors::Ui& ui) {
            editors::SecondaryFrame f(ui, { { 0, 0 }, { 500, 400 } }, false, close, placement);
            detached_window_viewport(window, f);
            // Copied out because the secondary frame ends with the callback.
            requests = f.requests();
        });
        return requests;
    }
};

TEST(DetachedWindow, AShortcutQueuesItsActionForTheMainWindowUnlessTheMainWindowHoldsTheKeyboard) {
    Rig r;
    r.frame({ ctrl_s() });
    EXPECT_EQ(r.shared->try_borrow()->queued_actions, std::vector<Action>{ Action::Save });
    EXPECT_EQ(r.wakes, 1) << "the main window repaints at once";

    // The palette is open in the main window: the key is the pane's.
    r.shared->try_borrow()->queued_actions.clear();
    r.shared->try_borrow()->keyboard_taken = true;
    // Forgets the keys of the first frame, so the check below speaks of this press alone.
    r.keys_seen.clear();
    r.frame({ ctrl_s() });
    EXPECT_TRUE(r.shared->try_borrow()->queued_actions.empty());
    EXPECT_EQ(r.keys_seen, std::vector<editors::Key>{ editors::Key::S }) << "it reaches the pane's widgets";
    // Still the one wake from the first press: a key left to the pane doesn't wake the main
    // window.
    EXPECT_EQ(r.wakes, 1);

    // The pane's own work wakes the main window too; a busy shared state
    // queues nothing and still draws the pane.
    r.pane_activity = true;
    r.frame();
    EXPECT_EQ(r.wakes, 2);
    // With the keyboard given back, the borrow held below is the one thing left that can keep the
    // action out of the queue.
    r.shared->try_borrow()->keyboard_taken = false;
    r.keys_seen.clear();
    {
        // Held across the whole frame, so the window can't borrow the state itself. The queue is
        // then read through this same borrow, as a second try would come back empty.
        auto held = r.shared->try_borrow();
        r.frame({ ctrl_s() });
        EXPECT_TRUE(held->queued_actions.empty());
    }
    EXPECT_EQ(r.keys_seen, std::vector<editors::Key>{ editors::Key::S });
}

TEST(DetachedWindow, ACloseIsReportedWithItsKindAndWakesTheMainWindow) {
    Rig r;
    // The report names the window by this kind, so it must be set before the close.
    r.window.kind = Pane::Markers;
    r.frame();
    EXPECT_TRUE(r.shared->try_borrow()->closed_panes.empty());
    EXPECT_EQ(r.wakes, 0);
    r.frame({}, true);
    EXPECT_EQ(r.shared->try_borrow()->closed_panes, std::vector<Pane>{ Pane::Markers });
    EXPECT_EQ(r.wakes, 1);
}

TEST(DetachedWindow, APlacementLeavesOneEntryOfItsKindAndKeepsTheOthersInOrder) {
    Rig r;
    r.window.kind = Pane::Mixer;
    // Two Mixer entries with the Rack between them: both must go, and the new one is added behind
    // the Rack.
    r.shared->try_borrow()->placement_reports = {
        { Pane::Mixer, state(700, 400, std::pair{ 1.0f, 2.0f }) },
        { Pane::Rack, state(1000, 300) },
        { Pane::Mixer, state(600, 300) },
    };
    // The size is rounded to the nearest pixel: 800.4 becomes 800 and 500.6 becomes 501, where
    // cutting off would give 500.
    r.frame({}, false, editors::SecondaryPlacement{ editors::Vec2{ 300, 200 }, { 800.4f, 500.6f }, false });
    EXPECT_EQ(r.shared->try_borrow()->placement_reports,
              (std::vector<std::pair<Pane, WindowState>>{ { Pane::Rack, state(1000, 300) },
                                                          { Pane::Mixer, state(800, 501, std::pair{ 300.0f, 200.0f }) } }))
        << "whole pixels";

    // Maximized, the size before stays; without a place the place before.
    r.frame({}, false, editors::SecondaryPlacement{ std::nullopt, { 1900, 1000 }, true });
    // The 1900 by 1000 of the maximized window is not stored. The entry keeps 800 by 501 at 300,
    // 200, and just its flag changes.
    EXPECT_EQ(r.shared->try_borrow()->placement_reports.back().second, state(800, 501, std::pair{ 300.0f, 200.0f }, true));
    r.shared->try_borrow()->placement_reports.clear();
    // With the reports cleared there is no earlier size to keep, so the 1100 by 560 set in the
    // Rig's constructor is used.
    r.frame({}, false, editors::SecondaryPlacement{ std::nullopt, { 1900, 1000 }, true });
    EXPECT_EQ(r.shared->try_borrow()->placement_reports.back().second, state(1100, 560, std::nullopt, true))
        << "the placement it opened with while none is reported";

    // Nothing to report: embedded, or a window of no size.
    r.shared->try_borrow()->placement_reports.clear();
    r.frame();
    // One side of zero is enough to drop the report, here a width of 0 with a height of 300.
    r.frame({}, false, editors::SecondaryPlacement{ editors::Vec2{ 0, 0 }, { 0, 300 }, false });
    EXPECT_TRUE(r.shared->try_borrow()->placement_reports.empty());
}

TEST(DetachedWindow, MixerPianoRollAndRackRepaintOnTheMainWindowsRhythmTheOthersNeverByTime) {
    for (const Pane pane : { Pane::Timeline, Pane::Mixer, Pane::Browser, Pane::Inspector, Pane::Markers,
                             Pane::PianoRoll, Pane::Rack, Pane::Strip }) {
        const bool timed = pane == Pane::Mixer || pane == Pane::PianoRoll || pane == Pane::Rack;
        // 33 ms is a floor, not a fixed beat: a delay of 0 is raised to it, while 50 and 250 pass
        // through unchanged.
        for (const auto& [delay, expected] : { std::pair{ 0ms, 33ms }, std::pair{ 50ms, 50ms }, std::pair{ 250ms, 250ms } }) {
            SCOPED_TRACE(std::to_string(static_cast<int>(pane)) + " at " + std::to_string(delay.count()));
            // Built anew for each pair. The one before has ended its loan by then, so the two
            // never overlap.
            Rig r;
            r.window.kind = pane;
            r.shared->try_borrow()->repaint_delay = delay;
            const auto asked = r.frame().repaint_after;
            if (timed)
                EXPECT_EQ(asked, expected);
            else
                EXPECT_FALSE(asked.has_value());
        }
    }
}

} // namespace
} // namespace orvella::ui
