/*
 * Lays out titled cards of parameter cells side by side over the available width, each cell a
 * toggle, a choice or a compact knob. The cards share one bottom edge, which is known only after
 * the cells are placed, so the cells go to an upper draw channel and the cards are filled beneath
 * them afterwards. Edits go out through ParamAccess while the cells are drawn.
 */
#include "orvella/editors/controls/param_sections.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvella::editors {
namespace {

constexpr Rgba card_fill = Rgba::rgb(25, 29, 38);
constexpr float gap = 8.0f;

// Vertical spaces land on the toolkit's 1/32-point grid.
void add_space(float amount) {
    const float snapped = std::round(amount * 32.0f) / 32.0f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({at.x, at.y + snapped});
}

void cell_content(Ui& ui, ParamAccess& access, const ParamCell& cell, float diameter, Rgba color, float cell_left,
                  float cell_width, const Palette& pal) {
    const dsp::ParamSpec* spec = find_param(access, cell.name);
    auto centre = [&](float width) {
        ImGui::SetCursorScreenPos({cell_left + (cell_width - width) / 2.0f, ImGui::GetCursorScreenPos().y});
    };
    // Any bit set in the flag's low byte makes the parameter an on/off switch, and this wins over
    // its choices.
    if (spec != nullptr && (spec->flag & 0xffu) != 0) {
        add_space(diameter / 2.0f + 2.0f);
        const bool on = access.get(cell.name) >= 0.5f;
        const float w = ui.fonts().text_size(cell.label, {proportional_family, 11.5f}).x + 34.0f;
        centre(w);
        const Response r = led_toggle(ui, on, cell.label);
        if (r.clicked) {
            // A click is a complete edit with no drag to wait for, so edit_done closes it at once.
            access.edit_widget(cell.name, on ? 0.0f : 1.0f, r, no_extra_menu());
            access.edit_done();
        } else {
            access.edit_widget(cell.name, std::nullopt, r, no_extra_menu());
        }
        return;
    }
    if (spec != nullptr && !spec->choices.empty()) {
        const FontId caption{proportional_family, 10.5f};
        centre(ui.fonts().text_size(cell.label, caption).x);
        label(ui, cell.label, caption, pal.text_weak);
        add_space(diameter / 2.0f - 12.0f);
        ImGui::SetCursorScreenPos({cell_left, ImGui::GetCursorScreenPos().y});
        ImGui::PushItemWidth(cell_width);
        choice_param(ui, access, cell.name);
        ImGui::PopItemWidth();
        return;
    }
    // This width must match the one knob_column gives a compact knob, or the knob sits off centre.
    // An unknown name also ends up here and draws nothing.
    centre(diameter + 18.0f);
    param_knob_compact(ui, access, cell.name, cell.label, diameter, color);
}

} // namespace

// Returns the cells' rectangles section after section: with two cells in each section, index 3 is
// the second cell of the second section.
std::vector<Rect> param_sections(Ui& ui, ParamAccess& access, const std::vector<ParamSection>& sections,
                                 float diameter, Rgba color) {
    std::vector<Rect> cells;
    const Palette pal = ui_palette(ui);
    const float available = ui.available_width();
    const Vec2 origin = ImGui::GetCursorScreenPos();
    std::size_t total = 0;
    for (const ParamSection& s : sections) {
        total += s.cells.size();
    }
    // Cells are equally wide whatever their section: 408 points for sections of 3 and 1 cells give
    // (408 - 8) / 4 = 100, so cards of 300 and 100. The lower limits of 1 keep empty input from
    // wrapping the unsigned subtraction or dividing by zero.
    const float unit = (available - gap * static_cast<float>(std::max<std::size_t>(sections.size(), 1) - 1)) /
                       static_cast<float>(std::max<std::size_t>(total, 1));

    // Content on the upper channel, cards on the lower one once the common
    // bottom is known.
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter splitter;
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);

    std::vector<std::pair<float, float>> spans;  // left and right of each card
    float x = origin.x;
    float bottom = origin.y;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const ParamSection& section = sections[s];
        const float w = static_cast<float>(section.cells.size()) * unit;
        // The 400 points only bound the clipping; the card's height comes from its content.
        const Rect area{{x + gap, origin.y + gap}, {x + w - gap, origin.y + gap + 400.0f}};
        spans.emplace_back(x, x + w);
        ImGui::PushClipRect(area.min, area.max, true);
        ImGui::SetCursorScreenPos(area.min);
        const Response title = label(ui, section.title, {proportional_family, 12.0f}, color);
        const float c = ImGui::GetCursorScreenPos().y;
        float content_bottom = title.rect.max.y;
        const float cw = area.width() / static_cast<float>(std::max<std::size_t>(section.cells.size(), 1));
        for (std::size_t k = 0; k < section.cells.size(); ++k) {
            const float left = area.min.x + static_cast<float>(k) * cw;
            // Section and cell index together keep widgets with equal labels apart.
            ImGui::PushID(static_cast<int>(s));
            ImGui::PushID(static_cast<int>(k));
            ImGui::PushClipRect({left, c}, {left + cw, c + 200.0f}, true);
            ImGui::SetCursorScreenPos({left, c});
            ImGui::BeginGroup();
            cell_content(ui, access, section.cells[k], diameter, color, left, cw, pal);
            ImGui::EndGroup();
            ImGui::PopClipRect();
            ImGui::PopID();
            ImGui::PopID();
            // After EndGroup the last item is the whole group, so its lower edge is that of the
            // cell's content.
            const float cell_bottom = std::max(c, ImGui::GetItemRectMax().y);
            cells.push_back({{left, c}, {left + cw, cell_bottom}});
            content_bottom = std::max(content_bottom, cell_bottom);
        }
        ImGui::PopClipRect();
        bottom = std::max(bottom, content_bottom + gap);
        x += w + gap;
    }

    splitter.SetCurrentChannel(list, 0);
    Painter painter = ui.painter();
    for (const auto& [left, right] : spans) {
        painter.rect_filled({{left, origin.y}, {right, bottom}}, 8.0f, card_fill);
    }
    // Merging puts channel 0 before channel 1, which is what leaves the cards under their content.
    splitter.Merge(list);

    // Placing the cells has moved the cursor about; one item over the whole area makes the layout
    // go on below the cards.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({available, bottom - origin.y});
    return cells;
}

} // namespace orvella::editors
