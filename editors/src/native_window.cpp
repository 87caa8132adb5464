/*
 * Wraps a GLFW window on X11 with an OpenGL 3.3 context, turning its callbacks into queued events
 * and its repaint requests into one deadline. The callbacks run while GLFW processes events, as in
 * wait_for_activity(), and append to the queue that take_events() empties. request_repaint_after()
 * may be called from another thread to move the deadline earlier; take_due_frame() claims it once
 * it has passed. GLFW starts with the first open window and stops with the last, under a lock they
 * share.
 */
#include "orvella/editors/native_window.hpp"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>

#include <mutex>

namespace orvella::editors {

namespace {

// Held through the whole of opening and closing, so that one thread cannot stop GLFW while another
// is creating a window.
std::mutex g_system_lock;
int g_open_windows = 0; // guarded by g_system_lock; GLFW lives while a window does

std::int64_t now_ns() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(NativeWindow::Clock::now().time_since_epoch())
        .count();
}

Modifiers modifiers_of(int mods) noexcept {
    Modifiers m;
    m.shift = (mods & GLFW_MOD_SHIFT) != 0;
    m.ctrl = (mods & GLFW_MOD_CONTROL) != 0;
    m.alt = (mods & GLFW_MOD_ALT) != 0;
    m.command = m.ctrl; // Ctrl is the shortcut modifier here
    return m;
}

// Not null inside a callback, because open() sets the pointer before it installs them.
NativeWindow* owner(GLFWwindow* w) { return static_cast<NativeWindow*>(glfwGetWindowUserPointer(w)); }

} // namespace

struct NativeWindowCallbacks {
    static void push(GLFWwindow* w, const InputEvent& e) { owner(w)->events_.push_back(e); }

    static void modifiers(GLFWwindow* w, int mods) {
        NativeWindow* self = owner(w);
        const Modifiers m = modifiers_of(mods);
        // Callers pass the full state each time; an event goes out when it differs from the last
        // one, so a held key does not fill the queue.
        if (m == self->modifiers_)
            return;
        self->modifiers_ = m;
        InputEvent e;
        e.kind = InputEvent::Kind::Modifiers;
        e.modifiers = m;
        push(w, e);
    }

    static void key(GLFWwindow* w, int key, int, int action, int mods) {
        // GLFW reports the state before a modifier key changes it.
        int now = mods;
        // Pressing Shift alone arrives with no bits set and becomes Shift; releasing it arrives
        // with Shift set and becomes none. A repeat counts as pressed.
        const auto bit = [&](int mod) { now = action == GLFW_RELEASE ? (now & ~mod) : (now | mod); };
        switch (key) {
        case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT: bit(GLFW_MOD_SHIFT); break;
        case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL: bit(GLFW_MOD_CONTROL); break;
        case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT: bit(GLFW_MOD_ALT); break;
        default: break;
        }
        // Ordinary keys come here too with their state unaltered, which corrects a modifier change
        // made while the window got no key events. The key itself is not queued.
        modifiers(w, now);
    }

    static void cursor(GLFWwindow* w, double x, double y) {
        InputEvent e;
        e.kind = InputEvent::Kind::PointerMoved;
        e.pos = { static_cast<float>(x), static_cast<float>(y) };
        // Kept because the button callback is given no position.
        owner(w)->pointer_ = e.pos;
        push(w, e);
    }

    static void enter(GLFWwindow* w, int entered) {
        if (entered != 0)
            return;
        InputEvent e;
        e.kind = InputEvent::Kind::PointerGone;
        push(w, e);
    }

