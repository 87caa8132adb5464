/*
 * Draws amplifier heads, cabinets, knobs, lamps and pedal boards from flat shapes, gradients and
 * glows laid back to front, so the order of calls decides which part covers which. The head and
 * the cabinet start from the same box (shadow, covering, shading, bevel), set a recessed panel
 * into it and add the corner protectors last. Highlights sit at the top and left and shadows fall
 * downwards, so the parts look lit from one side. No state is kept between calls: a knob's value,
 * for one, is passed in each time.
 */
#include <orvella/editors/paint/hardware.hpp>

#include <orvella/editors/paint/painting.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvella::editors {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Light lines on the top and left and dark ones on the bottom and right make the face look raised.
// The dark lines come last and so win at the corners they share with the light ones.
void paint_bevel(Painter& p, Rect r) {
    const float x0 = r.min.x + 0.5f;
    const float y0 = r.min.y + 0.5f;
    const float x1 = r.max.x - 0.5f;
    const float y1 = r.max.y - 0.5f;
    p.line_segment({x0, y0}, {x1, y0}, {1.5f, Rgba::white_alpha(60)});
    p.line_segment({x0, y0}, {x0, y1}, {1.0f, Rgba::white_alpha(60)});
    p.line_segment({x0, y1}, {x1, y1}, {2.0f, Rgba::black_alpha(150)});
    p.line_segment({x1, y0}, {x1, y1}, {1.5f, Rgba::black_alpha(150)});
}

// Angles are in radians, and as y grows downwards they turn clockwise on screen: 0 points right,
// pi / 2 down and 1.5 * pi up.
Vec2 polar(float cx, float cy, float radius, float angle) {
    return {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
}

void radial_line(Painter& p, float cx, float cy, float angle, float from, float to, Stroke stroke) {
    p.line_segment(polar(cx, cy, from, angle), polar(cx, cy, to, angle), stroke);
}

struct Grid {
    int columns, rows;
};
// Indexed by the layout number given to paint_cabinet, columns before rows: entry 7 is two columns
// of four. The order of entries is thus part of what a layout number means.
constexpr std::array<Grid, 9> cabinet_grids{{{2, 2}, {2, 2}, {2, 1}, {2, 1}, {2, 2}, {1, 1}, {2, 2}, {2, 4}, {1, 1}}};

} // namespace

