/*
 * Places the switches that strip_switches draws and wraps each set in an ImGui group, so that the
 * layout around it sees one item. The wrapping forms hand over the row's left and right edges in
 * screen coordinates; for a VCA strip these come from centred_switch_block. The dot row and the
 * monitoring button stand apart from the switches and share no state with them.
 */
#include "mixer/switch_blocks.hpp"

#include "mixer/strip_controls.hpp"
#include "mixer/strip_layout.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>

#include <cmath>

namespace orvella::ui {
namespace {

using strip_layout::on_32nd;

} // namespace

std::pair<float, float> centred_switch_block(editors::Align align, float left, float right) noexcept {
    switch (align) {
    case editors::Align::Min: return { on_32nd(left), on_32nd(left + k_switch_block_width) };
    case editors::Align::Center: {
        // A row from 100 to 200 gives a block from 124.5 to 175.5. In a row narrower than the
        // block it overhangs both sides equally: 100 to 140 gives 94.5 to 145.5.
        const float x = (left + right) / 2.0f - k_switch_block_width / 2.0f;
        return { on_32nd(x), on_32nd(x + k_switch_block_width) };
    }
    case editors::Align::Max: return { on_32nd(right - k_switch_block_width), on_32nd(right) };
    }
    // Reached only by a value outside the three alignments, which is then treated as Min.
    return { on_32nd(left), on_32nd(left + k_switch_block_width) };
}

editors::Response fader_column_switches(editors::Ui& ui, Document& document, const Track& track,
                                        std::span<const editors::Rgba> grounds) {
    ImGui::BeginGroup();
    editors::Response r = strip_switches(ui, document, track, true, 24.0f, 20.0f, {}, grounds);
    ImGui::EndGroup();
    return r;
}

editors::Response fader_column_switches_wrapped(editors::Ui& ui, Document& document, const Track& track,
                                                editors::Align align) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float right = at.x + ImGui::GetContentRegionAvail().x;
    const auto [left, end] = centred_switch_block(align, at.x, right);
    // The cursor has to move before the group begins, because the group takes its left edge from
    // it; the height stays as it was.
    ImGui::SetCursorScreenPos({ left, at.y });
    ImGui::BeginGroup();
    editors::Response r = strip_switches(ui, document, track, true, 24.0f, 18.0f, { true, left, end, 3.0f });
    ImGui::EndGroup();
    return r;
}

editors::Response plate_switches_row(editors::Ui& ui, Document& document, const Track& track, float plate_width) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The row ends at the nearer of the plate's width and the space left, so the switches wrap
    // inside both.
    const float width = std::min(plate_width, ImGui::GetContentRegionAvail().x);
    ImGui::BeginGroup();
    editors::Response r = strip_switches(ui, document, track, false, 22.0f, 18.0f, { true, at.x, at.x + width, 2.0f });
    ImGui::EndGroup();
    return r;
}

void dot_row(editors::Ui& ui, editors::Rgba colour, const std::function<void()>& content) {
    ImGui::BeginGroup();
    const editors::Response cell = ui.allocate({ 8.0f, 14.0f }, editors::Sense::Hover);
    ui.painter().circle_filled(cell.rect.center(), 3.5f, colour);
    // Calling an empty std::function would throw, so without content the row is the dot alone.
    if (content) {
        ImGui::SameLine();
        content();
    }
    ImGui::EndGroup();
}

editors::Response monitor_toggle_button(editors::Ui& ui, std::string_view text, bool on, editors::Rgba accent,
                                        float width) {
    editors::Response r = ui.allocate({ width, 20.0f }, editors::Sense::Click);
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Painter p = ui.painter();
    // The latched state is tested before hovering, so a lit button keeps its accent under the
    // pointer.
    p.rect(r.rect, 4.0f,
           on          ? accent
           : r.hovered ? pal.widget_hover_fill
                       : pal.widget_fill,
           { 1.0f, on ? accent : pal.line });
    const editors::FontId font = editors::semibold_font(9.5f);
    // The text keeps 2 points free on each side: a button 60 wide leaves it 56.
    p.text(r.rect.center(), editors::center_center, editors::fit_text(ui.fonts(), text, width - 4.0f, font), font,
           on ? editors::text_color_on(accent) : pal.text);
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    return r;
}

} // namespace orvella::ui
