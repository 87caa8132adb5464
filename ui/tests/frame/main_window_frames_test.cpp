// Whole frames of the main window on a private X server: the logic step and
// the drawing step as the window loop runs them, on a fake clock. (What the
// notices say is seen in the logic's own tests: the drawing step moves them
// to the screen.)
#include "support/app_rig.hpp"
#include "support/device_fakes.hpp"

#include "orvella/editors/window_loop.hpp"
#include "orvella/plugins/plugin_window.hpp"
#include "orvella/ui/frame/run_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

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

} // namespace
} // namespace orvella::ui
