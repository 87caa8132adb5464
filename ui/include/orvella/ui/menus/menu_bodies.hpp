#pragma once
/** The bodies of the Edit, Transport, View and Help menus of the menu bar
    and of their submenus. Each draws its rows anew every frame its menu is
    open, from the state it is handed for that frame: check marks and the
    one greyed row are worked out from it each time, and nothing is kept
    into the next frame. A click on a row appends the row's action to
    `chosen` and closes the whole menu chain; the frame runs the action
    after drawing, so its effect shows from the next frame on.

    Interface thread only, inside an open menu.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** How many panes the main window has (the values of `Pane`). */
inline constexpr std::size_t k_pane_count = 8;

/** What the Edit menu and its submenus read. */
struct EditMenuState {
    /** The label stored with the newest undo step, shown as stored. */
    std::optional<std::string> undo_label{};
    /** The label of the newest redo step. */
    std::optional<std::string> redo_label{};
    /** The active tab's timeline tool. */
    TimelineTool tool = TimelineTool::Smart;
    /** The row of the window's edit mode: `ModeSlip`, `ModeShuffle` or `ModeGrid`. */
    Action edit_mode = Action::ModeSlip;
    /** The window's snap-to-grid switch. */
    bool snap = false;
};

/** What the View menu and its submenus read. */
struct ViewMenuState {
    /** By `Pane`: whether the pane has a visible tile in the layout. */
    std::array<bool, k_pane_count> in_layout{};
    /** The panes shown in windows of their own. */
    std::vector<Pane> detached{};
    /** The active tab's mixer flags and master-track flag. */
    bool compact_mixer = false;
    bool master_left = false;
    bool master_track = false;
    /** Whether the window system reports the main window as full screen. */
    bool fullscreen = false;
    bool transport_at_bottom = false;
    bool transport_large = false;
};

/** The number of monitors for the frame it is made in: asked the first
    time a menu needs it, then kept for the rest of that frame, so two
    menus open at once ask once. Make one per frame; without a way to ask,
    no monitor is known.  [ui] */
class FrameMonitorCount {
public:
    FrameMonitorCount() = default;
    explicit FrameMonitorCount(std::function<std::size_t()> ask) : ask_(std::move(ask)) {}

    std::size_t count();

private:
    std::function<std::size_t()> ask_{};
    std::optional<std::size_t> count_{};
};

/** The Edit menu: Undo and Redo named after their steps (greyed without
    one); cut, copy, paste, duplicate, delete; select all, deselect,
    "Selection"; split, "Nudge", "Whole project"; "Tools", "Edit mode and
    grid"; "Preferences…" last. Only Undo and Redo are ever greyed.  [ui] */
void menu_edit(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, const EditMenuState& state);

/** The Edit menu's fixed submenus: ranges, nudging, section edits.  [ui] */
void menu_edit_selection(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);
void menu_edit_nudge(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);
void menu_edit_whole_project(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);

/** The five tools, exactly the row of `tool` ticked.  [ui] */
void menu_tools(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, TimelineTool tool);

/** The three edit modes, the row `mode` ticked; then snap, ticked while
    on, and the finer and coarser grid, enabled at either end of the
    scale.  [ui] */
void menu_edit_mode_grid(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, Action mode, bool snap);

/** The Transport menu: playing and recording, the five transport
    submenus, then "Low latency mode" ticked while `low_latency`. Never
    greyed.  [ui] */
void menu_transport(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, bool low_latency);

/** The loop, the loop over the selected clips, and the punch range.  [ui] */
void menu_loop_punch(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);

/** The View menu: "Panels", "Layout", the piano roll's own window; "Mixer",
    "Transport", the master track, full screen; "Zoom", "Track height",
    "Waveforms"; the command palette.  [ui] */
void menu_view(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, const ViewMenuState& state,
               FrameMonitorCount& monitors);

/** The eight panes, each ticked while in the layout or in a window of its
    own.  [ui] */
void menu_panels(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen,
                 const std::array<bool, k_pane_count>& in_layout, std::span<const Pane> detached);

/** The mixer's own window, compact strips and the master on the left,
    each ticked by its state.  [ui] */
void menu_mixer_options(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen,
                        std::span<const Pane> detached, bool compact, bool master_left);

/** The layout presets, no mark on the one in use; the two-screen layout
    greyed unless `monitors` counts two or more this frame.  [ui] */
void menu_layouts(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, FrameMonitorCount& monitors);

/** The transport bar at the bottom and large, each ticked by its setting.  [ui] */
void menu_transport_options(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, bool at_bottom,
                            bool large);

/** The View menu's fixed submenus.  [ui] */
void menu_zoom(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);
void menu_track_height(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);
void menu_waveforms(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);

/** The Help menu: manual, what's new; shortcuts, command palette; the
    report; assistants, setup, About.  [ui] */
void menu_help(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen);

} // namespace orvella::ui
