#include "orvella/ui/tracks/markers_list.hpp"

#include "orvella/ui/edits/edits.hpp"
#include "orvella/ui/tracks/inspector.hpp"

#include "dialogs/dialog_controls.hpp"
#include "menus/panel_text.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>

#include <cinttypes>
#include <cstdio>

namespace orvella::ui {
namespace {

using panel::last_item_tooltip;
using panel::t;

constexpr float k_marker_name_width = 120.0f;
// Cells are padded on both sides: 8 points between columns, 4 between rows.
constexpr float k_pad_x = 4.0f;
constexpr float k_pad_y = 2.0f;

struct RowInputs {
    const TempoMap& tempo;
    std::uint32_t sample_rate;
    Document& document;
    float height;
};

/** One marker's row; true while its name field has the keyboard. */
bool marker_row(editors::Ui& ui, const RowInputs& in, const Marker& marker) {
    ImGui::TableNextRow(ImGuiTableRowFlags_None, in.height);
    const std::string time = inspector_time_text(marker.position, in.sample_rate);

    ImGui::TableNextColumn();
    if (ImGui::Button(marker_bar_text(marker.position, in.tempo, in.sample_rate).c_str()) &&
        in.document.engine != nullptr)
        in.document.engine->seek(marker.position);
    last_item_tooltip(time);

    // A copy refilled from the snapshot every frame, so the field always
    // shows the name the project holds; leaving the field ends the run of
    // renames, so a later visit is a step of its own.
    ImGui::TableNextColumn();
    std::string name = marker.name;
    ImGui::SetNextItemWidth(k_marker_name_width);
    if (text_field("##name", name))
        edit_rename_marker(in.document.history, t("Rename marker"), marker.id, name);
    const bool editing = ImGui::IsItemActive();
    if (ImGui::IsItemDeactivated())
        in.document.history.merge_open = false;

    ImGui::TableNextColumn();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ImGui::GetStyle().FramePadding.y);
    editors::label(ui, time, ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text_weak);

    ImGui::TableNextColumn();
    if (panel::cross_button(ui, "##delete"))
        edit_delete_marker(in.document.history, t("Delete marker"), marker.id);
    last_item_tooltip(t("Delete marker"));
    return editing;
}

} // namespace

std::string marker_bar_text(std::uint64_t position, const TempoMap& tempo, std::uint32_t sample_rate) {
    const MusicalPosition at = tempo.beat_to_position(tempo.sample_to_beat(position, sample_rate == 0 ? 1 : sample_rate));
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu32 ".%" PRIu32, at.bar, at.beat);
    return text;
}

void markers_list(editors::Ui& ui, const std::vector<Marker>& markers, const TempoMap& tempo,
                  std::uint32_t sample_rate, Document& document) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, { k_pad_x, k_pad_y });
    if (ImGui::BeginTable("markers-list", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        const RowInputs in{ tempo, sample_rate, document, ImGui::GetFrameHeight() + 2.0f * k_pad_y };
        // Only the rows in view are built; the row being typed into stays
        // built while it scrolls away, so leaving its field still ends the
        // run of renames.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID held_key = ImGui::GetID("held-row");
        const int count = static_cast<int>(markers.size());
        const int held = storage->GetInt(held_key, -1);
        int holding = -1;
        ImGuiListClipper clipper;
        clipper.Begin(count, in.height);
        if (held >= 0 && held < count)
            clipper.ForceDisplayRangeByIndices(held, held + 1);
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                ImGui::PushID(i);
                if (marker_row(ui, in, markers[static_cast<std::size_t>(i)]))
                    holding = i;
                ImGui::PopID();
            }
        storage->SetInt(held_key, holding);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

} // namespace orvella::ui
