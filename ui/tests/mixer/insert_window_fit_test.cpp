// An insert window's fitting to its editor and the keys it takes for its
// frame, frame by frame in the headless harness.

#include "mixer/insert_window_fit.hpp"

#include "support/key_events.hpp"

#include <orvella/editors/effect_frame/effect_header.hpp>
#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::Key;
using editors::Vec2;

// Checks which key presses an insert window takes for its frame and when it asks the window system
// for another size. The key tests push events, run one headless frame and compare what
// take_plain_key_presses returned with what it left in the input. The fitting tests go from single
// rules, called with plain sizes, to whole frames in FitRig, which keeps the window's inner size
// and the editor's measure between frames and lets a test grant a request or leave it open. The
// fitting remembers sizes per window, so the order of calls within a test matters.
std::vector<Key> taken_by_frame(editors::testing::Harness& harness, std::vector<editors::InputEvent> events,
                                std::vector<Key> keys, std::vector<editors::InputEvent>* left = nullptr) {
    // The events go in ahead of the frame, whose body does the taking. `left` is copied after the
    // taking but within the same frame, so it holds what widgets built later would still see.
    for (const auto& e : events)
        harness.ui().push_event(e);
    std::vector<Key> taken;
    harness.frame([&](editors::Ui& ui) {
        taken = take_plain_key_presses(ui, keys);
        if (left)
            *left = ui.input().events;
    });
    return taken;
}

TEST(InsertWindowKeys, OnlyPlainFirstPressesOfTheListedKeysAreTaken) {
    editors::Modifiers shift;
    shift.shift = true;
    // Built as a press of Left like the first case, so the repeat flag alone is what keeps it from
    // being taken.
    editors::InputEvent repeat = test::key_event(Key::Left, true);
    repeat.repeat = true;
    struct Case {
        const char* what;
        editors::InputEvent event;
        bool taken;
    };
    const Case cases[] = {
        { "plain Left", test::key_event(Key::Left, true), true },
        { "plain Right", test::key_event(Key::Right, true), true },
        { "Shift+Left", test::key_event(Key::Left, true, shift), false },
        { "Ctrl+Right", test::key_event(Key::Right, true, test::ctrl_held()), false },
        { "a repeat", repeat, false },
        { "a release", test::key_event(Key::Left, false), false },
        { "a key not listed", test::key_event(Key::Up, true), false },
    };
    for (const Case& c : cases) {
        editors::testing::Harness harness;
        std::vector<editors::InputEvent> left;
        const auto taken = taken_by_frame(harness, { c.event }, { Key::Left, Key::Right }, &left);
        EXPECT_EQ(taken.size(), c.taken ? 1u : 0u) << c.what;
        const bool stays = std::any_of(left.begin(), left.end(), [](const editors::InputEvent& e) {
            return e.kind == editors::InputEvent::Kind::Key;
        });
        EXPECT_EQ(stays, !c.taken) << c.what << ": a key not taken stays in the input";
    }
}

TEST(InsertWindowKeys, AnAnalyzerTakesNoneAndTheBrowserAddsItsKeys) {
    editors::EffectFrameState state;
    EXPECT_TRUE(insert_window_keys("analyzer", state).empty());
    EXPECT_TRUE(insert_window_keys("tuner", state).empty());
    EXPECT_EQ(insert_window_keys("eq", state), (std::vector<Key>{ Key::Left, Key::Right }));
    // An open browser appends its four keys after the two arrows. The vectors are compared whole,
    // so the order counts as well as the keys.
    state.browser.emplace();
    EXPECT_EQ(insert_window_keys("eq", state),
              (std::vector<Key>{ Key::Left, Key::Right, Key::Up, Key::Down, Key::Enter, Key::Escape }));

    editors::testing::Harness harness;
    EXPECT_TRUE(taken_by_frame(harness, { test::key_event(Key::Left, true) }, {}).empty())
        << "an empty list leaves the input alone";
}

TEST(InsertWindowKeys, AFocusedTextFieldKeepsTheArrows) {
    editors::testing::Harness harness;
    std::string text = "abc";
    std::vector<Key> taken;
    const auto body = [&](editors::Ui& ui) {
        // The keys are taken before the field is built, so the field's claim on Left has to come
        // from the focus it got in an earlier frame.
        taken = take_plain_key_presses(ui, std::vector<Key>{ Key::Left, Key::Right, Key::Up });
        ImGui::SetNextItemWidth(200.0f);
        char buffer[32] = {};
        std::copy(text.begin(), text.end(), buffer);
        ImGui::InputText("##field", buffer, sizeof buffer);
    };
    harness.frame(body);
    harness.click({ 40.0f, 10.0f });
    // The focus from the click has to settle before the keys are pushed, or Left would be taken
    // like any plain press.
    harness.frames_until_idle(body);
    harness.ui().push_event(test::key_event(Key::Left, true));
    harness.ui().push_event(test::key_event(Key::Up, true));
    harness.frame(body);
    EXPECT_EQ(taken, std::vector<Key>{ Key::Up }) << "Left stays with the field, Up is still taken";
}

