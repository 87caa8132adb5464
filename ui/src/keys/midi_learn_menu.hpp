#pragma once
/** The right-click menu of every learnable control (faders, pan knobs,
    effect and instrument parameters, preset steps): "MIDI learn" arms the
    document to bind the next controller moved to the control, and, when the
    control is bound, "Forget MIDI mapping (CC {controller}, ch {channel})"
    drops the binding. Callers may add their own entries after these. The
    menu keeps no state; learning, finding and forgetting are the
    document's.  [ui] */

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/editors/controls/param_access.hpp"
#include "orvella/editors/toolkit/ui.hpp"

namespace orvella::ui {

class Document;

/** The learnable control a menu belongs to: its owner, what it moves and the
    range a learned controller sweeps (a parameter's own minimum and
    maximum, -60..+12 for a level fader, -1..+1 for a pan knob, 0..1 for a
    preset step). */
struct LearnableControl {
    ChainOwner owner{};
    AutomationTarget target{};
    float min = 0.0f;
    float max = 1.0f;
};

/** The menu's entries, drawn inside the open menu once a frame; a choice
    acts at once and closes the menu. The binding is looked up before the
    entries, so a forgotten one is gone from the next frame.  [ui] */
void midi_learn_menu(editors::Ui& ui, Document& document, const LearnableControl& control,
                     const editors::ExtraMenu& extra = editors::no_extra_menu());

/** Makes the menu the right-click menu of a control's response: a secondary
    click opens it at the pointer, and while it is open its entries are
    drawn.  [ui] */
void attach_midi_learn_menu(editors::Ui& ui, const editors::Response& response, Document& document,
                            const LearnableControl& control,
                            const editors::ExtraMenu& extra = editors::no_extra_menu());

} // namespace orvella::ui
