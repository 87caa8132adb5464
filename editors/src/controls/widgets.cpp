#include <orvella/editors/controls/widgets.hpp>

#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::editors {

void attach_tooltip(Response& response, std::string_view text) {
    if (text.empty()) {
        return;
    }
    response.tooltip.assign(text);
    if (response.hovered) {
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
    }
}

Response label(Ui& ui, std::string_view text, FontId font, Rgba color) {
    // Painted first so the text is measured once; the item takes its box.
    Painter painter = ui.painter();
    const Rect box = painter.text(ImGui::GetCursorScreenPos(), left_top, text, font, color);
    return ui.allocate(box.size(), Sense::Hover);
}

Response selectable_label(Ui& ui, std::string_view text, bool selected) {
    const ToolkitStyle& style = ui.style();
    const FontId font = style.font(TextStyle::Button);
    const ImVec2 text_size = ui.fonts().text_size(text, font);
    const Vec2 pad = style.spacing.button_padding;
    const Vec2 size{text_size.x + 2 * pad.x, std::max(text_size.y + 2 * pad.y, style.spacing.interact_size.y)};
    Response r = ui.allocate(size, Sense::Click);
    const Visuals& v = style.visuals;
    Painter painter = ui.painter();
    if (selected) {
        painter.rect(r.rect, v.hovered.rounding, v.selection_fill, {});
    } else if (r.hovered || r.pressed) {
        const WidgetVisuals& w = r.pressed ? v.active : v.hovered;
        painter.rect(r.rect, w.rounding, w.weak_bg_fill, w.bg_stroke);
    }
    const Rgba ink = selected ? v.selection_stroke.color : (r.hovered ? v.hovered.fg_stroke.color : v.inactive.fg_stroke.color);
    painter.text(r.rect.center(), center_center, text, font, ink);
    return r;
}

void same_line(float spacing) { ImGui::SameLine(0.0f, spacing); }

Response last_item_response() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    Response r;
    r.rect = Rect{g.LastItemData.Rect.Min, g.LastItemData.Rect.Max};
    r.id = g.LastItemData.ID;
    r.hovered = ImGui::IsItemHovered();
    r.pressed = ImGui::IsItemActive();
    r.clicked = r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && g.ActiveIdPreviousFrame == r.id;
    r.secondary_clicked = r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    return r;
}

namespace {

/** The box of a check box or radio button in the button fills, by state. */
class ControlFills {
public:
    ControlFills() {
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::PushStyleColor(ImGuiCol_FrameBg, style.Colors[ImGuiCol_Button]);
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, style.Colors[ImGuiCol_ButtonHovered]);
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, style.Colors[ImGuiCol_ButtonActive]);
    }
    ~ControlFills() { ImGui::PopStyleColor(3); }
    ControlFills(const ControlFills&) = delete;
    ControlFills& operator=(const ControlFills&) = delete;
};

} // namespace

bool check_box(const char* label, bool* value) {
    const ControlFills fills;
    return ImGui::Checkbox(label, value);
}

bool radio_button(const char* label, bool active) {
    const ControlFills fills;
    return ImGui::RadioButton(label, active);
}

} // namespace orvella::editors
