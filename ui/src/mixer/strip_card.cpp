/*
 * Paints the card around a mixer strip whose height is known only once its content has been laid
 * out. Places in the paint order are therefore reserved first, the content runs, and the shadow,
 * frame and tinted sheen are then filled in beneath it. The sheen's table of gradients serves two
 * readers: one builds the shapes, the other works out the colour they give at a certain depth, so
 * both must follow the same rules.
 */
#include "orvella/ui/mixer/strip_card.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/window/kept_layer.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Shape;

// The side margin is added left and right, so a card is its strip's width plus 8, the width of the
// band that `strip_body_opening` lays out.
constexpr float k_margin_side = 4.0f;
constexpr float k_margin_bottom = 6.0f;
constexpr float k_card_corner = 6.0f;

// Indices into the two slots that `strip_card` reserves; the count there must match.
enum CardSlot : std::size_t { shadow_slot = 0, frame_slot = 1 };

Shape gradient(Rect rect, Rgba top) {
    Shape s;
    s.kind = Shape::Kind::Mesh;
    s.mesh = editors::paint_gradient_rect(rect, top, editors::transparent);
    return s;
}

/** One gradient of the sheen, from 4 below the card's top to `depth`
    below it (none: to 6 above its foot), starting at the tint at this
    opacity; fading to nothing at its end. */
struct SheenGradient {
    // Left out of the sheen unless the card is selected.
    bool selected_only;
    // Measured from the card's top, not from the gradient's start.
    std::optional<float> depth;
    float dark_opacity;
    float light_opacity;
};

// In paint order.
constexpr SheenGradient k_sheen[] = {
    { true, std::nullopt, 0.20f, 0.15f }, { true, 74.0f, 0.14f, 0.10f },
    { false, 224.0f, 0.12f, 0.09f },      { false, 52.0f, 0.16f, 0.12f },
    { false, 12.0f, 0.30f, 0.24f },
};
constexpr float k_sheen_top = 4.0f;

} // namespace

// A palette with a base colour decides the fill outright. Otherwise the surface is mixed with the
// widget fill, more strongly in a light palette.
Rgba strip_card_fill(const editors::Palette& palette) {
    if (palette.base)
        return *palette.base;
    return editors::mix(palette.surface, palette.widget_fill, palette.dark ? 0.30f : 0.45f);
}

// Returns the shapes in paint order: gradients first, then the solid band at the top, then its
// highlight. A selected card gets all five gradients, another the three that are not marked for
// selection. The sides stay 1 inside the card, clear of the frame's line.
std::vector<Shape> strip_card_sheen(Rect card, Rgba tint, bool selected, bool dark) {
    const float l = card.min.x + 1.0f;
    const float r = card.max.x - 1.0f;
    const float t = card.min.y;
    const auto at = [&](float f) { return editors::scale_opacity(tint, f); };
    std::vector<Shape> shapes;
    for (const SheenGradient& g : k_sheen)
        if (selected || !g.selected_only)
            shapes.push_back(
                gradient({ { l, t + k_sheen_top }, { r, g.depth ? t + *g.depth : card.max.y - 6 } },
                         at(dark ? g.dark_opacity : g.light_opacity)));
    Shape band;
    band.kind = Shape::Kind::Rect;
    band.rect = { { l, t + 1 }, { r, t + 4 } };
    band.rounding = 5.0f;
    band.corners = editors::Corners::top;
    band.fill = tint;
    shapes.push_back(std::move(band));
    Shape highlight;
    highlight.kind = Shape::Kind::Rect;
    highlight.rect = { { card.min.x + 5, t + 1 }, { card.max.x - 5, t + 2 } };
    highlight.fill = editors::mix(tint, editors::white, 0.4f);
    shapes.push_back(std::move(highlight));
    return shapes;
}

