#pragma once
// Room window/: the native window over GLFW, the frame loop, secondary
// windows and the OpenGL renderer with its kept layers. What a frame draws
// is controls/ and paint/; the toolkit context it draws through is toolkit/.

/** The frame loop of a top-level window: the program's object is called
    for each frame, which runs when input arrived or a repaint fell due, and
    is drawn through OpenGL 3.

    `WindowSession` owns the window, its toolkit context and its renderer;
    `run_app` opens one, hands it to the object that `create` makes and runs
    frames until the window closes. Everything runs on the interface thread.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/editors/window/gl_renderer.hpp"
#include "orvella/editors/window/native_window.hpp"
#include "orvella/editors/window/secondary_windows.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orvella::editors {

/** What the loop calls on the program's object, in this order each frame:
    `raw_input_hook`, `logic`, `ui`; `on_exit` once after the last. */
class FrameworkApp {
public:
    virtual ~FrameworkApp() = default;
    /** Edits a window's input before its frame sees it: the main window's
        and each secondary window's, told apart by `window`.  [ui] */
    virtual void raw_input_hook(std::uint64_t window, bool focused, std::vector<InputEvent>& events) {
        (void)window;
        (void)focused;
        (void)events;
    }
    /** The frame's work before drawing.  [ui] */
    virtual void logic(Ui& ui, NativeWindow& window) {
        (void)ui;
        (void)window;
    }
    /** Draws the frame. A close the user asked for ends the loop after this
        call unless it called `NativeWindow::cancel_close`.  [ui] */
    virtual void ui(Ui& ui, NativeWindow& window) = 0;
    virtual void on_exit() {}
    /** Straight RGBA, 0..1, under everything drawn.  [any] */
    virtual std::array<float, 4> clear_color() const { return { 0.0f, 0.0f, 0.0f, 1.0f }; }
};

class WindowSession {
public:
    /** Opens the window and makes its context current; with `fonts` shared
        with other windows (a set of its own when null).  [ui] */
    static Result<std::unique_ptr<WindowSession>> open(const NativeWindowOptions& options,
                                                       std::shared_ptr<SharedFonts> fonts = nullptr);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    NativeWindow& window() noexcept { return *window_; }
    Ui& ui() noexcept { return *ui_; }
    GlRenderer& renderer() noexcept { return *renderer_; }
    /** The windows `app` asks for beside this one (`secondary_window`).  [ui] */
    SecondaryWindows& secondary_windows() noexcept { return *secondary_; }

    /** Runs one frame of `app` with the input that arrived, draws it and
        shows it (a frame that would draw exactly what the window shows
        draws nothing), then the secondary windows it asked for.  [ui] */
    void frame(FrameworkApp& app);
    /** Runs frames while the window stays open: at once, then whenever input
        arrives or a repaint falls due; a secondary window's own input or
        repaint draws that window alone.  [ui] */
    void run(FrameworkApp& app);
    /** One turn of `run`: waits at most `limit` for input, a due repaint or
        a close request in this window or a secondary one, runs this
        window's frame when it has one of them, then draws the secondary
        windows that have. True when this window's frame ran; `run` ends
        after one that left a close standing.  [ui] */
    bool turn(FrameworkApp& app, std::chrono::milliseconds limit);

private:
    WindowSession() = default;

    std::unique_ptr<NativeWindow> window_;
    std::unique_ptr<Ui> ui_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<SecondaryWindows> secondary_;
    NativeWindow::Clock::time_point last_frame_{};
    std::vector<NativeWindow*> watched_{}; ///< the windows a turn waits on
};

using AppCreator = std::function<std::unique_ptr<FrameworkApp>(WindowSession&)>;

/** Opens the window, makes the program's object with `create` and runs it
    until the window closes, then calls its `on_exit`. Fails only when the
    window cannot open or draw.  [ui] */
Status<> run_app(const NativeWindowOptions& options, const AppCreator& create);

} // namespace orvella::editors
