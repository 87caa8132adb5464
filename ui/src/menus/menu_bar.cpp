/*
 * Draws the program's menu bar row and turns what the user does there into values for the caller.
 * `menu_bar_row` runs the whole path: `menu_bar` draws the titles, the open menu's body, the audio
 * state and the status area, picked actions gather in a vector, and other requests come back in a
 * `MenuBarReport` that `apply_menu_bar_report` passes to its targets. The submenus' names and
 * fixed rows come from one static table, which both the drawing code and the lookup functions
 * read. Texts stay in English as keys and are translated at the moment they are shown. While the
 * bar is drawn it changes the live toolkit style and the window's layout state, and both must be
 * put back before it returns.
 */
#include "orvella/ui/menus/menu_bar.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvella::ui {

using editors::Rgba;

namespace {

using A = Action;

// Between the last title and the audio state.
constexpr float k_audio_state_gap = 16.0f;
// A stream that failed to open.
constexpr Rgba k_failure_red = Rgba::rgb(220, 70, 60);

// The empty second field is the check label. `submenu_rows` takes its absence to mean an ordinary
// action row, titled by the action's own label.
MenuRow row(Action a) { return {a, {}}; }

std::vector<MenuRow> rows(std::initializer_list<Action> actions) {
    std::vector<MenuRow> out;
    for (Action a : actions)
        out.push_back(row(a));
    return out;
}

// The titles from left to right. These untranslated strings are also the keys that `menu_body`
// compares and that the submenu table stores, so a name changed here must change there too; one
// without a branch in `menu_body` opens an empty menu.
constexpr std::string_view k_menus[] = {"File", "Edit", "Clip", "Track", "Transport", "View", "Help"};

std::string translated(std::string_view text) { return std::string(editors::tr(text)); }

// Used both to draw the button and to measure it, so the reserved width follows the translated
// text. In English, version "2.1" gives "Version 2.1 available".
std::string version_label(const std::string& version) {
    return editors::fill_placeholders(editors::tr("Version {version} available"), {{"version", version}});
}

// The width `status_area` lays out: name, logo, 6 points, indicator and,
// when known, the version button, with the row's spacing between them.
float status_area_width(const editors::Ui& ui, const StatusArea& status) {
    // Has to stay in step with `status_area`: a size changed in one and not the other shifts the
    // right alignment. The sum holds one item spacing after the name, while the gap between logo
    // and indicator is the fixed 6 points.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float name = ui.fonts().text_size("Orvella", {editors::proportional_family, 15.0f}).x;
    float width = name + style.ItemSpacing.x + 18.0f + 6.0f + 26.0f;
    // A small button drops its vertical frame padding but keeps the horizontal one, hence the
    // padding on both sides of the text.
    if (status.newer_version)
        width += style.ItemSpacing.x + ImGui::CalcTextSize(version_label(*status.newer_version).c_str()).x +
                 2 * style.FramePadding.x;
    return width;
}

} // namespace

// The table is built on the first call and stays unchanged afterwards, so references and pointers
// into it hold for the rest of the run. Entries whose body kind is not `Rows` carry no rows here,
// since their content is drawn by code of their own. The two rows under View, Transport are
// written out because they need a check label.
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

// Returns the entries in table order as pointers into the static table, so the caller owns
// nothing. An unknown menu name gives an empty vector.
std::vector<const Submenu*> submenus_of(std::string_view menu) {
    std::vector<const Submenu*> out;
    for (const Submenu& s : submenus())
        if (s.menu == menu)
            out.push_back(&s);
    return out;
}

// Pairs each row's translated text with its shortcut under the given keymap. The check label wins
// over the action's label, the same choice `submenu_rows` makes when drawing. A submenu with a
// body of its own gives an empty list, as it has no rows in the table.
std::vector<MenuRowText> submenu_row_texts(const Submenu& submenu, const Keymap& keymap) {
    std::vector<MenuRowText> out;
    for (const MenuRow& r : submenu.rows)
        out.push_back({translated(r.check_label.empty() ? action_label(r.action) : r.check_label),
                       action_shortcut_text(keymap, r.action)});
    return out;
}

