/*
 * Draws the rows of the Edit, Transport, View and Help menus and of their submenus from state the
 * caller passes in. A clicked row does not run its action here: the row functions append it to
 * `chosen`, and acting on it is left to the caller. Some submenus have their rows written out
 * here, while others take them from the shared table through `table_submenu` and `submenu_rows`.
 * Each submenu body is a function of its own that draws rows without a title, and the menu above
 * it wraps the call in `titled`.
 */
#include "orvella/ui/menus/menu_bodies.hpp"

#include "orvella/ui/menus/menu_bar.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

namespace {

using A = Action;

// A linear search; an empty span gives false, so with nothing detached no pane counts as held.
bool holds(std::span<const Pane> panes, Pane pane) { return std::find(panes.begin(), panes.end(), pane) != panes.end(); }

// An Undo or Redo row: named after its step, or greyed under the action's
// own label when there is none.
void history_row(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, Action action,
                 std::string_view text, const std::optional<std::string>& step) {
    // Only a missing step greys the row. An empty string is still a step, and its row stays
    // enabled.
    if (!step) {
        menu_action_row(ui, keys, chosen, action, std::nullopt, false);
        return;
    }
    // A step keeps the label it was recorded with: the English of the
    // assistants' edits, or one recorded before the language changed, is
    // translated here; a label already in French has no entry and stays.
    const std::string label =
        editors::fill_placeholders(editors::tr(text), { { "action", std::string(editors::tr(*step)) } });
    // With the template "Undo {action}" and the step "Split", an English interface shows "Undo
    // Split". The row's toolkit id is made from this text too, so it changes with the step.
    menu_action_row(ui, keys, chosen, action, label, true);
}

// A submenu drawn from the table, under its translated name.
void table_body(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, std::string_view menu,
                std::string_view name) {
    // `menu` and `name` go to the table as the English words, untranslated. Translating them here
    // would make the lookup depend on the interface language.
    submenu_rows(ui, keys, chosen, table_submenu(menu, name));
}

// Takes the title in English and translates it in this one place, so callers pass plain literals
// and must not translate them first.
template <class Body>
void titled(editors::Ui& ui, std::string_view title, Body&& body) {
    menu_submenu(ui, editors::tr(title), std::forward<Body>(body));
}

} // namespace

// The first call stores its answer, and later calls on the same object return it without asking
// again. A monitor plugged in meanwhile is therefore not seen by this object.
std::size_t FrameMonitorCount::count() {
    // With no `ask_` the count is 0, which greys the two-screen row in `menu_layouts` just as a
    // single monitor does.
    if (!count_)
        count_ = ask_ ? ask_() : 0;
    return *count_;
}

// ---- Edit ---------------------------------------------------------------------

void menu_edit(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, const EditMenuState& state) {
    history_row(ui, keys, chosen, A::Undo, "Undo {action}", state.undo_label);
    history_row(ui, keys, chosen, A::Redo, "Redo {action}", state.redo_label);
    ImGui::Separator();
    for (Action a : { A::Cut, A::Copy, A::Paste, A::Duplicate, A::Delete })
        menu_action_row(ui, keys, chosen, a);
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::SelectAll);
    menu_action_row(ui, keys, chosen, A::Deselect);
    titled(ui, "Selection", [&] { menu_edit_selection(ui, keys, chosen); });
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::Split);
    titled(ui, "Nudge", [&] { menu_edit_nudge(ui, keys, chosen); });
    titled(ui, "Whole project", [&] { menu_edit_whole_project(ui, keys, chosen); });
    ImGui::Separator();
    titled(ui, "Tools", [&] { menu_tools(ui, keys, chosen, state.tool); });
    titled(ui, "Edit mode and grid", [&] { menu_edit_mode_grid(ui, keys, chosen, state.edit_mode, state.snap); });
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::Preferences);
}

void menu_edit_selection(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    table_body(ui, keys, chosen, "Edit", "Selection");
}

