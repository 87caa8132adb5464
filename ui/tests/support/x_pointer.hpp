#pragma once
// The pointer as the X server delivers it to a window of the program on the
// suite's private server: motion and button events sent to the window, at
// places in the window's own pixels, taken in at its next poll.

#include <orvella/editors/toolkit/geometry.hpp>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
// Xlib's macros would shadow names of the test framework and of ours.
#undef None
#undef Bool
#undef Status

#include <cstdint>

namespace orvella::ui::test {

/** Sends `window` what the X server sends it for the pointer or a key. */
inline void send_x_event(std::uint64_t window, XEvent e, long mask) {
    Display* display = glfwGetX11Display();
    e.xany.window = window;
    XSendEvent(display, window, True, mask, &e);
    XFlush(display);
}

inline void move_pointer(std::uint64_t window, editors::Vec2 at) {
    XEvent e{};
    e.type = MotionNotify;
    e.xmotion.root = DefaultRootWindow(glfwGetX11Display());
    e.xmotion.x = static_cast<int>(at.x);
    e.xmotion.y = static_cast<int>(at.y);
    e.xmotion.same_screen = True;
    send_x_event(window, e, PointerMotionMask);
}

/** A primary press and release at `at`, after the pointer came there. */
inline void click(std::uint64_t window, editors::Vec2 at) {
    move_pointer(window, at);
    for (const int type : { ButtonPress, ButtonRelease }) {
        XEvent e{};
        e.type = type;
        e.xbutton.root = DefaultRootWindow(glfwGetX11Display());
        e.xbutton.x = static_cast<int>(at.x);
        e.xbutton.y = static_cast<int>(at.y);
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        send_x_event(window, e, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }
}

/** The pointer leaves `window`, as when it moves off over the desktop. */
inline void pointer_leaves(std::uint64_t window) {
    XEvent e{};
    e.type = LeaveNotify;
    e.xcrossing.root = DefaultRootWindow(glfwGetX11Display());
    e.xcrossing.mode = NotifyNormal;
    e.xcrossing.same_screen = True;
    send_x_event(window, e, LeaveWindowMask);
}

} // namespace orvella::ui::test
