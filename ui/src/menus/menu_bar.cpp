#include "orvella/ui/menus/menu_bar.hpp"

#include "keys/shortcut_text.hpp"

#include <orvella/editors/buttons.hpp>
#include <orvella/editors/painter.hpp>
#include <orvella/editors/painting.hpp>
#include <orvella/editors/palette.hpp>
#include <orvella/editors/translation.hpp>
#include <orvella/editors/ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

using editors::Rgba;

namespace {

using A = Action;

MenuRow row(Action a) { return {a, {}}; }

std::vector<MenuRow> rows(std::initializer_list<Action> actions) {
    std::vector<MenuRow> out;
    for (Action a : actions)
        out.push_back(row(a));
    return out;
}

// The lists of the submenus whose bodies are menus of their own, until
// those menus are drawn by the menus' owners.
std::vector<Action> list_of(SubmenuBody body) {
    switch (body) {
    case SubmenuBody::AddTracks:
        return {A::AddTrack, A::AddStereoTrack, A::AddTracks, A::AddInstrumentTrack, A::AddDrumTrack, A::AddBus, A::AddVca};
    case SubmenuBody::LoopPunch: return {A::ToggleLoop, A::LoopSelection, A::TogglePunch};
    case SubmenuBody::Panels:
        return {A::ShowTimeline, A::ShowMixer, A::ShowBrowser, A::ShowInspector, A::ShowMarkers,
                A::ShowPianoRoll, A::ShowRack, A::ShowStrip, A::RevealRack};
    case SubmenuBody::MixerOptions: return {A::DetachMixer, A::CompactMixer, A::MasterOnLeft, A::MasterTrack};
    case SubmenuBody::Layouts:
        return {A::LayoutClassic, A::LayoutStrip, A::LayoutUncluttered, A::LayoutTwoScreens, A::ToggleFullscreen};
    case SubmenuBody::Tools: return {A::ToolSmart, A::ToolRange, A::ToolSplit, A::ToolErase, A::ToolMute};
    case SubmenuBody::EditModeGrid:
        return {A::ModeSlip, A::ModeShuffle, A::ModeGrid, A::ToggleSnap, A::GridFiner, A::GridCoarser};
    case SubmenuBody::Rows:
    case SubmenuBody::OpenRecent:
    default: return {};
    }
}

// A menu's own rows around its submenus, until the menus' owners draw them:
// null entries stand for the menu's submenus, in order.
std::vector<std::optional<Action>> menu_layout(std::string_view menu) {
    const std::optional<Action> sub;
    if (menu == "File")
        return {A::NewProject, A::OpenProject, sub, sub, A::Save, A::SaveAs, A::ProjectVersions, sub, sub, sub, A::Quit};
    if (menu == "Edit")
        return {A::Undo, A::Redo, A::SelectAll, A::Deselect, A::Delete, A::Copy, A::Cut, A::Paste, A::Split,
                A::Duplicate, sub, sub, sub, sub, sub, A::Preferences};
    if (menu == "Clip")
        return {A::Heal, A::Consolidate, A::StripSilence, A::ProcessClips, A::Fades, A::NewMidiClip, A::Quantize};
    if (menu == "Track")
        return {sub, A::RouteToNewBus, sub, sub, sub, A::DuplicateTracks, A::DeleteTracks, A::MuteTracks,
                A::SoloTracks, A::ArmTracks, A::GroupTracks, A::ToggleGroups};
    if (menu == "Transport")
        return {A::PlayPause, A::Stop, A::Record, A::GoToStart, A::GoToEnd, A::Panic, sub, sub, sub, sub, sub,
                A::LowLatency, A::ReduceLatency};
    if (menu == "View")
        return {sub, sub, sub, sub, sub, sub, sub, A::AutomationEditor, A::NoteEditor, A::AudioEditor,
                A::DetachPianoRoll, A::CommandPalette};
    if (menu == "Help")
        return {A::Manual, A::WhatsNew, A::KeyboardShortcuts, A::Setup, A::Assistants, A::ReportIssue, A::About};
    return {};
}

constexpr std::string_view k_menus[] = {"File", "Edit", "Clip", "Track", "Transport", "View", "Help"};

std::string translated(std::string_view text) { return std::string(editors::tr(text)); }

std::string version_label(const std::string& version) {
    return editors::fill_placeholders(editors::tr("Version {version} available"), {{"version", version}});
}

// The width `status_area` lays out: name, logo, 6 points, indicator and,
// when known, the version button, with the row's spacing between them.
float status_area_width(const editors::Ui& ui, const StatusArea& status) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float name = ui.fonts().text_size("Orvella", {editors::proportional_family, 15.0f}).x;
    float width = name + style.ItemSpacing.x + 18.0f + 6.0f + 26.0f;
    if (status.newer_version)
        width += style.ItemSpacing.x + ImGui::CalcTextSize(version_label(*status.newer_version).c_str()).x +
                 2 * style.FramePadding.x;
    return width;
}

} // namespace

