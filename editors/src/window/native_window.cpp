/*
 * Opens GLFW windows on X11, queues what the user does in them as `InputEvent`s and answers for
 * their size, place, focus and full-screen state. `open` starts GLFW with the first window and the
 * destructor ends it with the last, both under `g_system_lock`. The callbacks run while GLFW
 * processes events, find their `NativeWindow` through the window's user pointer and fill
 * `events_`, which `take_events` empties. Frames are asked for through the atomic deadline
 * `due_ns_`: `request_repaint_after` brings it forward, `wait_for_any_activity` sleeps no longer
 * than it allows, and `take_due_frame` claims it. Since another program can destroy a window, many
 * methods ask `gone` before they use it.
 */
#include "orvella/editors/window/native_window.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "x_errors.hpp"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <GL/gl.h>
#include <utf8proc.h>
// Xlib's macro would shadow a cursor of ours.
#undef None

#include <algorithm>
#include <mutex>

namespace orvella::editors {

namespace {

// Not recursive: nothing run while it is held may open or drop a window or ask for `monitors`.
std::mutex g_system_lock;
// Guarded by g_system_lock. GLFW lives while a window does. Every window's
// OpenGL context shares its objects with the others, so textures (the shared
// font atlas's among them) are valid in any window.
std::vector<GLFWwindow*> g_windows;

// A plain integer, so that a deadline fits in one atomic; INT64_MAX is the deadline that never
// comes.
std::int64_t now_ns() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(NativeWindow::Clock::now().time_since_epoch())
        .count();
}

// Caps Lock, Num Lock and Super are left out, so a change of those alone makes no event. Ctrl sets
// two fields: holding it gives both `ctrl` and `command`.
Modifiers modifiers_of(int mods) noexcept {
    Modifiers m;
    m.shift = (mods & GLFW_MOD_SHIFT) != 0;
    m.ctrl = (mods & GLFW_MOD_CONTROL) != 0;
    m.alt = (mods & GLFW_MOD_ALT) != 0;
    m.command = m.ctrl; // Ctrl is the shortcut modifier here
    return m;
}

NativeWindow* owner(GLFWwindow* w) { return static_cast<NativeWindow*>(glfwGetWindowUserPointer(w)); }

/** The key at a GLFW key code's place (GLFW names places on a US keyboard). */
std::optional<Key> key_at(int key) noexcept {
    // Counts on `Key` listing letters, digits and function keys in unbroken runs, as GLFW does:
    // GLFW_KEY_C is 2 past GLFW_KEY_A and so becomes the key 2 past `Key::A`. A key put in the
    // middle of such a run would shift those after it.
    const auto offset = [](Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); };
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return offset(Key::A, key - GLFW_KEY_A);
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return offset(Key::Num0, key - GLFW_KEY_0);
    // Keypad digits become the same keys as the digit row; a receiver cannot tell them apart.
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9)
        return offset(Key::Num0, key - GLFW_KEY_KP_0);
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25)
        return offset(Key::F1, key - GLFW_KEY_F1);
    switch (key) {
    case GLFW_KEY_DOWN: return Key::Down;
    case GLFW_KEY_LEFT: return Key::Left;
    case GLFW_KEY_RIGHT: return Key::Right;
    case GLFW_KEY_UP: return Key::Up;
    case GLFW_KEY_ESCAPE: return Key::Escape;
    case GLFW_KEY_TAB: return Key::Tab;
    case GLFW_KEY_BACKSPACE: return Key::Backspace;
    case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return Key::Enter;
    case GLFW_KEY_SPACE: return Key::Space;
    case GLFW_KEY_INSERT: return Key::Insert;
    case GLFW_KEY_DELETE: return Key::Delete;
    case GLFW_KEY_HOME: return Key::Home;
    case GLFW_KEY_END: return Key::End;
    case GLFW_KEY_PAGE_UP: return Key::PageUp;
    case GLFW_KEY_PAGE_DOWN: return Key::PageDown;
    case GLFW_KEY_COMMA: return Key::Comma;
    case GLFW_KEY_SLASH: case GLFW_KEY_KP_DIVIDE: return Key::Slash;
    case GLFW_KEY_BACKSLASH: return Key::Backslash;
    case GLFW_KEY_LEFT_BRACKET: return Key::OpenBracket;
    case GLFW_KEY_RIGHT_BRACKET: return Key::CloseBracket;
    case GLFW_KEY_GRAVE_ACCENT: return Key::Backtick;
    case GLFW_KEY_MINUS: case GLFW_KEY_KP_SUBTRACT: return Key::Minus;
    case GLFW_KEY_PERIOD: case GLFW_KEY_KP_DECIMAL: return Key::Period;
    case GLFW_KEY_KP_ADD: return Key::Plus;
    case GLFW_KEY_EQUAL: case GLFW_KEY_KP_EQUAL: return Key::Equals;
    case GLFW_KEY_SEMICOLON: return Key::Semicolon;
    case GLFW_KEY_APOSTROPHE: return Key::Quote;
    default: return std::nullopt;
    }
}

