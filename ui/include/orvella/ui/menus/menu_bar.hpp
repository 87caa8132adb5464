#pragma once
/** The menu bar of the main window: the menus File to Help with their
    submenus, the state of the audio stream and, at the right end, the
    status area (program name, logo, assistants indicator, new-version
    button). Rows only append action ids to the frame's list; what the bar
    reports (the audio settings, a recent project) the frame applies right
    after it.

    Interface thread only, inside a toolkit window.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/menus/menu_bodies.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/prefs/preferences_page.hpp"

#include <orvella/editors/theme/rgba.hpp>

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

/** The submenu `name` of `menu`; one without rows when the table has none such.  [any] */
const Submenu& table_submenu(std::string_view menu, std::string_view name);

/** A submenu's rows from the table, top to bottom, no separator, all
    enabled; a check row is ticked by `ticked` of its action (unticked
    without it).  [ui] */
void submenu_rows(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, const Submenu& submenu,
                  const std::function<bool(Action)>& ticked = {});

/** One row as a menu shows it: translated label and shortcut text. */
struct MenuRowText {
    std::string label;
    std::string shortcut;
    friend bool operator==(const MenuRowText&, const MenuRowText&) = default;
};

/** The texts of a submenu's rows (empty for one drawn from a list of its own).  [ui] */
std::vector<MenuRowText> submenu_row_texts(const Submenu& submenu, const Keymap& keymap);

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

/** The running audio stream as the bar shows it. */
struct RunningStream {
    std::string backend{}; ///< the back-end's display name ("PipeWire", "Dummy", ...)
    std::uint32_t sample_rate = 0;
    std::uint32_t buffer_size = 0;
};

/** "{backend} · {rate} Hz · {ms} ms", the buffer's duration with one
    decimal.  [any] */
std::string audio_state_text(const RunningStream& stream);

/** What the bar reads, made fresh for each frame. */
struct MenuBarValues {
    Keymap keymap{};
    /** The shortcuts' display style: symbols (⌘⇧Z) instead of words. */
    bool shortcut_symbols = false;
    /** The recent projects, most recent first. */
    std::vector<std::filesystem::path> recent{};
    EditMenuState edit{};
    /** Whether the active document's low latency limit is set. */
    bool low_latency = false;
    ViewMenuState view{};
    /** Lists the monitors and gives their number; asked at most once per
        frame, and only while a menu that shows it is open. None: no
        monitor is known. */
    std::function<std::size_t()> monitor_count{};
    /** The audio host's running stream, if any. */
    std::optional<RunningStream> stream{};
    /** Why the stream last failed to open, while none runs: the bar says
        k_no_audio_device_text, with this as its hover text. */
    std::optional<std::string> audio_failure{};
};

/** The audio state while no stream runs; a click opens that page. */
inline constexpr std::string_view k_no_audio_device_text = "No audio device: choose one in Preferences \u203A Audio";

/** What the bar reports for the frame to apply. */
struct MenuBarReport {
    bool audio_settings = false;
    std::optional<std::filesystem::path> recent_project{};
};

/** The File menu: New and Open project, "Open recent", "Tabs"; Save, Save
    as, versions; "Import", "Export", "Project files"; Quit. Every row is
    enabled whatever the project's state.  [ui] */
void menu_file(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen,
               std::span<const std::filesystem::path> recent, std::optional<std::filesystem::path>& chosen_recent);

/** The recent projects, in list order, each row its whole path (bytes that
    are not UTF-8 shown as U+FFFD); a click puts the exact path in
    `chosen_recent`. Empty: only the dimmed "No recent projects".  [ui] */
void menu_open_recent(editors::Ui& ui, std::span<const std::filesystem::path> recent,
                      std::optional<std::filesystem::path>& chosen_recent);

/** The Clip menu: new MIDI clip; fades, heal, consolidate, strip silence;
    process; quantize. Never greyed.  [ui] */
void menu_clip(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);

/** The Track menu: "Add", then under the caption "Selected tracks" the
    commands on the selected tracks with their three submenus, and the
    groups switch last. Never greyed.  [ui] */
void menu_track(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);

/** The "Add" submenu: the six kinds of track, then the add-tracks dialog.  [ui] */
void menu_add_tracks(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);

/** The bar: the seven menus, after a 16-point gap the audio state (the
    running stream in the weak text colour, with "Audio settings" as its
    hover text, or the kept failure in red, or nothing), the status area at
    the right. A click on the audio state asks for the audio settings.
    Chosen actions are appended to `chosen`.  [ui] */
MenuBarReport menu_bar(editors::Ui& ui, const MenuBarValues& values, StatusArea& status, std::vector<Action>& chosen);

/** Where the frame applies the bar's report. */
struct MenuBarTargets {
    bool& preferences_open;
    PreferencesPage& preferences_page;
    /** Opens a project in the current tab, or brings its tab forward. */
    std::function<void(const std::filesystem::path&, bool new_tab)> open_or_focus;
};

/** The audio settings open the Preferences on the Audio page; a recent project
    opens in the current tab.  [ui] */
void apply_menu_bar_report(const MenuBarReport& report, const MenuBarTargets& targets);

/** The menu-bar row: the bar, its report applied at once (so a recent
    project opens before the panes below are drawn), its chosen actions
    appended to the frame's list.  [ui] */
void menu_bar_row(editors::Ui& ui, const MenuBarValues& values, StatusArea& status, const MenuBarTargets& targets,
                  std::vector<Action>& frame_actions);

/** The body of a tab's context menu (inside the tab strip's popup): "Close
    tab" requests the closing of that tab and closes the menu.  [ui] */
void tab_context_menu(editors::Ui& ui, std::size_t tab, std::optional<std::size_t>& close_request);

/** One row of the assistants' recent calls: the time text ("12 s ago") as a
    label, then the call's text in `color`.  [ui] */
void recent_call_row(editors::Ui& ui, std::string_view time_text, std::string_view call_text, editors::Rgba color);

} // namespace orvella::ui
