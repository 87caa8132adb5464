/*
 * Draws the insert row, the empty slot and the outlined button afresh each frame: a call claims
 * its room in the layout, senses the pointer, then paints from the responses it just got. The row
 * claims its rectangle without an item and lays two keyed widgets over it, while each of the other
 * two is a single allocated item. No state is stored here between frames, so callers act on the
 * returned responses.
 */
#include "mixer/insert_slots.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// These two colours are fixed, not taken from the palette, so they stay the same whatever theme is
// in use.
constexpr Rgba k_active_green = Rgba::rgb(86, 196, 110);
constexpr Rgba k_failed_red = Rgba::rgb(220, 70, 60);
constexpr float k_corner = 3.0f;

// Space from the layout without an item of its own, so the widgets placed
// in it get the pointer.
Rect take_rect(Vec2 size) {
    // The cursor must be read before `ItemSize`, which moves it past the claimed room.
    const Rect rect = Rect::from_min_size(ImGui::GetCursorScreenPos(), size);
    ImGui::ItemSize(ImVec2(size.x, size.y));
    return rect;
}

// The insert's id is hashed with the key's id as the seed, so the two widgets of a row differ. The
// row's position plays no part: a row moved within the same list keeps its ids.
ImGuiID keyed_id(const editors::Ui& ui, std::string_view key, std::uint64_t id) {
    return ImHashData(&id, sizeof id, ui.make_id(key));
}

} // namespace

InsertRowResponses insert_slot_row(editors::Ui& ui, std::uint64_t insert_id, const InsertRowState& state, float width,
                                   float height) {
    const editors::Palette pal = editors::ui_palette(ui);
    const Rect row = take_rect({ width, height });
    const float x0 = row.min.x;
    const float y0 = row.min.y;
    const float h = height;
    // For a row 20 high starting at x = 0, the colour bar covers 0 to 3, the power square 4 to 24,
    // and the slot runs from 24 to the right edge. The width must exceed the height by more than 4
    // to leave the slot any room.
    const Rect power_box{ { x0 + 4, y0 }, { x0 + 4 + h, y0 + h } };
    const Rect slot_box{ { x0 + 4 + h, y0 }, row.max };
    InsertRowResponses out;
    out.power = ui.interact(power_box, keyed_id(ui, "power", insert_id), editors::Sense::Click);
    out.slot = ui.interact(slot_box, keyed_id(ui, "slot", insert_id), editors::Sense::ClickAndDrag);

    editors::Painter p = ui.painter();
    // Hovering either part lights the whole row, so both responses are needed before the
    // background is painted.
    const bool hovered = out.slot.hovered || out.power.hovered;
    p.rect_filled(row, k_corner, hovered ? pal.widget_hover_fill : pal.widget_fill);
    p.rect({ row.min, { x0 + 3, row.max.y } }, k_corner, editors::Corners::left,
           state.active ? state.colour : editors::scale_opacity(state.colour, 0.3f), {});

    // Active wins over hovered: the symbol stays green under the pointer, and only an inactive
    // row's symbol brightens.
    const Rgba power = state.active          ? k_active_green
                       : out.power.hovered ? pal.text
                                           : editors::scale_opacity(pal.text_weak, 0.7f);
    editors::paint_power_symbol(p, power_box.shrink(3.0f), power);

    const float mid = (row.min.y + row.max.y) / 2;
    float name_limit = row.max.x - 2;
    // The latency is drawn before the name because its measured left edge limits the name. In a
    // row ending at x = 200, a latency 30 wide covers 168 to 198 and the name is cut at 165;
    // without one the limit is 198.
    if (state.latency) {
        const Rect latency = p.text({ row.max.x - 2, mid }, { editors::Align::Max, editors::Align::Center },
                                    *state.latency, FontId{ editors::proportional_family, 8.5f }, pal.text_weak);
        name_limit = latency.min.x - 3;
    }
    const float name_start = power_box.max.x + 2;
    const FontId name_font{ editors::proportional_family, h >= 20.0f ? 11.5f : 10.5f };
    // A failed load outranks the active state, so its name is red even when the insert is
    // bypassed.
    const Rgba name_colour = state.failed ? k_failed_red : state.active ? pal.text : pal.text_weak;
    editors::Painter clipped = p.with_clip_rect({ { name_start, row.min.y }, { name_limit, row.max.y } });
    const Rect name = clipped.text({ name_start, mid }, { editors::Align::Min, editors::Align::Center }, state.name,
                                   name_font, name_colour);
    // Strikes the name through. The line ends with the name or at the clip limit, whichever comes
    // first, so a long name's line does not run into the latency.
    if (!state.active) {
        p.line_segment({ name_start, mid }, { std::min(name.max.x, name_limit), mid },
                       { 1.0f, editors::scale_opacity(pal.text_weak, 0.7f) });
    }
    return out;
}

editors::Response add_slot_button(editors::Ui& ui, std::string_view tooltip, bool show_plus) {
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Response r = ui.allocate({ 92, 18 }, editors::Sense::Click);
    editors::Painter p = ui.painter();
    float strength = 0.0f;
    if (r.hovered) {
        p.rect_filled(r.rect, k_corner, pal.widget_hover_fill);
        strength = 1.0f;
    } else if (show_plus) {
        strength = 0.6f;
    }
    // At strength 0 nothing is painted, yet the slot's room was already allocated, so it still
    // takes clicks and the layout does not shift on hover.
    if (strength > 0.0f) {
        p.text(r.rect.center(), editors::center_center, "+", FontId{ editors::proportional_family, 13.0f },
               editors::scale_opacity(pal.text_weak, strength));
    }
    editors::attach_tooltip(r, tooltip);
    return r;
}

editors::Response outline_button(editors::Ui& ui, std::string_view label, std::string_view tooltip, float width) {
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Response r = ui.allocate({ width, 26 }, editors::Sense::Click);
    editors::Painter p = ui.painter();
    p.rect(r.rect, k_corner, r.hovered ? pal.widget_hover_fill : pal.surface,
           { 1.0f, editors::scale_opacity(pal.text_weak, r.hovered ? 0.8f : 0.35f) });
    // A lone "+" is drawn larger than a worded label, at 13 instead of 11.
    const float size = label == "+" ? 13.0f : 11.0f;
    p.text(r.rect.center(), editors::center_center, label, FontId{ editors::proportional_family, size },
           editors::scale_opacity(pal.text_weak, r.hovered ? 1.0f : 0.5f));
    editors::attach_tooltip(r, tooltip);
    return r;
}

} // namespace orvella::ui
