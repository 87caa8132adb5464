#pragma once
/** Top-level windows of the program over GLFW (X11): opening with the
    program's options, each window's own list of input events, the clipboard
    and repaint deadlines that any thread may bring forward.

    A `NativeWindow` is made, used and dropped on the interface thread; only
    `request_repaint` and `request_repaint_after` may be called from others.
    The window system is started with the first window and ended with the
    last.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/geometry.hpp"
#include "orvella/editors/ui.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct GLFWwindow;

namespace orvella::editors {

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels{}; ///< rows top to bottom, 4 bytes a pixel
};

struct NativeWindowOptions {
    std::string title{};
    std::string app_id{}; ///< the X11 class (and instance) name
    Vec2 size{ 1280, 800 };
    Vec2 min_size{ 0, 0 };
    std::optional<Vec2> position{};
    bool maximized = false;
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

    /** The events that arrived since the last call, oldest first.  [ui] */
    std::vector<InputEvent> take_events();
    bool close_requested() const noexcept { return close_requested_; }
    bool focused() const;

    Vec2 inner_size() const;
    std::optional<Vec2> position() const;
    bool maximized() const;
    void maximize();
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

    GLFWwindow* handle() const noexcept { return window_; }

private:
    explicit NativeWindow(GLFWwindow* window) noexcept : window_(window) {}
    static void install_callbacks(GLFWwindow* window);
    friend struct NativeWindowCallbacks;

    GLFWwindow* window_;
    std::vector<InputEvent> events_{};
    Modifiers modifiers_{};
    Vec2 pointer_{};
    bool close_requested_ = false;
    /** Nanoseconds of the steady clock; max: nothing due. */
    std::atomic<std::int64_t> due_ns_{ INT64_MAX };
};

} // namespace orvella::editors
