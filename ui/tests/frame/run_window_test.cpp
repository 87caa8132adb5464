/*
 * Opens the main window on private X servers and checks it from outside, as another client or a
 * window manager meets it. The first test blocks in run_window while a second thread, on its own X
 * connection, finds the window, reads its properties into a Seen and asks it to close, which lets
 * run_window return. The later tests draw frames by hand, so they can look at the shared state or
 * the full-screen flag between them. DISPLAY and the window size variable belong to the whole
 * process, so the tests that set them also put them back or clear them.
 */
#include "orvella/ui/frame/run_window.hpp"

#include "orvella/ui/keys/ui_shared.hpp"

#include "support/window_on_x11_kept.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

#include <chrono>
#include <cstdlib>
#include <thread>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;

/** What another client of the X server sees of the program's window. */
struct Seen {
    // While this is false the other members keep their defaults and mean nothing.
    bool found = false;
    std::string title;
    int width = 0;
    int height = 0;
    // Stays 0 when the window states no minimum size.
    int min_width = 0;
    int min_height = 0;
    bool icon = false;
};

/** Waits for the window of class "orvella" to show, notes what it looks
    like, then asks it to close as a window manager would. */
Seen look_and_close() {
    Seen seen;
    // A connection of its own, since this runs on another thread than the window. Null takes the
    // server from DISPLAY; on failure the result says not found, and the test stops there.
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return seen;
    // The window may open well after this thread starts, so the search repeats, but not without
    // end.
    const auto until = std::chrono::steady_clock::now() + 30s;
    ::Window w = 0;
    while (std::chrono::steady_clock::now() < until) {
        w = editors::testing::find_window_by_class(d, "orvella");
        XWindowAttributes a{};
        // A window exists before it is mapped, and its size may not be final then; IsViewable
        // means that it and its ancestors are mapped.
        if (w != 0 && XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable) {
            seen.found = true;
            seen.width = a.width;
            seen.height = a.height;
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    if (seen.found) {
        char* name = nullptr;
        // Xlib allocates the name, so it is copied into the string and then released with XFree.
        if (XFetchName(d, w, &name) != 0 && name != nullptr) {
            seen.title = name;
            XFree(name);
        }
        XSizeHints sizes{};
        long supplied = 0;
        // The minimum fields hold something meaningful when PMinSize is set, so the flag is tested
        // before they are read.
        if (XGetWMNormalHints(d, w, &sizes, &supplied) != 0 && (sizes.flags & PMinSize) != 0) {
            seen.min_width = sizes.min_width;
            seen.min_height = sizes.min_height;
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Asks for two items from the start of the property, the width and height that come before
        // the first icon's pixels, and leaves the pixels unread.
        XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data);
        // Xlib returns 32-bit items as an array of unsigned long, even where a long has 64 bits,
        // hence the cast. The first item is the icon's width.
        seen.icon = data != nullptr && items == 2 && reinterpret_cast<const unsigned long*>(data)[0] == 256;
        if (data != nullptr)
            XFree(data);
        XEvent e{};
        // The polite close request: the window is not destroyed from here, the program is told to
        // close and can still store its layout on the way out.
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return seen;
}

TEST(RunWindow, OpensTheMainWindowWithItsStartValuesAndEndsWhenClosed) {
    const test::WindowOnX11Kept on_x11;
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    struct Case {
        const char* env_size; // null: unset
        int width;
        int height;
    };
    // Two numbers joined by a small x are taken; the other forms fall back to 1280 by 800.
    // "infx900" matters because a floating-point parser may accept "inf" as a number, and "-5x10"
    // because it parses but is no size.
    const Case cases[] = {
        { nullptr, 1280, 800 }, { "1600x900", 1600, 900 }, { "1600X900", 1280, 800 },
        { "1600 x 900", 1280, 800 }, { "infx900", 1280, 800 }, { "-5x10", 1280, 800 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env_size != nullptr ? c.env_size : "unset");
        if (c.env_size != nullptr)
            setenv("ORVELLA_WINDOW_SIZE", c.env_size, 1);
        else
            unsetenv("ORVELLA_WINDOW_SIZE");
        int saves = 0;
        AppStart start;
        // This version's release notes were seen: their once-per-run store stays out of the count.
        start.prefs.seen_version = std::string(k_program_version);
        start.hooks.save_ui = [&](const UiPrefs&) { ++saves; };
        Seen seen;
        // Must start before run_window, which holds this thread until the window has been asked to
        // close.
        std::thread other([&] { seen = look_and_close(); });
        const auto ran = run_window(App::create(std::move(start)));
        // Joined before any check: seen is complete only then, and an ASSERT that returned with
        // the thread still joinable would end the process.
        other.join();
        EXPECT_TRUE(ran.ok()) << ran.error().message;
        ASSERT_TRUE(seen.found);
        // The window opens as "Orvella"; from its first frame on it names the project.
        EXPECT_TRUE(seen.title == "Orvella" || seen.title == "Untitled — Orvella") << seen.title;
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.height, c.height);
        EXPECT_EQ(seen.min_width, 800);
        EXPECT_EQ(seen.min_height, 500);
        EXPECT_TRUE(seen.icon);
        EXPECT_TRUE(window_on_x11());
        // No layout was stored: the one the window opened with is, once, as
        // it closes.
        EXPECT_EQ(saves, 1);
    }
    // Otherwise later tests in this process would start with the last case's "-5x10".
    unsetenv("ORVELLA_WINDOW_SIZE");
}

TEST(RunWindow, WithoutADisplayItFailsWithTheWindowSystemsText) {
    const test::WindowOnX11Kept on_x11;
    const char* display = std::getenv("DISPLAY");
    // A copy, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string kept = display != nullptr ? display : "";
    setenv("DISPLAY", ":65000", 1);
    // The result is kept and checked after DISPLAY is restored, so a failed check cannot leave the
    // false display behind.
    const auto ran = run_window(App::create(AppStart{}));
    if (display != nullptr)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_FALSE(ran.ok());
    EXPECT_NE(ran.error().message.find("cannot start the window system"), std::string::npos) << ran.error().message;
}

TEST(RunWindow, TheMainWindowsFramesLendTheSharedStateAndEndEachFrame) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    editors::NativeWindowOptions o;
    o.title = "Orvella";
    o.size = { 640, 400 };
    auto session = editors::WindowSession::open(o);
    ASSERT_TRUE(session.ok()) << session.error().message;
    AppStart start;
    start.prefs.window = WindowState{ { 640, 400 }, std::nullopt, false };
    App app = App::create(std::move(start));
    // Taken before the App is moved into the frames; it keeps the shared state reachable even
    // after they are destroyed.
    const auto cell = app.shared();
    auto frames = main_window_frames(std::move(app), **session);
    editors::NativeWindow& window = (*session)->window();

    queue_action(Action::Save); // before the first frame: no main window to reach yet
    (*session)->frame(*frames);
    // Uses up the frames already due, so that the one found after the next action can be put down
    // to that action.
    while (window.take_due_frame()) {
    }
    queue_action(Action::Undo);
    EXPECT_TRUE(window.take_due_frame()) << "a queued action wakes the main window at once";
    {
        // The borrow ends with this block, before the frames are destroyed and the state is
        // borrowed again.
        auto shared = cell->try_borrow();
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->queued_actions, std::vector<Action>{ Action::Undo });
        EXPECT_EQ(shared->repaint_delay, 250ms) << "the frame's end ran";
        EXPECT_FALSE(shared->keyboard_taken);
    }
    frames.reset();
    queue_action(Action::Redo); // the main window is gone: dropped, nothing reached
    auto shared = cell->try_borrow();
    // Still the single Undo: no frame has run since to take it, and Redo was not added.
    EXPECT_EQ(shared->queued_actions, std::vector<Action>{ Action::Undo });
}