// The calls share the memory kept for window 77, and each one builds on the sizes before it. 800
// wide is a change from 600 but comes unarmed, and 801 by 401 is then measured against 800 by 400.
TEST(WindowFit, OnlyAnArmedChangeAwayFromTheAskedSizeIsByHand) {
    editors::testing::Harness harness;
    editors::Ui& ui = harness.ui();
    const ImGuiID w = 77;
    EXPECT_FALSE(fit_window_to_editor(ui, w, std::nullopt, true)) << "no size reported";
    EXPECT_FALSE(fit_window_to_editor(ui, w, Vec2{ 600, 400 }, true)) << "first size seen";
    EXPECT_FALSE(fit_window_to_editor(ui, w, Vec2{ 800, 400 }, false)) << "not armed yet";
    EXPECT_FALSE(fit_window_to_editor(ui, w, Vec2{ 801, 401 }, true)) << "one point is no change";
    // Puts an asked size into the memory as a request of the fitting would. 1002 by 498 is then
    // far from the last size seen but only 2 points off the request, while 1100 is 100 off and
    // counts as by hand.
    ui.store_memory(window_fit_key(w, "fit-size"), Vec2{ 1000, 500 });
    EXPECT_FALSE(fit_window_to_editor(ui, w, Vec2{ 1002, 498 }, true)) << "the program's own request";
    EXPECT_TRUE(fit_window_to_editor(ui, w, Vec2{ 1100, 498 }, true));
    EXPECT_TRUE(fit_window_to_editor(ui, w, Vec2{ 1100, 498 }, false)) << "by hand stays";
    // Forgetting drops the by-hand mark and the asked size together: 1100 is a first size again,
    // and 700 counts as by hand with no request to compare it with.
    forget_window_fit(ui, w);
    EXPECT_FALSE(fit_window_to_editor(ui, w, Vec2{ 1100, 498 }, true));
    EXPECT_TRUE(fit_window_to_editor(ui, w, Vec2{ 700, 498 }, true)) << "no request known: any change";
}

TEST(WindowFit, TargetsFollowTheEditorWithinTheMonitor) {
    const EditorMeasure wider{ { 700, 300 }, { 600, 300 } };
    struct Case {
        const char* what;
        FitInput input;
        std::optional<Vec2> target;
        bool follows;
    };
    // The target is the inner size plus what the content exceeds the visible part by: 640 + (700 -
    // 600) = 740, or 640 + (500 - 600) = 540. A monitor 760 wide allows 760 - 40 = 720. A height
    // of 560 + 80.4 comes out as the whole number 640, and a difference of 0.8 asks for nothing.
    // With a FitRoom from before, visible 600 to 700 and content 700 to 800 means the content only
    // follows the window, so widening would never catch up; content growing to just 720 still
    // lacks 20, giving 760.
    const Case cases[] = {
        { "100 wider", { { 640, 560 }, wider, std::nullopt, std::nullopt, false }, Vec2{ 740, 560 }, false },
        { "limited by the monitor", { { 640, 560 }, wider, std::nullopt, Vec2{ 760, 2000 }, false },
          Vec2{ 720, 560 }, false },
        { "taller and the height kept", { { 640, 560 }, { { 600, 380 }, { 600, 300 } }, std::nullopt, std::nullopt, true },
          std::nullopt, false },
        { "taller", { { 640, 560 }, { { 600, 380.4f }, { 600, 300 } }, std::nullopt, std::nullopt, false },
          Vec2{ 640, 640 }, false },
        { "a shrinking editor narrows", { { 640, 560 }, { { 500, 300 }, { 600, 300 } }, std::nullopt, std::nullopt, false },
          Vec2{ 540, 560 }, false },
        { "within a point", { { 640, 560 }, { { 600.8f, 300 }, { 600, 300 } }, std::nullopt, std::nullopt, false },
          std::nullopt, false },
        // The window was widened by 100 and the content grew by as much.
        { "follows the width", { { 740, 560 }, { { 800, 300 }, { 700, 300 } }, FitRoom{ 600, 700, false }, std::nullopt, false },
          std::nullopt, true },
        { "grew less than the view", { { 740, 560 }, { { 720, 300 }, { 700, 300 } }, FitRoom{ 600, 700, false }, std::nullopt, false },
          Vec2{ 760, 560 }, false },
    };
    for (const Case& c : cases) {
        const FitOutcome out = fit_target(c.input);
        EXPECT_EQ(out.target, c.target) << c.what;
        EXPECT_EQ(out.room.follows_width, c.follows) << c.what;
        // The visible width is reported back in every case, also where there is no target.
        EXPECT_EQ(out.room.visible_width, c.input.measure.visible.x) << c.what;
    }
}

TEST(WindowFit, EmbeddedWindowsChangeOnlyTheirHeight) {
    // The width stays 500 although the content is 420 wider than its view; the height grows by 350
    // - 300 to 450. In the second call the height lacks a single point, which is no change.
    EXPECT_EQ(embedded_fit_size({ 500, 400 }, { { 900, 350 }, { 480, 300 } }), (Vec2{ 500, 450 }));
    EXPECT_EQ(embedded_fit_size({ 500, 400 }, { { 900, 301 }, { 480, 300 } }), std::nullopt);
}

