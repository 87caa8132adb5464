/*
 * Draws the EQ's choosers: segmented buttons, the display range row built on them, and the band
 * type tiles with their sketches. Each control is laid out and painted anew every frame and hands
 * a click back as an index or type code. Only the range selector stores its result, through the
 * reference it is given. The measuring code has to agree with the drawing code on widths and gaps.
 */
#include "effects/eq/eq_selectors.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::editors {
namespace {

constexpr float button_gap = 3.0f;
constexpr float button_height = 22.0f;
constexpr float button_radius = 6.0f;
constexpr float tile_height = 24.0f;
constexpr float tile_radius = 4.0f;
constexpr FontId label_font{proportional_family, 11.0f};

float smooth(float from, float to, float u) noexcept {
    // Eases from 0 at `from` to 1 at `to` with a flat slope at both ends; the two must differ, as
    // their distance is the divisor.
    const float t = std::clamp((u - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Each code in `types` indexes eq_type_names without a check, so it must be below 8. A click on
// the current type returns nothing, which spares the caller a write without effect.
std::optional<std::uint8_t> type_tile_row(Ui& ui, std::span<const std::uint8_t> types, std::uint8_t current,
                                          Rgba highlight, float width) {
    const Palette pal = ui_palette(ui);
    std::optional<std::uint8_t> chosen;
    bool first = true;
    for (const std::uint8_t t : types) {
        if (!first) {
            same_line(button_gap);
        }
        first = false;
        Response r = ui.allocate({width, tile_height}, Sense::Click);
        const bool on = t == current;
        Painter p = ui.painter();
        const Rgba fill = on ? at_opacity(highlight, 0.2f) : r.hovered ? pal.widget_hover_fill : pal.widget_fill;
        p.rect(r.rect, tile_radius, fill, {1.0f, on ? highlight : pal.line});
        const Rect area{{r.rect.min.x + 6.0f, r.rect.min.y + 5.0f}, {r.rect.max.x - 6.0f, r.rect.max.y - 5.0f}};
        const float mid = area.center().y;
        // Sketches reach from -1.2 to 1, so the deepest lies 0.48 of the height below the middle
        // and stays in the area: of 14 px, 6.7 out of 7.
        const float a = 0.4f * area.height();
        const Rgba ink = on ? highlight : pal.text_weak;
        p.line_segment({area.min.x, mid}, {area.max.x, mid}, {1.0f, at_opacity(ink, 0.25f)});
        std::array<Vec2, 29> sketch{};
        for (std::size_t k = 0; k < sketch.size(); ++k) {
            // 29 points make 28 steps, so both ends are drawn and the shelves' corners at 2/7 and
            // 0.75 fall exactly on points 8 and 21.
            const float u = static_cast<float>(k) / 28.0f;
            sketch[k] = {area.min.x + u * area.width(), mid - a * eq_type_sketch(t, u)};
        }
        p.path(sketch, false, transparent, {1.6f, ink});
        attach_tooltip(r, tr(eq_type_names[t]));
        if (r.clicked && !on) {
            chosen = t;
        }
    }
    return chosen;
}

} // namespace

std::optional<std::size_t> segmented_selector(Ui& ui, std::span<const std::string_view> labels,
                                              std::span<const std::string_view> tooltips, bool highlight,
                                              std::size_t selected) {
    const Palette pal = ui_palette(ui);
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            same_line(button_gap);
        }
        const float text_w = ui.fonts().text_size(labels[i], label_font).x;
        // eq_range_selector repeats this width rule to measure its row; change both together or
        // the row no longer ends at the edge.
        Response r = ui.allocate({std::max(text_w + 16.0f, 30.0f), button_height}, Sense::Click);
        const bool on = highlight && i == selected;
        Painter p = ui.painter();
        const Rgba fill = on ? at_opacity(pal.accent, 0.3f) : r.hovered ? pal.widget_hover_fill : pal.widget_fill;
        p.rect(r.rect, button_radius, fill, {1.0f, on ? pal.accent : pal.line});
        p.text(r.rect.center(), {Align::Center, Align::Center}, labels[i], label_font, on ? pal.text : pal.text_weak);
        if (i < tooltips.size()) {
            attach_tooltip(r, tr(tooltips[i]));
        }
        // Unlike the type tiles, a click on the lit button is reported too.
        if (r.clicked) {
            clicked = i;
        }
    }
    return clicked;
}

void eq_range_selector(Ui& ui, std::size_t& db_range, Rgba label_colour) {
    static constexpr std::array<std::string_view, 4> labels{"±30", "±12", "±6", "±3"};
    // Laid out from the row's end: measure first, then draw left to right
    // from where the widths say the row must start.
    const std::string_view caption = tr("Range");
    float width = ui.fonts().text_size(caption, label_font).x;
    for (const std::string_view l : labels) {
        width += button_gap + std::max(ui.fonts().text_size(l, label_font).x + 16.0f, 30.0f);
    }
    same_line(0.0f);
    const float end = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    // In a row too narrow for the whole selector, the max keeps it from sliding back over what is
    // already there; it then runs past the end instead.
    ImGui::SetCursorScreenPos({std::max(ImGui::GetCursorScreenPos().x, end - width), ImGui::GetCursorScreenPos().y});
    const float text_w = ui.fonts().text_size(caption, label_font).x;
    const Rect caption_rect = ui.allocate({text_w, button_height}, Sense::Hover).rect;
    ui.painter().text({caption_rect.min.x, caption_rect.center().y}, {Align::Min, Align::Center}, caption, label_font,
                      label_colour);
    same_line(button_gap);
    // The buttons run from widest to narrowest while `db_range` counts upwards, hence the
    // mirroring: ±6 is button 2 and stores 1. Values above 2 light ±30, as eq_display_range also
    // treats them.
    const std::size_t position = db_range <= 2 ? 3 - db_range : 0;
    if (const auto p = segmented_selector(ui, labels, {}, true, position)) {
        db_range = 3 - *p;
    }
}

// The 9 px are the three gaps between four tiles. 150 px gives tiles of 35.25; below 129 px they
// stay at 30 and the row is wider than the area.
float eq_type_tile_width(float available) noexcept { return std::clamp((available - 9.0f) / 4.0f, 30.0f, 48.0f); }

// Stylised shapes, not computed responses; the codes follow the order of eq_type_names. The band
// pass (6) touches 0 in the middle and drops to about -1.2 at the sides, and codes from 7 up draw
// the tilt.
float eq_type_sketch(std::uint8_t type, float u) noexcept {
    switch (type) {
    case 0: return std::exp(-std::pow((u - 0.5f) / 0.16f, 2.0f));
    case 1: return 1.0f - smooth(2.0f / 7.0f, 0.75f, u);
    case 2: return smooth(2.0f / 7.0f, 0.75f, u);
    case 3: return -1.2f * (1.0f - smooth(0.0f, 0.43f, u));
    case 4: return -1.2f * smooth(4.0f / 7.0f, 1.0f, u);
    case 5: return -1.2f * std::exp(-std::pow((u - 0.5f) / 0.06f, 2.0f));
    case 6: return -1.2f * (1.0f - std::exp(-std::pow((u - 0.5f) / 0.2f, 2.0f)));
    default: return -0.9f + 1.8f * u;
    }
}

std::optional<std::uint8_t> eq_type_picker(Ui& ui, std::uint8_t current, Rgba highlight) {
    const float width = eq_type_tile_width(ui.available_width());
    static constexpr std::array<std::uint8_t, 4> first_row{0, 1, 2, 3};
    static constexpr std::array<std::uint8_t, 4> second_row{4, 5, 6, 7};
    // Makes the vertical gap between the rows equal to the horizontal one. The push and the group
    // must each be closed before returning.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {button_gap, button_gap});
    ImGui::BeginGroup();
    std::optional<std::uint8_t> chosen = type_tile_row(ui, first_row, current, highlight, width);
    // The second row is drawn whatever the first returned; skipping it after a click would make
    // its tiles vanish for a frame.
    if (const auto second = type_tile_row(ui, second_row, current, highlight, width)) {
        chosen = second;
    }
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    return chosen;
}

} // namespace orvella::editors
