#pragma once
// The two menus of the mixer that hand their choice to the application's
// action dispatch instead of editing the project: the add-track menu (the
// tool bar's Add and the strips' background) and the master strip's side
// menu. A chosen row queues its action for the next logic step and closes
// the menu.  [ui]

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <vector>

namespace orvella::ui {

/** The master strip's side menu inside a menu the caller opened: the row
    that moves the master to the other side queues `MasterOnLeft` and
    closes the menu.  [ui] */
void master_side_menu(editors::Ui& ui, bool master_left, std::vector<Action>& actions);

/** The add-track rows inside a menu the caller opened: each queues its
    action in `actions` and closes the menu.  [ui] */
void add_track_menu(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& actions);

} // namespace orvella::ui
