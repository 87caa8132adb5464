/*
 * Builds the tape machine parts from layered discs, strokes and small meshes. The layers go on in
 * order, shadows first and highlights or caps last, so swapping calls changes what covers what. A
 * reel is the deepest part: paint_tape_reel lays down the flange, has each window traced by
 * window_edges and filled by window_band, then puts the hub on top. Metal shades come from
 * scaled_color, and polar places the points that turn with an angle.
 */
#include "effects/tape/deck_kit.hpp"

#include <orvella/editors/paint/coverings.hpp>
#include <orvella/editors/paint/painting.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

// A negative radius lands on the opposite side of `c`, which the screw slots use to draw a line
// through their centre.
Vec2 polar(Vec2 c, float angle, float radius) {
    return {c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
}

Vec2 shifted(Vec2 p, float dx, float dy) { return {p.x + dx, p.y + dy}; }

void ring(Painter& p, Vec2 c, float radius, float width, Rgba color) { p.circle_stroke(c, radius, {width, color}); }

// One window's outline at `samples` angles from one side to the other: the
// inner and outer edge radius at each, the four corners rounded.
struct WindowEdges {
    static constexpr std::size_t samples = 37;
    std::array<float, samples> angle{};
    std::array<float, samples> inner{};
    std::array<float, samples> outer{};
};

// `middle` is the window's centre angle. Both edges pull in by 0.1 of the radius at the sides, so
// window_outer must exceed window_inner by at least 0.2 or the edges cross. paint_window clamps
// between them and needs inner <= outer.
WindowEdges window_edges(const ReelStyle& style, float radius, float middle) {
    WindowEdges e;
    // Degrees to radians and halved in one step: a 60 degree window gives pi/6 to either side.
    const float half = style.window_degrees * pi / 360.0f;
    const float corner = 0.1f * radius;
    // How far an edge of radius `r` moves in at `off` from the middle.
    auto pulled = [&](float off, float r) {
        // Arc length from the nearer side, so the corners are round in pixels, not in angle. With
        // a corner of 10, an edge moves in by 10 at the side, about 1.34 at 5 px and 0 from 10 px
        // on.
        const float distance = (half - std::fabs(off)) * r;
        if (distance >= corner) {
            return 0.0f;
        }
        // Rounding can put the outermost samples just past the side, so the distance is held at 0.
        const float d = corner - std::max(distance, 0.0f);
        return corner - std::sqrt(std::max(corner * corner - d * d, 0.0f));
    };
    const float ri = style.window_inner * radius;
    const float ro = style.window_outer * radius;
    for (std::size_t j = 0; j < WindowEdges::samples; ++j) {
        const float off = -half + 2.0f * half * static_cast<float>(j) / (WindowEdges::samples - 1);
        e.angle[j] = middle + off;
        e.inner[j] = ri + pulled(off, ri);
        e.outer[j] = ro - pulled(off, ro);
    }
    return e;
}

// A band across the window between two radii per sample angle, in rings
// of one colour per radius.
void window_band(Painter& p, Vec2 c, const WindowEdges& e, std::span<const float> from, std::span<const float> to,
                 std::size_t rings, const std::function<Rgba(float)>& color_at) {
    // `rings` must be at least 1, as t divides by it, and both spans need one radius per sample.
    // Five rings make 6 rows of 37 vertices.
    Mesh mesh;
    const std::size_t n = WindowEdges::samples;
    mesh.vertices.reserve((rings + 1) * n);
    for (std::size_t k = 0; k <= rings; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(rings);
        for (std::size_t j = 0; j < n; ++j) {
            const float rho = from[j] + t * (to[j] - from[j]);
            mesh.vertices.push_back({polar(c, e.angle[j], rho), color_at(rho)});
        }
    }
    mesh.indices.reserve(rings * (n - 1) * 6);
    for (std::size_t k = 0; k < rings; ++k) {
        for (std::size_t j = 0; j + 1 < n; ++j) {
            // Each cell is two triangles sharing the diagonal from a to b + 1; the first uses 0,
            // 1, 38 and 0, 38, 37. The band is open, so the last sample is not joined to the
            // first.
            const auto a = static_cast<std::uint32_t>(k * n + j);
            const auto b = static_cast<std::uint32_t>((k + 1) * n + j);
            mesh.indices.insert(mesh.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    }
    p.mesh(mesh);
}

void paint_window(Painter& p, const ReelStyle& style, Vec2 c, float radius, float fill, float middle) {
    const WindowEdges e = window_edges(style, radius, middle);
    const std::size_t n = WindowEdges::samples;
    const float pack = fill * radius;
    std::array<float, WindowEdges::samples> pack_edge{};
    for (std::size_t j = 0; j < n; ++j) {
        // The pack's edge splits the window into tape inside and empty space outside. With edges
        // at 30 and 90 and a pack of 50, tape fills 30 to 50. Where a rounded corner lies beyond
        // the pack, the clamp gives the tape band no width.
        pack_edge[j] = std::clamp(pack, e.inner[j], e.outer[j]);
    }
    if (pack < style.window_outer * radius) {
        const Rgba empty = scaled_color(style.flange_color, 0.42f);
        window_band(p, c, e, pack_edge, e.outer, 1, [empty](float) { return empty; });
    }
    if (pack > style.window_inner * radius) {
        window_band(p, c, e, e.inner, pack_edge, 5, [pack](float rho) {
            // The sine gives faint winding rings about 9 px apart, and the sixth power brightens
            // the tape close to the pack's edge.
            const float k = 0.86f + 0.1f * std::sin(0.7f * rho) + 0.12f * std::pow(rho / pack, 6.0f);
            return scaled_color(Rgba::rgb(78, 52, 36), k);
        });
    }
    std::vector<Vec2> outline;
    outline.reserve(2 * n);
    for (std::size_t j = 0; j < n; ++j) {
        outline.push_back(polar(c, e.angle[j], e.outer[j]));
    }
    // Going back along the inner edge in reverse closes the outline without crossing the window.
    // The decrement sits in the test so that the unsigned index stops after 0.
    for (std::size_t j = n; j-- > 0;) {
        outline.push_back(polar(c, e.angle[j], e.inner[j]));
    }
    std::vector<Vec2> lit(outline);
    for (Vec2& v : lit) {
        v = shifted(v, 0.6f, 0.9f);
    }
    // The light copy goes first, so the dark outline covers it except for a sliver at the lower
    // right.
    p.path(lit, true, transparent, {1.0f, Rgba::white_alpha(60)});
    p.path(outline, true, transparent, {1.6f, Rgba::black_alpha(140)});
}

void paint_hub(Painter& p, const ReelStyle& style, Vec2 c, float radius, float angle) {
    const float h = 0.27f * radius;
    p.circle_filled(shifted(c, 1.0f, 2.0f), h + 1.5f, Rgba::black_alpha(90));
    paint_metal_disc(p, style.hub_color, c.x, c.y, h, 1.0f);
    ring(p, c, h, 1.0f, Rgba::black_alpha(120));
    paint_metal_disc(p, scaled_color(style.flange_color, 1.06f), c.x, c.y, 0.15f * radius, 1.0f);

    const Vec2 u{std::cos(angle), std::sin(angle)};
    // Half the bar's width, at right angles to it. It is a fixed 5 px, so the bar stays 10 px wide
    // on any reel while its length follows the hub.
    const Vec2 n{-u.y * 5.0f, u.x * 5.0f};
    const float reach = 0.92f * h;
    auto key = [&](float dx, float dy) {
        const Vec2 a = shifted(c, dx - reach * u.x, dy - reach * u.y);
        const Vec2 b = shifted(c, dx + reach * u.x, dy + reach * u.y);
        return std::array<Vec2, 4>{shifted(a, n.x, n.y), shifted(b, n.x, n.y), shifted(b, -n.x, -n.y),
                                   shifted(a, -n.x, -n.y)};
    };
    p.path(key(1.0f, 2.0f), true, Rgba::black_alpha(90), {});
    // The bar looks the same after half a turn, so its shade runs on twice the angle. The factor
    // swings between 0.7 and 1.1.
    p.path(key(0.0f, 0.0f), true, scaled_color(Rgba::rgb(196, 198, 202), 0.9f + 0.2f * std::cos(2.0f * angle + 4.7f)),
           {1.0f, Rgba::black_alpha(110)});
    p.circle_filled(c, 3.0f, Rgba::rgb(60, 60, 60));
    for (int k = 0; k < 3; ++k) {
        // The first screw sits at right angles to the bar, the others 120 degrees apart, and each
        // slot points along its screw's spoke.
        const float a = angle + pi / 2.0f + static_cast<float>(k) * 2.0f * pi / 3.0f;
        const Vec2 s = polar(c, a, 0.72f * h);
        p.circle_filled(shifted(s, 0.5f, 1.0f), 2.7f, Rgba::black_alpha(90));
        paint_metal_disc(p, Rgba::rgb(176, 178, 182), s.x, s.y, 2.2f, 1.0f);
        const float half_slot = 2.2f * 0.8f;
        p.line_segment(polar(s, a, -half_slot), polar(s, a, half_slot), {1.2f, Rgba::black_alpha(150)});
    }
}

} // namespace

Rgba scaled_color(Rgba color, float f) noexcept {
    auto channel = [f](std::uint8_t v) {
        // The clamp comes before the cast, which is undefined outside the byte's range. The cast
        // drops the fraction: 200 at 1.5 gives 255, and 196 at 1.1 gives 215.
        return static_cast<std::uint8_t>(std::clamp(static_cast<float>(v) * f, 0.0f, 255.0f));
    };
    return {channel(color.r), channel(color.g), channel(color.b), color.a};
}

void paint_roller(Painter& p, Rgba color, float cx, float cy, float radius) {
    const Vec2 c{cx, cy};
    paint_radial_glow(p, Rgba::black_alpha(120), transparent, cx + 2.0f, cy + 4.0f, 1.5f * radius);
    paint_metal_disc(p, color, cx, cy, radius, 1.0f);
    ring(p, c, radius, 1.0f, Rgba::black_alpha(130));
    Rgba inner = scaled_color(color, 0.85f);
    // scaled_color keeps the alpha, so the inner cap is made opaque even for a translucent roller
    // colour.
    inner.a = 255;
    paint_metal_disc(p, inner, cx, cy, 0.42f * radius, 1.0f);
    ring(p, c, 0.42f * radius, 0.8f, Rgba::black_alpha(90));
    p.circle_filled(c, 0.12f * radius, Rgba::rgb(50, 50, 50));
}

void paint_tension_arm(Painter& p, Vec2 pivot, Vec2 tip) {
    const Vec2 d{tip.x - pivot.x, tip.y - pivot.y};
    const float length = std::hypot(d.x, d.y);
    // With pivot and tip at the same point there is no direction; a zero vector avoids the
    // division and puts the knee there too.
    const Vec2 u = length > 0.0f ? Vec2{d.x / length, d.y / length} : Vec2{0.0f, 0.0f};
    // For a pivot at (0, 0) and a tip at (100, 0) the knee is at (45, -6), above the line on
    // screen.
    const Vec2 knee{pivot.x + 0.45f * d.x + 6.0f * u.y, pivot.y + 0.45f * d.y - 6.0f * u.x};
    constexpr Rgba arm = Rgba::rgb(145, 146, 149);
    // Both shadows go down before either piece, so the second piece's shadow does not darken the
    // first.
    for (const auto& [a, b] : {std::pair{pivot, knee}, std::pair{knee, tip}}) {
        p.line_segment(shifted(a, 2.0f, 4.0f), shifted(b, 2.0f, 4.0f), {15.0f, Rgba::black_alpha(70)});
    }
    p.line_segment(pivot, knee, {14.0f, arm});
    p.circle_filled(pivot, 7.0f, arm);
    p.line_segment(knee, tip, {14.0f, arm});
    // A radius of half the line width rounds the joint where the two pieces meet.
    p.circle_filled(knee, 7.0f, arm);
    for (const auto& [a, b] : {std::pair{pivot, knee}, std::pair{knee, tip}}) {
        p.line_segment(shifted(a, 0.0f, -2.0f), shifted(b, 0.0f, -2.0f), {9.0f, Rgba::rgb(206, 208, 211)});
        p.line_segment(shifted(a, 0.0f, -4.5f), shifted(b, 0.0f, -4.5f), {1.5f, Rgba::white_alpha(130)});
    }
    paint_roller(p, Rgba::rgb(202, 204, 207), pivot.x, pivot.y, 8.0f);
}

void paint_guide_post(Painter& p, float cx, float cy, float radius, float height) {
    paint_radial_glow(p, Rgba::black_alpha(110), transparent, cx + 4.0f, cy + 0.7f * height, 1.5f * radius);
    const float ry = 0.38f * radius;
    constexpr int slices = 25;
    Mesh body;
    body.vertices.reserve(2 * slices);
    for (int i = 0; i < slices; ++i) {
        // 25 samples in steps of pi/24 cover the front half of the ellipse from left to right; the
        // back half is hidden by the top.
        const float t = static_cast<float>(i) * pi / 24.0f;
        // Brightest at 1.1 radians, left of the middle, and 0.5 on the side turned away. The
        // cosine is held at 0 because a negative base with the power 1.5 gives NaN.
        const float b = std::pow(std::max(std::cos(t - 1.1f), 0.0f), 1.5f) * 0.62f + 0.5f;
        const Vec2 top{cx - radius * std::cos(t), cy + ry * std::sin(t)};
        body.vertices.push_back({top, scaled_color(Rgba::rgb(196, 198, 202), b)});
        body.vertices.push_back({shifted(top, 0.0f, height), scaled_color(Rgba::rgb(196, 198, 202), 0.8f * b)});
        if (i > 0) {
            const auto k = static_cast<std::uint32_t>(2 * i);
            body.indices.insert(body.indices.end(), {k - 2, k, k + 1, k - 2, k + 1, k - 1});
        }
    }
    p.mesh(body);
    auto ellipse = [&](float rx, float ey, Rgba fill) {
        std::array<Vec2, 40> points;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float a = static_cast<float>(i) * 2.0f * pi / 40.0f;
            points[i] = {cx + rx * std::cos(a), cy + ey * std::sin(a)};
        }
        p.path(points, true, fill, {0.8f, Rgba::black_alpha(90)});
    };
    // The top is painted after the side so that it covers the side's upper edge.
    ellipse(radius, ry, Rgba::rgb(211, 213, 218));
    ellipse(0.45f * radius, 0.45f * ry, Rgba::rgb(156, 158, 161));
}

void tape_path(Painter& p, std::span<const TapePathPoint> points, std::size_t count) {
    count = std::min(count, points.size());
    // Written as i + 1 < count so that a count of 0 does not wrap around.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const TapePathPoint& a = points[i];
        const TapePathPoint& b = points[i + 1];
        const float s1 = a.wrap_side ? 1.0f : -1.0f;
        const float s2 = b.wrap_side ? 1.0f : -1.0f;
        const Vec2 d{b.x - a.x, b.y - a.y};
        const float dist = std::max(std::hypot(d.x, d.y), 0.001f);
        const Vec2 u{d.x / dist, d.y / dist};
        // With signed radii, this is how far the normal leans along the line of centres. Circles
        // of radius 10 at (0, 0) and (100, 0), both true, give 0 and a run along y = -10. With the
        // second false it is 0.2, and the run crosses from (2, -9.8) to (98, 9.8). The clamp
        // covers circles too close to share such a tangent.
        const float c = std::clamp((a.radius * s1 - b.radius * s2) / dist, -1.0f, 1.0f);
        const float h = std::sqrt(1.0f - c * c);
        const Vec2 n{c * u.x + h * u.y, c * u.y - h * u.x};
        // The tangent is solved for round circles; y_scale then flattens just the offset from the
        // centre.
        const Vec2 t1{a.x + a.radius * s1 * n.x, a.y + a.y_scale * a.radius * s1 * n.y};
        const Vec2 t2{b.x + b.radius * s2 * n.x, b.y + b.y_scale * b.radius * s2 * n.y};
        p.line_segment(t1, t2, {3.2f, Rgba::rgb(58, 38, 27)});
        p.line_segment(shifted(t1, 0.0f, -0.8f), shifted(t2, 0.0f, -0.8f), {0.8f, Rgba::rgb(120, 90, 62)});
    }
}