void menu_edit_nudge(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    table_body(ui, keys, chosen, "Edit", "Nudge");
}

void menu_edit_whole_project(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    table_body(ui, keys, chosen, "Edit", "Whole project");
}

// Ticks the row whose tool equals `tool`: with TimelineTool::Range only the ToolRange row is
// ticked. A tool added to the enum needs a pair here, or no row is ticked while it is active.
void menu_tools(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, TimelineTool tool) {
    constexpr std::pair<Action, TimelineTool> rows[] = { { A::ToolSmart, TimelineTool::Smart },
                                                         { A::ToolRange, TimelineTool::Range },
                                                         { A::ToolSplit, TimelineTool::Split },
                                                         { A::ToolErase, TimelineTool::Erase },
                                                         { A::ToolMute, TimelineTool::Mute } };
    for (const auto& [action, row_tool] : rows)
        menu_check_row(ui, keys, chosen, action, row_tool == tool);
}

// `mode` is itself one of the Mode actions, so it is compared with each row's action directly; any
// other action leaves all three unticked. Snap is a separate flag, ticked independently of the
// mode.
void menu_edit_mode_grid(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, Action mode, bool snap) {
    for (Action a : { A::ModeSlip, A::ModeShuffle, A::ModeGrid })
        menu_check_row(ui, keys, chosen, a, a == mode);
    ImGui::Separator();
    menu_check_row(ui, keys, chosen, A::ToggleSnap, snap);
    // Enabled at either end of the scale: the action itself stops there.
    menu_action_row(ui, keys, chosen, A::GridFiner);
    menu_action_row(ui, keys, chosen, A::GridCoarser);
}

// ---- Transport ----------------------------------------------------------------

void menu_transport(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, bool low_latency) {
    for (Action a : { A::PlayPause, A::Stop, A::Panic, A::Record, A::GoToStart, A::GoToEnd })
        menu_action_row(ui, keys, chosen, a);
    ImGui::Separator();
    titled(ui, "Loop and punch", [&] { menu_loop_punch(ui, keys, chosen); });
    // Each name serves twice, translated as the submenu's title and in English as the table's key.
    // The body captures `name` by reference, so it may run only during its own turn of the loop.
    for (std::string_view name : { "Markers", "Transients", "Metronome", "Reference track" })
        titled(ui, name, [&] { table_body(ui, keys, chosen, "Transport", name); });
    ImGui::Separator();
    menu_check_row(ui, keys, chosen, A::LowLatency, low_latency);
}

void menu_loop_punch(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    menu_action_row(ui, keys, chosen, A::ToggleLoop);
    menu_action_row(ui, keys, chosen, A::LoopSelection);
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::TogglePunch);
}

// ---- View ---------------------------------------------------------------------

void menu_view(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, const ViewMenuState& state,
               FrameMonitorCount& monitors) {
    titled(ui, "Panels", [&] { menu_panels(ui, keys, chosen, state.in_layout, state.detached); });
    // The monitor count goes on by reference and is not read here, so it is asked for only if the
    // Layout body is drawn.
    titled(ui, "Layout", [&] { menu_layouts(ui, keys, chosen, monitors); });
    // This tick means that the piano roll has its own window. Its row under Panels is also ticked
    // when the pane is merely in the layout.
    menu_check_row(ui, keys, chosen, A::DetachPianoRoll, holds(state.detached, Pane::PianoRoll));
    ImGui::Separator();
    titled(ui, "Mixer", [&] {
        menu_mixer_options(ui, keys, chosen, state.detached, state.compact_mixer, state.master_left);
    });
    titled(ui, "Transport", [&] {
        menu_transport_options(ui, keys, chosen, state.transport_at_bottom, state.transport_large);
    });
    menu_check_row(ui, keys, chosen, A::MasterTrack, state.master_track);
    menu_check_row(ui, keys, chosen, A::ToggleFullscreen, state.fullscreen);
    ImGui::Separator();
    titled(ui, "Zoom", [&] { menu_zoom(ui, keys, chosen); });
    titled(ui, "Track height", [&] { menu_track_height(ui, keys, chosen); });
    titled(ui, "Waveforms", [&] { menu_waveforms(ui, keys, chosen); });
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::CommandPalette);
}