const std::vector<Submenu>& submenus() {
    static const std::vector<Submenu> table = {
        {"File", "Open recent", SubmenuBody::OpenRecent, {}},
        {"File", "Tabs", SubmenuBody::Rows, rows({A::NewProjectTab, A::OpenProjectInTab, A::NextTab, A::PreviousTab, A::CloseTab})},
        {"File", "Import", SubmenuBody::Rows, rows({A::ImportAudio, A::ImportMidi})},
        {"File", "Export", SubmenuBody::Rows, rows({A::Export, A::ExportMidi})},
        {"File", "Project files", SubmenuBody::Rows, rows({A::CollectMedia, A::ArchiveProject})},
        {"Edit", "Selection", SubmenuBody::Rows, rows({A::RangeFromClips, A::RangeFromLoop, A::RangeAllTracks})},
        {"Edit", "Nudge", SubmenuBody::Rows, rows({A::NudgeLeft, A::NudgeRight})},
        {"Edit", "Whole project", SubmenuBody::Rows, rows({A::CropToSelection, A::RemoveSection, A::ClearSection})},
        {"Edit", "Tools", SubmenuBody::Tools, {}},
        {"Edit", "Edit mode and grid", SubmenuBody::EditModeGrid, {}},
        {"Track", "Add", SubmenuBody::AddTracks, {}},
        {"Track", "Express Mix", SubmenuBody::Rows,
         rows({A::CleanUpTracks, A::BringOutTracks, A::PrepareTracks, A::RemovePreparation})},
        {"Track", "Move and select", SubmenuBody::Rows,
         rows({A::MoveTrackUp, A::MoveTrackDown, A::SelectPreviousTrack, A::SelectNextTrack})},
        {"Track", "Playlists", SubmenuBody::Rows, rows({A::NewPlaylist, A::NextPlaylist})},
        {"Transport", "Loop and punch", SubmenuBody::LoopPunch, {}},
        {"Transport", "Markers", SubmenuBody::Rows, rows({A::AddMarker, A::PreviousMarker, A::NextMarker})},
        {"Transport", "Transients", SubmenuBody::Rows, rows({A::PreviousTransient, A::NextTransient})},
        {"Transport", "Metronome", SubmenuBody::Rows, rows({A::ToggleMetronome, A::MetronomeSettings})},
        {"Transport", "Reference track", SubmenuBody::Rows, rows({A::ListenToReference, A::ReferenceTrack})},
        {"View", "Panels", SubmenuBody::Panels, {}},
        {"View", "Layout", SubmenuBody::Layouts, {}},
        {"View", "Mixer", SubmenuBody::MixerOptions, {}},
        {"View", "Transport", SubmenuBody::Rows, {{A::TransportAtBottom, "At the bottom"}, {A::LargeTransport, "Large"}}},
        {"View", "Zoom", SubmenuBody::Rows, rows({A::ZoomIn, A::ZoomOut, A::ZoomToSelection, A::ZoomToFit})},
        {"View", "Track height", SubmenuBody::Rows, rows({A::TallerTracks, A::ShorterTracks})},
        {"View", "Waveforms", SubmenuBody::Rows, rows({A::WaveformZoomIn, A::WaveformZoomOut, A::WaveformZoomReset})},
    };
    return table;
}

std::vector<const Submenu*> submenus_of(std::string_view menu) {
    std::vector<const Submenu*> out;
    for (const Submenu& s : submenus())
        if (s.menu == menu)
            out.push_back(&s);
    return out;
}

std::string action_shortcut_text(const Keymap& keymap, Action action) {
    for (const Binding& b : keymap.bindings)
        if (b.action == action)
            return shortcut_text(b, false);
    return {};
}

std::vector<MenuRowText> submenu_row_texts(const Submenu& submenu, const Keymap& keymap) {
    std::vector<MenuRowText> out;
    for (const MenuRow& r : submenu.rows)
        out.push_back({translated(r.check_label.empty() ? action_label(r.action) : r.check_label),
                       action_shortcut_text(keymap, r.action)});
    return out;
}