/** The first character of UTF-8 text; 0 for none or a broken sequence. */
char32_t first_char(const char* text) noexcept {
    if (text == nullptr)
        return 0;
    // A length of -1 has utf8proc read up to the closing zero byte. Empty text decodes to
    // character 0, the same answer as no text.
    utf8proc_int32_t c = 0;
    if (utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text), -1, &c) <= 0 || c < 0)
        return 0;
    return static_cast<char32_t>(c);
}

/** The clipboard event of a keyboard's own Copy, Cut or Paste key, which
    GLFW knows by its X11 key code only. */
std::optional<InputEvent::Kind> clipboard_key(int scancode) noexcept {
    Display* display = glfwGetX11Display();
    // `KeyCode` is one byte: without the upper bound a code of 300 would wrap to 44 and name
    // another key.
    if (display == nullptr || scancode <= 0 || scancode > 255)
        return std::nullopt;
    // Group 0 and level 0 ask for the key's plain meaning, without Shift and in the first layout.
    switch (XkbKeycodeToKeysym(display, static_cast<KeyCode>(scancode), 0, 0)) {
    case XF86XK_Copy: return InputEvent::Kind::Copy;
    case XF86XK_Cut: return InputEvent::Kind::Cut;
    case XF86XK_Paste: return InputEvent::Kind::Paste;
    default: return std::nullopt;
    }
}

// `None` has an entry only to keep the switch complete, since `set_cursor` builds an empty cursor
// for it. The return after the switch serves a value outside the enumeration.
unsigned font_cursor_shape(CursorIcon icon) noexcept {
    switch (icon) {
    case CursorIcon::Default: case CursorIcon::None: return XC_left_ptr;
    case CursorIcon::Text: return XC_xterm;
    case CursorIcon::PointingHand: return XC_hand2;
    case CursorIcon::Grab: return XC_hand1;
    case CursorIcon::Grabbing: case CursorIcon::Move: return XC_fleur;
    case CursorIcon::NotAllowed: return XC_X_cursor;
    case CursorIcon::Crosshair: return XC_crosshair;
    case CursorIcon::Progress: return XC_watch;
    case CursorIcon::ResizeHorizontal: case CursorIcon::ResizeColumn: return XC_sb_h_double_arrow;
    case CursorIcon::ResizeVertical: case CursorIcon::ResizeRow: return XC_sb_v_double_arrow;
    case CursorIcon::ResizeNeSw: return XC_bottom_left_corner;
    case CursorIcon::ResizeNwSe: return XC_bottom_right_corner;
    case CursorIcon::Copy: return XC_plus;
    case CursorIcon::AllScroll: return XC_fleur;
    }
    return XC_left_ptr;
}

