// Whole frames of the main window on a private X server: the logic step and
// the drawing step as the window loop runs them, on a fake clock, and the
// loop's own turns on the real one. (What the notices say is seen in the
// logic's own tests: the drawing step moves them to the screen.)
#include "support/app_rig.hpp"
#include "support/device_fakes.hpp"

#include "orvella/editors/window/window_loop.hpp"
#include "orvella/plugins/plugin_window.hpp"
#include "orvella/ui/frame/run_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
// Xlib's macros would shadow names of the test framework and of ours.
#undef None
#undef Bool
#undef Status

#include <functional>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;

TEST(MainWindowFrames, EachFrameNamesTheWindowShowsDeviceChangesAndPacesByWhatPlays) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();

    test::AppRig rig;
    auto host = std::make_shared<test::ScriptedHost>();
    auto probe = std::make_shared<test::ScriptedProbe>();
    auto now = std::make_shared<FrameClock::time_point>(700h);
    rig.adjust = [&](AppStart& start) {
        start.audio_host = host;
        start.device_probe = probe;
        start.clock = [now] { return *now; };
        start.environment.plugins_allowed = false;
    };
    App app = rig.make();
    const auto shared = app.shared();

    editors::NativeWindowOptions options;
    options.title = "frames";
    options.size = { 1000, 700 };
    auto session = editors::WindowSession::open(options);
    ASSERT_TRUE(session.ok()) << session.error().message;
    auto frames = main_window_frames(std::move(app), **session);
    plugins::set_host_window_id(0);
    const auto frame_at = [&](std::chrono::milliseconds at) {
        *now = FrameClock::time_point(700h) + at;
        (*session)->frame(*frames);
        return shared->try_borrow()->repaint_delay;
    };

    struct Step {
        const char* what;
        std::chrono::milliseconds at;
        bool playing;
        float level;
        std::chrono::milliseconds delay;
    };
    const Step steps[] = {
        { "playing", 0ms, true, 0.0f, 33ms },
        { "stopped, 1.5 s not yet over", 1499ms, false, 0.0f, 33ms },
        { "quiet", 1500ms, false, 0.0f, 250ms },
        { "a level of exactly 1e-5 is quiet", 1600ms, false, 1e-5f, 250ms },
        { "a level above 1e-5", 1700ms, false, 2e-5f, 33ms },
    };
    host->changes = AudioHostChanges{ { "USB Audio" }, {}, true };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        rig.rig.engine->transport.playing = step.playing;
        rig.rig.engine->level = step.level;
        EXPECT_EQ(frame_at(step.at), step.delay);
    }

    const std::uint64_t id = (*session)->window().host_window_id();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(plugins::host_window_id(), id);
    plugins::set_host_window_id(0);
    frame_at(1800ms);
    EXPECT_EQ(plugins::host_window_id(), id) << "written every frame, not only the first";

    EXPECT_EQ(host->polls, 6) << "the audio host is polled once a frame";
    EXPECT_EQ(probe->port_reads, 1) << "the ports of the start; no 2 s have passed";
    frames.reset();
}

/** Eight tracks of six one-second clips. */
Project rows_of_clips() {
    Project p = Project::create("Rest", 48000);
    for (std::uint64_t t = 1; t <= 8; ++t) {
        Track track;
        track.id = t;
        track.name = "Track " + std::to_string(t);
        for (std::uint64_t c = 0; c < 6; ++c)
            track.clips.push_back(Clip{ .id = t * 100 + c, .name = "Take " + std::to_string(c + 1),
                                        .start = c * 60000, .length = 48000 });
        p.tracks.emplace_back(std::move(track));
    }
    p.next_id = 1000;
    return p;
}

/** What the loop did in a stretch of its turns: the main window's frames
    built (the toolkit's passes) and those that drew. */
struct Turns {
    int built = 0;
    std::uint64_t drawn = 0;
};

/** Turns of `session`'s loop for `span` as `WindowSession::run` takes them,
    `before` called ahead of each. */
