#pragma once
/** The rows every menu of the window is made of (the menu bar's menus and
    submenus, context menus, popups): a command row, a row that shows an
    on/off state, a dimmed caption, a submenu title, and the style of the
    menu bar's own titles. A row never runs its command: a click appends the
    action to the frame's list, which the frame runs after the whole window
    has been drawn, and closes the menu together with the menus it was
    opened from. Rows keep nothing between frames; each shows the shortcut
    of its action from the bindings in force when it is drawn.

    Interface thread only, inside a toolkit window or popup.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/keymap.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ImGuiStyle;

namespace orvella::editors {
class Ui;
struct Visuals;
}

namespace orvella::ui {

/** What every row needs to show shortcuts, handed unchanged through each
    menu and submenu body: the key bindings in keymap order and the display
    style (off: "Ctrl+Shift+Z", on: "⌘⇧Z"). Borrowed for one frame. */
struct MenuKeys {
    std::span<const Binding> bindings{};
    bool symbols = false;
};

/** The tint of a ticked row, a quarter of the selection colour over the
    menu's fill; its left edge carries a 3-point bar of the selection
    colour itself, which no hovered row shows.  [any] */
editors::Rgba ticked_row_fill(const editors::Visuals& visuals) noexcept;

/** The font menu texts are painted in: the body family at the toolkit's
    current size, so a text fills the room the toolkit lays out for it.  [ui] */
editors::FontId menu_text_font(const editors::Ui& ui);

/** The text of an action's first binding in keymap order; empty when it has
    none.  [any] */
std::string action_shortcut_text(const MenuKeys& keys, Action action);
/** The same in words, for lists that show no symbols.  [any] */
inline std::string action_shortcut_text(const Keymap& keymap, Action action) {
    return action_shortcut_text(MenuKeys{ keymap.bindings, false }, action);
}

/** A command row: `text` as given (callers translate it), or the action's
    label through `tr` without one; the shortcut at the right in the weak
    text colour. Not enabled: greyed and inert. A click appends the action to
    `chosen` and closes the menu chain. True when clicked.  [ui] */
bool menu_action_row(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, Action action,
                     std::optional<std::string_view> text = std::nullopt, bool enabled = true);

/** A row that shows a state: the action's translated label, drawn in the
    selected look (the selection colour, no tick) while `ticked`; always
    enabled. Clicking changes nothing by itself: the state shows once the
    action has run.  [ui] */
bool menu_check_row(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, Action action, bool ticked);

/** As `menu_check_row`, showing `text` (already translated) instead.  [ui] */
bool menu_check_row_text(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, Action action,
                         bool ticked, std::string_view text);

/** The row all of the above draw, for rows that stand for no action (a
    recent project): as wide as the menu, `text` 2 points in from its left
    edge and as high as the text, `shortcut` right-aligned in the weak text
    colour. True when clicked with the primary button or activated from the
    keyboard; then the menu chain is closed.  [ui] */
bool menu_row(editors::Ui& ui, std::string_view text, std::string_view shortcut, bool ticked, bool enabled);

/** A row of a choice shown inside a menu that stays open after it (a
    track's console, whose amount follows in the same menu): the look of
    `menu_row` without shortcut, `text` in `colour` when given, else in the
    text colour. True when clicked; the menu stays open.  [ui] */
bool menu_choice_row(editors::Ui& ui, std::string_view text, bool selected, std::optional<editors::Rgba> colour);

/** A plain label in the weak text colour that nothing can click ("No recent
    projects", "Selected tracks").  [ui] */
void menu_caption(editors::Ui& ui, std::string_view text);

/** A submenu's title row (`title` already translated, an arrow at the
    right, padded as the rows are); while its submenu is open the caller
    draws the body, then calls `end_submenu`. When the submenu opens and
    closes is the toolkit's menu behaviour.  [ui] */
bool begin_submenu(editors::Ui& ui, std::string_view title);
void end_submenu();

template <class Body>
void menu_submenu(editors::Ui& ui, std::string_view title, Body&& body) {
    if (!begin_submenu(ui, title))
        return;
    body();
    end_submenu();
}

/** Closes the menu being drawn together with the menus it was opened from,
    for a body that ends its menu itself (a choice that is no row). Drawn
    outside any menu there is nothing to close: the call leaves a warning
    in the log and returns false.  [ui] */
bool close_menu(editors::Ui& ui);

/** The look of the menu bar's own titles, changed in place: buttons padded
    9 by 4 points, 2 points apart (the vertical spacing kept), no outline in
    any state and no background while inactive. The menus that open from the
    bar keep the toolkit's own look.  [any] */
void menu_bar_style(ImGuiStyle& style);

} // namespace orvella::ui
