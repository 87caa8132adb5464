#pragma once
/** The drum machine editor's third tab: the parameters that act on the
    whole kit after the pads, as two rows of knob cards (dynamics, colour
    and EQ; delay, reverb and output) and a line on the pads' sends. Every
    knob is bound by parameter id through the insert's access; the tab
    keeps nothing.

    Interface thread.  [ui] */

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

/** One frame of the tab at the layout cursor over the available width.  [ui] */
void kit_effects_tab(editors::Ui& ui, InsertParamHost& host);

} // namespace orvella::ui::drums
