#include "orvella/ui/effect_windows/synth_controls.hpp"

#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {
namespace {

constexpr float k_item_gap = 4.0f;
constexpr float k_amount_width = 64.0f;
// What the row's other items take: the dot and its space, the arrow, the
// amount, the cross and the gaps between them.
constexpr float k_fixed_width = 22.0f + 16.0f + k_amount_width + 28.0f + 4.0f * k_item_gap;
constexpr float k_least_choice_width = 72.0f;

} // namespace

editors::Response remove_cross(editors::Ui& ui) {
    // A drawn cross: the interface fonts hold no "✕".
    const bool clicked = ImGui::SmallButton("   ##remove-slot");
    editors::Response r = editors::last_item_response();
    r.clicked = clicked;
    const editors::Vec2 c = r.rect.center();
    const float arm = std::min(r.rect.width(), r.rect.height()) * 0.25f;
    editors::Painter painter = ui.painter();
    const editors::Stroke stroke{1.5f, editors::ui_palette(ui).text};
    painter.line_segment({c.x - arm, c.y - arm}, {c.x + arm, c.y + arm}, stroke);
    painter.line_segment({c.x - arm, c.y + arm}, {c.x + arm, c.y - arm}, stroke);
    editors::attach_tooltip(r, editors::tr("Remove"));
    return r;
}

void mod_slot_row(editors::Ui& ui, std::uint64_t source, InsertParamHost& host, std::uint64_t slot,
                  std::optional<float> fixed_choice_width) {
    const std::string source_id = editors::mod_source_id(slot);
    const std::string target_id = editors::mod_target_id(slot);
    const std::string amount_id = editors::mod_amount_id(slot);
    ImGui::PushID(static_cast<int>(slot));

    // The two drop-downs share what the row's other items leave.
    const float choice_width = fixed_choice_width
                                   ? *fixed_choice_width
                                   : std::max(k_least_choice_width, (ui.available_width() - k_fixed_width) / 2.0f);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ui.painter().circle_filled({corner.x + 5.0f, corner.y + 10.0f}, 4.0f,
                               editors::mod_source_colour(static_cast<float>(source)));
    ImGui::Dummy(ImVec2(0.0f, ImGui::GetFrameHeight()));
    ImGui::SameLine(0.0f, 12.0f);

    ImGui::PushItemWidth(choice_width);
    editors::choice_param(ui, host, source_id);
    ImGui::SameLine(0.0f, k_item_gap);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("\xE2\x86\x92");
    ImGui::SameLine(0.0f, k_item_gap);
    editors::choice_param(ui, host, target_id);
    ImGui::PopItemWidth();
    ImGui::SameLine(0.0f, k_item_gap);

    float amount = host.index_of(amount_id) ? host.get(amount_id) : 0.0f;
    ImGui::SetNextItemWidth(k_amount_width);
    const bool changed =
        ImGui::DragFloat("##amount", &amount, 0.5f, -100.0f, 100.0f, "%.0f %%", ImGuiSliderFlags_AlwaysClamp);
    // Typing counts as held like a drag, so its keystrokes join one step
    // that closes when the field lets go.
    editors::Response field = editors::last_item_response();
    field.changed = changed;
    field.dragged = ImGui::IsItemActive();
    field.drag_stopped = ImGui::IsItemDeactivated();
    insert_param_knob(host, amount_id, editors::changed_value(changed, amount), field);
    ImGui::SameLine(0.0f, k_item_gap);

    const editors::Response remove = remove_cross(ui);
    // Both writes carry the button's own response, which marks no change:
    // the second joins the first, and the run is closed only afterwards.
    insert_param_knob(host, source_id, editors::changed_value(remove.clicked, 0.0f), remove);
    insert_param_knob(host, amount_id, editors::changed_value(remove.clicked, 0.0f), remove);
    if (remove.clicked)
        host.edit_done();
    ImGui::PopID();
}

void mod_slot_row_frame(editors::Ui& ui, std::uint64_t source, InsertParamHost& host, std::uint64_t slot) {
    const float x0 = ImGui::GetCursorScreenPos().x;
    const float width = ui.available_width();
    ImGui::BeginGroup();
    mod_slot_row(ui, source, host, slot);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, x0 + width);
    ImGui::EndGroup();
}

} // namespace orvella::ui
