#pragma once
/** The duties that close every frame of the main window: maximize it shortly
    after start, remember where it is, store the pane layout when it changed,
    publish whether the interface holds the keyboard (raising the window when
    it does) and ask for the next frame.

    Runs on the interface thread. The window system and the clock are reached
    through `FrameHost`, so the sequence runs the same with a real window and
    with a scripted one.  [ui] */

#include "orvella/ui/prefs/preferences.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvella::ui {

/** What the end of a frame needs of the window and the clock. */
class FrameHost {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~FrameHost() = default;
    virtual Clock::time_point now() const = 0;
    /** The main window's current placement; none while the window system
        has not told yet. */
    virtual std::optional<WindowState> viewport_window_state(const std::optional<WindowState>& stored) const = 0;
    /** The toolkit wants the keyboard, a widget of the main window holds its
        focus, or a floating layer is shown there. */
    virtual bool keyboard_wanted() const = 0;
    virtual void maximize() = 0;
    virtual void repaint() = 0;
    virtual void repaint_after(std::chrono::milliseconds delay) = 0;
    /** Asks the window manager to bring the main window forward. */
    virtual void raise_host_window() = 0;
};

/** The application object's part of the sequence. */
struct FrameHousekeeping {
    std::uint8_t maximize_countdown = 0;
    FrameHost::Clock::time_point last_layout_check{};
    std::optional<std::string> saved_layout_text{};
    std::uint8_t keyboard_frames = 0;
};

/** The current layout text and the store that writes it with the
    preferences (it also updates `saved_layout_text`). */
struct LayoutStore {
    std::function<std::optional<std::string>()> layout_text;
    std::function<void(std::optional<std::string>)> save_layout;
};

/** Runs the end of one frame. `window` (the stored placement) changes in
    memory only; it reaches the file with the next store of the preferences.  [ui] */
void end_frame(FrameHousekeeping& state, std::optional<WindowState>& window, FrameHost& host,
               const LayoutStore& layout, std::chrono::milliseconds repaint_delay);

/** Whether the interface held the keyboard at the end of the last frame;
    single keys of the transport and the browsers wait while it does.  [ui] */
bool keyboard_taken() noexcept;

} // namespace orvella::ui
