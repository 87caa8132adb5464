#pragma once
/** The sequencer header above the chain row of the Pattern tab: the
    variations as pill buttons (click to edit one, right-click to name it),
    add pills for B, the fill and a new letter, the Section menu, the swing,
    the Rhythms menu and Clear. Each control runs at most one edit a frame,
    on this frame's pattern; the header keeps nothing between frames.

    Interface thread.  [ui] */

#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"

#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <string_view>

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

/** A pill of `colour` at the layout cursor, 22 high and its text plus 18
    wide (at least 28): filled when selected, else tinted and outlined.  [ui] */
editors::Response variation_pill(editors::Ui& ui, std::string_view text, editors::Rgba colour, bool selected);

/** A pill in the add colour, never selected, with `hover`; whether it was
    clicked.  [ui] */
bool add_pill(editors::Ui& ui, std::string_view text, std::string_view hover);

/** One frame of the header for `pattern`, read with `state.swing`. A rhythm
    left in `state.pending_rhythm` is written here.  [ui] */
void sequencer_header(editors::Ui& ui, InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state);

} // namespace orvella::ui::drums
