#include "orvella/ui/effect_windows/row_controls.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/style.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

namespace orvella::ui {

void remove_row_button(editors::Ui& ui, std::optional<std::uint64_t>& asked, std::uint64_t key) {
    // The toolkit's small button, its label painted in the interface's
    // button font over it; the button answers a primary click and a
    // keyboard or accessibility activation alike.
    const std::string_view label = editors::tr("Remove");
    const editors::FontId font = ui.style().font(editors::TextStyle::Button);
    const ImVec2 text = ui.fonts().text_size(label, font);
    const float pad = ImGui::GetStyle().FramePadding.x;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pad, 0.0f));
    const bool clicked =
        ImGui::ButtonEx("##remove-row", ImVec2(text.x + 2.0f * pad, text.y), ImGuiButtonFlags_AlignTextBaseLine);
    ImGui::PopStyleVar();
    const editors::Rect box{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    ui.painter().text(box.center(), editors::Anchor{editors::Align::Center, editors::Align::Center}, label, font,
                      editors::ui_palette(ui).text);
    if (clicked)
        asked = key;
}

editors::Response proposal_amount_slider(editors::Ui& ui, float& amount, bool& changed) {
    (void)ui;
    ImGui::SetNextItemWidth(64.0f);
    if (ImGui::SliderFloat("##proposal-amount", &amount, 0.0f, 1.0f, "", ImGuiSliderFlags_AlwaysClamp))
        changed = true;
    editors::Response r = editors::last_item_response();
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        amount = 0.5f;
        changed = true;
        // Let go of the slider, or the button still held would put the
        // amount back under the pointer on the next frame.
        ImGui::ClearActiveID();
    }
    const std::string percent = std::to_string(static_cast<long>(std::lround(amount * 100.0f)));
    editors::attach_tooltip(r, editors::fill_placeholders(editors::tr("How much of it: {percent} % (50 % is what is proposed)"), {{"percent", percent}}));
    return r;
}

} // namespace orvella::ui
