#pragma once
/** The body of a pane's own window, run in every frame of that window: its
    shortcut keys become actions of the main window, the pane is drawn from
    the program's own state, its placement is reported per pane kind, a close
    is reported to the main window, and the panes with moving meters and
    playheads keep repainting. It keeps nothing between frames but what it
    writes into the shared state. Interface thread.  [ui] */

#include "orvella/editors/window/secondary_windows.hpp"
#include "orvella/ui/keys/ui_shared.hpp"
#include "orvella/ui/panes/tile_layout.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvella::ui {

/** Draws a detached pane's content in the area given; sets the flag when the
    main window has work to do at once. */
using DetachedPaneDrawing = std::function<void(editors::Ui&, TileRect area, bool& activity)>;

/** What the main window gives a pane's window when it asks for it. */
struct DetachedPaneWindow {
    /** Where the window opened; used while no placement of its kind is
        reported. */
    WindowState initial_placement{};
    DetachedPaneDrawing draw{};
    std::shared_ptr<UiSharedCell> shared{};
    Pane kind = Pane::Mixer;
};

/** A pane's window repaints on the main window's rhythm: its delay, or
    33 ms before the main window wrote one.  [any] */
inline constexpr std::chrono::milliseconds k_detached_repaint_fallback{ 33 };

/** One frame of a pane's window, in this order: unless the main window
    holds the keyboard, the key presses bound in the shared keymap are taken
    out of the window's input and queued for the main window; the pane is
    drawn in the window's area with the shared state not borrowed; the
    placement (`viewport_window_state`) replaces every entry of its kind in
    the reports; a close the user asked for appends the kind to the closed
    panes. Queued actions, a close or the pane's activity wake the main
    window at once; Mixer, Piano roll and Rack ask for their own next frame
    after the main window's repaint delay. A busy shared state skips the
    steps that need it.  [ui] */
void detached_window_viewport(const DetachedPaneWindow& window, editors::SecondaryFrame& frame);

/** The window's placement for the record: its position when known (else the
    previous one), its inner size rounded to whole pixels (the previous size
    while maximized) and whether it is maximized; none embedded or when the
    size is not positive.  [any] */
std::optional<WindowState> viewport_window_state(const editors::SecondaryFrame& frame, const WindowState& previous);

} // namespace orvella::ui