// A side of 0 or less has no limit, and fractions are cut: 320.7 becomes 320. There is never an
// upper limit.
void set_min_size(GLFWwindow* w, Vec2 size) {
    glfwSetWindowSizeLimits(w, size.x > 0 ? static_cast<int>(size.x) : GLFW_DONT_CARE,
                            size.y > 0 ? static_cast<int>(size.y) : GLFW_DONT_CARE, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

} // namespace

// Static functions, since GLFW calls plain function pointers; the object comes from `owner`.
struct NativeWindowCallbacks {
    static void push(GLFWwindow* w, const InputEvent& e) { owner(w)->events_.push_back(e); }

    // Called before a key or button event is queued, so that a receiver knows the new modifiers
    // first. An unchanged state queues nothing.
    static void modifiers(GLFWwindow* w, int mods) {
        NativeWindow* self = owner(w);
        const Modifiers m = modifiers_of(mods);
        if (m == self->modifiers_)
            return;
        self->modifiers_ = m;
        InputEvent e;
        e.kind = InputEvent::Kind::Modifiers;
        e.modifiers = m;
        push(w, e);
    }

    // Turns one key change into at most one event besides `Modifiers`: a clipboard event for a
    // shortcut or a clipboard key, otherwise a `Key` event, or nothing when the key has no meaning
    // here.
    static void key(GLFWwindow* w, int key, int scancode, int action, int mods) {
        NativeWindow* self = owner(w);
        // GLFW reports the state before a modifier key changes it.
        int now = mods;
        // Pressing Shift arrives without the Shift bit, which is added here; releasing it arrives
        // with the bit still set, which is taken out.
        const auto bit = [&](int mod) { now = action == GLFW_RELEASE ? (now & ~mod) : (now | mod); };
        switch (key) {
        case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT: bit(GLFW_MOD_SHIFT); break;
        case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL: bit(GLFW_MOD_CONTROL); break;
        case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT: bit(GLFW_MOD_ALT); break;
        default: break;
        }
        modifiers(w, now);

        const bool down = action != GLFW_RELEASE;
        // A key whose press became a clipboard event has no release either.
        const auto held = std::find(self->clipboard_keys_.begin(), self->clipboard_keys_.end(), scancode);
        // Matched by scancode, because the modifiers may have changed meanwhile: after Ctrl+C the
        // user may let go of Ctrl first, and the release of C then no longer looks like a
        // shortcut.
        if (!down && held != self->clipboard_keys_.end()) {
            self->clipboard_keys_.erase(held);
            return;
        }

        // The place on the keyboard, kept beside the layout's meaning: on a French keyboard the
        // key at the place of the US Q is named "a", so its physical key is Q while its name
        // decides the logical one.
        const std::optional<Key> physical = key_at(key);
        // The layout decides what a printable key means; the others mean
        // what they are wherever they sit.
        std::optional<Key> logical = key_from_char(first_char(glfwGetKeyName(key, scancode)));
        if (!logical)
            logical = physical;

        // A reference to the state that `modifiers` has just stored, so it already counts this key
        // if it is a modifier.
        const Modifiers& m = self->modifiers_;
        std::optional<InputEvent::Kind> clipboard;
        // Keys GLFW cannot name can only be a keyboard's own clipboard keys. Named keys count with
        // Ctrl alone: Ctrl+Shift+C stays an ordinary key event.
        if (key == GLFW_KEY_UNKNOWN)
            clipboard = clipboard_key(scancode);
        else if (logical && m.command && !m.shift && !m.alt)
            clipboard = *logical == Key::C   ? std::optional(InputEvent::Kind::Copy)
                        : *logical == Key::X ? std::optional(InputEvent::Kind::Cut)
                        : *logical == Key::V ? std::optional(InputEvent::Kind::Paste)
                                             : std::nullopt;
        if (clipboard) {
            if (!down)
                return;
            InputEvent e;
            e.kind = *clipboard;
            // The text travels with the event, read at the moment of the press, so later changes
            // of the clipboard do not alter this paste.
            if (e.kind == InputEvent::Kind::Paste)
                e.text = self->clipboard_text();
            // Repeats of a held key come through here again: each queues another event, but the
            // scancode is noted once, since its one release erases one entry.
            if (held == self->clipboard_keys_.end())
                self->clipboard_keys_.push_back(scancode);
            push(w, e);
            return;
        }
        if (!logical)
            return;
        InputEvent e;
        e.kind = InputEvent::Kind::Key;
        e.key = *logical;
        e.physical_key = physical;
        // A repeat counts as pressed too; `repeat` tells it from the first press.
        e.pressed = down;
        e.repeat = action == GLFW_REPEAT;
        e.modifiers = m;
        push(w, e);
    }

    // Text comes apart from the `Key` event of the same press, as the layout composes it.
    // Surrogates (0xD800 to 0xDFFF) and values past 0x10FFFF are no characters and have no valid
    // UTF-8.
    static void text(GLFWwindow* w, unsigned int codepoint) {
        if (codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
            return;
        InputEvent e;
        e.kind = InputEvent::Kind::Text;
        append_utf8(e.text, codepoint);
        push(w, e);
    }

    static void drop(GLFWwindow* w, int count, const char** paths) {
        InputEvent e;
        e.kind = InputEvent::Kind::Drop;
        // The window system tells no place for a drop; the pointer is there.
        e.pos = owner(w)->pointer_;
        // The paths are copied, since GLFW's array lives only until the callback returns.
        for (int i = 0; i < count; ++i)
            e.paths.emplace_back(paths[i]);
        push(w, e);
    }

    static void cursor(GLFWwindow* w, double x, double y) {
        InputEvent e;
        e.kind = InputEvent::Kind::PointerMoved;
        e.pos = { static_cast<float>(x), static_cast<float>(y) };
        // Remembered for `button` and `drop`, to which GLFW gives no position.
        owner(w)->pointer_ = e.pos;
        push(w, e);
    }

    // Only leaving is told. `pointer_` keeps the last place inside the window.
    static void enter(GLFWwindow* w, int entered) {
        if (entered != 0)
            return;
        InputEvent e;
        e.kind = InputEvent::Kind::PointerGone;
        push(w, e);
    }

    static void button(GLFWwindow* w, int button, int action, int mods) {
        // GLFW numbers left 0, right 1 and middle 2; the side buttons from 3 on are ignored, their
        // modifiers too.
        if (button > GLFW_MOUSE_BUTTON_MIDDLE)
            return;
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
        // GLFW passes no modifiers with a scroll, so the last known ones are used.
        e.modifiers = owner(w)->modifiers_;
        push(w, e);
    }

    // Forgets the cached full-screen answer, since entering or leaving full screen shows as a new
    // size. The size noted here is what `inner_size` falls back on once the window is gone.
    static void resized(GLFWwindow* w, int width, int height) {
        NativeWindow& window = *owner(w);
        window.fullscreen_.reset();
        window.reported_.inner_size = { static_cast<float>(width), static_cast<float>(height) };
    }

    // Kept apart from the inner size: GLFW counts this one in pixels, the other in screen
    // coordinates.
    static void framebuffer_resized(GLFWwindow* w, int width, int height) {
        owner(w)->reported_.framebuffer_width = width;
        owner(w)->reported_.framebuffer_height = height;
    }

    static void focus(GLFWwindow* w, int focused) { owner(w)->reported_.focused = focused != 0; }

    // The server lost the window's pixels: the next frame draws them again
    // even when nothing in it changed. (It comes when due, as it did when
    // every frame drew.)
    static void refresh(GLFWwindow* w) { owner(w)->damaged_ = true; }

    static void close(GLFWwindow* w) {
        // Stays set beside the event queue; `wait_for_any_activity` returns at once while it is.
        owner(w)->close_requested_ = true;
        // The program decides; the window stays until it is dropped.
        glfwSetWindowShouldClose(w, GLFW_FALSE);
    }
};

// GLFW holds one callback of each kind per window, so setting one elsewhere would replace the one
// set here.
void NativeWindow::install_callbacks(GLFWwindow* w) {
    glfwSetKeyCallback(w, &NativeWindowCallbacks::key);
    glfwSetCharCallback(w, &NativeWindowCallbacks::text);
    glfwSetDropCallback(w, &NativeWindowCallbacks::drop);
    glfwSetCursorPosCallback(w, &NativeWindowCallbacks::cursor);
    glfwSetCursorEnterCallback(w, &NativeWindowCallbacks::enter);
    glfwSetMouseButtonCallback(w, &NativeWindowCallbacks::button);
    glfwSetScrollCallback(w, &NativeWindowCallbacks::scroll);
    glfwSetWindowCloseCallback(w, &NativeWindowCallbacks::close);
    glfwSetWindowSizeCallback(w, &NativeWindowCallbacks::resized);
    glfwSetFramebufferSizeCallback(w, &NativeWindowCallbacks::framebuffer_resized);
    glfwSetWindowFocusCallback(w, &NativeWindowCallbacks::focus);
    glfwSetWindowRefreshCallback(w, &NativeWindowCallbacks::refresh);
}

// Holds the lock throughout, so that two threads cannot both take theirs for the first window. The
// order matters: hints before creation, limits, place and icon before showing, the user pointer
// before the callbacks.
Result<std::unique_ptr<NativeWindow>> NativeWindow::open(const NativeWindowOptions& o) {
    std::lock_guard lock(g_system_lock);
    // GLFW is started only for the first window; the destructor of the last one shuts it down, and
    // a later `open` starts it anew.
    if (g_windows.empty() && glfwInit() != GLFW_TRUE) {
        const char* why = nullptr;
        glfwGetError(&why);
        return fail(std::string("cannot start the window system: ") + (why != nullptr ? why : "unknown error"));
    }
    // Hints outlast a window: without this reset, those set for an earlier one would carry over.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // Shown only once its limits, place and icon are set: a window manager
    // reads them when the window maps.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_MAXIMIZED, o.maximized ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_FLOATING, o.always_on_top ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, o.app_id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, o.app_id.c_str());
    // Shares OpenGL objects with the first window in the list. Any living window would do, as all
    // share with one another, so the first one opened may close before the others.
    GLFWwindow* w = glfwCreateWindow(static_cast<int>(o.size.x), static_cast<int>(o.size.y), o.title.c_str(),
                                     nullptr, g_windows.empty() ? nullptr : g_windows.front());
    if (w == nullptr) {
        const char* why = nullptr;
        glfwGetError(&why);
        if (g_windows.empty())
            glfwTerminate();
        return fail(std::string("cannot open the window: ") + (why != nullptr ? why : "unknown error"));
    }
    g_windows.push_back(w);
    set_min_size(w, o.min_size);
    if (o.position)
        glfwSetWindowPos(w, static_cast<int>(o.position->x), static_cast<int>(o.position->y));
    // Four bytes a pixel: a 32 × 32 icon must bring 4096. One of another length is skipped, as
    // GLFW would read past its end.
    if (o.icon && o.icon->width > 0 && o.icon->height > 0
        && o.icon->pixels.size() == static_cast<std::size_t>(o.icon->width) * o.icon->height * 4) {
        // The cast is only for GLFW's field type: it copies the pixels before it returns and does
        // not write to them.
        GLFWimage image{ o.icon->width, o.icon->height, const_cast<unsigned char*>(o.icon->pixels.data()) };
        glfwSetWindowIcon(w, 1, &image);
    }
    // Made after the window: making it put Xlib's default handler back.
    x_errors::install();
    if (o.visible)
        glfwShowWindow(w);
    std::unique_ptr<NativeWindow> window(new NativeWindow(w));
    // Kept as a number, so that `gone` can ask about the window without touching it.
    window->x_id_ = glfwGetX11Window(w);
    // Must come before `install_callbacks`, as the callbacks use what `owner` returns without a
    // check. The object stays where it is on the heap when the pointer to it is moved.
    glfwSetWindowUserPointer(w, window.get());
    install_callbacks(w);
    // Asked once; the callbacks, run as later events are processed, keep
    // these up to date.
    window->reported_.inner_size = window->inner_size();
    glfwGetFramebufferSize(w, &window->reported_.framebuffer_width, &window->reported_.framebuffer_height);
    window->reported_.focused = window->focused();
    return window;
}

// Takes down what `open` built. The cursor goes first and GLFW last, because `glfwTerminate`
// closes the display that the calls before it use.
NativeWindow::~NativeWindow() {
    std::lock_guard lock(g_system_lock);
    const bool was_gone = gone();
    // The cursor belongs to the server, not to the window, so it is freed even when the window is
    // gone; only taking it off the window is left out then.
    if (x_cursor_ != 0) {
        if (!was_gone)
            XUndefineCursor(glfwGetX11Display(), x_id_);
        XFreeCursor(glfwGetX11Display(), x_cursor_);
    }
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), window_), g_windows.end());
    glfwDestroyWindow(window_);
    if (was_gone) {
        // The errors of destroying what is gone come now, not under a
        // window that gets the id next.
        if (Display* display = glfwGetX11Display())
            XSync(display, False);
        // The server may give the same id to a new window, which must not count as gone from the
        // start. `XSync` above has already brought in the late errors.
        x_errors::forget(x_id_);
    }
    if (g_windows.empty())
        glfwTerminate();
}

