#include "orvella/ui/tracks/markers_list.hpp"

#include "orvella/ui/edits/edits.hpp"
#include "orvella/ui/tracks/inspector.hpp"

#include "dialogs/dialog_controls.hpp"
#include "menus/panel_text.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <optional>

namespace orvella::ui {
namespace {

using panel::last_item_tooltip;
using panel::t;

// Cells are padded on both sides: 8 points between columns, 4 between rows.
constexpr float k_pad_x = 4.0f;
constexpr float k_pad_y = 2.0f;

struct RowInputs {
    const TempoMap& tempo;
    std::uint32_t sample_rate;
    Document& document;
    float height;
};

/** The start of `name` and an ellipsis when the name field at the cursor,
    `width` points wide, cannot show it whole; none when it can.  */
std::optional<std::string> elided_name(editors::Ui& ui, const std::string& name, float width) {
    const float room = width - 2.0f * ImGui::GetStyle().FramePadding.x;
    const editors::FontId font = ui.style().font(editors::TextStyle::Body);
    if (ui.fonts().text_size(name, font).x <= room)
        return std::nullopt;
    return editors::fit_text(ui.fonts(), name, std::max(0.0f, room), font);
}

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
    // A name longer than its field shows its start and an ellipsis rather
    // than a letter cut in half; typing in it shows and scrolls the whole.
    std::string name = marker.name;
    const bool typing = ImGui::GetActiveID() == ImGui::GetID("##name");
    const std::optional<std::string> elided =
        typing ? std::nullopt : elided_name(ui, name, ImGui::GetContentRegionAvail().x);
    if (elided)
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::SetNextItemWidth(-FLT_MIN);
    const bool renamed = text_field("##name", name);
    if (elided) {
        ImGui::PopStyleColor();
        const ImVec2 pad = ImGui::GetStyle().FramePadding;
        const ImVec2 at = ImGui::GetItemRectMin();
        ImGui::GetWindowDrawList()->AddText({ at.x + pad.x, at.y + pad.y }, ImGui::GetColorU32(ImGuiCol_Text),
                                            elided->c_str());
    }
    if (renamed)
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
        // The name takes the width the others leave, so that the bar, the
        // time and the cross show whole in a narrow pane.
        ImGui::TableSetupColumn("bar", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("time", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("delete", ImGuiTableColumnFlags_WidthFixed);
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
