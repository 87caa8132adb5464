#pragma once
/** What the insert window's body draws for a drum trigger: it works out
    the drum from `kind`, keeps the meter histories the hit display draws
    (stamped with the toolkit's clock, four seconds and a little more), puts
    the trigger editor into its card, runs the own sound dialog while a
    sound is being added, and asks for a frame every frame so that the
    display keeps scrolling. Interface thread, inside the insert window's
    frame.  [ui] */

#include "effect_windows/trigger/trigger_editor_state.hpp"

#include "orvella/editors/toolkit/ui.hpp"

#include <cstddef>
#include <span>

namespace orvella::ui {
class FileDialogs;
class InsertParamHost;
}

namespace orvella::ui::trigger {

/** How long the histories reach back, seconds. */
inline constexpr double k_history_seconds = 4.2;

/** The drum of a trigger insert: its `kind` rounded (halves away from
    zero), 1 and up the snare; the kick without the parameter.  [ui] */
std::size_t trigger_host_kind(const InsertParamHost& host);

/** One frame of meters at `now`: with two or more, a level entry (0
    "Input", 1 "Detection"); with four, a hit when "Hits" (2) moved since
    the last frame, with "Velocity" (3), and the count kept; then entries
    older than 4.2 s dropped. Fewer than four leave the count alone.  [any] */
void record_trigger_meters(TriggerEditorState& state, std::span<const float> meters, double now);

/** One frame of the host at the layout cursor. `meters` is the window's
    copy of the processor's four; `dialogs` may be null (the own sound
    dialog's chooser then opens nothing).  [ui] */
void trigger_editor_host(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters,
                         TriggerEditorState& state, FileDialogs* dialogs);

} // namespace orvella::ui::trigger