// Once true it stays true, and `x_errors` is not asked again, so the warning is logged once for a
// window.
bool NativeWindow::gone() const noexcept {
    if (!gone_ && x_errors::window_gone(x_id_)) {
        gone_ = true;
        log::warn("ui", "a window of the program was destroyed by another program; its part closes");
    }
    return gone_;
}

// Leaves the queue empty, so each event is handed out once and in the order it came.
std::vector<InputEvent> NativeWindow::take_events() { return std::exchange(events_, {}); }

bool NativeWindow::focused() const { return !gone() && glfwGetWindowAttrib(window_, GLFW_FOCUSED) != 0; }

// Asks the server rather than the callbacks' copy, so it also knows a size whose event has not
// been processed yet.
Vec2 NativeWindow::inner_size() const {
    if (gone())
        return reported_.inner_size;
    int w = 0;
    int h = 0;
    glfwGetWindowSize(window_, &w, &h);
    // A window destroyed meanwhile answers nothing sound.
    if (gone())
        return reported_.inner_size;
    return { static_cast<float>(w), static_cast<float>(h) };
}

void NativeWindow::set_inner_size(Vec2 size) {
    // Anything below 1 in either direction is ignored, as is a NaN, which fails both comparisons.
    if (!gone() && size.x >= 1.0f && size.y >= 1.0f)
        glfwSetWindowSize(window_, static_cast<int>(size.x), static_cast<int>(size.y));
}