// The flag can be asked for while a Ui is at hand, so each frame stores the answer for the test to
// read afterwards.
class FullscreenProbe final : public editors::FrameworkApp {
public:
    bool fullscreen = false;
    void ui(editors::Ui& ui, editors::NativeWindow&) override { fullscreen = viewport_fullscreen(ui); }
};

// Sends the EWMH request to the root window with the substructure masks, which is how it reaches
// the window manager instead of the window itself. It uses GLFW's connection, so a GLFW window
// must be open.
void ask_window_manager(editors::NativeWindow& window, bool fullscreen) {
    Display* d = glfwGetX11Display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window.host_window_id();
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = fullscreen ? 1 : 0; // add or remove
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

TEST(RunWindow, ViewportFullscreenFollowsTheWindowManager) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    // Started after the server, as it needs a display to manage, and before the window opens.
    editors::testing::WindowManager wm;
    if (!wm.running())
        GTEST_SKIP() << "openbox is not installed";
    editors::NativeWindowOptions o;
    o.title = "Orvella";
    o.app_id = "orvella";
    o.size = { 640, 400 };
    auto session = editors::WindowSession::open(o);
    ASSERT_TRUE(session.ok()) << session.error().message;
    FullscreenProbe probe;
    // Bounded by time, not by frames: while the manager reworks the window
    // the wait returns at once, and 400 frames can pass before it is done.
    const auto run_until = [&](bool wanted) {
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < give_up) {
            (*session)->frame(probe);
            if (probe.fullscreen == wanted)
                return true;
            (*session)->window().wait_for_activity(50ms);
        }
        return false;
    };
    // Full screen must be off at first, or the wait for it below would prove nothing.
    ASSERT_TRUE(run_until(false));
    // The manager may take a moment to adopt a fresh window: ask again while waiting.
    bool entered = false;
    // Repeating is harmless because the message says add, not toggle: a late second request cannot
    // switch full screen off again. Five attempts of ten seconds bound the wait.
    for (int attempt = 0; attempt < 5 && !entered; ++attempt) {
        ask_window_manager((*session)->window(), true);
        entered = run_until(true);
    }
    EXPECT_TRUE(entered);
    ask_window_manager((*session)->window(), false);
    EXPECT_TRUE(run_until(false)) << "leaving full screen is seen too";
}

} // namespace
} // namespace orvella::ui
