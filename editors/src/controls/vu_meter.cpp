/*
 * Draws a needle meter from back to front: case, face, scale, logo, needle, hub and glass. The
 * caller owns the needle's position, which vu_ballistics moves toward the level by the frame's
 * time before the drawing reads it. Arcs, marks and needle share the same angle functions, so a
 * change to the scale there moves them together.
 */
#include "controls/vu_meter.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/paint/painting.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

namespace orvella::editors {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
// Closer than this to its target the needle moves by less than a pixel.
constexpr float needle_rest_db = 0.01f;

struct Colours {
    Rgba face_top, face_bottom, ink, red, needle;
    Rgba case_bottom, case_top;
};

// Faces 0 and 1 share the amber colours, 2 is cream, and higher ones follow the dark mode. The
// case is chosen separately: in dark mode face 0 gets a dark one, while face 1 keeps the light
// one.
Colours colours_of(std::uint8_t face, bool dark) {
    Colours c{};
    if (face <= 1) {
        c = {Rgba::rgb(222, 152, 52), Rgba::rgb(250, 206, 112), Rgba::rgb(52, 34, 18), Rgba::rgb(214, 46, 24),
             Rgba::rgb(30, 22, 14), {}, {}};
    } else if (face == 2) {
        c = {Rgba::rgb(230, 222, 200), Rgba::rgb(250, 246, 232), Rgba::rgb(40, 36, 30), Rgba::rgb(196, 48, 36),
             Rgba::rgb(20, 18, 16), {}, {}};
    } else if (dark) {
        c = {Rgba::rgb(46, 49, 53), Rgba::rgb(70, 74, 79), Rgba::rgb(228, 230, 232), Rgba::rgb(236, 92, 72),
             Rgba::rgb(244, 244, 240), {}, {}};
    } else {
        c = {Rgba::rgb(228, 225, 216), Rgba::rgb(246, 244, 238), Rgba::rgb(30, 30, 30), Rgba::rgb(210, 58, 40),
             Rgba::rgb(24, 24, 24), {}, {}};
    }
    if (face == 2) {
        c.case_bottom = Rgba::rgb(44, 44, 44);
        c.case_top = Rgba::rgb(12, 12, 12);
    } else if (dark && face != 1) {
        c.case_bottom = Rgba::rgb(58, 58, 58);
        c.case_top = Rgba::rgb(26, 26, 26);
    } else {
        c.case_bottom = Rgba::rgb(212, 212, 212);
        c.case_top = Rgba::rgb(170, 170, 170);
    }
    return c;
}

struct Mark {
    float db;
    std::string_view label;
};
constexpr Mark majors[] = {{-20, "-20"}, {-10, "-10"}, {-7, "-7"}, {-5, "-5"}, {-3, "-3"}, {-2, "-2"},
                           {-1, "-1"},   {0, "0"},     {1, "+1"},  {2, "+2"},  {3, "+3"}};
constexpr float minors[] = {-15.0f, -0.5f, 0.5f, 1.5f, 2.5f};
constexpr std::pair<int, std::string_view> percents[] = {{0, "0"},   {20, "20"}, {40, "40"},
                                                        {60, "60"}, {80, "80"}, {100, "100"}};

const float amplitude_top = std::pow(10.0f, 3.0f / 20.0f);

// The angle is linear in amplitude, not in dB: 0.1 (-20 dB) lies 0.82 radians left of straight up
// and about 1.41 (+3 dB) as far to the right. 0 dB, amplitude 1, comes out some 0.3 right of the
// middle.
float angle_of_amplitude(float a) { return ((a - 0.1f) / (amplitude_top - 0.1f) - 0.5f) * 1.64f - pi / 2.0f; }
float angle_of_db(float db) { return angle_of_amplitude(std::pow(10.0f, db / 20.0f)); }

// Red, green and blue times f, alpha 255 × f, as the face's faded ink.
Rgba faded_ink(Rgba c, float f) { return at_opacity(c, f); }

} // namespace

// Each call advances the needle by dt, so it must run once per frame for a needle.
void vu_ballistics(float& needle_db, float level_db, float dt) noexcept {
    // The target stays within the scale, so silence brings the needle to rest at -20 dB.
    const float target = std::clamp(level_db, -20.0f, 3.0f);
    // An exponential approach with a time constant of 0.12 s makes the speed nearly independent of
    // the frame rate: a 16 ms frame covers about 12% of the distance. The cap at 0.1 s holds a
    // single step to about 57% after a long pause.
    const float k = 1.0f - std::exp(-std::min(dt, 0.1f) / 0.12f);
    needle_db += k * (target - needle_db);
}

