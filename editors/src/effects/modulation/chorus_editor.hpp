#pragma once
// The row of cards the chorus, the flanger and the phaser share: "LFO",
// then the effect's own card ("Voices", "Comb" or "Sweep"), then "Output",
// in the section cards' row (equal heights, the width shared out from the
// previous pass).
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string_view>

namespace orvella::editors {

/** The three cards of `processor_id` ("flanger", "phaser"; any other id is
    the chorus) at the cursor; `sync` tells the LFO card which rate knob to
    show. */
void show_chorus_editor(Ui& ui, ParamAccess& params, bool sync, std::string_view processor_id);

} // namespace orvella::editors