void NativeWindow::set_min_inner_size(Vec2 size) {
    if (!gone())
        set_min_size(window_, size);
}

// The place of the content's corner, without the frame (see `outer_rect`). The second `gone`
// catches a window whose loss only this question brought to light.
std::optional<Vec2> NativeWindow::position() const {
    if (gone())
        return std::nullopt;
    int x = 0;
    int y = 0;
    glfwGetWindowPos(window_, &x, &y);
    if (gone())
        return std::nullopt;
    return Vec2{ static_cast<float>(x), static_cast<float>(y) };
}

bool NativeWindow::maximized() const { return !gone() && glfwGetWindowAttrib(window_, GLFW_MAXIMIZED) != 0; }

void NativeWindow::maximize() { glfwMaximizeWindow(window_); }

// Knows two kinds of full screen: the one `set_fullscreen` makes, where GLFW names a monitor, and
// the one a window manager gives, which GLFW does not report and which is read from the window's
// `_NET_WM_STATE` list.
bool NativeWindow::fullscreen() const {
    if (gone())
        return false;
    if (glfwGetWindowMonitor(window_) != nullptr)
        return true;
    // Asked once per size: entering or leaving full screen resizes the window.
    if (fullscreen_)
        return *fullscreen_;
    Display* display = glfwGetX11Display();
    if (display == nullptr)
        return false;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // The length counts 32-bit units, so at most 64 states are read. Xlib hands such items back as
    // longs whatever their size, which is what `Atom` is, so the cast below fits.
    if (XGetWindowProperty(display, glfwGetX11Window(window_), state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data)
            == Success
        && data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, full) != atoms + count;
    }
    if (data != nullptr)
        XFree(data);
    // A window without the property is remembered as not full screen as well, until `resized` or a
    // change of ours clears the answer.
    fullscreen_ = found;
    return found;
}

