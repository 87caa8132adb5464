/*
 * Draws the row that sets what enters a track, and makes its edits through the undo history.
 * strip_input_section finds the track, picks the first widget by what feeds it, then sets the trim
 * and the polarity switch beside it. Trim moves share a merge key and form one undo step until the
 * drag ends, while a polarity click is a step of its own. The two popup bodies at the end wrap the
 * routing menus and deal with what those return.
 */
#include "mixer/strip_input_section.hpp"

#include "menus/panel_text.hpp"
#include "orvella/ui/tracks/strip_routing_menus.hpp"
#include "document/notice_text.hpp"
#include "tracks/track_inputs.hpp"

#include "orvella/ui/timeline/headers/track_headers.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/plugins/plugin_loading.hpp>

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace orvella::ui {
namespace {

using detail::notice_text;
using panel::last_item_tooltip;
using panel::t;

constexpr float k_input_row_height = 20.0f;
constexpr float k_widget_height = 18.0f;
constexpr float k_trim_width = 28.0f;
constexpr float k_polarity_width = 16.0f;
constexpr float k_trim_range = 24.0f;
// The trim's readout, which the drag value also rounds to.
constexpr const char* k_trim_format = "%+.1f";

void bus_members_button(Document& document, const Track& bus, float width) {
    // Direct children are collected: a track inside a bus that itself feeds this bus is not
    // counted.
    std::vector<std::uint64_t> members;
    for (const auto& t : document.project().tracks)
        if (t->parent == bus.id)
            members.push_back(t->id);
    const std::string label = notice_text("{count} track(s)", { { "count", std::to_string(members.size()) } });
    const bool clicked = ImGui::Button((label + "##mixer-input").c_str(), { width, k_widget_height });
    last_item_tooltip(t("The tracks routed to this bus. Click to select them"));
    if (clicked) {
        // The members are moved out last, after the label has used their count. A bus without any
        // leaves the selection empty.
        document.selected_tracks = std::move(members);
        document.master_selected = false;
    }
}

void midi_box(float width) {
    ImGui::BeginDisabled();
    ImGui::Button("MIDI##mixer-input", { width, k_widget_height });
    ImGui::EndDisabled();
    // ImGui reports no hover on a disabled item by default; without the flag the explanation would
    // not appear.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", t("Plays the MIDI it receives while armed: keyboards and controllers, its "
                                  "instrument's own keyboard or pads").c_str());
}

void input_selector(editors::Ui& ui, Document& document, const Track& track, float width) {
    ImGui::SetNextItemWidth(width);
    const std::string id = "##mixer-input" + std::to_string(track.id);
    const std::uint64_t track_id = track.id;
    if (ImGui::BeginCombo(id.c_str(), input_label(track.input, track.stereo).c_str())) {
        input_menu_popup(document, track_id, ui, width);
        ImGui::EndCombo();
    }
}

void trim_drag(Document& document, const Track& track) {
    // The widget writes to this copy; the stored trim changes in the edit below.
    float value = track.trim_db;
    ImGui::SetNextItemWidth(k_trim_width);
    const bool changed = editors::decimal_drag("##trim", &value, 0.1f, -k_trim_range, k_trim_range, k_trim_format,
                                          ImGuiSliderFlags_AlwaysClamp);
    last_item_tooltip(t("Input gain, before the inserts"));
    if (changed) {
        const std::uint64_t id = track.id;
        // Holds the stored value within -24 to 24 dB whatever the widget returns. The edits of one
        // drag carry the same key, "trim:7" for track 7, which lets them join one undo step.
        const float db = std::clamp(value, -k_trim_range, k_trim_range);
        document.history.edit(notice_text("Trim"), "trim:" + std::to_string(id), [&](Project& p) {
            if (Track* t = p.track_mut(id))
                t->trim_db = db;
        });
    }
    // A drag folds into one step; typed values and the drag's end close it.
    if (ImGui::IsItemDeactivated() || (changed && !ImGui::IsItemActive()))
        document.history.merge_open = false;
}

