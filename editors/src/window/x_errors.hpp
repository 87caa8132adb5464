#pragma once
// The program's own X error handler. Xlib's default one ends the process on
// any error, so a window destroyed by another program (a window manager's
// kill, `xdotool windowclose`) took the whole program with it at the next
// request about that window. Here an error is logged and the program goes
// on; a window the server no longer knows is remembered as gone, so that
// its owner can close its state.  [ui]

struct _XDisplay;

namespace orvella::editors::x_errors {

/** Makes the program's handler the one Xlib calls. Again after the window
    system's library set up a window: it puts Xlib's default one back.  [ui] */
void install();

/** Whether an error told that the window `id` no longer exists.  [any] */
bool window_gone(unsigned long id) noexcept;

/** Forgets `id` once its window is dropped (the server may hand the id out
    again).  [any] */
void forget(unsigned long id) noexcept;

} // namespace orvella::editors::x_errors
