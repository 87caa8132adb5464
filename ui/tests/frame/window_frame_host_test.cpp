/*
 * Runs the app's end of frame against a real window on a private X server, to check how a window's
 * placement travels in both directions. The app turns its saved placement into window options, the
 * tests open a native window from them, and the host joins that window and the Ui for
 * app.end_frame. Each end_frame reads the window's present placement back into the preferences
 * and, when the countdown in the options asks for it, maximizes the window on the third frame. The
 * X server must outlive the window, so it is created first, and without one the tests are skipped.
 */
#include "orvella/ui/frame/window_frame_host.hpp"

#include "orvella/ui/frame/app.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
using editors::testing::WindowManager;

TEST(WindowFrameHost, AMovedWindowIsRememberedWithoutWritingTheFile) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();

    // Counts the calls of the hook that stores the preferences; moving the window must leave it at
    // 0.
    int saves = 0;
    AppStart start;
    start.prefs.window = WindowState{ { 1000, 700 }, std::pair{ 40.0f, 30.0f }, false };
    start.hooks.save_ui = [&](const UiPrefs&) { ++saves; };
    App app = App::create(std::move(start));
    const MainWindowOptions o = app.window_options(std::nullopt);
    // No maximizing is due, so nothing but the test itself changes the window's size or place.
    ASSERT_EQ(o.maximize_countdown, 0);

    editors::NativeWindowOptions native;
    native.title = std::string(o.title);
    native.app_id = std::string(o.app_id);
    native.size = { o.size.first, o.size.second };
    native.min_size = { o.min_size.first, o.min_size.second };
    // The position is optional. Reading it is sound here because the saved placement above has
    // one.
    native.position = editors::Vec2{ o.position->first, o.position->second };
    auto window = editors::NativeWindow::open(native);
    ASSERT_TRUE(window.ok()) << window.error().message;
    editors::Ui ui;
    WindowFrameHost host(**window, ui);

    // The server reports changes some time after they happen, so this runs frames until the
    // condition holds. It gives up after 100 rounds of up to 50 ms, about five seconds, and
    // returns either way; the expectation after each call decides.
    auto settle = [&](auto done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            (*window)->take_events();
            (*window)->wait_for_activity(50ms);
            app.end_frame(host, 250ms);
        }
    };
    settle([&] { return app.prefs().window && app.prefs().window->size == std::pair{ 1000.0f, 700.0f }; });
    ASSERT_TRUE(app.prefs().window.has_value());
    EXPECT_EQ(app.prefs().window->size, (std::pair{ 1000.0f, 700.0f }));

    // Moves the window behind the app's back, as a user's drag would, so the new place can reach
    // the preferences only through end_frame.
    glfwSetWindowPos((*window)->handle(), 300, 200);
    settle([&] { return app.prefs().window->position == std::pair{ 300.0f, 200.0f }; });
    EXPECT_EQ(app.prefs().window->position, (std::pair{ 300.0f, 200.0f }));
    EXPECT_FALSE(app.prefs().window->maximized);
    EXPECT_EQ(saves, 0) << "placements reach the file with the next store";
    EXPECT_FALSE(host.keyboard_wanted());
}

TEST(WindowFrameHost, MaximizedOnTheThirdFrameWithoutOrWithAMaximizedPlacement) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    // Maximizing is a request that a window manager carries out, and the bare X server has none.
    WindowManager wm;
    if (!wm.running())
        GTEST_SKIP() << "openbox is not installed";

    const std::optional<WindowState> placements[] = {
        std::nullopt, WindowState{ { 1000, 700 }, std::pair{ 10.0f, 10.0f }, true } };
    for (const auto& saved : placements) {
        SCOPED_TRACE(saved ? "saved maximized" : "nothing saved");
        // Whether the window manager acts on a maximize request depends on how
        // far it got with the new window; a loaded machine can lose one. Early
        // frames must never maximize; one of a few fresh windows must.
        bool maximized = false;
        for (int attempt = 0; attempt < 5 && !maximized; ++attempt) {
            AppStart start;
            start.prefs.window = saved;
            // The app is made anew along with the window, because its countdown has run out after
            // one attempt.
            App app = App::create(std::move(start));
            const MainWindowOptions o = app.window_options(std::nullopt);
            editors::NativeWindowOptions native;
            native.title = std::string(o.title);
            native.app_id = std::string(o.app_id);
            native.size = { o.size.first, o.size.second };
            native.min_size = { o.min_size.first, o.min_size.second };
            auto window = editors::NativeWindow::open(native);
            ASSERT_TRUE(window.ok()) << window.error().message;
            editors::Ui ui;
            WindowFrameHost host(**window, ui);
            // Handles events without ending a frame, so waiting for the window manager does not
            // use up any of the three frames.
            auto pump = [&] {
                for (int i = 0; i < 5; ++i) {
                    (*window)->take_events();
                    (*window)->wait_for_activity(20ms);
                }
            };
            // The window manager focuses a window once it manages it.
            for (int i = 0; i < 100 && !(*window)->focused(); ++i)
                pump();
            for (int frame = 1; frame <= 2; ++frame) {
                app.end_frame(host, 250ms);
                pump();
                EXPECT_FALSE((*window)->maximized()) << "frame " << frame;
            }
            // The third frame sends the request. The answer takes time, so the loop below waits
            // for it, for at most 150 × 5 × 20 ms, or 15 seconds.
            app.end_frame(host, 250ms);
            for (int i = 0; i < 150 && !(*window)->maximized(); ++i)
                pump();
            maximized = (*window)->maximized();
        }
        EXPECT_TRUE(maximized);
    }
}

} // namespace
} // namespace orvella::ui