void vu_meter(Ui& ui, float& needle_db, const VuStyle& style, float level_db, float width, float height) {
    const Response r = ui.allocate({width, height}, Sense::Hover);
    vu_ballistics(needle_db, level_db, ui.input().dt);
    // A needle at rest needs no frames of its own, so an idle editor can
    // drop to its slower refresh.
    if (std::fabs(std::clamp(level_db, -20.0f, 3.0f) - needle_db) > needle_rest_db) {
        ui.request_repaint();
    }

    const Colours c = colours_of(style.face, ui.dark_mode());
    Painter outer = ui.painter().with_clip_rect(r.rect);
    const Rect face = r.rect.shrink(9.0f);
    const float face_h = face.height();
    const float cx = face.center().x;
    // The pivot lies below the face while that is less than 400 points high. For a height of 100
    // it is 115 points down from the face's top, and the scale's highest point is 39 down.
    const Vec2 pivot{cx, face.min.y + 20.0f + 0.95f * face_h};
    const float rs = 0.76f * face_h;
    const FontId major{proportional_family, std::clamp(0.075f * face_h, 9.0f, 14.0f)};
    const FontId minor{proportional_family, std::clamp(0.058f * face_h, 8.0f, 11.0f)};
    auto at = [&pivot](float angle, float radius) {
        return Vec2{pivot.x + radius * std::cos(angle), pivot.y + radius * std::sin(angle)};
    };

    paint_gradient_rect_up(outer, r.rect, c.case_bottom, c.case_top);
    paint_gradient_rect_up(outer, face, c.face_bottom, c.face_top);
    outer.rect_stroke(face, 3.0f, {1.5f, Rgba::black_alpha(140)});

    // Clipping to the face cuts off the needle's end near a pivot below it, and the lower half of
    // the hub.
    Painter p = outer.with_clip_rect(face);
    std::array<Vec2, 49> points;
    auto scale_arc = [&](float from, float to, float radius, Stroke stroke) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float db = from + (to - from) / 48.0f * static_cast<float>(i);
            points[i] = at(angle_of_db(db), radius);
        }
        p.path(points, false, transparent, stroke);
    };
    scale_arc(-20.0f, 0.0f, rs, {1.4f, c.ink});
    scale_arc(0.0f, 3.0f, rs, {1.4f, c.red});
    // Six points wide around rs + 4, this band covers rs + 1 to rs + 7, just outside the thin arc.
    scale_arc(0.0f, 3.0f, rs + 4.0f, {6.0f, c.red});

    for (const Mark& m : majors) {
        const float a = angle_of_db(m.db);
        const Rgba ink = m.db > 0.0f ? c.red : c.ink;
        p.line_segment(at(a, rs), at(a, rs + 9.0f), {1.3f, ink});
        p.text(at(a, rs + 20.0f), center_center, m.label, major, ink);
    }
    for (const float db : minors) {
        const float a = angle_of_db(db);
        p.line_segment(at(a, rs), at(a, rs + 5.0f), {1.0f, db > 0.0f ? c.red : c.ink});
    }
    const Rgba percent_ink = faded_ink(c.ink, 0.85f);
    for (const auto& [percent, text] : percents) {
        // Zero amplitude has no dB value and would fall left of the scale, so 0% is put at the
        // scale's left end, -20 dB.
        const float a = percent == 0 ? angle_of_db(-20.0f)
                                     : angle_of_amplitude(static_cast<float>(std::max(percent, 10)) / 100.0f);
        p.line_segment(at(a, rs - 5.0f), at(a, rs), {1.0f, c.ink});
        p.text(at(a, rs - 14.0f), center_center, text, minor, percent_ink);
    }
    p.text({face.min.x + 10.0f, face.max.y - 8.0f}, left_bottom, "VU", major, c.ink);
    p.text({face.max.x - 10.0f, face.max.y - 8.0f}, {Align::Max, Align::Max}, "VU", major, c.ink);

    const float logo = std::clamp(0.09f * face_h, 10.0f, 18.0f);
    const Vec2 logo_centre{cx, face.min.y + 0.6f * face_h - 0.7f * logo};
    const float logo_w = logo * 105.0f / 96.0f;
    paint_logo_mark(p, {{logo_centre.x - logo_w / 2, logo_centre.y - logo / 2},
                        {logo_centre.x + logo_w / 2, logo_centre.y + logo / 2}});
    p.text({cx, face.min.y + 0.6f * face_h + 6.0f}, center_center, style.caption, minor, faded_ink(c.ink, 0.75f));

    const float needle_angle = angle_of_db(needle_db);
    const Vec2 tip = at(needle_angle, rs + 12.0f);
    // A wider, faint line goes under the needle as its soft edge.
    p.line_segment(pivot, tip, {2.0f, Rgba::black_alpha(50)});
    p.line_segment(pivot, tip, {1.4f, c.needle});

    p.circle_filled({cx, face.max.y}, 0.11f * face_h, c.case_top);
    p.circle_stroke({cx, face.max.y}, 0.11f * face_h, {1.0f, Rgba::black_alpha(120)});

    // Painted last so that the sheen lies over the needle too. It is strongest in the upper left
    // corner and fades out toward the right and the lower edge at 45% of the face.
    Mesh glass;
    const float glass_bottom = face.min.y + 0.45f * face_h;
    glass.vertices = {{face.min, Rgba::white_alpha(30)},
                      {{face.max.x, face.min.y}, Rgba::white_alpha(6)},
                      {{face.max.x, glass_bottom}, transparent},
                      {{face.min.x, glass_bottom}, Rgba::white_alpha(8)}};
    glass.indices = {0, 1, 2, 0, 2, 3};
    p.mesh(glass);
}

} // namespace orvella::editors