bool menu_action_row(editors::Ui&, Action action, std::string_view label, const Keymap& keymap,
                     std::vector<Action>& chosen, bool enabled) {
    const std::string text = label.empty() ? translated(action_label(action)) : std::string(label);
    const std::string keys = action_shortcut_text(keymap, action);
    ImGui::PushID(static_cast<int>(action));
    const bool clicked = ImGui::MenuItem(text.c_str(), keys.empty() ? nullptr : keys.c_str(), false, enabled);
    ImGui::PopID();
    if (clicked)
        chosen.push_back(action);
    return clicked;
}

bool menu_check_row_text(editors::Ui&, Action action, std::string_view short_label, bool checked,
                         const Keymap& keymap, std::vector<Action>& chosen) {
    const std::string text = translated(short_label);
    const std::string keys = action_shortcut_text(keymap, action);
    ImGui::PushID(static_cast<int>(action));
    const bool clicked = ImGui::MenuItem(text.c_str(), keys.empty() ? nullptr : keys.c_str(), checked, true);
    ImGui::PopID();
    if (clicked)
        chosen.push_back(action);
    return clicked;
}

std::string assistants_tooltip(const std::optional<std::uint16_t>& port) {
    if (port)
        return editors::fill_placeholders(editors::tr("AI assistants: on (port {port}). Click to set them up"),
                                          {{"port", std::to_string(*port)}});
    return translated("AI assistants: off. Click to connect Claude or another assistant");
}

Rgba assistants_symbol_color(bool on, bool hovered, Rgba symbol_color) noexcept {
    if (on)
        return k_active_green;
    return hovered ? symbol_color : editors::at_opacity(symbol_color, 0.7f);
}

void status_area(editors::Ui& ui, StatusArea& status) {
    const editors::Palette palette = editors::ui_palette(ui);
    const std::string about = "Orvella " + std::string(k_program_version);

    ImGui::AlignTextToFramePadding();
    ImFont* name_font = ui.fonts().find({editors::proportional_family, 15.0f});
    if (name_font != nullptr)
        ImGui::PushFont(name_font);
    ImGui::TextUnformatted("Orvella");
    if (name_font != nullptr)
        ImGui::PopFont();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", about.c_str());
    ImGui::SameLine();
    {
        const editors::Response logo = ui.allocate({18.0f, 16.5f}, editors::Sense::Hover);
        editors::Painter painter = ui.painter();
        editors::paint_logo_mark(painter, logo.rect);
        if (logo.hovered)
            ImGui::SetTooltip("%s", about.c_str());
    }
    ImGui::SameLine(0.0f, 6.0f);

    const editors::Response indicator = ui.allocate({26.0f, 22.0f}, editors::Sense::Click);
    {
        editors::Painter painter = ui.painter();
        if (indicator.hovered)
            painter.rect_filled(indicator.rect, 5.0f, palette.widget_hover_fill);
        editors::paint_symbol(painter, indicator.rect.shrink(3.0f), static_cast<std::uint8_t>(editors::Symbol::Assistant),
                              assistants_symbol_color(status.assistants_port.has_value(), indicator.hovered, palette.text));
    }
    if (indicator.hovered)
        ImGui::SetTooltip("%s", assistants_tooltip(status.assistants_port).c_str());
    if (indicator.clicked) {
        status.assistants_window_open = true;
        status.detected_assistants.clear();
        status.assistants_message.clear();
    }
    if (status.newer_version) {
        ImGui::SameLine();
        if (ImGui::SmallButton(version_label(*status.newer_version).c_str()))
            status.update_window_open = true;
    }
}

void submenu_body(editors::Ui& ui, const Submenu& submenu, const MenuBarValues& values, std::vector<Action>& chosen,
                  MenuBarReport& report) {
    switch (submenu.body) {
    case SubmenuBody::Rows:
        for (const MenuRow& r : submenu.rows) {
            if (r.check_label.empty()) {
                menu_action_row(ui, r.action, {}, values.keymap, chosen, true);
                continue;
            }
            const bool checked = r.action == Action::TransportAtBottom ? values.transport_at_bottom : values.transport_large;
            menu_check_row_text(ui, r.action, r.check_label, checked, values.keymap, chosen);
        }
        return;
    case SubmenuBody::OpenRecent:
        if (values.recent.empty())
            ImGui::MenuItem(translated("No recent projects").c_str(), nullptr, false, false);
        for (const auto& path : values.recent) {
            ImGui::PushID(path.c_str());
            if (ImGui::MenuItem(path.filename().string().c_str()))
                report.recent_project = path;
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", path.string().c_str());
            ImGui::PopID();
        }
        return;
    default:
        for (Action a : list_of(submenu.body))
            menu_action_row(ui, a, {}, values.keymap, chosen, true);
        return;
    }
}

