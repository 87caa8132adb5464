/*
 * Paints the parts that the editors share: icons, button frames, panel bands, gradients, captions
 * and the logo mark. Colours come from the palette, where most choices split on its dark flag, and
 * the shapes go out through a Painter as rectangles, strokes, paths or vertex-coloured meshes.
 * Icons are written as points on a 24-unit grid that IconGrid scales into the target rectangle.
 * Functions that take a Ui fetch the palette and painter from it and then use the same helpers as
 * the others. The header and footer bands also give back the area left for content.
 */
#include <orvella/editors/paint/painting.hpp>

#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvella::editors {
namespace {

// Light palettes get plain white here whatever their surface colour is; only dark ones derive the
// panel from the palette.
Rgba panel_colour(const Palette& p) {
    return p.dark ? mix(p.surface, p.widget_fill, 0.3f) : white;
}

Rgba panel_line_colour(const Palette& p) { return p.dark ? p.line : mix(p.line, white, 0.5f); }

// Grid points of the icons, 24 × 24 units.
using Points = std::initializer_list<Vec2>;

// Maps grid points into a square centred in the rectangle, sized by its shorter side, so icons
// never stretch. In a 15-point square a unit is 0.625, which makes a normal stroke 1.31 wide and a
// chevron 1.56; very small icons stop at 1.1 so the lines stay visible. It keeps a reference to
// the painter, so it must not outlive it.
class IconGrid {
public:
    IconGrid(Painter& painter, Rect rect, Rgba color, bool chevron)
        : painter_(painter),
          unit_(std::min(rect.width(), rect.height()) / 24.0f),
          origin_{rect.center().x - 12.0f * unit_, rect.center().y - 12.0f * unit_},
          stroke_{std::max((chevron ? 2.5f : 2.1f) * unit_, 1.1f), color} {}

    Vec2 at(Vec2 p) const { return {origin_.x + unit_ * p.x, origin_.y + unit_ * p.y}; }

    void line(Points points, bool closed = false) {
        // An open pair of points is a plain segment; anything longer, or closed, goes through the
        // path call.
        if (points.size() == 2 && !closed) {
            painter_.line_segment(at(points.begin()[0]), at(points.begin()[1]), stroke_);
            return;
        }
        polyline({points.begin(), points.size()}, closed);
    }

    void polyline(std::span<const Vec2> points, bool closed) {
        // Icons are painted many times a frame: map on the stack.
        constexpr std::size_t most = 16;
        // Points after the sixteenth are left out, so a longer icon needs a larger `most`. The
        // longest list here is the ear's outer curve with 11 points.
        Vec2 mapped[most];
        const std::size_t n = std::min(points.size(), most);
        for (std::size_t i = 0; i < n; ++i) {
            mapped[i] = at(points[i]);
        }
        painter_.path({mapped, n}, closed, transparent, stroke_);
    }


    void circle(Vec2 centre, float radius) { painter_.circle_stroke(at(centre), radius * unit_, stroke_); }

    void rounded_square(Vec2 min, Vec2 max, float radius) {
        // Centred on the path like every other icon stroke: an inside outline
        // of the rectangle grown by half the stroke.
        const float half = stroke_.width / 2;
        const Vec2 a = at(min);
        const Vec2 b = at(max);
        // The radius is rounded to whole points before half the stroke is added, so the centre of
        // the stroke follows the whole-number radius.
        const float rounding = std::round(radius * unit_);
        painter_.rect_stroke({{a.x - half, a.y - half}, {b.x + half, b.y + half}}, rounding + half, stroke_);
    }

