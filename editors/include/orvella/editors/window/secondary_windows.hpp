#pragma once
/** Windows beside the main one: a detached pane, an insert window, the
    effect picker, the Express Mix window. Each is asked for anew in every
    frame of the main window with `secondary_window(ui, id, description,
    body)`:

    - natively, the window is a top-level window of its own (a `NativeWindow`
      with an OpenGL context sharing the main one's objects, a `Ui` of its
      own on the main window's font atlas, and a renderer), opened in the
      first frame that asks for `id`, drawn after every frame of the main
      window and between them whenever its own input or repaint falls due,
      and closed after the first main frame that does not ask for it;
    - embedded (the layer's switch, a failed open, or no layer at all, as in
      the headless harness), the same body is drawn at once in a floating
      window of the calling context under the same id.

    The body draws into the toolkit window the layer began for it (the whole
    inner area natively, the floating window's content embedded) and learns
    through `SecondaryFrame` what the window system says: its area, its
    placement and whether the user asked to close it. It decides nothing for
    the window: a close request closes nothing until the caller stops asking
    for the window.

    A body is kept between frames of the main window and may run without
    one, so it must own (or share) what it reads: no references into the
    caller's stack. Everything runs on the interface thread, one window
    after the other.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/editors/window/native_window.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

class FrameworkApp;
class GlRenderer;

/** How a secondary window opens. Title and minimum inner size follow the
    description of every frame, and so does its level (always on top or
    not); place, size and maximized state are those
    of its first frame, so the user's moves are never undone. */
struct SecondaryWindowDescription {
    std::string title{};
    /** The window's place on the desktop, in points; none: the window
        system's choice (embedded: the middle of the main window). */
    std::optional<Vec2> position{};
    Vec2 inner_size{ 400.0f, 300.0f };
    Vec2 min_inner_size{ 0.0f, 0.0f };
    bool maximized = false;
    /** Kept above the other windows of the desktop; follows every frame. */
    bool always_on_top = false;
};

/** Where a native window is, as its window system reports it. */
struct SecondaryPlacement {
    std::optional<Vec2> position{}; ///< none while the window system has not told
    Vec2 inner_size{};
    bool maximized = false;
    /** The size of the monitor the window is on (the first one while its
        place is not known), in the window's points; none when the window
        system names no monitor. */
    std::optional<Vec2> monitor{};
    friend bool operator==(const SecondaryPlacement&, const SecondaryPlacement&) = default;
};

/** The inner size a window may take on a monitor of `monitor` (in any one
    unit): the monitor less 40 across and 60 down, room for the window's
    own frame and the desktop's panels.  [any] */
Vec2 window_room_on(Vec2 monitor) noexcept;

/** What a body asked of its window in one frame; the layer carries it out
    after the body returned. */
struct SecondaryRequests {
    std::optional<Vec2> inner_size{};
    /** The earliest next frame asked for; zero: at once. */
    std::optional<std::chrono::milliseconds> repaint_after{};
};

/** One frame of a secondary window as its body sees it. */
class SecondaryFrame {
public:
    SecondaryFrame(Ui& ui, Rect area, bool embedded, bool close_requested,
                   std::optional<SecondaryPlacement> placement) noexcept
        : ui_(ui), area_(area), embedded_(embedded), close_requested_(close_requested),
          placement_(std::move(placement)) {}

    /** The context to draw with; its current toolkit window is the body's. */
    Ui& ui() const noexcept { return ui_; }
    /** The area to draw in, screen points of that context. */
    Rect area() const noexcept { return area_; }
    /** Drawn inside another window instead of a window of its own. */
    bool embedded() const noexcept { return embedded_; }
    /** The user asked to close the window in this frame (the window
        system's close, or the floating window's close control). */
    bool close_requested() const noexcept { return close_requested_; }
    /** The native window's placement; none when embedded. */
    const std::optional<SecondaryPlacement>& placement() const noexcept { return placement_; }

