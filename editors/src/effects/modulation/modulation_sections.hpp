#pragma once
// What goes inside the cards of the chorus, flanger and phaser editor: the
// title, a row of 44 px knobs 4 apart in the card's accent, and per card a
// switch or a row of choice buttons. A switch's click writes its other
// state and closes the undo step.
//
// Threads: [ui], inside a frame.

#include "effects/kit/section_cards.hpp"

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

namespace orvella::editors {

/** "LFO": `note` while `sync` is on, else `rate`; `depth`; `stereo`; the
    "Sync" switch. */
void lfo_section(Ui& ui, const CardBody& card, ParamAccess& params, bool sync);

/** The chorus's "Voices": `delay`, `feedback`, `tone`, then the `voices`
    buttons with a tooltip each. */
void voices_section(Ui& ui, const CardBody& card, ParamAccess& params);

/** The flanger's "Comb": the Manual knob (faded and inert while
    `through_zero` is on), `feedback`, the "Through zero" switch. */
void comb_section(Ui& ui, const CardBody& card, ParamAccess& params);

/** The phaser's "Sweep": `low`, `high`, `feedback`, then the `stages`
    buttons. */
void sweep_section(Ui& ui, const CardBody& card, ParamAccess& params);

/** The flanger's "Output": `mix` and `output`. */
void output_mix_level_section(Ui& ui, const CardBody& card, ParamAccess& params);

/** The chorus's and the phaser's "Output": `mix` alone. */
void mix_section(Ui& ui, const CardBody& card, ParamAccess& params);

/** The knob of `delay` captioned by its descriptor name, in a scope of its
    own that is disabled while `through_zero_on`. */
void manual_delay_knob(Ui& ui, bool through_zero_on, Rgba colour, ParamAccess& params);

} // namespace orvella::editors