Turns turns_for(editors::WindowSession& session, editors::FrameworkApp& app, std::chrono::milliseconds span,
                const std::function<void()>& before = {}) {
    const int pass = session.ui().pass();
    const auto drawn = session.renderer().frames_drawn();
    const auto until = FrameClock::now() + span;
    for (auto now = FrameClock::now(); now < until; now = FrameClock::now()) {
        if (before)
            before();
        session.turn(app, std::min(std::chrono::duration_cast<std::chrono::milliseconds>(until - now), 50ms));
    }
    return { session.ui().pass() - pass, session.renderer().frames_drawn() - drawn };
}

/** Turns until a second passes at rest: no frame drawn and at most six
    built (the slow pace of 250 ms gives four or five; a loop running at the
    screen's rate would build sixty); false when that takes over `limit`. */
bool settle(editors::WindowSession& session, editors::FrameworkApp& app, std::chrono::seconds limit) {
    const auto until = FrameClock::now() + limit;
    while (FrameClock::now() < until)
        if (const Turns second = turns_for(session, app, 1000ms); second.drawn == 0 && second.built <= 6)
            return true;
    return false;
}

/** A pointer move over `window` at (x, y) as the X server delivers one. */
void move_pointer(std::uint64_t window, int x, int y) {
    Display* display = glfwGetX11Display();
    XEvent e{};
    e.type = MotionNotify;
    e.xmotion.window = window;
    e.xmotion.root = DefaultRootWindow(display);
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.same_screen = True;
    XSendEvent(display, window, True, PointerMotionMask, &e);
    XFlush(display);
}

// The Classic window over a project, through the real frame host and the
// loop's own turns: at rest the App's slow pace builds a frame every 250 ms
// and none of them draws; an edit, input and playback bring drawn frames
// back, and the window comes to rest again after each.
TEST(MainWindowFrames, AtRestFramesComeOnlyAtTheSlowPaceAndDrawNothingUntilSomethingChanges) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();

    test::AppRig rig;
    std::shared_ptr<Document> document;
    rig.adjust = [&](AppStart& start) {
        start.document = document = std::make_shared<Document>(
            Document::create(rows_of_clips(), std::nullopt, rig.folders(), false, rig.rig.env()));
        start.environment.plugins_allowed = false;
    };
    App app = rig.make();
    editors::NativeWindowOptions options;
    options.title = "rest";
    options.size = { 1280, 800 };
    auto opened = editors::WindowSession::open(options);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    editors::WindowSession& session = **opened;
    auto frames = main_window_frames(std::move(app), session);
    session.window().request_repaint();
    ASSERT_TRUE(settle(session, *frames, 30s)) << "the window never comes to rest";

    test::FakeEngineState& engine = *rig.rig.engine;
    const std::uint64_t window = session.window().host_window_id();
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<void()> before_each_turn;
        int built_at_least;
        std::uint64_t drawn_at_least;
    };
    const Step steps[] = {
        { "an edit through the document",
          [&] { document->history.edit("Rename", std::nullopt, [](Project& p) { p.track_mut(1)->name = "Bass"; }); },
          {}, 1, 1 },
        { "the pointer comes over the tracks", [&] { move_pointer(window, 600, 300); }, {}, 1, 1 },
        // 33 ms apart while the playhead moves; asked only for more than
        // the slow pace's five a second, as a sanitized build on a loaded
        // machine takes up to some 140 ms a frame.
        { "the transport plays", [&] { engine.transport.playing = true; },
          [&] { engine.transport.position += 400; }, 7, 6 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const Turns changed = turns_for(session, *frames, 1000ms, step.before_each_turn);
        EXPECT_GE(changed.built, step.built_at_least);
        EXPECT_GE(changed.drawn, step.drawn_at_least);
        engine.transport.playing = false;
        // Fast frames go on for 1.5 s after playback.
        EXPECT_TRUE(settle(session, *frames, 6s)) << "the window keeps drawing with nothing changing";
    }
    frames.reset();
}

} // namespace
} // namespace orvella::ui