// Returns the plain fill and the colour under a point `depth` below the card's top, by mixing in
// the gradients that reach it. At depth 28 the one ending at 52 has 1 - 24/48 = 0.5 left, so in
// the dark its 0.16 counts as 0.08, while the one ending at 12 is skipped. Above the sheen's start
// both colours are the fill.
std::array<Rgba, 2> strip_card_grounds(const editors::Palette& palette, Rgba tint, bool selected,
                                       float depth) {
    const Rgba fill = strip_card_fill(palette);
    Rgba under = fill;
    for (const SheenGradient& g : k_sheen) {
        if ((g.selected_only && !selected) || depth < k_sheen_top || (g.depth && depth >= *g.depth))
            continue;
        const float opacity = palette.dark ? g.dark_opacity : g.light_opacity;
        // A gradient without a depth ends near the card's foot, which is unknown here, so it
        // counts at full strength.
        const float left = g.depth ? 1.0f - (depth - k_sheen_top) / (*g.depth - k_sheen_top) : 1.0f;
        // The painter's fade to transparent dims the colour as it fades it:
        // a fraction `left` down, the tint that much darker at that much of
        // its opacity.
        under = editors::mix(
            under, editors::mixed_toward_black(Rgba::rgb(tint.r, tint.g, tint.b), 1.0f - left),
            opacity * left);
    }
    return { fill, under };
}

// `content` may be empty or return no slots; the card is then drawn without its sheen. Returned
// slots are filled and closed here, so the content must leave them open.
editors::Response strip_card(editors::Ui& ui, float width, Rgba tint, bool selected, const StripCardContent& content) {
    const editors::Palette palette = editors::ui_palette(ui);
    const Rgba fill = strip_card_fill(palette);
    const bool shadowed = palette.light != 0;

    // Taken before anything of the card is painted, so that it covers the whole card when the
    // picture is kept below.
    const editors::PaintMark mark = editors::paint_mark(ui.painter());
    PaintSlots card = PaintSlots::reserve(ui, 2);
    const editors::Vec2 start = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos({ start.x + k_margin_side, start.y });
    ImGui::BeginGroup();
    std::optional<PaintSlots> background = content ? content(ui) : std::nullopt;
    ImGui::EndGroup();
    // Never above the start, so a card without content still has a valid rectangle.
    const float content_bottom = std::max(start.y, ImGui::GetItemRectMax().y);
    ImGui::SetCursorScreenPos({ start.x, content_bottom });
    // Lays out the foot margin and stretches the outer group to the card's full width, so the
    // caller's layout moves past the whole card.
    ImGui::Dummy({ width + 2 * k_margin_side, k_margin_bottom });
    ImGui::EndGroup();
    // With a start of (10, 20), a width of 84 and content 300 high, the card runs from (10, 20) to
    // (102, 326).
    const Rect outer{ start, { start.x + width + 2 * k_margin_side, content_bottom + k_margin_bottom } };

    if (background) {
        const std::vector<Shape> sheen = strip_card_sheen(outer, tint, selected, palette.dark);
        background->fill(0, [&](editors::Painter& p) { editors::paint_shapes(p, sheen); });
        background->close();
    }
    // With a shadow, the raised shapes bring the fill along, so the frame below is drawn with a
    // transparent inside and adds just its line.
    if (shadowed) {
        const std::vector<Shape> glow = editors::raised_rect_shapes(outer, fill, palette, k_card_corner);
        card.fill(shadow_slot, [&](editors::Painter& p) { editors::paint_shapes(p, glow); });
    }
    card.fill(frame_slot, [&](editors::Painter& p) {
        p.rect(outer, k_card_corner, shadowed ? editors::transparent : fill, { 1.0f, palette.line });
    });
    card.close();
    // A card painted again shows the same pixels as the picture of its
    // opaque inside kept from the frame that painted it so: above and below
    // the rounded corners, its fill covers all that lies under it.
    if (!shadowed && fill.a == 255) {
        editors::Painter p = ui.painter();
        const Rect shown = editors::clip_pixels(p.clip_rect());
        // The rounded corners do not cover what lies under them, so their height is cut off at top
        // and bottom; the rest is limited to the visible pixels. A card scrolled out of view
        // leaves no area and keeps nothing.
        const Rect inside{ { std::max(outer.min.x, shown.min.x), std::max(outer.min.y + k_card_corner, shown.min.y) },
                           { std::min(outer.max.x, shown.max.x), std::min(outer.max.y - k_card_corner, shown.max.y) } };
        if (inside.width() > 0.0f && inside.height() > 0.0f)
            editors::keep_painted(p, mark, inside);
    }

    editors::Response response;
    response.rect = outer;
    // The flag keeps the card hovered while one of its controls is held, as during a fader drag.
    // Clicks are not reported in this response.
    response.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                       ImGui::IsMouseHoveringRect(outer.min, outer.max);
    return response;
}

} // namespace orvella::ui
