#pragma once
/** The right-click menu of one step of the drum step grid: the roll, flam,
    chance and velocity of one voice on one step of the bar shown, written
    into that step of every bar of the variation shown as one undo step
    "Steps", or the step removed there. The menu keeps no state: it reads
    the cell from the notes each frame, so it always shows what the pattern
    holds; opening it on an empty step sets the step.

    Interface thread, inside the open context menu.  [ui] */

#include "orvella/ui/effect_windows/drums/pattern_tab.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

/** What the grid hands its step menu for one drawing. */
struct StepMenuItems {
    const ShownBars& shown;
    const NoteList& notes;
    const StepGrid& grid;
    double swing = 50.0;
    const std::vector<std::uint8_t>& bar_ids; ///< written back unchanged
    InsertParamHost& host;
    std::uint64_t clip = 0;
};

/** One drawing of the menu of `step`; closes the menu and clears `step`
    when it holds nothing or the step is removed.  [ui] */
void step_menu_content(editors::Ui& ui, std::optional<StepRef>& step, const StepMenuItems& items);

/** The rows Roll, Flam, Chance and Velocity of choice buttons, each with
    the button of the cell's value selected (none for another value); a
    click on another value sets that field of `cell`.  [ui] */
void step_options_grid(editors::Ui& ui, StepCell& cell);

} // namespace orvella::ui::drums