Rgba darkened(Rgba c, std::uint8_t amount) noexcept {
    auto channel = [amount](std::uint8_t v) { return static_cast<std::uint8_t>(v > amount ? v - amount : 0); };
    return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

void paint_drop_shadow(Painter& p, Rect r) {
    // Six stacked layers, all shifted 6 down, grow from 2 to 17 beyond r while their alpha falls
    // from 26 to 6. They all overlap near the box and only the widest reaches the outer rim, which
    // gives the soft edge.
    for (int i = 0; i < 6; ++i) {
        const float grow = 2.0f + 3.0f * static_cast<float>(i);
        p.rect_filled({{r.min.x - grow, r.min.y + 6.0f - grow}, {r.max.x + grow, r.max.y + 6.0f + grow}},
                      10.0f + 3.0f * static_cast<float>(i), Rgba::black_alpha(static_cast<std::uint8_t>(26 - 4 * i)));
    }
}

void paint_gear_box(Painter& p, Rect r, Covering body, Rgba tint) {
    paint_drop_shadow(p, r);
    paint_covered_rect(p, r, body, tint, 1.0f);
    p.mesh(paint_gradient_rect(r, Rgba::white_alpha(22), Rgba::black_alpha(80)));
    paint_bevel(p, r);
}

void paint_recessed_panel(Painter& p, Rect r, const GearStyle& style) {
    paint_covered_rect(p, r, style.panel, style.panel_tint, 1.0f);
    p.rect_filled({r.min, {r.max.x, r.min.y + 4.0f}}, 0.0f, Rgba::black_alpha(80));
    p.rect_filled({r.min, {r.min.x + 3.0f, r.max.y}}, 0.0f, Rgba::black_alpha(60));
    p.rect_stroke(r, 0.0f, {1.0f, Rgba::black_alpha(140)});
    if (style.ring) {
        // A 1.6-point stroke centred on the rectangle grown by 1.5.
        p.rect_stroke(r.shrink(-1.5f - 0.8f), 2.0f + 0.8f, {1.6f, *style.ring});
    }
}

void paint_corner_protector(Painter& p, Rect r, Vec2 corner, float s) {
    // dx and dy point from the corner into r, so one outline serves all four corners. At the top
    // left with s = 20 the points lie at (0, 0), (20, 0), (20, 7), (7, 20) and (0, 20) from the
    // corner.
    const float dx = corner.x <= r.center().x ? 1.0f : -1.0f;
    const float dy = corner.y <= r.center().y ? 1.0f : -1.0f;
    const float x = corner.x;
    const float y = corner.y;
    const std::array<Vec2, 5> outline{Vec2{x, y}, Vec2{x + s * dx, y}, Vec2{x + s * dx, y + 0.35f * s * dy},
                                      Vec2{x + 0.35f * s * dx, y + s * dy}, Vec2{x, y + s * dy}};
    p.path(outline, true, Rgba::rgb(150, 152, 156), {1.0f, Rgba::black_alpha(120)});
    p.circle_filled({x + 0.32f * s * dx, y + 0.32f * s * dy}, 1.6f, Rgba::black_alpha(140));
    p.line_segment({x + 2.0f * dx, y + 2.0f * dy}, {x + 0.8f * s * dx, y + 2.0f * dy}, {1.0f, Rgba::white_alpha(90)});
}

AmpHeadLayout paint_amp_head(Painter& p, Rect r, const GearStyle& style, std::string_view name) {
    const float w = r.width();
    const float h = r.height();
    paint_gear_box(p, r, style.body, style.body_tint);

    const float cx = (r.min.x + r.max.x) / 2.0f;
    const float a = std::min(w, 160.0f) / 2.0f;
    const float y0 = r.min.y;
    // The handle and its brackets are painted over the box and rise up to 12 above r, so the
    // caller has to leave room there.
    p.rect_filled({{cx - a, y0 - 10.0f}, {cx + a, y0 + 2.0f}}, 6.0f, Rgba::black_alpha(90));
    p.rect_filled({{cx - a, y0 - 12.0f}, {cx + a, y0}}, 6.0f, Rgba::rgb(28, 24, 22));
    p.line_segment({cx - a + 12.0f, y0 - 8.0f}, {cx + a - 12.0f, y0 - 8.0f}, {1.0f, Rgba::white_alpha(30)});
    for (const float e : {cx - a, cx + a}) {
        const Rect bracket{{e - 9.0f, y0 - 9.0f}, {e + 9.0f, y0 + 3.0f}};
        p.rect_filled(bracket, 3.0f, Rgba::rgb(170, 172, 176));
        paint_bevel(p, bracket);
    }

    const Rect face{{r.min.x + 0.035f * w, r.min.y + 0.09f * h}, {r.max.x - 0.035f * w, r.max.y - 0.09f * h}};
    const float split = face.min.y + 0.42f * (face.max.y - face.min.y);
    const Rect upper{face.min, {face.max.x, split - 4.0f}};
    paint_recessed_panel(p, upper, style);

    const Rect strip{{face.min.x, split + 4.0f}, face.max};
    paint_covered_rect(p, strip, Covering::Brushed, style.trim, 1.0f);
    p.mesh(paint_gradient_rect(strip, Rgba::white_alpha(45), Rgba::black_alpha(40)));
    p.rect_stroke(strip, 2.0f, {1.0f, Rgba::black_alpha(140)});

    const FontId font{proportional_family, 0.8f * std::clamp(upper.height(), 14.0f, 22.0f)};
    // The plate takes its size from the measured name, so measuring comes before any part of the
    // plate is painted. Without fonts the text width counts as 0 and the plate is 28 wide.
    const ImVec2 text = p.fonts() != nullptr ? p.fonts()->text_size(name, font) : ImVec2{0.0f, font.size};
    const Vec2 plate_size{text.x + 28.0f, text.y + 10.0f};
    const Vec2 mid = upper.center();
    const Rect plate{{mid.x - plate_size.x / 2.0f, mid.y - plate_size.y / 2.0f},
                     {mid.x + plate_size.x / 2.0f, mid.y + plate_size.y / 2.0f}};
    p.rect_filled({{plate.min.x, plate.min.y + 2.0f}, {plate.max.x, plate.max.y + 2.0f}}, 4.0f, Rgba::black_alpha(90));
    paint_covered_rect(p, plate, Covering::Brushed, darkened(style.trim, 30), 1.0f);
    p.rect_stroke(plate, 4.0f, {1.0f, Rgba::black_alpha(150)});
    if (!name.empty()) {
        p.text(plate.center(), center_center, name, font, style.label);
    }

    if (style.corners) {
        const float size = 0.16f * std::min(w, h);
        for (const Vec2 corner : {r.min, Vec2{r.max.x, r.min.y}, Vec2{r.min.x, r.max.y}, r.max}) {
            paint_corner_protector(p, r, corner, size);
        }
    }
    // The last member is a point on the strip's centre line, 0.32 of the strip's height in from
    // its right end.
    return {strip, plate, {face.max.x - 0.32f * strip.height(), strip.center().y}};
}

void paint_cabinet(Painter& p, Rect r, std::uint8_t layout, const GearStyle& style) {
    if (layout >= cabinet_grids.size()) {
        return;
    }
    const float w = r.width();
    const float h = r.height();
    paint_gear_box(p, r, style.body, style.body_tint);
    const float m = 0.075f * std::min(w, h);
    const Rect grille = r.shrink(m);
    paint_recessed_panel(p, grille, style);

    // Only the circles and the shading over them are clipped to the grille; p keeps its own clip,
    // which the corner protectors need because they lie outside the grille.
    Painter inside = p.with_clip_rect(grille);
    const Grid grid = cabinet_grids[layout];
    const float cell_w = grille.width() / static_cast<float>(grid.columns);
    const float cell_h = grille.height() / static_cast<float>(grid.rows);
    // A radius, not a diameter: 0.44 of the smaller cell side leaves a gap between neighbours. A
    // cell of 200 by 100 gives circles of radius 44, with 12 between them in the short direction.
    const float d = 0.44f * std::min(cell_w, cell_h);
    for (int col = 0; col < grid.columns; ++col) {
        for (int row = 0; row < grid.rows; ++row) {
            const float cx = grille.min.x + (static_cast<float>(col) + 0.5f) * cell_w;
            const float cy = grille.min.y + (static_cast<float>(row) + 0.5f) * cell_h;
            paint_radial_glow(inside, Rgba::black_alpha(130), Rgba::black_alpha(40), cx, cy, d);
            inside.circle_stroke({cx, cy}, d, {0.07f * d, Rgba::black_alpha(60)});
            inside.circle_stroke({cx, cy - 0.03f * d}, 0.93f * d, {1.0f, Rgba::white_alpha(14)});
            paint_radial_glow(inside, Rgba::black_alpha(80), transparent, cx, cy, 0.28f * d);
        }
    }
    inside.mesh(paint_gradient_rect(grille, Rgba::white_alpha(14), Rgba::black_alpha(40)));

    const Rect plate = Rect::from_min_size({grille.min.x + 0.6f * m, grille.min.y + 0.5f * m}, {64.0f, 16.0f});
    p.rect_filled(plate, 3.0f, darkened(style.trim, 30));
    p.text(plate.center(), center_center, "KESTO", {proportional_family, 10.0f}, style.label);

    if (style.corners) {
        const float size = 0.1f * std::min(w, h);
        for (const Vec2 corner : {r.min, Vec2{r.max.x, r.min.y}, Vec2{r.min.x, r.max.y}, r.max}) {
            paint_corner_protector(p, r, corner, size);
        }
    }
}

void paint_hardware_knob(Painter& p, std::uint8_t look, Rgba scale_color, float cx, float cy, float diameter,
                         float value) {
    const float R = diameter / 2.0f;
    paint_radial_glow(p, Rgba::black_alpha(110), transparent, cx + 2.0f, cy + 4.0f, 1.25f * R);
    const Rgba tick = scale_opacity(scale_color, 0.8f);
    for (int i = 0; i <= 10; ++i) {
        // Eleven ticks run from 0.75 pi (lower left) through 1.5 pi (straight up, i = 5) to 2.25
        // pi (lower right), a sweep of 270 degrees with the gap at the bottom. The pointer angle
        // phi uses the same start and sweep, so the two have to change together: a value of 0.5
        // points at the middle tick.
        const float angle = (0.75f + 0.15f * static_cast<float>(i)) * pi;
        const bool major = i == 0 || i == 5 || i == 10;
        radial_line(p, cx, cy, angle, R + 3.0f, R + 3.0f + (major ? 5.0f : 3.0f), {major ? 1.4f : 1.0f, tick});
    }
    const float phi = (0.75f + 1.5f * std::clamp(value, 0.0f, 1.0f)) * pi;
    const Vec2 c{cx, cy};
    // A look above 3 is drawn as look 0, so an unknown number still gets a knob.
    switch (static_cast<KnobLook>(look <= 3 ? look : 0)) {
    case KnobLook::GoldCap:
        p.circle_filled(c, R, Rgba::rgb(16, 16, 16));
        p.circle_filled(c, 0.62f * R, Rgba::rgb(206, 170, 90));
        paint_radial_glow(p, Rgba{110, 104, 86, 110}, transparent, cx - 0.2f * R, cy - 0.25f * R, 0.5f * R);
        radial_line(p, cx, cy, phi, 0.15f * R, 0.95f * R, {2.0f, Rgba::rgb(250, 250, 250)});
        break;
    case KnobLook::ChickenHead: {
        p.circle_filled(c, 0.6f * R, Rgba::rgb(24, 20, 18));
        const Vec2 u{std::cos(phi), std::sin(phi)};
        const Vec2 n{-u.y, u.x};
        // Maps positions in units of R to the screen: along the pointer direction u, and across it
        // on n, which is u turned by a quarter. For a knob pointing straight up, u is (0, -1) and
        // n is (1, 0), so the tip is 1.05 R above the centre and at(-0.15f, 0.42f) lies 0.15 R
        // below it and 0.42 R to the right.
        auto at = [&](float along, float across) {
            return Vec2{cx + along * R * u.x + across * R * n.x, cy + along * R * u.y + across * R * n.y};
        };
        const std::array<Vec2, 4> body{at(1.05f, 0), at(-0.15f, 0.42f), at(-0.55f, 0), at(-0.15f, -0.42f)};
        p.path(body, true, Rgba::rgb(30, 26, 22), {1.0f, Rgba::white_alpha(40)});
        radial_line(p, cx, cy, phi, 0.0f, 0.95f * R, {1.6f, Rgba::rgb(240, 236, 226)});
        break;
    }
    case KnobLook::Knurled:
        p.circle_filled(c, R, Rgba::rgb(26, 26, 28));
        for (int k = 0; k < 28; ++k) {
            radial_line(p, cx, cy, static_cast<float>(k) * 360.0f / 28.0f * pi / 180.0f, 0.86f * R, R,
                        {1.0f, Rgba::white_alpha(25)});
        }
        p.circle_filled(c, 0.8f * R, Rgba::rgb(34, 34, 38));
        radial_line(p, cx, cy, phi, 0.2f * R, 0.95f * R, {2.0f, Rgba::rgb(240, 240, 240)});
        break;
    case KnobLook::Silver:
        p.circle_filled(c, R, Rgba::rgb(190, 192, 196));
        for (int k = 0; k < 20; ++k) {
            radial_line(p, cx, cy, static_cast<float>(k) * 18.0f * pi / 180.0f, 0.78f * R, 0.95f * R,
                        {1.0f, Rgba::black_alpha(70)});
        }
        p.circle_filled(c, 0.68f * R, Rgba::rgb(18, 18, 20));
        // The pointer is split into two strokes because it crosses two grounds: dark on the silver
        // rim, light on the black cap, which ends at 0.68 R.
        radial_line(p, cx, cy, phi, 0.72f * R, 0.98f * R, {2.0f, Rgba::rgb(20, 20, 22)});
        radial_line(p, cx, cy, phi, 0.1f * R, 0.62f * R, {2.0f, Rgba::rgb(235, 235, 235)});
        break;
    }
    p.circle_stroke(c, R, {1.0f, Rgba::black_alpha(150)});
}

void paint_pilot_lamp(Painter& p, Rgba color, float cx, float cy, float radius) {
    auto channel = [](std::uint8_t v) {
        // Scales a channel to the glow's alpha of 90, so 255 becomes 90. The 90 here and the one
        // in the glow's colour have to stay equal, or the glow's brightness no longer matches its
        // alpha.
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * 90.0f / 255.0f));
    };
    paint_radial_glow(p, Rgba{channel(color.r), channel(color.g), channel(color.b), 90}, transparent, cx, cy,
                      2.6f * radius);
    p.circle_filled({cx, cy}, radius + 2.0f, Rgba::rgb(170, 172, 176));
    p.circle_filled({cx, cy}, radius, color);
    p.circle_filled({cx - 0.3f * radius, cy - 0.35f * radius}, 0.35f * radius, Rgba::white_alpha(160));
}

void paint_pedal_board(Painter& p, Rect r, std::span<const Rect> pedals) {
    p.rect(r, 8.0f, Rgba::rgb(22, 23, 26), {1.0f, Rgba::white_alpha(14)});
    for (const Rect& pedal : pedals) {
        // Shrinking by a negative amount grows the rectangle, so the outline stands 3 outside the
        // pedal; the pedal itself is not painted here.
        p.rect_stroke(pedal.shrink(-3.0f), 11.0f, {1.0f, Rgba::white_alpha(20)});
    }
}

} // namespace orvella::editors
