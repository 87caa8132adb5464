#pragma once
/** The menu bar of the main window: the menus File to Help with their
    submenus, the "Audio settings" control and, at the right end, the status
    area (program name, logo, assistants indicator, new-version button).
    Rows only append action ids to the frame's list; what the bar reports
    (the audio settings, a recent project) the frame applies after it.

    Interface thread only, inside a toolkit window.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/keymap.hpp"

#include <orvella/editors/rgba.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** The program's version, shown in the status area. */
inline constexpr std::string_view k_program_version = "0.2.0";
/** The colour of an active state. */
inline constexpr editors::Rgba k_active_green = editors::Rgba::rgb(86, 196, 110);

/** The bodies of the submenus drawn from lists of their own. */
enum class SubmenuBody : std::uint8_t {
    Rows, OpenRecent, AddTracks, LoopPunch, Panels, MixerOptions, Layouts, Tools, EditModeGrid
};

/** One row of a submenu: an action row with the action's own label, or a
    check row with a short label of its own. */
struct MenuRow {
    Action action = Action::NewProject;
    std::string_view check_label{}; ///< empty for an action row
};

struct Submenu {
    std::string_view menu;
    std::string_view name;
    SubmenuBody body = SubmenuBody::Rows;
    std::vector<MenuRow> rows{};
};

/** Every submenu of the bar, menu by menu, in order.  [any] */
const std::vector<Submenu>& submenus();

/** The submenus of one menu ("File" … "Help"), in order.  [any] */
std::vector<const Submenu*> submenus_of(std::string_view menu);

/** The shortcut text of an action: its first binding in the keymap, in
    words ("Ctrl+Shift+S"); empty when it has none.  [any] */
std::string action_shortcut_text(const Keymap& keymap, Action action);

/** One row as a menu shows it: translated label and shortcut text. */
struct MenuRowText {
    std::string label;
    std::string shortcut;
    friend bool operator==(const MenuRowText&, const MenuRowText&) = default;
};

/** The texts of a submenu's rows (empty for one drawn from a list of its own).  [ui] */
std::vector<MenuRowText> submenu_row_texts(const Submenu& submenu, const Keymap& keymap);

/** A menu row: the action's label through `tr` (or `label`), its shortcut at
    the right; a click appends the action. True when clicked.  [ui] */
bool menu_action_row(editors::Ui& ui, Action action, std::string_view label, const Keymap& keymap,
                     std::vector<Action>& chosen, bool enabled);

/** A check row with a short label of its own and the action's shortcut.  [ui] */
bool menu_check_row_text(editors::Ui& ui, Action action, std::string_view short_label, bool checked,
                         const Keymap& keymap, std::vector<Action>& chosen);

/** What the status area reads and the switches it sets. */
struct StatusArea {
    /** The assistants' control port; none while they are off. */
    std::optional<std::uint16_t> assistants_port{};
    /** A newer version known from the update check. */
    std::optional<std::string> newer_version{};
    bool assistants_window_open = false;
    std::vector<std::string> detected_assistants{};
    std::string assistants_message{};
    bool update_window_open = false;
};

/** The assistants indicator's hover text.  [ui] */
std::string assistants_tooltip(const std::optional<std::uint16_t>& port);

/** The assistants symbol's colour: green while on; off, the symbol colour
    when hovered, else that colour at 70 %.  [any] */
editors::Rgba assistants_symbol_color(bool on, bool hovered, editors::Rgba symbol_color) noexcept;

/** The right end of the bar; a click on the indicator opens the assistants
    window emptied, the version button opens the update window.  [ui] */
void status_area(editors::Ui& ui, StatusArea& status);

/** What the bar's own values need. */
struct MenuBarValues {
    Keymap keymap{};
    std::optional<std::string> undo_label{};
    std::optional<std::string> redo_label{};
    std::vector<std::filesystem::path> recent{};
    bool transport_at_bottom = false;
    bool transport_large = false;
};

/** What the bar reports for the frame to apply. */
struct MenuBarReport {
    bool audio_settings = false;
    std::optional<std::filesystem::path> recent_project{};
};

/** Draws one submenu's rows (also the stand-in lists of the submenus whose
    bodies are lists of their own).  [ui] */
void submenu_body(editors::Ui& ui, const Submenu& submenu, const MenuBarValues& values, std::vector<Action>& chosen,
                  MenuBarReport& report);

/** The bar: the seven menus, "Audio settings", the status area. Chosen
    actions are appended to `chosen`.  [ui] */
MenuBarReport menu_bar(editors::Ui& ui, const MenuBarValues& values, StatusArea& status, std::vector<Action>& chosen);

/** Where the frame applies the bar's report. */
struct MenuBarTargets {
    bool& preferences_open;
    std::size_t& preferences_page;
    /** Opens a project in the current tab, or brings its tab forward. */
    std::function<void(const std::filesystem::path&, bool new_tab)> open_or_focus;
};

/** The audio settings open the Preferences at section 2; a recent project
    opens in the current tab.  [ui] */
void apply_menu_bar_report(const MenuBarReport& report, const MenuBarTargets& targets);

/** The menu-bar row: the bar in the bar's style (9 by 4 points around each
    button's text, items 2 points apart), its report applied, its chosen
    actions appended to the frame's list.  [ui] */
void menu_bar_row(editors::Ui& ui, const MenuBarValues& values, StatusArea& status, const MenuBarTargets& targets,
                  std::vector<Action>& frame_actions);

/** The body of a tab's context menu (inside the tab strip's popup): "Close
    tab" requests the closing of that tab and closes the menu.  [ui] */
void tab_context_menu(editors::Ui& ui, std::size_t tab, std::optional<std::size_t>& close_request);

/** One row of the assistants' recent calls: the time text ("12 s ago") as a
    label, then the call's text in `color`.  [ui] */
void recent_call_row(editors::Ui& ui, std::string_view time_text, std::string_view call_text, editors::Rgba color);

} // namespace orvella::ui