    // Fills a shape with triangles that all meet at the centre. This works for a concave outline
    // such as the star as long as the centre has a straight view of every rim point.
    void fan(Vec2 centre, std::span<const Vec2> rim) {
        Mesh mesh;
        mesh.vertices.reserve(rim.size() + 1);
        mesh.vertices.push_back({at(centre), stroke_.color});
        for (const auto& p : rim) {
            mesh.vertices.push_back({at(p), stroke_.color});
        }
        const auto n = static_cast<std::uint32_t>(rim.size());
        // Vertex 0 is the centre and the rim takes 1 to n, so the last triangle has to wrap back
        // to 1: with the star's 10 points it is 0, 10, 1. An empty rim gives no triangles.
        for (std::uint32_t k = 1; k <= n; ++k) {
            mesh.indices.insert(mesh.indices.end(), {0, k, k == n ? 1 : k + 1});
        }
        painter_.mesh(mesh);
    }

private:
    Painter& painter_;
    // Members are initialised in the order they are declared, and origin_ and stroke_ are both
    // computed from unit_, so unit_ has to stay ahead of them.
    float unit_;
    Vec2 origin_;
    Stroke stroke_;
};

constexpr std::array<Vec2, 10> star_points = {{{12, 3}, {14.7f, 8.6f}, {20.8f, 9.4f}, {16.3f, 13.6f},
                                                {17.4f, 19.6f}, {12, 16.6f}, {6.6f, 19.6f}, {7.7f, 13.6f},
                                                {3.2f, 9.4f}, {9.3f, 8.6f}}};

struct Bar {
    float x, y, h;
    Rgba color;
};

// Left edge, top and height of each upright bar, before logo_mark_shapes slants and shifts them.
// Every bar is 7 wide. logo_width and logo_height depend on these numbers and must be worked out
// again if a bar changes.
constexpr Bar logo_bars[] = {
    {5, 25, 14, {25, 45, 71, 71}},
    {16, 20, 24, {45, 81, 128, 128}},
    {27, 14, 36, {68, 122, 191, 191}},
    {38, 7, 50, {140, 196, 255, 255}},
    {49, 17, 30, {255, 181, 71, 255}},
};

// The extent of the slanted bars measured at their square corners. The first bar's lower left
// corner (5, 39) lands on x = 0 and the last bar's upper right corner (56, 17) on 55.676; the
// tallest bar runs from 7 to 57, which gives the height of 50.
constexpr float logo_width = 55.676243f;
constexpr float logo_height = 50.0f;

} // namespace

