/*
 * Draws the bus grouping switch in two forms, a framed card and a compact line, both backed by the
 * same flag in the state. Each works on a local copy of the flag and writes it back only when the
 * switch reports a change. They differ in who asks for the preview: the line sets preview_dirty
 * itself, while the card only returns that it changed and leaves the request to its caller.
 */
#include "windows/prepare_window/bus_grouping.hpp"

#include "windows/prepare_window/families.hpp"
#include "windows/prepare_window/track_rows.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {

using editors::Palette;
using editors::Rect;
using editors::Response;
using editors::Vec2;
using editors::tr;

namespace {

constexpr float k_margin = 12.0f;
constexpr Vec2 k_switch_size{ 28.0f, 16.0f };
constexpr editors::FontId k_grouping_title_font{ editors::semibold_family, 13.5f };
constexpr editors::FontId k_summary_font{ editors::proportional_family, 11.0f };
constexpr editors::FontId k_grouping_line_font{ editors::semibold_family, 12.0f };
constexpr editors::FontId k_line_summary_font{ editors::proportional_family, 10.5f };

} // namespace

CardColours bus_grouping_card_colours(const Palette& palette, bool on) noexcept {
    CardColours c = card_colours(palette);
    if (on) {
        c.fill = editors::mix(c.fill, palette.accent, 0.12f);
        c.stroke = editors::mix(c.stroke, palette.accent, 0.55f);
    }
    return c;
}

void bus_grouping_card(editors::Ui& ui, const Palette& palette, float width, std::string_view title,
                       std::string_view summary, bool& on, bool& changed) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The row is as high as the taller of switch and title, so neither is cut when the font is
    // larger than the 16 point switch.
    const float height = std::max(k_switch_size.y, ui.fonts().text_size(title, k_grouping_title_font).y);
    ImGui::ItemSize(ImVec2(width, height));
    const float cy = at.y + height / 2.0f;
    ui.painter().text({ at.x, cy }, { editors::Align::Min, editors::Align::Center }, title, k_grouping_title_font, palette.text);
    // Puts the switch flush with the right end: for a row starting at x 100 and 300 wide it spans
    // 372 to 400.
    const Rect box{ { at.x + width - k_switch_size.x, cy - k_switch_size.y / 2.0f },
                    { at.x + width, cy + k_switch_size.y / 2.0f } };
    Response flip = ui.interact(box, ui.make_id("group-buses-card"), editors::Sense::Click);
    // An earlier true in changed is kept, so the caller must set it to false before the first
    // call.
    changed = toggle_switch(ui, palette, flip, on).changed || changed;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 4.0f);
    // Read after the switch, so the summary takes its new colour in the frame of the click.
    editors::label(ui, summary, k_summary_font, on ? palette.text : palette.text_weak);
}

bool bus_grouping_framed_card(editors::Ui& ui, const Palette& palette, float width, ExpressMixState& state) {
    bool on = state.group_buses;
    bool changed = false;
    const std::string summary = bus_plan_summary(state, false);
    // The frame colours and the summary are taken from the state before the switch runs, so they
    // follow a click on the next frame.
    const Rect frame = framed_card(ui, palette, width, k_margin, bus_grouping_card_colours(palette, state.group_buses),
                                   [&](float inner) {
                                       bus_grouping_card(ui, palette, inner, tr("Group into buses"), summary, on,
                                                         changed);
                                   });
    // Under the switch, which was registered first and keeps the pointer.
    Response card = ui.interact(frame, ui.make_id("group-buses-frame"), editors::Sense::Hover);
    editors::attach_tooltip(
        card, tr("Each family of two tracks or more in a bus of its own: drums, guitars, backing vocals..."));
    if (changed)
        state.group_buses = on;
    // The check page joins this result with that of its list and sets preview_dirty from it; any
    // other caller has to do the same.
    return changed;
}

void bus_grouping_line(editors::Ui& ui, const Palette& palette, ExpressMixState& state) {
    // Returns before the first spacer, so in this mode the line takes no room at all.
    if (state.mode == static_cast<std::uint8_t>(ExpressMixMode::CleanUp))
        return;
    ImGui::Dummy({ 0.0f, 8.0f });
    bool on = state.group_buses;
    Response flip = ui.allocate(k_switch_size, editors::Sense::Click);
    if (toggle_switch(ui, palette, flip, on).changed) {
        state.group_buses = on;
        state.preview_dirty = true;
    }
    editors::same_line(8.0f);
    Response label = editors::label(ui, tr("Group into buses"), k_grouping_line_font, palette.text);
    editors::attach_tooltip(label, tr("Each family of two tracks or more in a bus of its own, shown below: drag the "
                                      "buses to change their order"));
    ImGui::Dummy({ 0.0f, 8.0f });
    // The summary is made after the click has been stored, so it is built from the new flag in the
    // same frame, unlike the card's.
    editors::label(ui, bus_plan_summary(state, false), k_line_summary_font, palette.text_weak);
}

} // namespace orvella::ui