std::string audio_state_text(const RunningStream& stream) {
    // The length of one buffer in milliseconds: 256 at 48000 Hz is 256 * 1000 / 48000 = 5.33,
    // shown with one decimal. The floating-point 1000.0 keeps the fraction, and a rate of zero
    // gives 0 instead of a division by zero.
    const double duration = stream.sample_rate == 0 ? 0.0 : stream.buffer_size * 1000.0 / stream.sample_rate;
    return stream.backend + " · " + std::to_string(stream.sample_rate) + " Hz · " + editors::decimal_text(duration, 1) +
           " ms";
}

// A port that is set means the assistants are on; an empty one means off.
// `assistants_symbol_color` gets the same state, so colour and hover text agree.
std::string assistants_tooltip(const std::optional<std::uint16_t>& port) {
    if (port)
        return editors::fill_placeholders(editors::tr("AI assistants: on (port {port}). Click to set them up"),
                                          {{"port", std::to_string(*port)}});
    return translated("AI assistants: off. Click to connect Claude or another assistant");
}

// Being on outranks the hover: the green stays the same under the pointer. When off, the symbol is
// at 70% opacity and gains its full colour on hover.
Rgba assistants_symbol_color(bool on, bool hovered, Rgba symbol_color) noexcept {
    if (on)
        return k_active_green;
    return hovered ? symbol_color : editors::at_opacity(symbol_color, 0.7f);
}

// Draws from left to right at the current cursor, which `menu_bar` has already moved to the right
// when there was room. Clicks are written straight into `status` and do not pass through the
// report.
void status_area(editors::Ui& ui, StatusArea& status) {
    const editors::Palette palette = editors::ui_palette(ui);
    const std::string about = "Orvella " + std::string(k_program_version);

    ImGui::AlignTextToFramePadding();
    ImFont* name_font = ui.fonts().find({editors::proportional_family, 15.0f});
    // Push and pop hang on the same test, so the font stack stays balanced when the font is not
    // found; the name is then drawn in the current font.
    if (name_font != nullptr)
        ImGui::PushFont(name_font);
    ImGui::TextUnformatted("Orvella");
    if (name_font != nullptr)
        ImGui::PopFont();
    // Texts reach the tooltip through "%s" because the first argument is a format string: a
    // percent sign inside a text would otherwise be read as a conversion.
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
        // The hover fill has to be painted before the symbol, or it would cover it.
        if (indicator.hovered)
            painter.rect_filled(indicator.rect, 5.0f, palette.widget_hover_fill);
        editors::paint_symbol(painter, indicator.rect.shrink(3.0f), static_cast<std::uint8_t>(editors::Symbol::Assistant),
                              assistants_symbol_color(status.assistants_port.has_value(), indicator.hovered, palette.text));
    }
    if (indicator.hovered)
        ImGui::SetTooltip("%s", assistants_tooltip(status.assistants_port).c_str());
    // Opening the window also drops the detected assistants and the last message, so that it does
    // not start with results from an earlier visit.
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

// Finds an entry by its untranslated menu and name. A pair that is not in the table gives a static
// empty entry, so the returned reference is valid either way, but a misspelt name shows up as a
// submenu without title or rows.
const Submenu& table_submenu(std::string_view menu, std::string_view name) {
    const auto& table = submenus();
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const Submenu& s) { return s.menu == menu && s.name == name; });
    static const Submenu none{};
    return found != table.end() ? *found : none;
}

// Rows with a check label are drawn as check rows, the rest as plain action rows. `ticked` may be
// empty: it is tested before the call, since calling an empty `std::function` throws, and the
// check rows then appear unticked.
void submenu_rows(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, const Submenu& submenu,
                  const std::function<bool(Action)>& ticked) {
    for (const MenuRow& r : submenu.rows) {
        if (r.check_label.empty())
            menu_action_row(ui, keys, chosen, r.action);
        else
            menu_check_row_text(ui, keys, chosen, r.action, ticked && ticked(r.action), editors::tr(r.check_label));
    }
}

namespace {

// A submenu of the table, titled by its name.
void fixed_submenu(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, std::string_view menu,
                   std::string_view name) {
    // The reference points into static storage, so the lambda can capture it without copying the
    // entry.
    const Submenu& s = table_submenu(menu, name);
    menu_submenu(ui, editors::tr(s.name), [&] { submenu_rows(ui, keys, chosen, s); });
}

} // namespace

