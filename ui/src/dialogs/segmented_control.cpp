/*
 * Draws button segments, alone or joined in a row, and reports clicks on them. A caller's layout
 * step reserves a rectangle, segmented_control_segment reads the input for it, segment_colors
 * turns that state into colours, and paint_segment draws the outline from rounded_rect_points.
 * Rows round only their outer corners, so neighbours meet flush. The one thing kept between frames
 * here is a table of arc directions.
 */
#include "dialogs/segmented_control.hpp"

#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvella::ui {

using editors::Palette;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

constexpr int k_arc_steps = 6;
constexpr Rgba k_dark_text = Rgba::rgb(0x14, 0x14, 0x14);

Rgba lightened(Rgba c, float t) { return editors::mix(c, editors::white, t); }
Rgba darkened(Rgba c, float t) { return editors::mix(c, editors::black, t); }

// The sum is made as an int and capped before narrowing: a palette radius of 254 gives 255, where
// eight bits alone would wrap to 0.
std::uint8_t segment_radius(const Palette& palette) {
    return static_cast<std::uint8_t>(std::min(static_cast<int>(palette.corner_radius) + 2, 255));
}

editors::FontId segment_font() { return editors::semibold_font(k_segment_font_size); }

float label_width(const editors::Ui& ui, std::string_view label) {
    return ui.fonts().text_size(label, segment_font()).x;
}

// Painting order matters: the outline covers the edge of the fill, and the label lies on top of
// both. A colour left empty skips its shape.
void paint_segment(editors::Painter& painter, Rect rect, std::string_view label, const SegmentColors& colors,
                   CornerRadii radii) {
    if (colors.fill)
        painter.path(rounded_rect_points(rect, radii), true, *colors.fill, {});
    if (colors.outline) {
        // The outline lies inside the rectangle, half a pixel in.
        const auto in = [](std::uint8_t r) { return static_cast<std::uint8_t>(r > 0 ? r - 1 : 0); };
        const CornerRadii inner{in(radii.nw), in(radii.ne), in(radii.sw), in(radii.se)};
        painter.path(rounded_rect_points(rect.shrink(0.5f), inner), true, editors::transparent, {1.0f, *colors.outline});
    }
    painter.text(rect.center(), editors::center_center, label, segment_font(), colors.text);
}

} // namespace

// Weighs the channels by how bright they look, on a scale of 0 to 255. Pure green comes to about
// 182 and gets dark text; pure red comes to about 54 and gets white.
Rgba text_on(Rgba fill) noexcept {
    const double luminance = 0.2126 * fill.r + 0.7152 * fill.g + 0.0722 * fill.b;
    return luminance > 150.0 ? k_dark_text : editors::white;
}

Rgba selected_segment_color(const Palette& palette) noexcept {
    return editors::mix(palette.widget_fill, palette.accent, 0.7f);
}

// A press is tested before a hover, so it wins when both hold.
SegmentColors segment_colors(const Palette& palette, SegmentFill fill, bool hovered, bool pressed) noexcept {
    switch (fill.kind) {
    case SegmentFill::Kind::Plain: {
        const Rgba outline = palette.dark ? palette.line : lightened(palette.line, 0.3f);
        const Rgba face = pressed ? palette.widget_active_fill : hovered ? palette.widget_hover_fill : palette.widget_fill;
        return {face, outline, palette.text};
    }
    // At rest a ghost segment has no face and never an outline, so only its label is painted.
    case SegmentFill::Kind::Ghost: {
        std::optional<Rgba> face;
        if (pressed)
            face = palette.widget_active_fill;
        else if (hovered)
            face = palette.widget_hover_fill;
        return {face, std::nullopt, palette.text};
    }
    // The outline and text come from the resting colour, not the lightened face, so the label
    // cannot flip between dark and white under the pointer.
    case SegmentFill::Kind::Color:
    default: {
        const Rgba face = hovered || pressed ? lightened(fill.color, 0.1f) : fill.color;
        return {face, darkened(fill.color, 0.25f), text_on(fill.color)};
    }
    }
}

// Of three segments the first rounds its left corners, the middle none and the last its right
// ones; a single segment meets both tests and rounds all four.
CornerRadii segment_corners(const Palette& palette, std::size_t index, std::size_t count) noexcept {
    const std::uint8_t r = segment_radius(palette);
    CornerRadii radii;
    if (index == 0) {
        radii.nw = r;
        radii.sw = r;
    }
    if (index + 1 == count) {
        radii.ne = r;
        radii.se = r;
    }
    return radii;
}

namespace {

// Every segment of every frame walks the same four quarter arcs: their
// cosines and sines are worked out once, by the very expression the arcs
// used, so the points stay bit for bit what they were.
struct ArcTable {
    // Holds 28 unit vectors, seven for each quarter; quarter c starts at index c * 7.
    std::array<Vec2, 4 * (k_arc_steps + 1)> unit{};
    ArcTable() {
        // Screen y grows downwards, so 180 to 270 degrees runs from left to top. The quarters are
        // therefore top left, top right, bottom right and bottom left, the order the arc numbers
        // in rounded_rect_points rely on.
        const float starts[] = {180.0f, 270.0f, 0.0f, 90.0f};
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i <= k_arc_steps; ++i) {
                // Steps are 15 degrees apart, and both ends of the quarter are included.
                const float a = (starts[c] + 90.0f * static_cast<float>(i) / k_arc_steps) *
                                std::numbers::pi_v<float> / 180.0f;
                unit[static_cast<std::size_t>(c * (k_arc_steps + 1) + i)] = {std::cos(a), std::sin(a)};
            }
    }
};

const ArcTable& arc_table() {
    // Built on the first call; the language makes that initialisation safe across threads.
    static const ArcTable table;
    return table;
}

}  // namespace

