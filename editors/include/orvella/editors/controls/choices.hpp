#pragma once
// Choice and toggle controls: the controls effect editors set discrete
// parameters with (buttons for up to four choices, a drop-down for more,
// index buttons, switches, the stepped rotary selector of the tape editor),
// and two on/off buttons that are bound to nothing. None keeps state between
// frames; the value lives with the ParamAccess. Each click is written with
// `edit_widget`; choices close their undo step at once with `edit_done`.
//
// A choice parameter holds min + i for choice i; a button counts as selected
// when |value − (min + i)| < 0.5. A switch is on at 0.5 or more and writes
// exactly 1 or 0. Choice texts, index labels and tooltips taken from the
// parameter are translated here; texts from the caller are shown as given.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** Buttons for up to four choices, a drop-down for more. */
void choice_param(Ui& ui, ParamAccess& access, std::string_view id);

/** A row of selectable buttons, one per choice; `tooltips` may be shorter
    than the choices. A click writes min + j, also on the selected button. */
void choice_buttons(Ui& ui, ParamAccess& access, std::string_view id, const std::vector<std::string>& tooltips);

/** A drop-down of the choices, keyed by the access's id and `id`. */
void choice_combo(Ui& ui, ParamAccess& access, std::string_view id);

/** Toggle buttons over caller labels for a parameter holding an index; the
    parameter is not looked up. `tooltips` has at least as many entries as
    `labels`. Writes on every frame, changed only for a click on a button
    other than the current one, which closes its undo step. */
void index_buttons(Ui& ui, ParamAccess& access, std::string_view id, const std::vector<std::string>& labels,
                   const std::vector<std::string>& tooltips);

/** A caption over a row of choice buttons whose tooltips are `descriptions`. */
void captioned_choice_row(Ui& ui, std::string_view caption, ParamAccess& access, std::string_view id,
                          const std::vector<std::string>& descriptions);

/** An on/off button, at least 32 × 24. */
Response toggle_button(Ui& ui, std::string_view label, bool on);

/** A pill with a status light; a click marks the response as changed. */
Response led_toggle(Ui& ui, bool on, std::string_view label);

/** A `toggle_button` bound to a switch parameter. */
void toggle_param(Ui& ui, ParamAccess& access, std::string_view id, std::string_view label,
                  std::string_view tooltip);

/** An effect module's on/off switch with a power symbol, tinted `color`. */
void module_switch(Ui& ui, ParamAccess& access, std::string_view id, std::string_view label, Rgba color);

/** A stepped rotary selector drawn as hardware around `center`: choices fan
    out 48° apart about the top; a click on a label selects it, a click on
    the knob the next choice (after the last, the first). */
void choice_knob(Ui& ui, Painter& painter, ParamAccess& access, std::string_view id, Vec2 center,
                 std::string_view caption);

} // namespace orvella::editors