void NativeWindow::leave_desktop_fullscreen() {
    // Full screen given by the window manager (its own key, another
    // program): asked back the way the desktop's conventions ask.
    Display* display = glfwGetX11Display();
    if (display == nullptr || !fullscreen())
        return;
    // Sent to the root window with the substructure masks, which is where a window manager
    // listens. The fields not set stay 0 from the braces: no second state is named.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = glfwGetX11Window(window_);
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0; // remove
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    // No reply is waited for, so the request would otherwise stay in Xlib's buffer.
    XFlush(display);
    fullscreen_.reset();
}

// Going full screen remembers the window's place, size and maximised state, and leaving puts them
// back. Full screen that GLFW did not make is given back through `leave_desktop_fullscreen`.
void NativeWindow::set_fullscreen(bool on, std::optional<std::size_t> monitor) {
    GLFWmonitor* current = glfwGetWindowMonitor(window_);
    if (!on) {
        if (current == nullptr) {
            leave_desktop_fullscreen();
            return;
        }
        // Without a remembered place the window goes to the corner of the desktop with its present
        // size.
        const Rect back = windowed_.value_or(Rect::from_min_size({ 0, 0 }, inner_size()));
        glfwSetWindowMonitor(window_, nullptr, static_cast<int>(back.min.x), static_cast<int>(back.min.y),
                             static_cast<int>(back.width()), static_cast<int>(back.height()), GLFW_DONT_CARE);
        if (windowed_maximized_)
            glfwMaximizeWindow(window_);
        windowed_.reset();
        fullscreen_.reset();
        return;
    }
    int count = 0;
    GLFWmonitor** all = glfwGetMonitors(&count);
    // An index past the end falls back to the primary monitor: with two monitors, 0 and 1 choose
    // one and 2 gives the primary.
    GLFWmonitor* target = monitor && all != nullptr && *monitor < static_cast<std::size_t>(count)
                              ? all[*monitor]
                              : glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = target != nullptr ? glfwGetVideoMode(target) : nullptr;
    // Already on that monitor, or none to go to: nothing changes.
    if (mode == nullptr || target == current)
        return;
    // Only on the way in from a window. Moving from one monitor to another must not overwrite the
    // remembered place with a full-screen one.
    if (current == nullptr) {
        const auto place = position().value_or(Vec2{ 0, 0 });
        windowed_ = Rect::from_min_size(place, inner_size());
        windowed_maximized_ = maximized();
    }
    // A full-screen window would otherwise hide itself whenever a plug-in's
    // or a pane's own window takes the focus.
    glfwSetWindowAttrib(window_, GLFW_AUTO_ICONIFY, GLFW_FALSE);
    // The monitor's own mode: the screen keeps its resolution.
    glfwSetWindowMonitor(window_, target, 0, 0, mode->width, mode->height, mode->refreshRate);
    fullscreen_.reset();
}