// Leaves `chosen_recent` untouched unless a row is picked, so the caller can tell a pick from no
// pick. An empty list shows a caption in place of rows.
void menu_open_recent(editors::Ui& ui, std::span<const std::filesystem::path> recent,
                      std::optional<std::filesystem::path>& chosen_recent) {
    if (recent.empty()) {
        menu_caption(ui, editors::tr("No recent projects"));
        return;
    }
    for (std::size_t i = 0; i < recent.size(); ++i) {
        // The index keeps the rows' identities apart even when two paths turn into the same text.
        ImGui::PushID(static_cast<int>(i));
        // The shown text is a lossy conversion and may not name the file any more, so the pick
        // hands back the original path.
        if (menu_row(ui, utf8_lossy(recent[i].native()), {}, false, true))
            chosen_recent = recent[i];
        ImGui::PopID();
    }
}

void menu_file(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen,
               std::span<const std::filesystem::path> recent, std::optional<std::filesystem::path>& chosen_recent) {
    menu_action_row(ui, keys, chosen, A::NewProject);
    menu_action_row(ui, keys, chosen, A::OpenProject);
    // Not drawn through `fixed_submenu`, because its content is the list of recent paths and its
    // table entry holds no rows.
    menu_submenu(ui, editors::tr("Open recent"), [&] { menu_open_recent(ui, recent, chosen_recent); });
    fixed_submenu(ui, keys, chosen, "File", "Tabs");
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::Save);
    menu_action_row(ui, keys, chosen, A::SaveAs);
    menu_action_row(ui, keys, chosen, A::ProjectVersions);
    ImGui::Separator();
    fixed_submenu(ui, keys, chosen, "File", "Import");
    fixed_submenu(ui, keys, chosen, "File", "Export");
    fixed_submenu(ui, keys, chosen, "File", "Project files");
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::Quit);
}

void menu_clip(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    menu_action_row(ui, keys, chosen, A::NewMidiClip);
    ImGui::Separator();
    for (Action a : {A::Fades, A::Heal, A::Consolidate, A::StripSilence})
        menu_action_row(ui, keys, chosen, a);
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::ProcessClips);
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::Quantize);
}

void menu_add_tracks(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    for (Action a : {A::AddTrack, A::AddStereoTrack, A::AddInstrumentTrack, A::AddDrumTrack, A::AddBus, A::AddVca})
        menu_action_row(ui, keys, chosen, a);
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::AddTracks);
}

void menu_track(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen) {
    // The table's entry for this submenu has no rows either; `menu_add_tracks` supplies them.
    menu_submenu(ui, editors::tr("Add"), [&] { menu_add_tracks(ui, keys, chosen); });
    ImGui::Separator();
    menu_caption(ui, editors::tr("Selected tracks"));
    for (Action a : {A::DuplicateTracks, A::DeleteTracks, A::RouteToNewBus, A::GroupTracks})
        menu_action_row(ui, keys, chosen, a);
    fixed_submenu(ui, keys, chosen, "Track", "Express Mix");
    for (Action a : {A::MuteTracks, A::SoloTracks, A::ArmTracks})
        menu_action_row(ui, keys, chosen, a);
    fixed_submenu(ui, keys, chosen, "Track", "Move and select");
    fixed_submenu(ui, keys, chosen, "Track", "Playlists");
    ImGui::Separator();
    menu_action_row(ui, keys, chosen, A::ToggleGroups);
}

