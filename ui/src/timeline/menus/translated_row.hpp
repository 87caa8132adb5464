#pragma once
/** The plain command row of the timeline's menus: an English text shown
    translated, no shortcut, no tick. Brought into each menu's file with a
    using-declaration.  [ui] */

#include "orvella/ui/menus/menu_rows.hpp"
#include "menus/panel_text.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <string_view>

namespace orvella::ui::timeline_menus {

/** True when clicked; then the menu chain is closed.  [ui] */
inline bool row(editors::Ui& ui, std::string_view english) {
    return menu_row(ui, panel::t(english), {}, false, true);
}

} // namespace orvella::ui::timeline_menus