    static void button(GLFWwindow* w, int button, int action, int mods) {
        if (button > GLFW_MOUSE_BUTTON_MIDDLE)
            return;
        // Queued ahead of the click, so a reader going through the events in order has the right
        // modifiers when it reaches the button.
        modifiers(w, mods);
        InputEvent e;
        e.kind = InputEvent::Kind::Button;
        e.button = button == GLFW_MOUSE_BUTTON_RIGHT ? PointerButton::Secondary
                   : button == GLFW_MOUSE_BUTTON_MIDDLE ? PointerButton::Middle
                                                        : PointerButton::Primary;
        e.pressed = action == GLFW_PRESS;
        e.pos = owner(w)->pointer_;
        push(w, e);
    }

    static void scroll(GLFWwindow* w, double dx, double dy) {
        InputEvent e;
        e.kind = InputEvent::Kind::Wheel;
        e.delta = { static_cast<float>(dx), static_cast<float>(dy) };
        e.unit = WheelUnit::Line; // X11 wheels turn in notches
        e.modifiers = owner(w)->modifiers_;
        push(w, e);
    }

    static void close(GLFWwindow* w) {
        owner(w)->close_requested_ = true;
        // The program decides; the window stays until it is dropped.
        glfwSetWindowShouldClose(w, GLFW_FALSE);
    }
};

void NativeWindow::install_callbacks(GLFWwindow* w) {
    glfwSetKeyCallback(w, &NativeWindowCallbacks::key);
    glfwSetCursorPosCallback(w, &NativeWindowCallbacks::cursor);
    glfwSetCursorEnterCallback(w, &NativeWindowCallbacks::enter);
    glfwSetMouseButtonCallback(w, &NativeWindowCallbacks::button);
    glfwSetScrollCallback(w, &NativeWindowCallbacks::scroll);
    glfwSetWindowCloseCallback(w, &NativeWindowCallbacks::close);
}