namespace {

// Draws the content of the open menu, chosen by its untranslated name. Picked actions go into
// `chosen`; a recent project goes into the report, because it carries a path that an `Action`
// cannot hold.
void menu_body(editors::Ui& ui, std::string_view menu, const MenuBarValues& values, FrameMonitorCount& monitors,
               std::vector<Action>& chosen, MenuBarReport& report) {
    const MenuKeys keys{values.keymap.bindings, values.shortcut_symbols};
    if (menu == "File")
        menu_file(ui, keys, chosen, values.recent, report.recent_project);
    else if (menu == "Clip")
        menu_clip(ui, keys, chosen);
    else if (menu == "Track")
        menu_track(ui, keys, chosen);
    else if (menu == "Edit")
        menu_edit(ui, keys, chosen, values.edit);
    else if (menu == "Transport")
        menu_transport(ui, keys, chosen, values.low_latency);
    else if (menu == "View")
        menu_view(ui, keys, chosen, values.view, monitors);
    else if (menu == "Help")
        menu_help(ui, keys, chosen);
}

// The audio state after the titles: a label that answers clicks, in the
// row's height, its text where the titles' texts stand.
void audio_state(editors::Ui& ui, const MenuBarValues& values, float row_height, MenuBarReport& report) {
    // A running stream takes precedence over a failure text. With neither, the function returns
    // before it allocates an item, so the row has no label to hover or click.
    std::string text;
    editors::Rgba color = editors::ui_palette(ui).text_weak;
    if (values.stream) {
        text = audio_state_text(*values.stream);
    } else if (values.audio_failure) {
        // The back-end's own words ("ALSA error: …") tell a newcomer nothing
        // to do; they stay in the hover text for whoever looks closer.
        text = translated(k_no_audio_device_text);
        color = k_failure_red;
    } else {
        return;
    }
    // The label is measured with the same font it is painted in, so the clickable width matches
    // the text.
    const editors::FontId font = menu_text_font(ui);
    const editors::Response label = ui.allocate({ui.fonts().text_size(text, font).x, row_height}, editors::Sense::Click);
    // On the bar's own fill; Studio gray's secondary text read 4.3:1 there.
    ui.painter().text({ label.rect.min.x, label.rect.center().y },
                      { editors::Align::Min, editors::Align::Center }, text, font,
                      editors::readable_text_on(color, ui.style().visuals.window_fill, font.size));
    // The early return above guarantees that `audio_failure` is set once there is no stream, which
    // is what allows the second branch to dereference it. An empty failure text shows no tooltip.
    if (label.hovered && values.stream)
        ImGui::SetTooltip("%s", translated("Audio settings").c_str());
    else if (label.hovered && !values.audio_failure->empty())
        ImGui::SetTooltip("%s", values.audio_failure->c_str());
    if (label.clicked)
        report.audio_settings = true;
}

} // namespace

MenuBarReport menu_bar(editors::Ui& ui, const MenuBarValues& values, StatusArea& status, std::vector<Action>& chosen) {
    MenuBarReport report;
    // The bar's look holds for its own row only: the menus that open from
    // it are drawn in the style it found.
    ImGuiStyle& live = ImGui::GetStyle();
    // A full copy of the style, written back at the end. A return added in between would leave the
    // bar's look on everything drawn later.
    const ImGuiStyle around = live;
    ImGuiStyle bar = around;
    menu_bar_style(bar);
    live = bar;

    // The titles are laid out as a menu bar's: in a row, each as wide as its
    // text, their menus opening below the bar; while one is open a click on
    // (or a move onto) another title switches to it.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Both fields belong to the window, not to the bar, so they are saved here and restored after
    // the last title; otherwise the items that follow would be laid out as menu titles.
    const ImGuiLayoutType layout = window->DC.LayoutType;
    const bool appending = window->DC.MenuBarAppending;
    window->DC.LayoutType = ImGuiLayoutType_Horizontal;
    window->DC.MenuBarAppending = true;
    ImGui::AlignTextToFramePadding();
    const ImVec2 pad = bar.FramePadding;
    const float row_height = ImGui::GetFontSize() + 2 * pad.y;
    // The monitors are asked once at most for the whole bar this frame.
    FrameMonitorCount monitors(values.monitor_count);
    // A title's highlight is its button: the toolkit draws it its item
    // spacing beyond the text across and half of it above and below, the
    // text half the spacing (rounded down) after the layout cursor.
    // The titles' texts are painted here, over the highlight, the toolkit's
    // left unpainted.
    const ImVec2 title_spacing{pad.x, 2 * pad.y};
    const editors::FontId font = menu_text_font(ui);
    editors::Painter painter = ui.painter();
    const editors::Rgba text_color = editors::ui_palette(ui).text;
    // The titles' left edge is tracked by hand in `x`, because the layout cursor is moved for the
    // toolkit's own offsets. The text's top includes the line's base offset that the frame padding
    // alignment has just set.
    float x = window->DC.CursorPos.x;
    const float text_top = window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset;
    for (std::string_view menu : k_menus) {
        const std::string title = translated(menu);
        // Cancels the offset the toolkit adds itself, so its highlight surrounds the painted text.
        // With a padding of 7 the cursor goes to x + 7 - 3 = x + 4, the toolkit adds 3, and the
        // text begins at x + 7, where `painter.text` puts it.
        window->DC.CursorPos.x = x + title_spacing.x - std::floor(title_spacing.x / 2);
        live.ItemSpacing = title_spacing;
        // Hides the toolkit's own title. It must last for `BeginMenu` alone: the assignment after
        // it brings back the text colour and the item spacing together.
        live.Colors[ImGuiCol_Text].w = 0.0f;
        const bool open = ImGui::BeginMenu(title.c_str());
        live = bar;
        painter.text({x + pad.x, text_top}, editors::left_top, title, font, text_color);
        // Has to run before the check for a closed menu, or the titles after a closed one would be
        // painted on top of it.
        x += ImGui::CalcTextSize(title.c_str()).x + 2 * pad.x + bar.ItemSpacing.x;
        if (!open)
            continue;
        // The body is drawn in the surrounding style, then the bar's returns for the next title.
        // `EndMenu` belongs only to a `BeginMenu` that returned true, hence the `continue` above.
        live = around;
        menu_body(ui, menu, values, monitors, chosen, report);
        live = bar;
        ImGui::EndMenu();
    }
    window->DC.LayoutType = layout;
    window->DC.MenuBarAppending = appending;

    // Returns to the titles' line; the horizontal position is then set from `x`. The spacing added
    // after the last title is taken off again, so the gap is measured from that title's padded
    // edge.
    ImGui::SameLine(0.0f, 0.0f);
    window->DC.CursorPos.x = x - bar.ItemSpacing.x + k_audio_state_gap;
    audio_state(ui, values, row_height, report);
    ImGui::SameLine();
    // The status area keeps to the right end when the row has room for it.
    const float status_width = status_area_width(ui, status);
    const float room = ImGui::GetContentRegionAvail().x;
    // With 500 points of room and a width of 200 the cursor moves 300 to the right. With too
    // little room it stays, and the area directly follows what is before it.
    if (room > status_width)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - status_width);
    status_area(ui, status);
    live = around;
    return report;
}

