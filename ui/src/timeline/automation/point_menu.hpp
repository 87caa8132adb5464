#pragma once
/** The lane editor's point menu (curve shape, typed value, deleting) and its
    value entry popup.

    Threads: [ui], inside `automation_lane_ui`. */

#include "timeline/automation/lane_gestures.hpp"

#include <optional>
#include <string>

namespace orvella::ui::lane_editor {

/** The rows of the lane's context menu for the view's menu target; the menu
    closes at once when the target is of another lane or none.  [ui] */
void automation_point_menu(const LaneCall& call);

/** The body of the value entry: the caption, the field (given the keyboard
    focus once), and the warning while the text is no value of the lane.
    `value` is set when Enter committed a value; `close` when Enter or
    Escape ends the entry.  [ui] */
void value_entry_ui(editors::Ui& ui, std::string& text, bool& focus_given, const AutomationTargetInfo& info,
                    const editors::FrameInput& input, std::optional<float>& value, bool& close);

/** The open value entry of this lane in its popup beside where it was asked
    for, and the point's new value as one undo step when one was typed.  [ui] */
void value_entry_popup(const LaneCall& call);

} // namespace orvella::ui::lane_editor