// One window's frames: its inner size as the window system reports it, and
// what the fitting asked for.
struct FitRig {
    editors::testing::Harness harness;
    Vec2 inner{ 640, 560 };
    EditorMeasure measure{ { 700, 300 }, { 600, 300 } };
    bool embedded = false;
    bool maximized = false;
    bool by_hand = false;
    std::optional<Vec2> asked{};
    const ImGuiID window = 91;
    /** The monitor the opener names, and the one the window is on. */
    std::optional<Vec2> monitor = Vec2{ 1920, 1080 };
    std::optional<Vec2> on_monitor{};

    void frame() {
        // Cleared first so that `asked` tells of this frame alone and never of a request made in
        // an earlier one.
        asked.reset();
        harness.frame([&](editors::Ui& ui) {
            editors::SecondaryFrame frame(
                ui, { { 0, 0 }, inner }, embedded, false,
                editors::SecondaryPlacement{ Vec2{ 10, 10 }, inner, maximized, on_monitor });
            by_hand = fit_insert_window(frame, { window, { 640, 560 }, monitor }, measure);
            // Read after the fitting and while the SecondaryFrame still exists, since the request
            // is held by the frame.
            asked = frame.requests().inner_size;
        });
    }
    // The editor follows a window that took the size asked for.
    void grant() {
        if (asked) {
            // The visible width has to move before `inner` is overwritten, as it needs the old
            // size: 600 + (740 - 640) = 700. The height of the view is left to the test.
            measure.visible.x += asked->x - inner.x;
            inner = *asked;
        }
    }
};

TEST(WindowFit, AWindowFitsFromItsThirdFrameUntilResizedByHand) {
    FitRig r;
    r.frame();
    r.frame();
    EXPECT_FALSE(r.asked) << "two frames only measure";
    r.frame();
    ASSERT_TRUE(r.asked);
    EXPECT_EQ(*r.asked, (Vec2{ 740, 560 }));
    r.frame();
    EXPECT_FALSE(r.asked) << "the same size is not asked again while it is not granted";
    r.grant();
    // The content now fits its view exactly, so a request in the next frame could only come from
    // misreading the granted size.
    r.measure.content.x = r.measure.visible.x;
    r.frame();
    EXPECT_FALSE(r.by_hand) << "the granted size is the program's own";
    EXPECT_FALSE(r.asked);

    r.inner = { 900, 700 };
    r.frame();
    EXPECT_TRUE(r.by_hand);
    // 200 points of missing height would bring a request from a window still being fitted.
    r.measure.content.y += 200;
    r.frame();
    EXPECT_FALSE(r.asked) << "a window resized by hand keeps its size";

    // The 200 points are still missing when the memory is dropped, so the window has something to
    // ask for once its first frames are measured anew.
    forget_window_fit(r.harness.ui(), r.window);
    for (int i = 0; i < 3; ++i)
        r.frame();
    EXPECT_TRUE(r.asked) << "after closing, the window fits again";
}

// At twice the size an editor asked for more than its screen held: the
// window system gave less, which read as a resize by hand, and the window
// opened past the screen's bottom.
TEST(WindowFit, AnEditorTallerThanItsScreenFitsTheRoomOfTheMonitorTheWindowIsOn) {
    FitRig r;
    r.monitor.reset();
    r.on_monitor = Vec2{ 960, 540 };
    // The content lacks 1100 points of height, so 560 + 1100 = 1660 is cut to the monitor's 540 -
    // 60 = 480; the width of 640 lies within 960 - 40 and stays.
    r.measure = { { 600, 1400 }, { 600, 300 } };
    for (int i = 0; i < 3; ++i)
        r.frame();
    ASSERT_TRUE(r.asked);
    EXPECT_EQ(*r.asked, (Vec2{ 640, 480 })) << "the monitor less 40 across and 60 down";
    // grant() moves only the visible width, so the height is moved here, ahead of it, while
    // `inner` is still the old size: 300 + (480 - 560) = 220.
    r.measure.visible.y += r.asked->y - r.inner.y;
    r.grant();
    // The content is still far taller than its 220 points of view, but the limit gives 480 again,
    // the size the window already has.
    for (int i = 0; i < 3; ++i) {
        r.frame();
        EXPECT_FALSE(r.by_hand);
        EXPECT_FALSE(r.asked) << "the editor scrolls what the screen cannot show";
    }
}

TEST(WindowFit, EmbeddedAndMaximizedWindowsAreNotAskedForASize) {
    for (const bool embedded : { true, false }) {
        FitRig r;
        r.embedded = embedded;
        r.maximized = !embedded;
        // Five frames go past the third, in which a plain window with this measure asks for its
        // size.
        for (int i = 0; i < 5; ++i) {
            r.frame();
            EXPECT_FALSE(r.asked) << (embedded ? "embedded" : "maximized");
        }
    }
}

} // namespace
} // namespace orvella::ui
