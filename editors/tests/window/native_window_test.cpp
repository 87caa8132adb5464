/*
 * Opens real windows on a private X server and checks them from two sides: what the window object
 * reports, and what Xlib reads from or sends to the same window over GLFW's display connection.
 * The server or a window manager answers many requests only later, so the tests alternate
 * take_events() and wait_for_activity() in bounded loops before they judge a result. The fixture
 * holds the server, and each test opens its own window from a shared set of options.
 */
#include "orvella/editors/window/native_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's macros would shadow names of the test framework and of ours.
#undef None
#undef Bool
#undef Status

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace orvella::editors {
namespace {

using namespace std::chrono_literals;
using editors::testing::WindowManager;

NativeWindowOptions main_options() {
    NativeWindowOptions o;
    o.title = "Orvella";
    o.app_id = "orvella";
    o.size = { 1280, 800 };
    o.min_size = { 800, 500 };
    return o;
}

// A skip in SetUp() keeps googletest from running the test body, so no window is opened without a
// server. The window belongs to a local of the test body and is gone before the fixture destroys
// `server_`.
class NativeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.running())
            GTEST_SKIP() << "no private X server: " << server_.error();
    }
    testing::XServer server_;
};

TEST_F(NativeWindowTest, OpensWithTheProgramsNameClassAndSizes) {
    auto opened = NativeWindow::open(main_options());
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    NativeWindow& window = **opened;
    EXPECT_EQ(window.inner_size(), (Vec2{ 1280, 800 }));
    ASSERT_NE(window.host_window_id(), 0u);

    Display* display = glfwGetX11Display();
    const ::Window id = window.host_window_id();
    char* name = nullptr;
    // Zero means the property could not be read, and the ASSERT then stops before the string is
    // used. Xlib allocates the name and both class strings, so each goes back through XFree().
    ASSERT_NE(XFetchName(display, id, &name), 0);
    EXPECT_STREQ(name, "Orvella");
    XFree(name);
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(display, id, &hint), 0);
    EXPECT_STREQ(hint.res_class, "orvella");
    EXPECT_STREQ(hint.res_name, "orvella");
    XFree(hint.res_name);
    XFree(hint.res_class);
    XSizeHints sizes{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display, id, &sizes, &supplied), 0);
    // The minimum fields carry a value only when this flag is set.
    EXPECT_TRUE(sizes.flags & PMinSize);
    EXPECT_EQ(sizes.min_width, 800);
    EXPECT_EQ(sizes.min_height, 500);
}

TEST_F(NativeWindowTest, ARepaintAskedFromAnotherThreadWakesTheWait) {
    auto opened = NativeWindow::open(main_options());
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    NativeWindow& window = **opened;
    window.take_events();
    // The starting point has no frame due, so a due frame found later is a change made after this
    // line.
    EXPECT_FALSE(window.take_due_frame());

    std::thread other([&] {
        std::this_thread::sleep_for(50ms);
        window.request_repaint();
    });
    // Window system events may end a wait first; the frame must come before
    // the limit, not by it.
    const auto started = NativeWindow::Clock::now();
    const auto limit = started + 60s;
    bool due = false;
    // Each wait may last 60 s, while the check below allows 30 s in all. If the request failed to
    // wake the wait, the loop would end at about 60 s and that check would fail, even though the
    // frame is due by then.
    while (!due && NativeWindow::Clock::now() < limit) {
        window.take_events();
        window.wait_for_activity(60s);
        due = window.take_due_frame();
    }
    other.join();
    EXPECT_TRUE(due);
    EXPECT_LT(NativeWindow::Clock::now() - started, 30s) << "the frame came by the wait's limit, not the wake";
    EXPECT_FALSE(window.take_due_frame()) << "taken once";

    // A later deadline does not push back an earlier one.
    window.request_repaint_after(0ms);
    window.request_repaint_after(1h);
    // Had the request for 1 h replaced the one for 0 ms, no frame would be due here.
    EXPECT_TRUE(window.take_due_frame());
}

TEST_F(NativeWindowTest, CloseIsAnEventNotAnEnd) {
    auto opened = NativeWindow::open(main_options());
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    NativeWindow& window = **opened;
    Display* display = glfwGetX11Display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.host_window_id();
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes the server read the data as longs, the member `l` filled below. The message
    // is the one a window manager sends when the user presses the close button.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window.host_window_id(), False, NoEventMask, &event);
    XFlush(display);
    for (int i = 0; i < 100 && !window.close_requested(); ++i) {
        window.take_events();
        window.wait_for_activity(100ms);
    }
    EXPECT_TRUE(window.close_requested());
    EXPECT_EQ(window.inner_size(), (Vec2{ 1280, 800 })) << "the window stays until dropped";
}

