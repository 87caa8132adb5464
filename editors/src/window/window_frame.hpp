#pragma once
/** One frame of a top-level window of the program, the same for the main
    window and the windows beside it: the input that arrived, edited first,
    the toolkit frame around the drawing, and the frame shown unless it
    would show exactly what the window shows.  [ui] */

#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/editors/window/gl_renderer.hpp"
#include "orvella/editors/window/native_window.hpp"

#include <array>
#include <functional>
#include <vector>

namespace orvella::editors {

/** Runs one frame of `window` with its context made current: `edit_input`
    sees the window's events before `ui` does, `draw` runs between the
    toolkit frame's begin and end. `last_frame` times the frame. With
    `sizes_from_events` the frame takes the window's size and focus as its
    events last told them (`NativeWindow::reported`), otherwise it asks the
    server: a window whose body sizes it to its content and tells a resize
    by hand from its own by the size it finds must see its own resize at
    once.  [ui] */
void run_window_frame(NativeWindow& window, Ui& ui, GlRenderer& renderer, NativeWindow::Clock::time_point& last_frame,
                      const std::function<void(std::vector<InputEvent>&)>& edit_input,
                      const std::function<void()>& draw, const std::array<float, 4>& clear,
                      bool sizes_from_events);

} // namespace orvella::editors