// Returns the closed outline clockwise from the top left. No radius exceeds half the shorter side,
// so a 100 by 28 rectangle asked for 40 gets 14, and arcs cannot overlap.
std::vector<Vec2> rounded_rect_points(Rect rect, CornerRadii radii) {
    const float limit = std::max(0.0f, std::min(rect.width(), rect.height()) / 2);
    const auto clamp = [&](std::uint8_t r) { return std::min(static_cast<float>(r), limit); };
    const struct {
        float r;
        float cx, cy;  // the arc's centre as offsets from the corner, times r
        Vec2 corner;
        int arc;  // which quarter of the arc table
    } corners[] = {
        {clamp(radii.nw), 1, 1, rect.min, 0},
        {clamp(radii.ne), -1, 1, {rect.max.x, rect.min.y}, 1},
        {clamp(radii.se), -1, -1, rect.max, 2},
        {clamp(radii.sw), 1, -1, {rect.min.x, rect.max.y}, 3},
    };
    const ArcTable& table = arc_table();
    std::vector<Vec2> points;
    points.reserve(4 * (k_arc_steps + 1));
    for (const auto& c : corners) {
        // A square corner adds one point instead of seven equal ones; a row's first segment thus
        // has 7 + 1 + 1 + 7 = 16 points.
        if (c.r <= 0.0f) {
            points.push_back(c.corner);
            continue;
        }
        // The signs move the centre inwards: a top left corner at (10, 10) with radius 4 has its
        // centre at (14, 14), and its arc runs from (10, 14) to (14, 10).
        const Vec2 centre{c.corner.x + c.cx * c.r, c.corner.y + c.cy * c.r};
        for (int i = 0; i <= k_arc_steps; ++i) {
            const Vec2 u = table.unit[static_cast<std::size_t>(c.arc * (k_arc_steps + 1) + i)];
            points.push_back({centre.x + c.r * u.x, centre.y + c.r * u.y});
        }
    }
    return points;
}

// Input is read before painting, so the colours show this frame's hover and press. The layout
// cursor is not moved; callers reserve the space themselves.
editors::Response segmented_control_segment(editors::Ui& ui, Rect rect, ImGuiID id, std::string_view label,
                                            SegmentFill fill, CornerRadii radii) {
    const editors::Response response = ui.interact(rect, id, editors::Sense::Click);
    const Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    paint_segment(painter, rect, label, segment_colors(palette, fill, response.hovered, response.pressed), radii);
    return response;
}

editors::Response segment_button_in_row(editors::Ui& ui, ImGuiID key, std::string_view label, SegmentFill fill,
                                        CornerRadii radii) {
    const Vec2 size{label_width(ui, label) + 26.0f, 28.0f};
    // The position is read before ItemSize, which moves the cursor past the button.
    const Rect rect = Rect::from_min_size(ImGui::GetCursorScreenPos(), size);
    ImGui::ItemSize(ImVec2(size.x, size.y));
    // The key scopes the fixed name, so buttons with different keys get different IDs.
    ImGui::PushID(static_cast<int>(key));
    const ImGuiID id = ImGui::GetID("segment-button");
    ImGui::PopID();
    return segmented_control_segment(ui, rect, id, label, fill, radii);
}

editors::Response segment_button(editors::Ui& ui, std::string_view id, std::string_view label, SegmentFill fill) {
    const Palette palette = editors::ui_palette(ui);
    return segment_button_in_row(ui, ui.make_id(id), label, fill, CornerRadii::all(segment_radius(palette)));
}

// Gives the index of the segment clicked this frame, or nothing. The selection is the caller's to
// change, through the items it passes next time.
std::optional<std::size_t> segment_row(editors::Ui& ui, std::span<const SegmentItem> items) {
    const Palette palette = editors::ui_palette(ui);
    // The row's identity comes from all its labels, so two rows in one
    // window keep their hover and press apart.
    ImGuiID area = 0;
    for (const SegmentItem& item : items)
        area = ImHashStr(item.label.data(), item.label.size(), area + 1);
    ImGui::PushID(static_cast<int>(area));
    ImGui::PushID("segment");
    // The group lets the layout treat the whole row as one item.
    ImGui::BeginGroup();
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SegmentItem& item = items[i];
        if (i > 0)
            ImGui::SameLine(0.0f, 0.0f);
        const Vec2 size{label_width(ui, item.label) + k_segment_padding, k_segment_height};
        const Rect rect = Rect::from_min_size(ImGui::GetCursorScreenPos(), size);
        ImGui::ItemSize(ImVec2(size.x, size.y));
        const CornerRadii radii = segment_corners(palette, i, items.size());
        // A disabled segment has already taken its space, so the row keeps its shape; it is
        // painted without asking for input and can never be clicked.
        if (!item.enabled) {
            editors::Painter painter = ui.painter();
            painter.multiply_opacity(0.4f);
            const Rgba outline = palette.dark ? palette.line : lightened(palette.line, 0.5f);
            paint_segment(painter, rect, item.label, {palette.widget_fill, outline, palette.text}, radii);
            continue;
        }
        // The index counts disabled segments too, so enabling one does not change the IDs of the
        // others.
        const ImGuiID id = ImGui::GetCurrentWindow()->GetID(static_cast<int>(i));
        const SegmentFill fill =
            item.selected ? SegmentFill::of_color(selected_segment_color(palette)) : SegmentFill::plain();
        const editors::Response response = segmented_control_segment(ui, rect, id, item.label, fill, radii);
        // A click on the segment already selected is not reported, so a result always means a
        // change.
        if (response.clicked && !item.selected)
            clicked = i;
    }
    ImGui::EndGroup();
    ImGui::PopID();
    ImGui::PopID();
    return clicked;
}

} // namespace orvella::ui