/** Handles the window system's events until `done` holds or 10 s passed. */
template <typename Done>
bool pump_until(NativeWindow& window, Done done) {
    // The condition is tested before each pass and once more after the last, so a change brought
    // by the final wait still counts. 200 waits of at most 50 ms give the 10 s.
    for (int i = 0; i < 200 && !done(); ++i) {
        window.take_events();
        window.wait_for_activity(50ms);
    }
    return done();
}

TEST_F(NativeWindowTest, FullScreenCoversAMonitorAndBackRestoresThePlaceAndSize) {
    NativeWindowOptions o = main_options();
    o.size = { 640, 480 };
    // The shared minimum of 800 x 500 is larger than the 640 x 480 asked for here, so it is taken
    // away.
    o.min_size = { 0, 0 };
    o.position = Vec2{ 100, 80 };
    auto opened = NativeWindow::open(o);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    NativeWindow& window = **opened;
    ASSERT_TRUE(pump_until(window, [&] { return window.position() == Vec2(100, 80); }));
    const auto monitors = NativeWindow::monitors();
    ASSERT_FALSE(monitors.empty());
    const Rect screen = monitors.front();
    // On a screen no wider than the window, the size checks below could not tell full screen from
    // windowed.
    EXPECT_GT(screen.width(), 640.0f);

    struct Case {
        const char* name;
        std::optional<std::size_t> monitor;
    };
    // A place no monitor has falls back to the primary one, as none does.
    const Case cases[] = { { "the first monitor", 0 }, { "the window system's choice", std::nullopt },
                           { "a monitor unplugged since", 7 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(window.fullscreen());
        window.set_fullscreen(true, c.monitor);
        EXPECT_TRUE(window.fullscreen());
        EXPECT_TRUE(pump_until(window, [&] { return window.inner_size() == screen.size(); }))
            << window.inner_size().x << " x " << window.inner_size().y;
        // If a repeated call stored the present rectangle as the one to go back to, leaving full
        // screen would give the screen's size instead of 640 x 480 at (100, 80).
        window.set_fullscreen(true, c.monitor); // already there: nothing changes
        EXPECT_TRUE(window.fullscreen());

        window.set_fullscreen(false);
        EXPECT_FALSE(window.fullscreen());
        EXPECT_TRUE(pump_until(window, [&] { return window.inner_size() == Vec2(640, 480); }))
            << window.inner_size().x << " x " << window.inner_size().y;
        EXPECT_TRUE(pump_until(window, [&] { return window.position() == Vec2(100, 80); }));
    }
    window.set_fullscreen(false); // windowed already: nothing changes
    EXPECT_EQ(window.inner_size(), (Vec2{ 640, 480 }));

    // Restoring a shown window keeps it as it is; the outer rectangle holds
    // the inner one.
    window.restore();
    window.focus();
    EXPECT_TRUE(pump_until(window, [&] { return window.inner_size() == Vec2(640, 480); }));
    const Rect outer = window.outer_rect();
    // Equality is allowed because without a window manager no border surrounds the window, and
    // both rectangles may start at (100, 80).
    EXPECT_LE(outer.min.x, 100.0f);
    EXPECT_LE(outer.min.y, 80.0f);
    EXPECT_GE(outer.width(), 640.0f);
    EXPECT_GE(outer.height(), 480.0f);
}

TEST_F(NativeWindowTest, AHiddenWindowAskedForTheFocusIsLeftAlone) {
    // Without a window manager the focus would go to an unmapped window,
    // which the server answers with an error that ends the program.
    NativeWindowOptions o = main_options();
    o.visible = false;
    auto opened = NativeWindow::open(o);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    (*opened)->focus();
    (*opened)->restore();
    // The round trip brings back any error the two calls caused, so it strikes here and not after
    // the test. False keeps the queued events for take_events().
    XSync(glfwGetX11Display(), False);
    (*opened)->take_events();
    EXPECT_FALSE((*opened)->focused());
}

TEST_F(NativeWindowTest, MaximizesUnderAWindowManager) {
    // Maximizing is a request that a window manager carries out, so this test needs one running
    // before the window opens.
    WindowManager wm;
    if (!wm.running())
        GTEST_SKIP() << "openbox is not installed";
    auto opened = NativeWindow::open(main_options());
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    NativeWindow& window = **opened;
    window.maximize();
    for (int i = 0; i < 100 && !window.maximized(); ++i) {
        window.take_events();
        window.wait_for_activity(100ms);
    }
    EXPECT_TRUE(window.maximized());
}

} // namespace
} // namespace orvella::editors