void polarity_switch(Document& document, const Track& track) {
    const bool clicked = ImGui::Selectable("\xC3\x98##polarity", track.invert, 0, { k_polarity_width, k_widget_height });
    last_item_tooltip(t("Invert polarity"));
    if (clicked)
        toggle_polarity(document, track.id, ImGui::GetIO().KeyCtrl);
}

} // namespace

std::string trim_text(float db) {
    char text[16];
    std::snprintf(text, sizeof text, k_trim_format, static_cast<double>(db));
    return text;
}

// The 48 left free are the trim's 28, the switch's 16 and two gaps of 2. An available width of 140
// gives 92; at 78 and below the result stays 30.
float input_widget_width(float available) { return std::max(available - 48.0f, 30.0f); }

void toggle_polarity(Document& document, std::uint64_t track, bool alone) {
    const Track* t = document.project().track(track);
    if (t == nullptr)
        return;
    // Worked out before the edit, because t points into the project that the edit changes.
    const bool inverted = !t->invert;
    document.history.edit(notice_text("Polarity"), std::nullopt, [&](Project& p) {
        // Ctrl works by switching the groups off for this one call. The project's own setting is
        // put back within the same edit, so the undo step does not carry a changed group switch.
        const bool groups_off = p.groups_off;
        p.groups_off = groups_off || alone;
        p.set_grouped_flag(track, GroupProperty::Polarity, inverted);
        p.groups_off = groups_off;
    });
    // Closes the step, so that a later edit does not join it.
    document.history.merge_open = false;
}

void strip_input_section(editors::Ui& ui, Document& document, std::uint64_t track) {
    const std::optional<std::size_t> index = document.project().track_index(track);
    if (!index)
        return;
    // The drawing below may edit the project: work from a holder of the
    // track's box, which an edit copies before it writes, rather than from a
    // copy of the track and all its clips every frame.
    const Shared<Track> held = document.project().tracks[*index];
    const Track& shown = held.get();
    ImFont* font = ui.fonts().find({ editors::proportional_family, 10.5f });
    if (font != nullptr)
        ImGui::PushFont(font);
    // Measured after the font is pushed, as GetFontSize reads the current one: a size of 10.5
    // gives 3.75 above and below, filling the 18 of a widget.
    const float pad_y = std::max((k_widget_height - ImGui::GetFontSize()) / 2.0f, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 2.0f, ImGui::GetStyle().ItemSpacing.y });
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, { 3.0f, pad_y });
    ImGui::PushID("mixer-input-row");
    ImGui::PushID(static_cast<int>(track));
    const float top = ImGui::GetCursorPosY();
    const float width = input_widget_width(ImGui::GetContentRegionAvail().x);
    if (shown.kind == TrackKind::Bus)
        bus_members_button(document, shown, width);
    else if (first_insert_is_instrument(document, shown))
        midi_box(width);
    else
        input_selector(ui, document, shown, width);
    ImGui::SameLine();
    trim_drag(document, shown);
    ImGui::SameLine();
    polarity_switch(document, shown);
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopStyleVar(2);
    if (font != nullptr)
        ImGui::PopFont();
    // Keeps the row at least 20 high, so what follows starts at the same height whichever first
    // widget was drawn; a taller row is left as it is.
    ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), top + k_input_row_height));
}

void input_menu_popup(Document& document, std::uint64_t track, editors::Ui& ui, float width) {
    // An item without height that stretches the popup to the selector's width.
    ImGui::Dummy({ width, 0.0f });
    if (track_input_menu(ui, document, track))
        ImGui::CloseCurrentPopup();
}

void strip_output_menu_popup(Document& document, std::uint64_t track, const std::vector<std::uint64_t>& targets,
                             PaneState& view, editors::Ui& ui) {
    // Without targets the menu works on the strip's own track alone.
    const std::vector<std::uint64_t> tracks = targets.empty() ? std::vector<std::uint64_t>{ track } : targets;
    // An accepted routing leaves any earlier notice standing.
    if (auto refused = output_menu(ui, document, document.project(), tracks))
        view.mixer_notice = std::move(refused);
}

} // namespace orvella::ui
