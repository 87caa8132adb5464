#pragma once
/** The context menu of one bar cell of the chain row: what the bar plays
    (a variation the pattern already uses, or a new B, fill or letter) and
    the renaming of the variation it plays. The menu only fills the two
    result slots of its context; the chain row applies them after drawing
    it, so nothing changes while the menu is drawn.

    Interface thread, inside the open context menu.  [ui] */

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui::drums {

/** What the chain row hands the menu for one drawing; both slots are
    empty before it. */
struct BarMenuContext {
    const std::vector<std::uint8_t>& chain;   ///< the value of every bar
    const std::vector<std::uint8_t>& used;    ///< `used_variations` of the chain
    std::uint8_t bar_value = 0;               ///< what the right-clicked bar plays
    const std::map<std::uint8_t, std::string>& names;
    std::map<std::uint8_t, std::string>& typed_names;
    /** What the bar is to play from now on. */
    std::optional<std::uint8_t> bar_choice{};
    /** The name chosen for the bar's variation; no name: back to its letter. */
    std::optional<std::pair<std::uint8_t, std::optional<std::string>>> rename_request{};
};

/** One drawing of the menu: the caption, one row per used variation (the
    bar's own selected), the "Rename {name}" submenu holding the name menu,
    then "New: B", "New: Fill" and "New: {letter}" for what no bar plays
    yet. A row or a new-variation button fills `bar_choice` and closes the
    menu.  [ui] */
void bar_menu(editors::Ui& ui, BarMenuContext& context);

} // namespace orvella::ui::drums