Result<std::unique_ptr<NativeWindow>> NativeWindow::open(const NativeWindowOptions& o) {
    std::lock_guard lock(g_system_lock);
    if (g_open_windows == 0 && glfwInit() != GLFW_TRUE) {
        const char* why = nullptr;
        glfwGetError(&why);
        return fail(std::string("cannot start the window system: ") + (why != nullptr ? why : "unknown error"));
    }
    // Hints persist from one window to the next, so they are reset before being set.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, o.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_MAXIMIZED, o.maximized ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, o.app_id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, o.app_id.c_str());
    GLFWwindow* w = glfwCreateWindow(static_cast<int>(o.size.x), static_cast<int>(o.size.y), o.title.c_str(),
                                     nullptr, nullptr);
    if (w == nullptr) {
        const char* why = nullptr;
        glfwGetError(&why);
        if (g_open_windows == 0)
            glfwTerminate();
        return fail(std::string("cannot open the window: ") + (why != nullptr ? why : "unknown error"));
    }
    ++g_open_windows;
    // A minimum of 0 or less in one direction leaves that direction without a lower limit.
    glfwSetWindowSizeLimits(w, o.min_size.x > 0 ? static_cast<int>(o.min_size.x) : GLFW_DONT_CARE,
                            o.min_size.y > 0 ? static_cast<int>(o.min_size.y) : GLFW_DONT_CARE, GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    if (o.position)
        glfwSetWindowPos(w, static_cast<int>(o.position->x), static_cast<int>(o.position->y));
    // GLFW reads four bytes for each pixel whatever the buffer holds, so 32 by 32 needs exactly
    // 4096 bytes; with any other size the icon is skipped and the window still opens.
    if (o.icon && o.icon->width > 0 && o.icon->height > 0
        && o.icon->pixels.size() == static_cast<std::size_t>(o.icon->width) * o.icon->height * 4) {
        GLFWimage image{ o.icon->width, o.icon->height, const_cast<unsigned char*>(o.icon->pixels.data()) };
        glfwSetWindowIcon(w, 1, &image);
    }
    std::unique_ptr<NativeWindow> window(new NativeWindow(w));
    // The object lives on the heap, so this address stays valid when the unique_ptr moves to the
    // caller.
    glfwSetWindowUserPointer(w, window.get());
    install_callbacks(w);
    return window;
}

NativeWindow::~NativeWindow() {
    std::lock_guard lock(g_system_lock);
    glfwDestroyWindow(window_);
    // Comes after the window is destroyed, since stopping the library invalidates its handles.
    if (--g_open_windows == 0)
        glfwTerminate();
}

std::vector<InputEvent> NativeWindow::take_events() { return std::exchange(events_, {}); }

bool NativeWindow::focused() const { return glfwGetWindowAttrib(window_, GLFW_FOCUSED) != 0; }

Vec2 NativeWindow::inner_size() const {
    int w = 0;
    int h = 0;
    glfwGetWindowSize(window_, &w, &h);
    return { static_cast<float>(w), static_cast<float>(h) };
}

std::optional<Vec2> NativeWindow::position() const {
    int x = 0;
    int y = 0;
    glfwGetWindowPos(window_, &x, &y);
    return Vec2{ static_cast<float>(x), static_cast<float>(y) };
}

bool NativeWindow::maximized() const { return glfwGetWindowAttrib(window_, GLFW_MAXIMIZED) != 0; }

void NativeWindow::maximize() { glfwMaximizeWindow(window_); }

void NativeWindow::set_title(const std::string& title) { glfwSetWindowTitle(window_, title.c_str()); }

std::uint64_t NativeWindow::host_window_id() const { return glfwGetX11Window(window_); }

void NativeWindow::raise_host_window() {
    Display* display = glfwGetX11Display();
    const ::Window id = glfwGetX11Window(window_);
    if (display == nullptr || id == 0)
        return;
    // The window manager decides on focus; _NET_ACTIVE_WINDOW asks it politely.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // from an application
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root window with the substructure masks, because that is where the window
    // manager listens for such requests.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

std::string NativeWindow::clipboard_text() const {
    const char* text = glfwGetClipboardString(window_);
    return text != nullptr ? text : "";
}

void NativeWindow::set_clipboard_text(const std::string& text) { glfwSetClipboardString(window_, text.c_str()); }

void NativeWindow::request_repaint_after(std::chrono::milliseconds delay) noexcept {
    const std::int64_t due = now_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
    std::int64_t seen = due_ns_.load(std::memory_order_relaxed);
    // Moves the deadline earlier, never later: with a frame due in 100 ms, a request for 16 ms
    // replaces it and one for 500 ms leaves it. A failed exchange reloads `seen`, so the
    // comparison is made again with what another thread stored.
    while (due < seen && !due_ns_.compare_exchange_weak(seen, due, std::memory_order_release))
        ;
    // Posted after the deadline is stored, so a thread asleep in wait_for_activity() wakes, reads
    // the new value and shortens its wait.
    glfwPostEmptyEvent();
}

bool NativeWindow::take_due_frame() noexcept {
    // INT64_MAX stands for no frame wanted, a time the clock does not reach.
    std::int64_t due = due_ns_.load(std::memory_order_acquire);
    if (due > now_ns())
        return false;
    // A deadline another thread set meanwhile is served by this frame too.
    while (!due_ns_.compare_exchange_weak(due, INT64_MAX, std::memory_order_acq_rel))
        ;
    return true;
}

void NativeWindow::wait_for_activity(std::chrono::milliseconds limit) {
    const std::int64_t until = now_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    // The loop is needed because the wait also ends for the empty event of a repaint request and
    // for events that queue nothing; each round reads the deadline afresh.
    while (events_.empty() && !close_requested_) {
        const std::int64_t now = now_ns();
        const std::int64_t wake = std::min(until, due_ns_.load(std::memory_order_acquire));
        if (wake <= now)
            return;
        // GLFW takes seconds, so 16000000 ns becomes 0.016. The check above leaves a wake time
        // later than `now`, which keeps the timeout positive.
        glfwWaitEventsTimeout(static_cast<double>(wake - now) * 1e-9);
    }
}

} // namespace orvella::editors