    /** Asks for a new inner size (a floating window takes it in its next
        frame). */
    void request_inner_size(Vec2 size) noexcept { requests_.inner_size = size; }
    /** Asks for a frame of this window at once / after `delay`; the
        earliest of several requests wins. An embedded window asks its
        host window. */
    void request_repaint() noexcept { request_repaint_after(std::chrono::milliseconds(0)); }
    void request_repaint_after(std::chrono::milliseconds delay) noexcept {
        if (!requests_.repaint_after || delay < *requests_.repaint_after)
            requests_.repaint_after = delay;
    }
    const SecondaryRequests& requests() const noexcept { return requests_; }

private:
    Ui& ui_;
    Rect area_;
    bool embedded_;
    bool close_requested_;
    std::optional<SecondaryPlacement> placement_;
    SecondaryRequests requests_{};
};

using SecondaryBody = std::function<void(SecondaryFrame&)>;

/** Asks for the secondary window `id` in this frame of the window whose
    context `ui` is: with a layer attached to `ui` that draws natively, the
    window is kept (opened when new) and `body` runs after this frame;
    otherwise `body` runs now in a floating window of `ui` named by the
    title and `id`. Calling it twice for one id in one frame keeps the
    last body.  [ui] */
void secondary_window(Ui& ui, std::string_view id, const SecondaryWindowDescription& description,
                      SecondaryBody body);

/** The native windows of one main window. `WindowSession` owns one and
    attaches it to its context, so `secondary_window` finds it.  [ui] */
class SecondaryWindows {
public:
    using Opener = std::function<Result<std::unique_ptr<NativeWindow>>(const NativeWindowOptions&)>;

    /** Windows beside `main`, drawn with the fonts and look of `main_ui`
        and opened with the class name and icon of `base`. Attaches itself
        to `main_ui`.  [ui] */
    SecondaryWindows(NativeWindow& main, Ui& main_ui, NativeWindowOptions base);
    /** Closes every window and leaves `main_ui`.  [ui] */
    ~SecondaryWindows();
    SecondaryWindows(const SecondaryWindows&) = delete;
    SecondaryWindows& operator=(const SecondaryWindows&) = delete;

    /** The layer attached to `ui`; null when none is.  [ui] */
    static SecondaryWindows* of(const Ui& ui) noexcept;

    /** On: every window is drawn inside the main one from the next frame
        (its native windows close then).  [ui] */
    void set_embedded(bool on) noexcept { embedded_ = on; }
    /** Whether new windows are drawn inside the main one: switched on, or
        the window system refused a window.  [ui] */
    bool embedded() const noexcept { return embedded_ || refused_; }
    /** How windows are opened (tests refuse some); `NativeWindow::open`
        by default.  [ui] */
    void set_opener(Opener opener) { opener_ = std::move(opener); }

    /** Whether `id` is drawn in a window of its own in this frame: natively
        on and not refused, or already open.  [ui] */
    bool draws_natively(std::string_view id) const noexcept;
    /** Keeps `id` for the main window's current frame with this
        description and body (`secondary_window` calls it).  [ui] */
    void keep(std::string_view id, const SecondaryWindowDescription& description, SecondaryBody body);

    /** After a frame of the main window: closes the windows it did not
        keep, opens the new ones (a refusal is logged once and draws the
        window inside the main one from its next frame, which is asked for
        at once), then draws every kept window in the order kept. `app`
        edits each window's input first (`raw_input_hook`) and gives the
        clear colour; it may be null.  [ui] */
    void after_main_frame(FrameworkApp* app);
    /** Between frames of the main window: draws the windows whose input,
        close request or repaint fell due.  [ui] */
    void draw_due(FrameworkApp* app);

    /** The open windows, in the order kept last.  [ui] */
    std::vector<NativeWindow*> native_windows() const;
    /** The open window of `id`; null when there is none.  [ui] */
    NativeWindow* native_window(std::string_view id) const noexcept;
    /** Its context; null when there is none.  [ui] */
    Ui* window_ui(std::string_view id) const noexcept;

    /** The main window, which embedded windows ask for their frames.  [ui] */
    NativeWindow& main_window() noexcept { return main_; }

private:
    struct Entry;
    Entry* find(std::string_view id) const noexcept;
    void draw(Entry& entry, FrameworkApp* app);
    void close(Entry& entry);

    NativeWindow& main_;
    Ui& main_ui_;
    NativeWindowOptions base_;
    Opener opener_;
    bool embedded_ = false;
    bool refused_ = false;
    std::vector<std::unique_ptr<Entry>> entries_;
};

} // namespace orvella::editors