void paint_tape_reel(Painter& p, const ReelStyle& style, float cx, float cy, float radius, float fill,
                     float angle) {
    const Vec2 c{cx, cy};
    paint_radial_glow(p, Rgba::black_alpha(130), transparent, cx + 4.0f, cy + 9.0f, 1.1f * radius);
    paint_metal_disc(p, style.flange_color, cx, cy, radius, 1.0f);
    for (const float k : {0.30f, 0.42f, 0.54f, 0.66f, 0.78f, 0.90f}) {
        ring(p, c, k * radius, 0.7f, Rgba::white_alpha(10));
    }
    for (std::uint64_t k = 0; k < style.window_count; ++k) {
        // Three windows sit at 0, 120 and 240 degrees plus the turn. With a count of 0 the loop
        // does not run, so nothing divides by it and `fill` has no effect.
        const float middle = static_cast<float>(k) * 2.0f * pi / static_cast<float>(style.window_count) + angle;
        paint_window(p, style, c, radius, fill, middle);
    }
    ring(p, c, radius - 1.0f, 1.5f, Rgba::black_alpha(110));
    ring(p, c, radius - 2.5f, 1.0f, Rgba::white_alpha(50));
    paint_hub(p, style, c, radius, angle);
}

void paint_screw(Painter& p, Vec2 c, float radius, float slot) {
    p.circle_filled(shifted(c, 0.5f, 1.0f), radius + 0.5f, Rgba::black_alpha(90));
    paint_metal_disc(p, Rgba::rgb(176, 178, 182), c.x, c.y, radius, 1.0f);
    p.line_segment(polar(c, slot, -0.8f * radius), polar(c, slot, 0.8f * radius), {1.2f, Rgba::black_alpha(150)});
}

void paint_bevel(Painter& p, Rect r, std::uint8_t light, std::uint8_t dark) {
    const Rect in = r.shrink(0.5f);
    p.line_segment(in.min, {in.max.x, in.min.y}, {1.5f, Rgba::white_alpha(light)});
    p.line_segment(in.min, {in.min.x, in.max.y}, {1.0f, Rgba::white_alpha(light)});
    // The dark lines come last, so they cover the light ones at the two corners they share.
    p.line_segment({in.min.x, in.max.y}, in.max, {2.0f, Rgba::black_alpha(dark)});
    p.line_segment({in.max.x, in.min.y}, in.max, {1.5f, Rgba::black_alpha(dark)});
}

void paint_plate(Painter& p, Rect r, Rgba fill, Rgba tint) {
    p.rect_filled(r, 0.0f, fill);
    paint_covered_rect(p, r, Covering::Brushed, tint, 1.0f);
    paint_vertical_gradient(p, r, Rgba::white_alpha(28), Rgba::black_alpha(40));
}

void paint_vertical_gradient(Painter& p, Rect r, Rgba top, Rgba bottom) { p.mesh(paint_gradient_rect(r, top, bottom)); }

} // namespace orvella::editors
