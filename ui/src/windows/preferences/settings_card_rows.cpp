#include "windows/preferences/settings_card_rows.hpp"

#include <imgui.h>

namespace orvella::ui {

void settings_card_rows(std::span<const std::uint8_t> settings, const SettingsRowPainter& paint_row,
                        editors::Ui& ui) {
    if (settings.empty())
        return;
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = ImGui::GetFrameHeight();
    // Every row starts where the first does, not at the window's indent.
    const float left = ImGui::GetCursorScreenPos().x;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 2.0f });
    for (const std::uint8_t setting : settings) {
        const ImVec2 at{ left, ImGui::GetCursorScreenPos().y };
        const editors::Rect row{ { at.x, at.y }, { at.x + width, at.y + height } };
        if (paint_row)
            paint_row(ui, setting, row);
        // The row takes exactly its own height, whatever the painter laid out.
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy({ width, height });
    }
    ImGui::PopStyleVar();
}

} // namespace orvella::ui
