#pragma once
// The texts of menu panels (the mixer's, the track menus): translated labels for the toolkit's
// widgets, a tooltip on the item just drawn (disabled ones included, since
// they say why), the weak one-line text of counts and empty lists, and the
// small cross button that deletes a row.  [ui]

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace orvella::ui::panel {

/** `english` translated, as a string the toolkit's widgets can take.  [ui] */
inline std::string t(std::string_view english) { return std::string(editors::tr(english)); }

/** Shows `text` while the item just drawn is hovered, even disabled.  [ui] */
inline void last_item_tooltip(std::string_view text) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

/** A line of text at the layout cursor in the weak text colour.  [ui] */
inline void weak_text(editors::Ui& ui, std::string_view text) {
    editors::label(ui, text, editors::FontId{ editors::proportional_family, 13.0f },
                   editors::ui_palette(ui).text_weak);
}

/** A small button showing "✕" under the id `id` ("##" and a name); true
    when clicked. The interface fonts hold no "✕": the cross is drawn over a
    blank button.  [ui] */
inline bool cross_button(editors::Ui& ui, const char* id) {
    const std::string label = std::string("   ") + id;
    const bool clicked = ImGui::SmallButton(label.c_str());
    const editors::Rect box{ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
    const editors::Vec2 c = box.center();
    const float r = std::min(box.width(), box.height()) * 0.25f;
    editors::Painter painter = ui.painter();
    const editors::Stroke stroke{ 1.5f, editors::ui_palette(ui).text };
    painter.line_segment({ c.x - r, c.y - r }, { c.x + r, c.y + r }, stroke);
    painter.line_segment({ c.x - r, c.y + r }, { c.x + r, c.y - r }, stroke);
    return clicked;
}

} // namespace orvella::ui::panel
