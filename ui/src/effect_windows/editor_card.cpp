#include "effect_windows/editor_card.hpp"

#include "dialogs/column_edge.hpp"

#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

void editor_card(editors::Ui& ui, float margin, const std::function<void(float)>& body) {
    constexpr float k_radius = 10.0f;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    // The card's height is known only after its body, so the body goes to
    // the upper channel and the card is painted under it afterwards.
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter splitter;
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);
    ImGui::SetCursorScreenPos({ start.x + margin, start.y + margin });
    ImGui::BeginGroup();
    {
        const ColumnRightEdge edge(start.x + width - margin);
        body(std::max(0.0f, width - 2.0f * margin));
    }
    ImGui::EndGroup();
    const float bottom = std::max(ImGui::GetItemRectMax().y, start.y + margin) + margin;
    splitter.SetCurrentChannel(list, 0);
    ui.painter().rect_filled({ { start.x, start.y }, { start.x + width, bottom } }, k_radius, k_editor_card_fill);
    splitter.Merge(list);
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({ width, bottom - start.y });
}

} // namespace orvella::ui