// Carries out the requests that are not actions. The page is set along with the open flag so that
// the preferences come up on the audio page, and a recent project is dropped when no
// `open_or_focus` function was given.
void apply_menu_bar_report(const MenuBarReport& report, const MenuBarTargets& targets) {
    if (report.audio_settings) {
        targets.preferences_open = true;
        targets.preferences_page = PreferencesPage::Audio;
    }
    if (report.recent_project && targets.open_or_focus)
        targets.open_or_focus(*report.recent_project, false);
}

void menu_bar_row(editors::Ui& ui, const MenuBarValues& values, StatusArea& status, const MenuBarTargets& targets,
                  std::vector<Action>& frame_actions) {
    std::vector<Action> chosen;
    const MenuBarReport report = menu_bar(ui, values, status, chosen);
    apply_menu_bar_report(report, targets);
    // Appended, not assigned, so actions already gathered in this frame from elsewhere are kept
    // and come first.
    frame_actions.insert(frame_actions.end(), chosen.begin(), chosen.end());
}

// Must be called while the tab's popup is being drawn, since `CloseCurrentPopup` acts on the popup
// in progress. It only records which tab to close; the closing is left to the caller.
void tab_context_menu(editors::Ui&, std::size_t tab, std::optional<std::size_t>& close_request) {
    if (ImGui::Button(translated("Close tab").c_str())) {
        close_request = tab;
        ImGui::CloseCurrentPopup();
    }
}

void recent_call_row(editors::Ui&, std::string_view time_text, std::string_view call_text, Rgba color) {
    // The end pointer is passed because a `string_view` need not end in a null character.
    ImGui::TextUnformatted(time_text.data(), time_text.data() + time_text.size());
    ImGui::SameLine();
    // The group makes its left edge the start of each line, so the wrapped lines of a long call
    // text stand under its first line and not under the time.
    ImGui::BeginGroup();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(IM_COL32(color.r, color.g, color.b, color.a)));
    // A wrap position of 0 wraps at the right end of the window's content region.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(call_text.data(), call_text.data() + call_text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::EndGroup();
}

} // namespace orvella::ui
