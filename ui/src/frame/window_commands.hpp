#pragma once
/** The commands the actions make for whole windows (full screen, out of the
    minimised state, the focus), carried out on the real windows once the
    frame's actions have run.  Interface thread.  [ui] */

#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/window/native_window.hpp"
#include "orvella/ui/frame/app.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace orvella::ui {

/** The place of the first monitor whose rectangle holds `centre` (left ≤ x
    < left + width, top ≤ y < top + height); none when no monitor does.  [any] */
std::optional<std::size_t> monitor_holding(editors::Vec2 centre, const std::vector<editors::Rect>& monitors) noexcept;

/** Carries the commands out in order, each on the main window (no pane) or
    on the pane's own window that `pane_window` finds; a command for a
    window that is not open is dropped. Full screen goes on the monitor
    holding the window's centre when the windows run under X11 and a monitor
    holds it, else on the window system's choice.  [ui] */
void apply_window_commands(const std::vector<WindowCommand>& commands, editors::NativeWindow& main,
                           const std::function<editors::NativeWindow*(Pane)>& pane_window, bool on_x11);

} // namespace orvella::ui