// The content's rectangle widened by the window manager's frame: with x 100, width 800 and borders
// of 4 it runs from 96 to 904.
Rect NativeWindow::outer_rect() const {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    glfwGetWindowPos(window_, &x, &y);
    glfwGetWindowSize(window_, &width, &height);
    glfwGetWindowFrameSize(window_, &left, &top, &right, &bottom);
    return { { static_cast<float>(x - left), static_cast<float>(y - top) },
             { static_cast<float>(x + width + right), static_cast<float>(y + height + bottom) } };
}

// One number serves both directions; where they differ, the horizontal scale counts.
float NativeWindow::content_scale() const {
    float x = 1.0f;
    float y = 1.0f;
    glfwGetWindowContentScale(window_, &x, &y);
    return x;
}

// `glfwRestoreWindow` would also undo a maximised window, hence the check that it is minimised.
void NativeWindow::restore() {
    if (glfwGetWindowAttrib(window_, GLFW_ICONIFIED) != 0)
        glfwRestoreWindow(window_);
}

void NativeWindow::set_always_on_top(bool on) {
    if (!gone())
        glfwSetWindowAttrib(window_, GLFW_FLOATING, on ? GLFW_TRUE : GLFW_FALSE);
}

bool NativeWindow::always_on_top() const { return !gone() && glfwGetWindowAttrib(window_, GLFW_FLOATING) != 0; }

void NativeWindow::focus() {
    // Without a window manager the focus goes straight to the window, which
    // the server refuses (fatally) for one that is not on screen.
    if (glfwGetWindowAttrib(window_, GLFW_VISIBLE) == 0 || glfwGetWindowAttrib(window_, GLFW_ICONIFIED) != 0)
        return;
    glfwFocusWindow(window_);
}

// A monitor's place in the result is the index `set_fullscreen` takes.
std::vector<Rect> NativeWindow::monitors() {
    std::vector<Rect> rects;
    {
        std::lock_guard lock(g_system_lock);
        // Without a window GLFW is not running and cannot be asked.
        if (g_windows.empty())
            return rects;
    }
    int count = 0;
    GLFWmonitor** all = glfwGetMonitors(&count);
    for (int i = 0; all != nullptr && i < count; ++i) {
        const GLFWvidmode* mode = glfwGetVideoMode(all[i]);
        if (mode == nullptr) {
            // An empty rectangle stands in for a monitor without a mode; leaving it out would move
            // the indices of those after it.
            rects.emplace_back(); // keeps the places those of the window system's list
            continue;
        }
        int x = 0;
        int y = 0;
        glfwGetMonitorPos(all[i], &x, &y);
        rects.push_back(Rect::from_min_size({ static_cast<float>(x), static_cast<float>(y) },
                                            { static_cast<float>(mode->width), static_cast<float>(mode->height) }));
    }
    return rects;
}

void NativeWindow::set_cursor(CursorIcon icon) {
    // The same icon again costs no request to the server, so this can be called every frame.
    if (icon == cursor_ || gone())
        return;
    Display* display = glfwGetX11Display();
    if (display == nullptr)
        return;
    ::Cursor made = 0;
    if (icon == CursorIcon::None) {
        // An empty one-pixel shape: X has no hidden cursor of its own.
        static const char empty[1] = { 0 };
        const ::Window root = DefaultRootWindow(display);
        const Pixmap pixmap = XCreateBitmapFromData(display, root, empty, 1, 1);
        XColor black{};
        // The one pixmap is both shape and mask; no bit in the mask is set, so no pixel shows and
        // the colour does not matter.
        made = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
        // The server keeps what the cursor needs, so the pixmap can go at once.
        XFreePixmap(display, pixmap);
    } else {
        made = XCreateFontCursor(display, font_cursor_shape(icon));
    }
    XDefineCursor(display, glfwGetX11Window(window_), made);
    // The old cursor is freed only after the window has been given the new one.
    if (x_cursor_ != 0)
        XFreeCursor(display, x_cursor_);
    x_cursor_ = made;
    cursor_ = icon;
    XFlush(display);
}

