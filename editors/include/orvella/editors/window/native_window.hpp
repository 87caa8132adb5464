#pragma once
/** Top-level windows of the program over GLFW (X11): opening with the
    program's options, each window's own list of input events, the clipboard
    and repaint deadlines that any thread may bring forward.

    A `NativeWindow` is made, used and dropped on the interface thread; only
    `request_repaint` and `request_repaint_after` may be called from others.
    The window system is started with the first window and ended with the
    last.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct GLFWwindow;

namespace orvella::editors {

struct NativeWindowOptions {
    std::string title{};
    std::string app_id{}; ///< the X11 class (and instance) name
    Vec2 size{ 1280, 800 };
    Vec2 min_size{ 0, 0 };
    std::optional<Vec2> position{};
    bool maximized = false;
    /** Kept above the other windows of the desktop (the window manager's
        floating level). */
    bool always_on_top = false;
    bool visible = true;
    std::optional<RgbaPicture> icon{};
};

class NativeWindow {
public:
    using Clock = std::chrono::steady_clock;

    /** Opens a window with an OpenGL 3.3 core context; the failure text says
        why (no display, no OpenGL).  [ui] */
    static Result<std::unique_ptr<NativeWindow>> open(const NativeWindowOptions& options);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    /** The events that arrived since the last call, oldest first: pointer,
        buttons, wheel, modifier states, keys (with Ctrl+C, X and V turned
        into copy, cut and paste events), typed text, dropped files and the
        picture asked for.  [ui] */
    std::vector<InputEvent> take_events();
    bool has_events() const noexcept { return !events_.empty(); }
    /** The user asked to close the window (it stays until dropped), or
        another program destroyed it. */
    bool close_requested() const noexcept { return close_requested_ || gone(); }
    /** The window system no longer has the window (another program
        destroyed it): nothing more is asked of the server about it or drawn
        into it, and it stays asked to close.  [ui] */
    bool gone() const noexcept;
    /** Keeps the window open after a close the user asked for.  [ui] */
    void cancel_close() noexcept { close_requested_ = false; }
    /** Asks for the window to close, as the user would.  [ui] */
    void close() noexcept { close_requested_ = true; }
    /** Whether the window has the keyboard focus, asked of the window
        system (a round trip to the X server).  [ui] */
    bool focused() const;

    /** What the window system last told of the window, when it opened and
        then in its events (taken in as they are processed): a frame reads
        its size and focus here rather than asking the server each time. */
    struct Reported {
        Vec2 inner_size{};
        int framebuffer_width = 0;
        int framebuffer_height = 0;
        bool focused = false;
    };
    const Reported& reported() const noexcept { return reported_; }

    /** The inner size, asked of the window system.  [ui] */
    Vec2 inner_size() const;
    /** Asks the window system for a new inner size.  [ui] */
    void set_inner_size(Vec2 size);
    /** The smallest inner size the user may make the window (0: no limit).  [ui] */
    void set_min_inner_size(Vec2 size);
    std::optional<Vec2> position() const;
    bool maximized() const;
    void maximize();
    /** Whether the window covers its screen (a monitor given to the window
        system, or the window manager's full-screen state).  [ui] */
    bool fullscreen() const;
    /** Puts the window full screen on the monitor at `monitor` of
        `monitors()` (none, or a place no monitor has: the primary one), or
        back into the place and size it had before.  [ui] */
    void set_fullscreen(bool on, std::optional<std::size_t> monitor = std::nullopt);
    /** The window's rectangle with its frame, in pixels of the desktop.  [ui] */
    Rect outer_rect() const;
    /** The window system's pixels per point for the window (its content
        scale across).  [ui] */
    float content_scale() const;
    /** Brings a minimised window back; a shown one stays as it is.  [ui] */
    void restore();
    /** Puts the window on the level above the other windows of the
        desktop, or back on the normal one.  [ui] */
    void set_always_on_top(bool on);
    /** Whether the window asked to be kept above the others.  [ui] */
    bool always_on_top() const;
    /** Asks for the keyboard focus, as the window manager allows.  [ui] */
    void focus();
    /** The rectangles of the desktop's monitors in pixels, the primary one
        first (an empty one for a monitor without a mode); empty while no
        window is open.  [ui] */
    static std::vector<Rect> monitors();
    /** Shows `icon` while the pointer is over the window.  [ui] */
    void set_cursor(CursorIcon icon);
    /** Asks for a picture of the next frame drawn; it arrives as a picture
        event with the events after that frame.  [ui] */
    void request_picture() noexcept { picture_requested_ = true; }
    bool picture_requested() const noexcept { return picture_requested_; }
    /** Whether the window system lost what the window showed (it was
        uncovered, shown again, resized) since the last call; the frame that
        asks must draw in full.  [ui] */
    bool take_damage() noexcept { return std::exchange(damaged_, false); }
    /** Reads the frame just drawn into a picture event when one was asked
        for; the window's context must be current, before the buffers swap.  [ui] */
    void capture_picture_if_requested();
    void set_title(const std::string& title);
    /** The X11 id of the window; 0 when it has none.  [ui] */
    std::uint64_t host_window_id() const;
    /** Asks the window manager to bring the window forward.  [ui] */
    void raise_host_window();

    std::string clipboard_text() const;
    void set_clipboard_text(const std::string& text);

    /** The next frame is due at once / after `delay` (earlier deadlines are
        kept). Wakes a waiting interface thread.  [any] */
    void request_repaint() noexcept { request_repaint_after(std::chrono::milliseconds(0)); }
    void request_repaint_after(std::chrono::milliseconds delay) noexcept;
    /** Takes the due deadline: true when a frame is due now (and clears it).  [ui] */
    bool take_due_frame() noexcept;
    /** Processes window events until a frame is due, an event arrived or
        `limit` passed.  [ui] */
    void wait_for_activity(std::chrono::milliseconds limit);
    /** The same for several windows of the program: returns when one of
        them has a frame due, an event or a close request, or `limit`
        passed.  [ui] */
    static void wait_for_any_activity(const std::vector<NativeWindow*>& windows, std::chrono::milliseconds limit);

    GLFWwindow* handle() const noexcept { return window_; }

private:
    explicit NativeWindow(GLFWwindow* window) noexcept : window_(window) {}
    static void install_callbacks(GLFWwindow* window);
    void leave_desktop_fullscreen();
    friend struct NativeWindowCallbacks;

    GLFWwindow* window_;
    unsigned long x_id_ = 0;
    mutable bool gone_ = false;
    std::vector<InputEvent> events_{};
    Modifiers modifiers_{};
    /** Key codes whose press became a clipboard event: their release is dropped too. */
    std::vector<int> clipboard_keys_{};
    bool picture_requested_ = false;
    bool damaged_ = true; ///< nothing drawn yet
    CursorIcon cursor_ = CursorIcon::Default;
    unsigned long x_cursor_ = 0;
    /** The place and size the window had before it went full screen. */
    std::optional<Rect> windowed_{};
    bool windowed_maximized_ = false;
    /** Known full-screen state; forgotten when the window's size changes. */
    mutable std::optional<bool> fullscreen_{};
    Vec2 pointer_{};
    Reported reported_{};
    bool close_requested_ = false;
    /** Nanoseconds of the steady clock; max: nothing due. */
    std::atomic<std::int64_t> due_ns_{ INT64_MAX };
};

} // namespace orvella::editors