// Gives the mesh back without painting it. The colours sit on the corners, so the blend from top
// to bottom comes from interpolation across the two triangles, which share the diagonal from
// corner 0 to corner 2.
Mesh paint_gradient_rect(Rect rect, Rgba top, Rgba bottom) {
    Mesh mesh;
    mesh.vertices = {{rect.min, top},
                     {{rect.max.x, rect.min.y}, top},
                     {rect.max, bottom},
                     {{rect.min.x, rect.max.y}, bottom}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

void paint_fade_right(Painter& painter, Rect rect, Rgba color) {
    // The right edge keeps 6 % of the opacity, so the strip thins out but does not vanish
    // entirely.
    const Rgba faint = scale_opacity(color, 0.06f);
    Mesh mesh;
    mesh.vertices = {{rect.min, color},
                     {{rect.max.x, rect.min.y}, faint},
                     {rect.max, faint},
                     {{rect.min.x, rect.max.y}, color}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    painter.mesh(mesh);
}

// Builds a disc as a triangle fan with `inner` at the centre and `outer` on the rim. The reserved
// sizes are exact: one centre and 41 rim points make 42 vertices, and 40 triangles make 120
// indices.
void paint_radial_glow(Painter& painter, Rgba inner, Rgba outer, float cx, float cy, float radius) {
    Mesh mesh;
    mesh.vertices.reserve(42);
    mesh.indices.reserve(120);
    // The rim's directions are the same for every glow: computed once.
    static const std::array<Vec2, 41> rim = [] {
        std::array<Vec2, 41> t;
        for (int k = 1; k <= 41; ++k) {
            const double angle = 2.0 * std::numbers::pi * (k - 1) / 40.0;
            t[static_cast<std::size_t>(k - 1)] = {static_cast<float>(std::cos(angle)),
                                                  static_cast<float>(std::sin(angle))};
        }
        return t;
    }();
    mesh.vertices.push_back({{cx, cy}, inner});
    for (const Vec2& d : rim) {
        mesh.vertices.push_back({{cx + radius * d.x, cy + radius * d.y}, outer});
    }
    // The 41st rim direction is a full turn and repeats the first, so k + 1 needs no wrap as it
    // does in IconGrid::fan: the last triangle is 0, 40, 41.
    for (std::uint32_t k = 1; k <= 40; ++k) {
        mesh.indices.insert(mesh.indices.end(), {0, k, k + 1});
    }
    painter.mesh(mesh);
}

float button_corner_radius(float radius) noexcept {
    const float r = std::round(radius);
    // Gives a whole number from 0 to 255: 3.4 becomes 3 and 300 becomes 255. Negative values and
    // NaN both fail the comparison and become 0.
    return r > 0.0f ? std::min(r, 255.0f) : 0.0f;
}

namespace {

void paint_frame(Painter& painter, const Palette& p, Rect rect, const Response& response, ButtonLook look,
                 float corner_radius) {
    const float rounding = button_corner_radius(corner_radius);
    // Pressed is tested before hovered because a button under the pointer is usually both at once,
    // and the pressed fill has to win.
    const Rgba state_fill = response.pressed   ? p.widget_active_fill
                            : response.hovered ? p.widget_hover_fill
                                               : p.widget_fill;
    switch (look.kind) {
    case ButtonLook::Kind::Plain:
        painter.rect(rect, rounding, state_fill, {1.0f, p.dark ? p.line : mix(p.line, white, 0.3f)});
        break;
    case ButtonLook::Kind::Frameless:
        // At rest nothing shows; the fill appears only while the button is hovered or pressed, and
        // there is never a border.
        painter.rect(rect, rounding, response.pressed || response.hovered ? state_fill : transparent, {});
        break;
    case ButtonLook::Kind::Tinted:
        // A tinted button does not use state_fill. It lightens on hover, and a press has no look
        // of its own.
        painter.rect(rect, rounding, response.hovered ? mix(look.tint, white, 0.1f) : look.tint,
                     {1.0f, mix(look.tint, black, 0.25f)});
        break;
    }
}

} // namespace

void paint_button_frame(Ui& ui, Rect rect, const Response& response, ButtonLook look, float corner_radius) {
    Painter painter = ui.painter();
    paint_frame(painter, current_palette(ui), rect, response, look, corner_radius);
}

Rgba panel_fill_color(const Palette& p) noexcept {
    // This is panel_colour with some accent mixed in, less of it on light palettes. The dark base
    // is written out again here, so a change to panel_colour has to be made in both places.
    return p.dark ? mix(mix(p.surface, p.widget_fill, 0.3f), p.accent, 0.2f) : mix(white, p.accent, 0.14f);
}

void paint_panel(Painter& painter, const Palette& palette, Rect rect) {
    painter.rect_filled(rect, 0.0f, panel_colour(palette));
    // A 1-point line is centred on its coordinates, so the half-point shift makes it cover exactly
    // the first row of the panel.
    painter.line_segment({rect.min.x, rect.min.y + 0.5f}, {rect.max.x, rect.min.y + 0.5f},
                         {1.0f, panel_line_colour(palette)});
}

// Paints a 2-point fading strip, the band and a line on its last row, then narrows the caller's
// `rect` to what lies between them. A band from 0 to 30 comes back as 2 to 29. The same rectangle
// is also returned, so the caller must not take the strip and line off again.
Rect paint_header_band(Painter& painter, const Palette& palette, Rect& rect, Rgba strip) {
    paint_fade_right(painter, {rect.min, {rect.max.x, rect.min.y + 2}}, strip);
    painter.rect_filled({{rect.min.x, rect.min.y + 2}, rect.max}, 0.0f, panel_colour(palette));
    painter.line_segment({rect.min.x, rect.max.y - 0.5f}, {rect.max.x, rect.max.y - 0.5f},
                         {1.0f, panel_line_colour(palette)});
    rect = {{rect.min.x, rect.min.y + 2}, {rect.max.x, rect.max.y - 1}};
    return rect;
}

// Here the strip is at the bottom and there is no line. Unlike in paint_header_band the caller's
// rectangle is untouched, so the content area has to be taken from the result.
Rect paint_footer_band(Painter& painter, const Palette& palette, Rect rect, Rgba strip) {
    const Rect content{rect.min, {rect.max.x, rect.max.y - 2}};
    painter.rect_filled(content, 0.0f, panel_colour(palette));
    paint_fade_right(painter, {{rect.min.x, rect.max.y - 2}, rect.max}, strip);
    return content;
}

void caption(Ui& ui, std::string_view text) {
    const Response row = ui.allocate({ui.available_width(), 22.0f}, Sense::Hover);
    const Palette p = current_palette(ui);
    Painter painter = ui.painter();
    painter.text({row.rect.min.x + 10, row.rect.max.y - 4}, left_bottom, upper_case(text), semibold_font(9.5f),
                 mix(p.text_weak, p.surface, 0.3f));
}

// The width of all groups in one row. Each chip takes its text plus 10, at least 22, and then a
// gap of 4; each title takes its text plus 18, of which 16 is taken off again after the last
// group. A title 40 wide with chips of 8 and 30 gives 26 + 44 + 58 - 16 = 112.
float chip_row_width(const TextMeasure& measure, const std::vector<ChipGroup>& groups) {
    float total = 0.0f;
    for (const auto& group : groups) {
        for (const auto& chip : group.chips) {
            total += std::max(measure(chip, semibold_font(10.5f)) + 10.0f, 22.0f) + 4.0f;
        }
        total += measure(group.title, {proportional_family, 11.5f}) + 18.0f;
    }
    return total - 16.0f;
}

float chip_row_width(const FontTable& fonts, const std::vector<ChipGroup>& groups) {
    return chip_row_width([&fonts](std::string_view text, FontId font) { return fonts.text_size(text, font).x; },
                          groups);
}

Rgba category_color(std::string_view category) noexcept {
    struct Entry {
        std::string_view name;
        Rgba color;
    };
    static constexpr Entry table[] = {
        {"Color", Rgba::rgb(230, 90, 150)},    {"Space", Rgba::rgb(90, 160, 240)},
        {"Stereo", Rgba::rgb(70, 200, 200)},   {"Chains", Rgba::rgb(230, 196, 80)},
        {"Utility", Rgba::rgb(150, 160, 175)}, {"Dynamics", Rgba::rgb(232, 110, 90)},
        {"Amp & Cab", Rgba::rgb(200, 150, 90)}, {"Modulation", Rgba::rgb(160, 120, 240)},
        {"EQ & Filter", Rgba::rgb(240, 170, 70)},
    };
    for (const auto& e : table) {
        if (e.name == category) {
            return e.color;
        }
    }
    // The match is exact and case-sensitive, so an unknown category or a different spelling gets
    // this green.
    return Rgba::rgb(120, 200, 130);
}

void paint_icon(Painter& painter, Rect rect, Icon icon, Rgba color) {
    const bool chevron = icon.kind == IconKind::ChevronLeft || icon.kind == IconKind::ChevronRight ||
                         icon.kind == IconKind::ChevronDown;
    // The chevron test comes before the switch because the stroke width is fixed when the grid is
    // constructed.
    IconGrid g(painter, rect, color, chevron);
    switch (icon.kind) {
    case IconKind::ChevronLeft: g.line({{15, 5}, {8, 12}, {15, 19}}); break;
    case IconKind::ChevronRight: g.line({{9, 5}, {16, 12}, {9, 19}}); break;
    case IconKind::ChevronDown: g.line({{6, 9}, {12, 15}, {18, 9}}); break;
    case IconKind::Star:
        if (icon.filled) {
            // Only the star looks at `filled`; the other icons draw the same strokes either way.
            g.fan({12, 12.4f}, star_points);
        } else {
            g.polyline(star_points, true);
        }
        break;
    case IconKind::Save:
        g.line({{5, 3}, {16, 3}, {19, 6}, {19, 21}, {5, 21}}, true);
        g.line({{8, 3}, {8, 8}, {15, 8}, {15, 3}});
        g.line({{8, 21}, {8, 14}, {16, 14}, {16, 21}});
        break;
    case IconKind::Copy:
        g.rounded_square({8, 8}, {20, 20}, 2);
        g.line({{4, 16}, {4, 5}, {5, 4}, {16, 4}});
        break;
    case IconKind::PopOut:
        g.line({{14, 4}, {20, 4}, {20, 10}});
        g.line({{20, 4}, {11, 13}});
        g.line({{18, 14}, {18, 20}, {4, 20}, {4, 6}, {10, 6}});
        break;
    case IconKind::Key:
        g.circle({8, 15}, 4);
        g.line({{11, 12}, {20, 3}});
        g.line({{17, 6}, {20, 9}});
        break;
    case IconKind::Search:
        g.circle({11, 11}, 7);
        g.line({{20, 20}, {16.5f, 16.5f}});
        break;
    case IconKind::Close:
        g.line({{6, 6}, {18, 18}});
        g.line({{18, 6}, {6, 18}});
        break;
    case IconKind::Ear:
        g.line({{7.5f, 10}, {8.3f, 6.6f}, {11.2f, 4.4f}, {14.6f, 4.8f}, {16.8f, 7.4f}, {16.9f, 10.6f},
                {15.2f, 13.2f}, {13.3f, 14.8f}, {12.6f, 17.3f}, {11, 19.6f}, {8.4f, 19.8f}});
        g.line({{10.4f, 10.2f}, {11.3f, 8.4f}, {13.1f, 8.2f}, {14.2f, 9.6f}, {13.6f, 11.3f}, {12, 12.3f}});
        break;
    }
}

Response icon_button(Ui& ui, Rect rect, ImGuiID id, Icon icon, std::optional<Rgba> color, bool enabled) {
    // A disabled button still senses hover, so it can respond to the pointer without taking
    // clicks.
    const Response response = ui.interact(rect, id, enabled ? Sense::Click : Sense::Hover, enabled);
    const Palette p = current_palette(ui);
    Painter painter = ui.painter();
    if (enabled) {
        paint_frame(painter, p, rect, response, ButtonLook::frameless(), static_cast<float>(p.corner_radius) + 2.0f);
    } else {
        // Has to come before paint_icon, since it fades what is painted afterwards. A disabled
        // button gets no frame at all.
        painter.multiply_opacity(0.4f);
    }
    const Vec2 c = rect.center();
    const Rgba ink = color.value_or(response.hovered ? p.text : p.text_weak);
    // The icon is 15 points square and centred, whatever the size of the button.
    paint_icon(painter, {{c.x - 7.5f, c.y - 7.5f}, {c.x + 7.5f, c.y + 7.5f}}, icon, ink);
    return response;
}

// Gives each bar as a closed outline of 24 points, six for each rounded corner, scaled by the
// tighter side and centred in `rect`. A 30-point square is limited by its width: 30 / 55.68 is
// about 0.54, so the mark is about 27 high.
std::array<LogoBar, 5> logo_mark_shapes(Rect rect) {
    const float s = std::min(rect.width() / logo_width, rect.height() / logo_height);
    const Vec2 c = rect.center();
    const float left = c.x - logo_width * s / 2;
    const float top = c.y - 25.0f * s;
    // The corners' unit circle, worked out once: the mark is painted in
    // every dialog header each frame.
    struct Unit {
        std::array<double, 24> cos{};
        std::array<double, 24> sin{};
        Unit() {
            std::size_t n = 0;
            // Six steps of 18 degrees cover one quarter turn, both ends included. The starting
            // angles follow the order of `arcs` below, from the upper left corner clockwise on
            // screen; changing one order without the other would tangle the outline.
            for (double from : {180.0, 270.0, 0.0, 90.0})
                for (int k = 0; k < 6; ++k, ++n) {
                    const double angle = (from + 18.0 * k) * std::numbers::pi / 180.0;
                    cos[n] = std::cos(angle);
                    sin[n] = std::sin(angle);
                }
        }
    };
    static const Unit unit;
    std::array<LogoBar, 5> shapes{};
    std::size_t i = 0;
    for (const auto& bar : logo_bars) {
        const struct {
            float cx, cy;
        } arcs[] = {{bar.x + 2, bar.y + 2},
                    {bar.x + 5, bar.y + 2},
                    {bar.x + 5, bar.y + bar.h - 2},
                    {bar.x + 2, bar.y + bar.h - 2}};
        std::size_t n = 0;
        for (const auto& arc : arcs) {
            for (int k = 0; k < 6; ++k) {
                const double px = arc.cx + 2.0 * unit.cos[n];
                const double py = arc.cy + 2.0 * unit.sin[n];
                // The slant moves points above y = 32 to the right and points below it to the
                // left. The constant then brings the left edge to 0: corner (5, 39) gives 5 -
                // 1.488 - 3.512 = 0. Taking 7 off y does the same for the top of the tallest bar.
                const double x = px + (32.0 - py) * 0.2125566 - 3.512104;
                const double y = py - 7.0;
                shapes[i].points[n++] = {left + s * static_cast<float>(x), top + s * static_cast<float>(y)};
            }
        }
        shapes[i++].color = bar.color;
    }
    return shapes;
}

void paint_logo_mark(Painter& painter, Rect rect) {
    for (const auto& bar : logo_mark_shapes(rect)) {
        painter.path(bar.points, true, bar.color, {});
    }
}

void title_row(Painter& painter, const Palette& palette, Rect rect, std::string_view title, float title_width,
               const std::function<void(Painter&, Vec2)>& more, bool dimmed) {
    const float mid = (rect.min.y + rect.max.y) / 2;
    {
        // Dimming goes on a separate painter so that it fades the logo alone; the title below
        // switches to the weaker text colour instead.
        Painter logo = painter;
        if (dimmed) {
            logo.multiply_opacity(0.45f);
        }
        paint_logo_mark(logo, {{rect.min.x + 14, mid - 15}, {rect.min.x + 44, mid + 15}});
    }
    Painter clipped =
        painter.with_clip_rect({{rect.min.x + 56, rect.min.y}, {rect.min.x + 56 + title_width, rect.max.y}});
    clipped.text({rect.min.x + 56, mid - 3}, left_bottom, title, semibold_font(16.0f),
                 dimmed ? palette.text_weak : palette.text);
    // Calling an empty std::function throws, so `more` is optional only because of this test. It
    // draws with the clipped painter and is cut at title_width like the title.
    if (more) {
        more(clipped, {rect.min.x + 56, mid + 8});
    }
}

} // namespace orvella::editors