MenuBarReport menu_bar(editors::Ui& ui, const MenuBarValues& values, StatusArea& status, std::vector<Action>& chosen) {
    MenuBarReport report;
    // The titles are laid out as in the toolkit's menu bar: in a row of
    // their own, each as wide as its text, their menus opening below the
    // bar, not over the titles; while one is open a click on (or a move
    // onto) another title switches to that menu. In a plain window's column
    // each title would take the width of the row and catch the clicks meant
    // for the titles after it.
    ImGuiWindow* bar = ImGui::GetCurrentWindow();
    const ImGuiLayoutType layout = bar->DC.LayoutType;
    const bool appending = bar->DC.MenuBarAppending;
    bar->DC.LayoutType = ImGuiLayoutType_Horizontal;
    bar->DC.MenuBarAppending = true;
    // A title is highlighted half its item spacing beyond its text on each
    // side, and the next text starts twice the spacing further: 10 gives
    // texts 20 points apart, 9 + 2 + 9 as for padded buttons.
    const ImVec2 title_spacing(10.0f, ImGui::GetStyle().ItemSpacing.y);
    const bool escape = std::any_of(ui.input().events.begin(), ui.input().events.end(), [](const editors::InputEvent& e) {
        return e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == editors::Key::Escape;
    });
    for (std::string_view menu : k_menus) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, title_spacing);
        const bool open = ImGui::BeginMenu(translated(menu).c_str());
        ImGui::PopStyleVar();
        if (!open)
            continue;
        if (escape) {
            ImGui::CloseCurrentPopup();
            ImGui::EndMenu();
            continue;
        }
        const std::vector<const Submenu*> subs = submenus_of(menu);
        std::size_t next_sub = 0;
        for (const std::optional<Action>& item : menu_layout(menu)) {
            if (item) {
                std::string label;
                if (*item == Action::Undo && values.undo_label)
                    label = editors::fill_placeholders(editors::tr("Undo {action}"), {{"action", *values.undo_label}});
                if (*item == Action::Redo && values.redo_label)
                    label = editors::fill_placeholders(editors::tr("Redo {action}"), {{"action", *values.redo_label}});
                const bool enabled = (*item != Action::Undo || values.undo_label) && (*item != Action::Redo || values.redo_label);
                menu_action_row(ui, *item, label, values.keymap, chosen, enabled);
                continue;
            }
            if (next_sub >= subs.size())
                continue;
            const Submenu& sub = *subs[next_sub++];
            if (ImGui::BeginMenu(translated(sub.name).c_str())) {
                submenu_body(ui, sub, values, chosen, report);
                ImGui::EndMenu();
            }
        }
        ImGui::EndMenu();
    }
    bar->DC.LayoutType = layout;
    bar->DC.MenuBarAppending = appending;
    ImGui::SameLine();
    if (ImGui::Button(translated("Audio settings").c_str()))
        report.audio_settings = true;
    ImGui::SameLine();
    // The status area keeps to the right end when the row has room for it.
    const float status_width = status_area_width(ui, status);
    const float room = ImGui::GetContentRegionAvail().x;
    if (room > status_width)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - status_width);
    status_area(ui, status);
    return report;
}

void apply_menu_bar_report(const MenuBarReport& report, const MenuBarTargets& targets) {
    if (report.audio_settings) {
        targets.preferences_open = true;
        targets.preferences_page = 2;
    }
    if (report.recent_project && targets.open_or_focus)
        targets.open_or_focus(*report.recent_project, false);
}

void menu_bar_row(editors::Ui& ui, const MenuBarValues& values, StatusArea& status, const MenuBarTargets& targets,
                  std::vector<Action>& frame_actions) {
    std::vector<Action> chosen;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(9.0f, 4.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, ImGui::GetStyle().ItemSpacing.y));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    const MenuBarReport report = menu_bar(ui, values, status, chosen);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    apply_menu_bar_report(report, targets);
    frame_actions.insert(frame_actions.end(), chosen.begin(), chosen.end());
}

void tab_context_menu(editors::Ui&, std::size_t tab, std::optional<std::size_t>& close_request) {
    if (ImGui::Button(translated("Close tab").c_str())) {
        close_request = tab;
        ImGui::CloseCurrentPopup();
    }
}

void recent_call_row(editors::Ui&, std::string_view time_text, std::string_view call_text, Rgba color) {
    ImGui::TextUnformatted(time_text.data(), time_text.data() + time_text.size());
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(IM_COL32(color.r, color.g, color.b, color.a)));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(call_text.data(), call_text.data() + call_text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::EndGroup();
}

} // namespace orvella::ui