// Reads the framebuffer bound for reading, so it needs the window's context current and the frame
// drawn but not yet swapped, as a swap leaves the back buffer's content undefined.
void NativeWindow::capture_picture_if_requested() {
    if (!picture_requested_)
        return;
    // One request gives one picture, whatever its size.
    picture_requested_ = false;
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    auto picture = std::make_shared<RgbaPicture>();
    picture->width = std::max(width, 0);
    picture->height = std::max(height, 0);
    // Bytes in a row, four for each pixel; the flip below moves the rows by this step.
    const std::size_t row = static_cast<std::size_t>(picture->width) * 4;
    picture->pixels.resize(row * static_cast<std::size_t>(picture->height));
    // A framebuffer of size 0 has nothing to read, but the event is still queued, so the request
    // gets its answer.
    if (!picture->pixels.empty()) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The rows are then swapped in pairs from both ends: of three rows, the first and last
        // change places and the middle one stays.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture->pixels.data());
        // OpenGL rows run bottom-up.
        for (std::size_t top = 0, bottom = picture->pixels.size() - row; top < bottom; top += row, bottom -= row)
            std::swap_ranges(picture->pixels.begin() + static_cast<std::ptrdiff_t>(top),
                             picture->pixels.begin() + static_cast<std::ptrdiff_t>(top + row),
                             picture->pixels.begin() + static_cast<std::ptrdiff_t>(bottom));
    }
    InputEvent e;
    e.kind = InputEvent::Kind::Picture;
    e.picture = std::move(picture);
    events_.push_back(std::move(e));
}

void NativeWindow::set_title(const std::string& title) {
    if (!gone())
        glfwSetWindowTitle(window_, title.c_str());
}

std::uint64_t NativeWindow::host_window_id() const { return glfwGetX11Window(window_); }

// Asks the window manager by a message to the root window, as `leave_desktop_fullscreen` does, and
// does not wait: on return the window may not be in front yet.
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
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

// Empty when the clipboard holds no text. The result is a copy, since GLFW's own string lasts only
// until the clipboard is next read or set.
std::string NativeWindow::clipboard_text() const {
    const char* text = glfwGetClipboardString(window_);
    return text != nullptr ? text : "";
}

void NativeWindow::set_clipboard_text(const std::string& text) { glfwSetClipboardString(window_, text.c_str()); }

// Only ever brings the deadline forward: with a frame due in 5 ms, asking for 20 ms changes
// nothing and asking for 0 makes it due now. Other threads may call it, as `glfwPostEmptyEvent` is
// allowed from any thread.
void NativeWindow::request_repaint_after(std::chrono::milliseconds delay) noexcept {
    const std::int64_t due = now_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
    // A failed exchange loads the current deadline into `seen`, so the loop also ends when another
    // thread has set an earlier one.
    std::int64_t seen = due_ns_.load(std::memory_order_relaxed);
    while (due < seen && !due_ns_.compare_exchange_weak(seen, due, std::memory_order_release))
        ;
    // Wakes a thread asleep in `wait_for_any_activity`, which would otherwise sleep on until the
    // deadline it read before.
    glfwPostEmptyEvent();
}

// True once for each deadline reached: claiming it sets the deadline to INT64_MAX, so no frame is
// due until the next request.
bool NativeWindow::take_due_frame() noexcept {
    std::int64_t due = due_ns_.load(std::memory_order_acquire);
    if (due > now_ns())
        return false;
    // A deadline another thread set meanwhile is served by this frame too.
    while (!due_ns_.compare_exchange_weak(due, INT64_MAX, std::memory_order_acq_rel))
        ;
    return true;
}

void NativeWindow::wait_for_activity(std::chrono::milliseconds limit) { wait_for_any_activity({ this }, limit); }

// Returns when a window has events or wants to close, when a frame is due, or after `limit`. It
// does not say which: the caller looks at `take_events`, `close_requested` and `take_due_frame`.
void NativeWindow::wait_for_any_activity(const std::vector<NativeWindow*>& windows, std::chrono::milliseconds limit) {
    x_errors::install();
    const std::int64_t until = now_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    while (true) {
        // The earliest of the limit and all deadlines: with a limit of 100 ms and a frame due in
        // 16 ms, it sleeps 16 ms at most.
        std::int64_t wake = until;
        for (const NativeWindow* w : windows) {
            if (!w->events_.empty() || w->close_requested())
                return;
            wake = std::min(wake, w->due_ns_.load(std::memory_order_acquire));
        }
        const std::int64_t now = now_ns();
        if (wake <= now)
            return;
        // GLFW takes seconds, hence the factor. The callbacks run in here. Waking proves nothing
        // by itself, as an empty event or one for a window outside `windows` also ends the wait,
        // so the loop checks everything again.
        glfwWaitEventsTimeout(static_cast<double>(wake - now) * 1e-9);
    }
}

} // namespace orvella::editors
