#pragma once
/** A menu that a control opens and closes: a click on the control opens
    it below the control, a second click closes it, and it closes as the
    toolkit's menus do (a click outside it, a chosen row). The open state
    is the toolkit's, under the control's id and the menu's name.

    Interface thread only.  [ui] */

#include <orvella/editors/toolkit/ui.hpp>

#include <string_view>

namespace orvella::ui {

/** Opens or closes the menu `name` of `anchor` by its clicks and, while it
    is open, begins it (at least `min_width` points wide): true when the
    caller draws its rows now and then calls `end_anchored_menu`.  [ui] */
bool anchored_menu(editors::Ui& ui, const editors::Response& anchor, std::string_view name, float min_width);
void end_anchored_menu();

/** Whether that menu is open.  [ui] */
bool anchored_menu_open(const editors::Response& anchor, std::string_view name);

} // namespace orvella::ui