// A pane is ticked if it is visible in either place: a mixer that is out of the layout but in its
// own window still has its tick.
void menu_panels(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen,
                 const std::array<bool, k_pane_count>& in_layout, std::span<const Pane> detached) {
    // The pane of a row is its action's distance from the first.
    for (Action a : { A::ShowTimeline, A::ShowMixer, A::ShowPianoRoll, A::ShowRack, A::ShowStrip, A::ShowBrowser,
                      A::ShowInspector, A::ShowMarkers }) {
        // This needs the Show actions to be consecutive in Action and in the same order as the
        // values of Pane. ShowTimeline gives 0, and the action right after it gives 1. An action
        // inserted between them would shift the later ticks to the wrong panes and could push the
        // index past the end of `in_layout`, which operator[] does not check.
        const auto index = static_cast<std::size_t>(a) - static_cast<std::size_t>(A::ShowTimeline);
        const bool shown = in_layout[index] || holds(detached, static_cast<Pane>(index));
        menu_check_row(ui, keys, chosen, a, shown);
    }
}

// The rows carry texts of their own instead of the actions' labels. `menu_check_row_text` draws a
// text as given, so it is translated here, while the shortcut is still looked up by action.
void menu_mixer_options(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen,
                        std::span<const Pane> detached, bool compact, bool master_left) {
    menu_check_row_text(ui, keys, chosen, A::DetachMixer, holds(detached, Pane::Mixer), editors::tr("In its own window"));
    menu_check_row_text(ui, keys, chosen, A::CompactMixer, compact, editors::tr("Compact"));
    menu_check_row_text(ui, keys, chosen, A::MasterOnLeft, master_left, editors::tr("Master on the left"));
}

void menu_layouts(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, FrameMonitorCount& monitors) {
    menu_action_row(ui, keys, chosen, A::LayoutClassic, editors::tr("Classic"));
    menu_action_row(ui, keys, chosen, A::LayoutStrip, editors::tr("Strip at the left"));
    menu_action_row(ui, keys, chosen, A::LayoutUncluttered, editors::tr("Uncluttered"));
    ImGui::Separator();
    // A count of 0 or 1 greys the row and 2 or more enables it. A greyed row reports no click, so
    // LayoutTwoScreens cannot be chosen without a second monitor.
    menu_action_row(ui, keys, chosen, A::LayoutTwoScreens, editors::tr("Mixer on the second screen"),
                    monitors.count() >= 2);
}

void menu_transport_options(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, bool at_bottom,
                            bool large) {
    // Every action other than TransportAtBottom gets the tick of `large`. A further row in this
    // table submenu would show that tick as well until it has a case of its own here.
    submenu_rows(ui, keys, chosen, table_submenu("View", "Transport"),
                 [&](Action a) { return a == A::TransportAtBottom ? at_bottom : large; });
}

void menu_zoom(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    table_body(ui, keys, chosen, "View", "Zoom");
}

void menu_track_height(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    table_body(ui, keys, chosen, "View", "Track height");
}

void menu_waveforms(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    table_body(ui, keys, chosen, "View", "Waveforms");
}

// ---- Help ---------------------------------------------------------------------

void menu_help(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    menu_action_row(ui, keys, chosen, A::Manual);
    menu_action_row(ui, keys, chosen, A::WhatsNew);
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::KeyboardShortcuts);
    // The same action also stands in the View menu; either row appends the same value to `chosen`.
    menu_action_row(ui, keys, chosen, A::CommandPalette);
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::ReportIssue);
    ImGui::Separator();
    for (Action a : { A::Assistants, A::Setup, A::About })
        menu_action_row(ui, keys, chosen, a);
}

} // namespace orvella::ui
