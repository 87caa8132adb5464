#pragma once
// Whether the App's window counts as an X11 one, kept for one scope.

#include "orvella/ui/frame/run_window.hpp"

#include <optional>

namespace orvella::ui::test {

/** The App's word on its window being an X11 one as the scope found it,
    put back at the scope's end; with a value, that word for the scope.
    `run_window` says it once for the whole process, so a test after one
    that ran the window would take itself for an X11 window and ask
    whatever server DISPLAY names for its monitors.  [ui] */
class WindowOnX11Kept {
public:
    explicit WindowOnX11Kept(std::optional<bool> on_x11 = std::nullopt) {
        if (on_x11)
            set_window_on_x11(*on_x11);
    }
    ~WindowOnX11Kept() { set_window_on_x11(found_); }
    WindowOnX11Kept(const WindowOnX11Kept&) = delete;
    WindowOnX11Kept& operator=(const WindowOnX11Kept&) = delete;

private:
    bool found_ = window_on_x11();
};

} // namespace orvella::ui::test
