/*
 * Resolves each command to a window first and then acts on it, running the monitor search only
 * when full screen is switched on under X11.
 */
#include "frame/window_commands.hpp"

namespace orvella::ui {

std::optional<std::size_t> monitor_holding(editors::Vec2 centre, const std::vector<editors::Rect>& monitors) noexcept {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const editors::Rect& m = monitors[i];
        // The right and bottom edges are left out so that adjoining monitors cannot both match:
        // with spans 0 to 1920 and 1920 to 3840, x = 1920 falls to the second.
        if (centre.x >= m.min.x && centre.x < m.max.x && centre.y >= m.min.y && centre.y < m.max.y)
            return i;
    }
    return std::nullopt;
}

void apply_window_commands(const std::vector<WindowCommand>& commands, editors::NativeWindow& main,
                           const std::function<editors::NativeWindow*(Pane)>& pane_window, bool on_x11) {
    for (const WindowCommand& command : commands) {
        editors::NativeWindow* window = &main;
        // Calling an empty std::function throws, so without a `pane_window` a pane's command ends
        // up with no window and is skipped.
        if (command.window)
            window = pane_window ? pane_window(*command.window) : nullptr;
        if (window == nullptr)
            continue;
        switch (command.kind) {
        case WindowCommand::Kind::Restore: window->restore(); break;
        case WindowCommand::Kind::Focus: window->focus(); break;
        case WindowCommand::Kind::Fullscreen: {
            std::optional<std::size_t> monitor;
            if (command.on && on_x11)
                monitor = monitor_holding(window->outer_rect().center(), editors::NativeWindow::monitors());
            window->set_fullscreen(command.on, monitor);
            break;
        }
        }
    }
}

} // namespace orvella::ui
