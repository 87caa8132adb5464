/*
 * Acts as a user at the X display: it finds the program's window, reads its title, size and
 * pixels, and sends pointer and key events through the XTEST extension. Queries go over an Xlib
 * display and events over a separate xcb connection, so `ready` has to hold for both before
 * anything else is called. `wait_for_window` sets the window that the queries and `move_to` work
 * on. Clicks, drags and wheel turns are built from `move_to` and `button`, and every event is
 * flushed and followed by a pause before the next.
 */
#include "support/x_user.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <iterator>
#include <thread>

namespace orvella::app::testing {

namespace {

using namespace std::chrono_literals;

// Long enough for the program to take each event in a frame of its own.
constexpr auto k_step = 80ms;

} // namespace

// The two libraries report failure differently: `XOpenDisplay` returns null, while `xcb_connect`
// always returns an object that may carry an error. `ready` therefore tests each in its own way,
// and the destructor disconnects xcb without a null check.
XUser::XUser() : display_(XOpenDisplay(nullptr)), connection_(xcb_connect(nullptr, nullptr)) {}

XUser::~XUser() {
    xcb_disconnect(connection_);
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

bool XUser::ready() const noexcept {
    return display_ != nullptr && xcb_connection_has_error(connection_) == 0;
}

bool XUser::wait_for_window(const char* window_class, int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    // The clock is tested before the first look, so a limit of 0 returns false without searching.
    while (std::chrono::steady_clock::now() < until) {
        const ::Window w = editors::testing::find_window_by_class(display_, window_class);
        XWindowAttributes a{};
        // A window can exist before it is shown. Only a viewable one is accepted, and until then
        // `window_` keeps its former value.
        if (w != 0 && XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable) {
            window_ = w;
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool XUser::wait_for_title(const std::string& wanted, int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < until) {
        // The whole title has to match, not a part of it.
        if (title() == wanted)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::string XUser::title() const {
    if (window_ == 0)
        return {};
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 bytes of the title are fetched. A window
    // without the property leaves `data` null and the title empty.
    XGetWindowProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                       False, XInternAtom(display_, "UTF8_STRING", False), &type, &format, &items,
                       &after, &data);
    std::string text;
    if (data != nullptr) {
        // For this 8-bit property `items` is the number of bytes, so the text does not depend on a
        // closing zero.
        text.assign(reinterpret_cast<const char*>(data), items);
        XFree(data);
    }
    return text;
}

// 0 stands both for no window yet and for a failed query; `picture` relies on that to skip the
// capture.
int XUser::width() const {
    XWindowAttributes a{};
    return window_ != 0 && XGetWindowAttributes(display_, window_, &a) != 0 ? a.width : 0;
}

int XUser::height() const {
    XWindowAttributes a{};
    return window_ != 0 && XGetWindowAttributes(display_, window_, &a) != 0 ? a.height : 0;
}

XUser::Picture XUser::picture() const {
    Picture p;
    const int w = width();
    const int h = height();
    XImage* image = w > 0 && h > 0 ? XGetImage(display_, window_, 0, 0, static_cast<unsigned>(w),
                                               static_cast<unsigned>(h), AllPlanes, ZPixmap)
                                   : nullptr;
    // A failed capture gives a picture with no pixels, not an error.
    if (image == nullptr)
        return p;
    p.width = w;
    p.height = h;
    // The factors are widened before they are multiplied, so the product is not computed in int.
    p.rgb.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and blue in 0 to
            // 7: the pixel 0x336699 becomes the bytes 51, 102, 153.
            p.rgb.push_back(static_cast<std::uint8_t>((pixel & image->red_mask) >> 16));
            p.rgb.push_back(static_cast<std::uint8_t>((pixel & image->green_mask) >> 8));
            p.rgb.push_back(static_cast<std::uint8_t>(pixel & image->blue_mask));
        }
    XDestroyImage(image);
    return p;
}

void XUser::move_to(int x, int y) {
    int root_x = 0;
    int root_y = 0;
    ::Window child = 0;
    const ::Window root = DefaultRootWindow(display_);
    // XTEST takes positions on the root window. With the window at (100, 50), the point (10, 20)
    // becomes (110, 70); translating on every move keeps this right after the window has moved.
    XTranslateCoordinates(display_, window_, root, x, y, &root_x, &root_y, &child);
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME,
                        static_cast<xcb_window_t>(root), static_cast<std::int16_t>(root_x),
                        static_cast<std::int16_t>(root_y), 0);
    // xcb only queues the request; without the flush the pause would pass before the event was
    // sent.
    xcb_flush(connection_);
    std::this_thread::sleep_for(k_step);
}

// The event carries no position and takes effect wherever the pointer is, so callers move first.
void XUser::button(unsigned char which, bool down) {
    xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, which,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
    std::this_thread::sleep_for(k_step);
}

void XUser::click(int x, int y) {
    move_to(x, y);
    button(1, true);
    button(1, false);
}

void XUser::drag(int from_x, int from_y, int to_x, int to_y, int steps) {
    move_to(from_x, from_y);
    button(1, true);
    // Multiplying before dividing makes the last step land exactly on the target: 0 to 10 in 3
    // steps goes through 3, 6 and 10. With no steps the button is pressed and released at the
    // start point.
    for (int i = 1; i <= steps; ++i)
        move_to(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
    button(1, false);
}

void XUser::wheel(int x, int y, bool down, int clicks) {
    move_to(x, y);
    for (int i = 0; i < clicks; ++i) {
        // X reports the wheel as buttons, 4 for up and 5 for down, with one press and release per
        // notch.
        button(down ? 5 : 4, true);
        button(down ? 5 : 4, false);
    }
}

void XUser::tap(unsigned long keysym) {
    // The code names a key and not its shift level: the keysym of a capital A presses the same key
    // as the small one. Modifiers have to be held through `chord`.
    const auto code = XKeysymToKeycode(display_, keysym);
    for (const bool down : { true, false }) {
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
        std::this_thread::sleep_for(k_step);
    }
}

void XUser::chord(std::initializer_list<unsigned long> held, unsigned long keysym) {
    const auto key = [&](unsigned long sym, bool down) {
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
                            XKeysymToKeycode(display_, sym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
        std::this_thread::sleep_for(k_step);
    };
    for (const unsigned long sym : held)
        key(sym, true);
    tap(keysym);
    // The held keys are released in reverse order, after the tapped key is up, so it is pressed
    // and released with all of them down.
    for (auto it = std::rbegin(held); it != std::rend(held); ++it)
        key(*it, false);
}

bool XUser::wait_until(const std::function<bool()>& done, int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    // The condition is tested before the clock, so it runs at least once even with a limit of 0. A
    // slow condition can overrun the limit, as it is not interrupted.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

XUser::Picture XUser::still_picture(int limit_ms) const {
    Picture last = picture();
    wait_until(
        [&] {
            // Two pictures in a row, taken at least 100 ms apart, must have equal pixels. A failed
            // round adds the 50 ms of `wait_until`, so a new comparison starts roughly every 150
            // ms.
            std::this_thread::sleep_for(100ms);
            Picture now = picture();
            const bool still = now.rgb == last.rgb;
            last = std::move(now);
            return still;
        },
        limit_ms);
    // When the limit runs out the newest picture is returned although the window may still be
    // changing; the caller is not told which case it was.
    return last;
}

} // namespace orvella::app::testing
