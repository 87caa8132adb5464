#pragma once
/** The main window's start and its loop: `run_window` opens the window with
    the application object's start values (size, place, title, class, icon,
    minimum size) and runs the object's frames until the window closes.

    Everything here runs on the interface thread.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/editors/window/window_loop.hpp"
#include "orvella/ui/frame/app.hpp"

#include <memory>

namespace orvella::ui {

/** Opens the main window and runs `app` in it until the window closes; then
    runs its exit duties and drops it. Fails when no window opens (no
    display, no OpenGL 3.3), with the window system's text, and when a
    picture run could not write its picture (logged when it failed).  [ui] */
Status<> run_window(App app);

/** The frames of the main window as the loop calls them: the application
    object, moved into its own box, fed the window's input and asked to draw
    and close each frame.  [ui] */
std::unique_ptr<editors::FrameworkApp> main_window_frames(App app, editors::WindowSession& session);

/** Whether the main window is full screen in this frame's input; false
    when it is windowed or its window does not say.  [ui] */
bool viewport_fullscreen(const editors::Ui& ui) noexcept;

/** Whether the main window uses X11: set once by `run_window` before the
    loop starts, false until then.  [ui] */
bool window_on_x11() noexcept;
/** Says whether the window the App draws in uses X11, for a window opened
    other than by `run_window` (a test's own window); before any frame.  [ui] */
void set_window_on_x11(bool on_x11) noexcept;

} // namespace orvella::ui
