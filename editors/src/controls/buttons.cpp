/*
 * Draws the editors' vector symbols and the buttons that carry them, and keeps nothing between
 * calls: colours are looked up from the palette on every call. Some functions take a place in the
 * layout, sense the pointer, paint and return the `Response`. The `paint_…` functions only draw
 * into a rect the caller has already placed, some reading hover from a `Response` handed in. None
 * of them changes the `on` or `selected` value it is given, so a caller acts on the returned
 * `Response` and passes the new value next time. `raised_rect_shapes` instead returns its drawing
 * as a list, which `paint_shapes` can replay through a painter.
 */
#include <orvella/editors/controls/buttons.hpp>

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvella::editors {
namespace {

// Multiplying an angle in degrees by this gives radians, so 180 becomes pi.
constexpr float degrees = std::numbers::pi_v<float> / 180.0f;

// `angle` is in radians. Screen y grows downward, so a growing angle turns clockwise: 0 is right
// of the centre, 90 degrees below it, 270 above.
Vec2 polar(Vec2 c, float radius, float angle) {
    return {c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
}

void triangle(Painter& p, Vec2 a, Vec2 b, Vec2 c, Rgba color) {
    const std::array<Vec2, 3> points{a, b, c};
    p.path(points, true, color, {});
}

// Points of an arc, clockwise on screen from `from` to `to` (degrees).
template <std::size_t N>
std::array<Vec2, N> arc_points(Vec2 c, float radius, float from, float to) {
    // N must be at least 2, because the step divides by N - 1. Both ends are included: 13 points
    // from 207 to 351 lie 12 degrees apart. When `from` is larger than `to` the points run the
    // other way round, which the magnet symbol relies on.
    std::array<Vec2, N> points;
    for (std::size_t i = 0; i < N; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(N - 1);
        points[i] = polar(c, radius, (from + (to - from) * t) * degrees);
    }
    return points;
}

// An arrow head at the end of an arc, pointing along the clockwise tangent.
void arc_arrow_head(Painter& p, Vec2 c, float radius, float at_degrees, float length, Rgba color) {
    const float a = at_degrees * degrees;
    const Vec2 base = polar(c, radius, a);
    // This is the derivative of `polar` by its angle, hence the clockwise direction. At 0 degrees
    // it is (0, 1), straight down from the rightmost point of the circle.
    const Vec2 tangent{-std::sin(a), std::cos(a)};
    const Vec2 outward{std::cos(a), std::sin(a)};
    // The base reaches this far to each side of the arc, so the head is 1.2 times as wide as it is
    // long.
    const float half = length * 0.6f;
    triangle(p, {base.x + outward.x * half, base.y + outward.y * half},
             {base.x + tangent.x * length, base.y + tangent.y * length},
             {base.x - outward.x * half, base.y - outward.y * half}, color);
}

// The weights add up to 1, so the result stays on the 0 to 255 scale of the channels. Alpha plays
// no part.
float luminance_601(Rgba c) {
    return 0.299f * static_cast<float>(c.r) + 0.587f * static_cast<float>(c.g) + 0.114f * static_cast<float>(c.b);
}

constexpr Rgba record_red = Rgba::rgb(232, 72, 72);

} // namespace

// Every shape is laid out in units of `r`, half the shorter side, around the centre, so a symbol
// stays undistorted in a rect that is not square. A `kind` that matches no case draws nothing.
void paint_symbol(Painter& p, Rect rect, std::uint8_t kind, Rgba color) {
    const float r = std::min(rect.width(), rect.height()) / 2.0f;
    const Vec2 c = rect.center();
    // Lines thin with the symbol but not below 1.4, a floor that applies while `r` is under 8.75.
    // A 14 point square has r = 7 and would otherwise get 1.12.
    const float w = std::max(0.16f * r, 1.4f);
    const Stroke stroke{w, color};
    auto at = [&](float dx, float dy) { return Vec2{c.x + dx * r, c.y + dy * r}; };
    switch (static_cast<Symbol>(kind)) {
    case Symbol::GoToStart:
        p.rect_filled({at(-0.6f, -0.55f), at(-0.4f, 0.55f)}, 1.0f, color);
        triangle(p, at(0.55f, -0.55f), at(-0.3f, 0), at(0.55f, 0.55f), color);
        break;
    case Symbol::Play:
        triangle(p, at(-0.45f, -0.6f), at(0.6f, 0), at(-0.45f, 0.6f), color);
        break;
    case Symbol::Pause:
        p.rect_filled({at(-0.45f, -0.575f), at(-0.15f, 0.575f)}, 1.0f, color);
        p.rect_filled({at(0.15f, -0.575f), at(0.45f, 0.575f)}, 1.0f, color);
        break;
    case Symbol::Stop:
        p.rect_filled({at(-0.525f, -0.525f), at(0.525f, 0.525f)}, 2.0f, color);
        break;
    case Symbol::Record:
        p.circle_filled(c, 0.58f * r, color);
        break;
    case Symbol::Loop: {
        // Each arc sweeps 144 degrees and leaves 36 free before the next one starts (351 to 387,
        // which is 27). An arrow head 0.28r long at radius 0.55r takes up about 27 of those
        // degrees, so lengthening the arcs or the heads soon makes them touch.
        const auto upper = arc_points<13>(c, 0.55f * r, 207, 351);
        const auto lower = arc_points<13>(c, 0.55f * r, 27, 171);
        p.path(upper, false, transparent, stroke);
        p.path(lower, false, transparent, stroke);
        arc_arrow_head(p, c, 0.55f * r, 351, 0.28f * r, color);
        arc_arrow_head(p, c, 0.55f * r, 171, 0.28f * r, color);
        break;
    }
    case Symbol::Punch: {
        const std::array<Vec2, 4> left{at(-0.3f, -0.6f), at(-0.55f, -0.6f), at(-0.55f, 0.6f), at(-0.3f, 0.6f)};
        const std::array<Vec2, 4> right{at(0.3f, -0.6f), at(0.55f, -0.6f), at(0.55f, 0.6f), at(0.3f, 0.6f)};
        p.path(left, false, transparent, stroke);
        p.path(right, false, transparent, stroke);
        p.circle_filled(c, 0.2f * r, color);
        break;
    }
    case Symbol::Metronome: {
        const std::array<Vec2, 4> body{at(-0.18f, -0.7f), at(0.18f, -0.7f), at(0.55f, 0.65f), at(-0.55f, 0.65f)};
        p.path(body, true, transparent, stroke);
        p.line_segment(at(0, 0.45f), at(0.45f, -0.55f), stroke);
        break;
    }
    case Symbol::Magnet: {
        const Stroke thick{1.6f * w, color};
        const Vec2 centre = at(0, -0.1f);
        // Running from 180 down to 0 passes through 90, which is below the centre, so the arc
        // forms the bottom of a U that opens upward.
        const auto u = arc_points<17>(centre, 0.5f * r, 180, 0);
        p.path(u, false, transparent, thick);
        // The first arc point is the left end and the last the right one. Both legs take their x
        // from the arc, so they stay joined to it if its radius changes.
        p.line_segment(u.front(), {u.front().x, c.y - 0.65f * r}, thick);
        p.line_segment(u.back(), {u.back().x, c.y - 0.65f * r}, thick);
        break;
    }
    case Symbol::Stopwatch:
        p.circle_stroke(at(0, 0.12f), 0.62f * r, stroke);
        p.line_segment(at(-0.18f, -0.72f), at(0.18f, -0.72f), stroke);
        p.line_segment(at(0, 0.12f), at(0.279f, -0.221f), stroke);
        break;
    case Symbol::Assistant: {
        // The head is centred 0.18r below the middle to leave room for the antenna, whose line
        // starts at the head's upper edge.
        const Rect head{at(-0.75f, 0.18f - 0.55f), at(0.75f, 0.18f + 0.55f)};
        p.rect_stroke(head, std::round(0.18f * r), stroke);
        p.circle_filled(at(-0.33f, 0.1f), 0.14f * r, color);
        p.circle_filled(at(0.33f, 0.1f), 0.14f * r, color);
        p.line_segment(at(-0.25f, 0.45f), at(0.25f, 0.45f), stroke);
        p.line_segment({c.x, head.min.y}, at(0, -0.7f), stroke);
        p.circle_filled(at(0, -0.78f), 0.13f * r, color);
        p.line_segment(at(-0.75f, 0.1f), at(-0.92f, 0.1f), stroke);
        p.line_segment(at(0.75f, 0.1f), at(0.92f, 0.1f), stroke);
        break;
    }
    }
}

// At scale 1 the button is 30 by 26 and the symbol gets the 18 by 14 left inside a margin of 6, so
// r is 7 in `paint_symbol`. Size and margin grow with `scale`; corner radius and outline width do
// not.
Response state_button(Ui& ui, std::uint8_t kind, bool on, Rgba color, std::string_view tooltip, float scale) {
    Response r = ui.allocate({30.0f * scale, 26.0f * scale}, Sense::Click);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    // A button that is on looks the same whether hovered or pressed; only the off state shows
    // them.
    if (on) {
        p.rect_filled(r.rect, 5.0f, at_opacity(color, 0.22f));
        p.rect_stroke(r.rect, 5.0f, {1.0f, at_opacity(color, 0.7f)});
    } else {
        p.rect_filled(r.rect, 5.0f,
                      r.pressed ? pal.widget_active_fill : r.hovered ? pal.widget_hover_fill : pal.widget_fill);
        if (pal.light != 0) {
            p.rect_stroke(r.rect, 5.0f, {1.0f, pal.line});
        }
    }
    Rgba ink = color;
    // Record keeps the caller's colour even while off, whereas other symbols fall back to the text
    // colour.
    if (!on && kind != static_cast<std::uint8_t>(Symbol::Record)) {
        ink = r.hovered ? pal.text : at_opacity(pal.text, 0.85f);
    }
    paint_symbol(p, r.rect.shrink(6.0f * scale), kind, ink);
    attach_tooltip(r, tooltip);
    return r;
}

Response chip_label(Ui& ui, std::uint8_t kind, std::string_view text, bool selected, Rgba color,
                    std::string_view tooltip) {
    const FontId font = semibold_font(12.0f);
    const float text_width = ui.fonts().text_size(text, font).x;
    // The 38 is 28 before the text, where the symbol occupies 8 to 22, plus 10 after it: a text 50
    // wide gives a chip of 88. The offsets 15 and 28 used below belong to the same sum and must
    // change with it.
    Response r = ui.allocate({text_width + 38.0f, 24.0f}, Sense::Click);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    const Rgba fill = selected ? at_opacity(color, 0.28f) : r.hovered ? pal.widget_hover_fill : pal.widget_fill;
    p.rect(r.rect, 5.0f, fill, {1.0f, selected ? color : pal.line});
    const float mid = r.rect.center().y;
    const float sx = r.rect.min.x + 15.0f;
    paint_symbol(p, {{sx - 7.0f, mid - 7.0f}, {sx + 7.0f, mid + 7.0f}}, kind,
                 selected ? color : at_opacity(pal.text, 0.8f));
    p.text({r.rect.min.x + 28.0f, mid}, {Align::Min, Align::Center}, text, font,
           selected ? pal.text : at_opacity(pal.text, 0.8f));
    attach_tooltip(r, tooltip);
    return r;
}

Rgba text_color_on(Rgba fill) noexcept {
    // In ten-thousandths, so a fill of exactly 150 is not pushed over by
    // the rounding of the weights.
    const long weighted = 2126L * fill.r + 7152L * fill.g + 722L * fill.b;
    // The comparison is strict: a grey of 150 weighs exactly 1500000 and gets white, 151 gets the
    // dark ink. `accent_button` weighs channels differently, so the two can disagree: pure green
    // gets dark ink here (1823760) but white there (149.7 against 150).
    return weighted > 1500000L ? Rgba::rgb(20, 20, 20) : white;
}

void paint_tag_button(Ui& ui, Rect rect, const Response& response, std::string_view text, bool on,
                      Rgba color, std::span<const Rgba> grounds) {
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    const FontId font = semibold_font(10.5f);
    Rgba ink = pal.text_weak;
    if (on) {
        p.rect_filled(rect, 4.0f, color);
        ink = text_color_on(color);
    } else if (response.hovered) {
        p.rect_filled(rect, 4.0f, pal.widget_hover_fill);
        ink = pal.text;
    } else {
        // With several grounds, each pass starts from the ink the previous one returned, so their
        // order can matter. With none, the weak text colour stays as it is.
        p.rect_stroke(rect, 4.0f, {1.0f, at_opacity(pal.text_weak, 0.25f)});
        // A header's "M" and "S" in the secondary colour read 3.3:1 on
        // their row in Studio gray.
        for (const Rgba ground : grounds)
            ink = readable_text_on(ink, ground, font.size);
    }
    p.text(rect.center(), center_center, text, font, ink);
}

void paint_letter_button(Ui& ui, Rect rect, const Response& response, std::string_view letter, bool on,
                         Rgba color) {
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    Rgba ink = pal.text_weak;
    if (on) {
        p.rect_filled(rect, 3.0f, color);
        // This ink is fixed, unlike in `paint_tag_button`, so the letter's contrast depends on the
        // `color` passed in.
        ink = Rgba::rgb(24, 24, 24);
    } else {
        p.rect(rect, 3.0f, response.hovered ? pal.widget_hover_fill : pal.widget_fill,
               pal.light != 0 ? Stroke{1.0f, pal.line} : Stroke{});
    }
    // A height of 20 gives size 11. Heights below about 16.4 stay at 9 and those above about 23.6
    // at 13.
    const float size = std::clamp(0.55f * rect.height(), 9.0f, 13.0f);
    p.text(rect.center(), center_center, letter, semibold_font(size), ink);
}

namespace {

// A text button's place at the layout cursor, sized by the toolkit's button
// padding, and what it sensed.
Response text_button_place(Ui& ui, bool enabled, std::string_view text, FontId font) {
    const ToolkitStyle& style = ui.style();
    const ImVec2 text_size = ui.fonts().text_size(text, font);
    const Vec2 pad = style.spacing.button_padding;
    // The height never falls below the style's interact size, but the width has no such minimum,
    // so `text_button_width` can predict it from text and padding alone.
    const Vec2 size{text_size.x + 2 * pad.x, std::max(text_size.y + 2 * pad.y, style.spacing.interact_size.y)};
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The cursor has to be read before `ItemSize`, which moves it on to the next item.
    const Rect rect = Rect::from_min_size(window->DC.CursorPos, size);
    ImGui::ItemSize(ImVec2(size.x, size.y));
    // The id comes from the rectangle, not the text, so equal captions in different places stay
    // separate. A button that changes place within its window or size counts as a new item.
    return ui.interact(rect, window->GetIDFromRectangle(ImRect(rect.min, rect.max)), Sense::Click, enabled);
}

} // namespace

// Lets a caller reserve space before the button is placed. It must use the same font and padding
// sum as `text_button_place`.
float text_button_width(const Ui& ui, std::string_view text) {
    const ToolkitStyle& style = ui.style();
    return ui.fonts().text_size(text, style.font(TextStyle::Button)).x + 2 * style.spacing.button_padding.x;
}

Response accent_button(Ui& ui, bool enabled, std::string_view text) {
    const ToolkitStyle& style = ui.style();
    const FontId font = style.font(TextStyle::Button);
    Response r = text_button_place(ui, enabled, text, font);
    const Rect rect = r.rect;
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    if (!enabled) {
        // Comes before the first drawing call so that frame and text are both faded.
        p.multiply_opacity(0.5f);
    }
    // Pressed wins over hovered. Only rounding and outline come from the state; the fill is the
    // accent colour throughout.
    const WidgetVisuals& look = r.pressed ? style.visuals.active : r.hovered ? style.visuals.hovered : style.visuals.inactive;
    p.rect(rect, look.rounding, pal.accent, look.bg_stroke);
    const Rgba ink = luminance_601(pal.accent) > 150.0f ? Rgba::rgb(20, 20, 24) : white;
    p.text(rect.center(), center_center, text, font, ink);
    return r;
}

Response plain_text_button(Ui& ui, std::string_view text) {
    const FontId font = ui.style().font(TextStyle::Button);
    Response r = text_button_place(ui, true, text, font);
    const Palette pal = ui_palette(ui);
    paint_button_frame(ui, r.rect, r, ButtonLook::plain(), static_cast<float>(pal.corner_radius));
    ui.painter().text(r.rect.center(), center_center, text, font, pal.text);
    return r;
}

void paint_power_symbol(Painter& p, Rect rect, Rgba color) {
    if (color.a == 0) {
        return;
    }
    const float R = 0.36f * std::min(rect.width(), rect.height());
    const Vec2 c = rect.center();
    const Stroke stroke{std::max(0.32f * R, 1.2f), color};
    // The ring sweeps 291.2 degrees and leaves 68.8 open, from 235.6 to 304.4. The middle of that
    // gap is 270, straight up, where the upright bar passes through.
    const auto ring = arc_points<21>(c, R, -55.6f, 235.6f);
    p.path(ring, false, transparent, stroke);
    p.line_segment({c.x, c.y - 1.15f * R}, {c.x, c.y - 0.15f * R}, stroke);
}

void paint_record_dot(Ui& ui, Rect rect, const Response& response, bool on) {
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    const Vec2 c = rect.center();
    if (on) {
        // The fill works out as 0.22 times `record_red` with alpha scaled alike (232 to 51, 72 to
        // 16, 255 to 56), and the glow as half of it. Both are written out, so they do not follow
        // a change to `record_red`.
        p.rect_filled(rect, 4.0f, Rgba{51, 16, 16, 56});
        paint_radial_glow(p, Rgba{116, 36, 36, 128}, transparent, c.x, c.y, 9.0f);
        p.circle_filled(c, 4.5f, record_red);
    } else if (response.hovered) {
        p.rect_filled(rect, 4.0f, pal.widget_hover_fill);
        p.circle_stroke(c, 4.0f, {1.5f, record_red});
    } else {
        p.rect_stroke(rect, 4.0f, {1.0f, at_opacity(pal.text_weak, 0.25f)});
        p.circle_stroke(c, 4.0f, {1.5f, at_opacity(record_red, 0.7f)});
    }
}

// The palette is chosen by `dark` because a painter alone is passed, with no `Ui` to ask. A given
// `fill` replaces only the ground; the outline remains the theme's.
void paint_well(Painter& p, Rect rect, bool dark, std::optional<Rgba> fill) {
    const Palette pal = theme_palette(dark);
    p.rect(rect, 4.0f, fill.value_or(pal.well), { 1.0f, pal.line });
}

// The list is in painting order, back to front. A dark palette yields the body alone, a light one
// six shapes: four shadows, body, highlight.
std::vector<Shape> raised_rect_shapes(Rect rect, Rgba fill, const Palette& palette, float corner_radius) {
    std::vector<Shape> shapes;
    const bool light = palette.light != 0;
    if (light) {
        const Rect low{{rect.min.x, rect.min.y + 2.0f}, {rect.max.x, rect.max.y + 2.0f}};
        // Each entry is a whole rectangle, not a hollow ring, so the shades overlap and darken
        // toward the button. With the shift of 2, the largest reaches 9 below the rect but 5 above
        // it, so the caller's clip must leave that room.
        constexpr std::pair<float, std::uint8_t> rings[] = {{1, 14}, {3, 11}, {5, 8}, {7, 5}};
        for (const auto& [grow, alpha] : rings) {
            Shape s;
            s.kind = Shape::Kind::Rect;
            s.rect = low.shrink(-grow);
            s.rounding = button_corner_radius(corner_radius + grow);
            s.fill = Rgba::black_alpha(alpha);
            shapes.push_back(std::move(s));
        }
    }
    Shape body;
    body.kind = Shape::Kind::Rect;
    body.rect = rect;
    body.rounding = button_corner_radius(corner_radius);
    body.fill = fill;
    shapes.push_back(std::move(body));
    if (light) {
        // The highlight stays 1 inside the body and covers the upper half of what is left: 11 high
        // on a button of 24.
        const Rect inner = rect.shrink(1.0f);
        Shape highlight;
        highlight.kind = Shape::Kind::Mesh;
        highlight.mesh = paint_gradient_rect({inner.min, {inner.max.x, inner.min.y + inner.height() / 2}},
                                             Rgba{70, 70, 70, 70}, transparent);
        shapes.push_back(std::move(highlight));
    }
    return shapes;
}

// Shapes are drawn in list order, so later ones cover earlier ones. Some kinds reuse fields: a
// circle takes its centre from `rect` and its radius from `rounding`, and a text takes its
// position from `rect.min` and its colour from `fill`.
void paint_shapes(Painter& p, std::span<const Shape> shapes) {
    for (const Shape& s : shapes) {
        switch (s.kind) {
        case Shape::Kind::Rect: p.rect(s.rect, s.rounding, s.corners, s.fill, s.stroke); break;
        case Shape::Kind::Circle:
            if (s.fill.a != 0) {
                p.circle_filled(s.rect.center(), s.rounding, s.fill);
            }
            if (s.stroke.width > 0) {
                p.circle_stroke(s.rect.center(), s.rounding, s.stroke);
            }
            break;
        case Shape::Kind::Line:
            // A line without exactly two points is skipped.
            if (s.points.size() == 2) {
                p.line_segment(s.points[0], s.points[1], s.stroke);
            }
            break;
        case Shape::Kind::Path: p.path(s.points, s.closed, s.fill, s.stroke); break;
        case Shape::Kind::Mesh: p.mesh(s.mesh); break;
        case Shape::Kind::Text: p.text(s.rect.min, left_top, s.text, s.font, s.fill); break;
        }
    }
}

void paint_gradient_rect_up(Painter& p, Rect rect, Rgba bottom, Rgba top) {
    Mesh mesh;
    // The corners run bottom left, bottom right, top right, top left, and the indices below split
    // them into two triangles along the diagonal from 0 to 2. Reordering the vertices means
    // changing the indices too.
    mesh.vertices = {{{rect.min.x, rect.max.y}, bottom},
                     {rect.max, bottom},
                     {{rect.max.x, rect.min.y}, top},
                     {rect.min, top}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    p.mesh(mesh);
}

} // namespace orvella::editors
