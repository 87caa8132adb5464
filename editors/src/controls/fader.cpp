/*
 * Draws a vertical gain fader and a round pan knob, and converts between fader travel and
 * decibels. Both controls take the current value, apply drag, wheel and double click in that
 * order, paint the result in the same frame and return it in a KnobResponse. They store no value,
 * so the caller must keep the returned one and pass it in again. The fader drags in positions but
 * steps the wheel in decibels, with fader_db and fader_position as the bridge between the two.
 */
#include <orvella/editors/controls/fader.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvella::editors {
namespace {

struct LawPoint {
    float position;
    float db;
};

// Both columns must rise strictly: the conversions search them in order and divide by the
// difference of neighbours. The ends must also agree with fader_min_db and fader_max_db, to which
// fader_position clamps.
constexpr std::array<LawPoint, 9> law{{{0.0f, -60.0f},
                                       {0.16f, -40.0f},
                                       {0.26f, -30.0f},
                                       {0.38f, -20.0f},
                                       {0.52f, -12.0f},
                                       {0.64f, -6.0f},
                                       {0.78f, 0.0f},
                                       {0.90f, 6.0f},
                                       {1.0f, 12.0f}}};

constexpr float pi = std::numbers::pi_v<float>;

struct ScaleMark {
    float db;
    const char* label;
};
// In order of priority: a mark too close to one already drawn is skipped.
constexpr ScaleMark scale_marks[] = {{0, "0"},    {-60, "\xe2\x88\x9e"}, {12, "12"}, {-20, "20"}, {6, "6"},
                                     {-6, "6"},   {-12, "12"},           {-40, "40"}, {-30, "30"}};

// Paints a cap 20 wide and 34 high centred on y, over a shadow shifted down by 1.5. The lowest bit
// of cap_style chooses the look: set gives a grey ridged cap with fixed colours, clear gives one
// in the palette's colours.
void paint_cap(Painter& p, const Palette& pal, float cx, float y, bool lit) {
    const Rect cap{{cx - 10.0f, y - 17.0f}, {cx + 10.0f, y + 17.0f}};
    const float r = std::min(static_cast<float>(pal.corner_radius), 4.0f);
    p.rect_filled({{cap.min.x, cap.min.y + 1.5f}, {cap.max.x, cap.max.y + 1.5f}}, r, Rgba::black_alpha(90));
    if ((pal.cap_style & 1) != 0) {
        paint_gradient_rect_up(p, cap.shrink(0.5f), lit ? Rgba::rgb(172, 172, 172) : Rgba::rgb(150, 150, 150),
                               lit ? Rgba::rgb(222, 222, 222) : Rgba::rgb(200, 200, 200));
        p.rect_stroke(cap, r, {1.0f, pal.line});
        const float g = std::max(34.0f / 10.0f, 2.5f);
        // Zero is left out because the thicker centre line goes there.
        for (const float k : {-3.0f, -2.0f, -1.0f, 1.0f, 2.0f, 3.0f}) {
            p.line_segment({cap.min.x + 2.0f, y + k * g}, {cap.max.x - 2.0f, y + k * g}, {1.0f, Rgba::black_alpha(70)});
        }
        p.line_segment({cap.min.x + 1.0f, y}, {cap.max.x - 1.0f, y}, {2.0f, Rgba::rgb(20, 20, 20)});
        return;
    }
    p.rect_filled(cap, r, lit ? pal.widget_active_fill : pal.widget_hover_fill);
    const Rect inner = cap.shrink(1.0f);
    const float mid = inner.center().y;
    p.mesh(paint_gradient_rect({inner.min, {inner.max.x, mid}}, lit ? Rgba::white_alpha(70) : Rgba::white_alpha(46),
                               Rgba::white_alpha(6)));
    p.mesh(paint_gradient_rect({{inner.min.x, mid}, inner.max}, Rgba::black_alpha(10), Rgba::black_alpha(70)));
    const float g = std::max(34.0f / 11.0f, 2.5f);
    // Leaves out −1 to 1, which keeps more room around the bright centre line.
    for (const float k : {-4.0f, -3.0f, -2.0f, 2.0f, 3.0f, 4.0f}) {
        p.line_segment({cap.min.x + 3.0f, y + k * g}, {cap.max.x - 3.0f, y + k * g}, {1.0f, Rgba::black_alpha(80)});
    }
    p.rect_stroke(cap, r, {1.0f, pal.line});
    // Drawn twice: the wider dark line stays visible as an edge around the thinner one.
    p.line_segment({cap.min.x + 2.0f, y}, {cap.max.x - 2.0f, y}, {2.0f, Rgba::black_alpha(120)});
    p.line_segment({cap.min.x + 2.0f, y}, {cap.max.x - 2.0f, y}, {1.2f, lit ? pal.accent : pal.text});
}

} // namespace

// Interpolates linearly within the first segment whose end reaches p. Position 0.7 lies between
// 0.64 and 0.78 and gives −6 + 6 · 0.06 / 0.14, about −3.4 dB.
float fader_db(float position) noexcept {
    const float p = std::clamp(position, 0.0f, 1.0f);
    // Only NaN differs from itself; it passes through the clamp and is sent to the bottom of the
    // scale here.
    if (!(p == p)) {
        return law.front().db;
    }
    for (std::size_t k = 0; k + 1 < law.size(); ++k) {
        const LawPoint& a = law[k];
        const LawPoint& b = law[k + 1];
        if (b.position >= p) {
            return a.db + (b.db - a.db) * (p - a.position) / (b.position - a.position);
        }
    }
    return law.back().db;
}

// The inverse of fader_db over the same table: −16 dB lies halfway between −20 and −12 and so
// gives 0.45. NaN gives the bottom position.
float fader_position(float db) noexcept {
    const float d = std::clamp(db, fader_min_db, fader_max_db);
    if (!(d == d)) {
        return 0.0f;
    }
    for (std::size_t k = 0; k + 1 < law.size(); ++k) {
        const LawPoint& a = law[k];
        const LawPoint& b = law[k + 1];
        if (b.db >= d) {
            return a.position + (b.position - a.position) * (d - a.db) / (b.db - a.db);
        }
    }
    return law.back().position;
}

// Adds up the frame's wheel events in lines, a page counting as three. The scroll is consumed only
// if the sum is not zero, so callers must ask only when they mean to use it: here, when hovered
// and with the wheel enabled.
float wheel_steps(Ui& ui) {
    float lines = 0.0f;
    for (const WheelEvent& e : ui.input().wheel) {
        switch (e.unit) {
        case WheelUnit::Point: lines += e.delta.y / points_per_line; break;
        case WheelUnit::Line: lines += e.delta.y; break;
        case WheelUnit::Page: lines += e.delta.y * 3.0f; break;
        }
    }
    if (lines != 0.0f) {
        ui.consume_scroll();
    }
    return lines;
}

KnobResponse gain_fader(Ui& ui, bool with_scale, bool wheel_enabled, float value_db, float height,
                        std::span<const Rgba> scale_grounds) {
    Response r = ui.allocate({with_scale ? 40.0f : 22.0f, height}, Sense::ClickAndDrag);
    const Palette pal = ui_palette(ui);
    const bool fine = ui.input().modifiers.shift;
    // Measured from the left edge, so the slot stays in place with or without the scale.
    const float cx = r.rect.min.x + 11.0f;
    const float cy = r.rect.center().y;
    // Leaves 8 at each end for the cap's centre. The height must be above 16, since the drag below
    // divides by the travel.
    const float travel = height - 16.0f;
    const float y_top = cy - travel / 2.0f;
    const float y_bottom = cy + travel / 2.0f;

    float v = value_db;
    if (r.dragged) {
        // Works on positions so that the cap follows the pointer. With a travel of 200, dragging
        // up by 10 adds 0.05: from 0 dB at 0.78 to 0.83, which is 2.5 dB. With shift held it adds
        // 0.0075.
        const float p = fader_position(v) - r.drag_delta.y / travel * (fine ? 0.15f : 1.0f);
        v = fader_db(std::clamp(p, 0.0f, 1.0f));
    }
    if (r.hovered && wheel_enabled) {
        const float s = wheel_steps(ui);
        if (s != 0.0f) {
            // A line is worth 0.5 dB wherever the cap stands, or 0.1 dB with shift.
            v = std::clamp(v + s * (fine ? 0.1f : 0.5f), fader_min_db, fader_max_db);
        }
    }
    // Comes last so that the reset to 0 dB wins over a drag or wheel step in the same frame.
    if (r.double_clicked) {
        v = 0.0f;
    }

    Painter p = ui.painter();
    const Rect slot{{cx - 3.0f, y_top - 3.0f}, {cx + 3.0f, y_bottom + 3.0f}};
    p.rect(slot, 3.0f, mixed_toward_black(pal.well, 0.55f), {1.0f, Rgba::black_alpha(150)});
    p.line_segment({slot.min.x + 1.0f, slot.max.y}, {slot.max.x - 1.0f, slot.max.y}, {1.0f, Rgba::white_alpha(26)});
    // 0.78 is the position of 0 dB in the law table; the two must be changed together.
    const float unity = y_bottom - 0.78f * travel;
    p.line_segment({cx - 6.0f, unity}, {cx + 6.0f, unity}, {1.0f, at_opacity(pal.text_weak, 0.9f)});

    if (with_scale) {
        // At 8.5 px in the secondary colour the figures read 3:1 on a strip.
        const auto ink = [scale_grounds](Rgba colour, FontId font) {
            // Each ground adjusts the colour left by the one before. With no grounds given the
            // colour stays as it is.
            for (const Rgba ground : scale_grounds)
                colour = readable_text_on(colour, ground, font.size);
            return colour;
        };
        const FontId unity_font = semibold_font(9.0f);
        const FontId figure_font{ proportional_family, 8.5f };
        const Rgba unity_ink = ink(pal.text, unity_font);
        const Rgba figure_ink = ink(pal.text_weak, figure_font);
        // Heights of the marks drawn so far; only the first count entries are valid.
        std::array<float, std::size(scale_marks)> drawn{};
        std::size_t count = 0;
        const float right = r.rect.max.x;
        for (const ScaleMark& mark : scale_marks) {
            const float y = y_bottom - fader_position(mark.db) * travel;
            // Marks need a distance of 10. With a travel of 80, 12 dB sits 80 above the bottom and
            // 6 dB at 72, so the later 6 is skipped.
            const bool crowded = std::any_of(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(count),
                                             [y](float other) { return std::fabs(other - y) < 10.0f; });
            if (crowded) {
                continue;
            }
            drawn[count++] = y;
            const bool unity_mark = mark.db == 0.0f;
            const Stroke tick{1.0f, at_opacity(pal.text_weak, unity_mark ? 0.9f : 0.45f)};
            p.line_segment({cx + 8.0f, y}, {cx + 11.0f, y}, tick);
            p.line_segment({right + 1.0f, y}, {right + 3.0f, y}, tick);
            p.text({ right - 1.0f, y }, { Align::Max, Align::Center }, mark.label,
                   unity_mark ? unity_font : figure_font, unity_mark ? unity_ink : figure_ink);
        }
    }

    paint_cap(p, pal, cx, y_bottom - fader_position(v) * travel, r.hovered || r.dragged);

    KnobResponse out;
    out.changed = !(v == value_db);
    out.value = v;
    out.response = std::move(r);
    return out;
}

// Works on values from −1 to 1, with 0 in the middle. Dragging right or up raises the value, and
// 75 points lead from the centre to either end.
KnobResponse pan_knob(Ui& ui, bool wheel_enabled, float value, float size) {
    Response r = ui.allocate({size, size}, Sense::ClickAndDrag);
    const Palette pal = ui_palette(ui);
    const bool fine = ui.input().modifiers.shift;
    const Vec2 c = r.rect.center();
    const float R = r.rect.width() / 2.0f;

    float v = value;
    if (r.dragged) {
        v = std::clamp(value + (r.drag_delta.x - r.drag_delta.y) / 75.0f * (fine ? 0.15f : 1.0f), -1.0f, 1.0f);
        // Catches the value at the centre when a drag would cross it: from 0.1, a move of −0.2
        // stops at 0. The next frame starts from 0 and may go on. Shift turns this off.
        if (!fine && value != 0.0f && (v > 0.0f) != (value > 0.0f)) {
            v = 0.0f;
        }
    }
    if (r.hovered && wheel_enabled) {
        const float s = wheel_steps(ui);
        if (s != 0.0f) {
            // Steps in whole percent: 0.234 and one line up give 23 + 1, so 0.24. Less than half a
            // line adds nothing, but still rounds the value to a whole percent.
            const double percent = round_half_away(static_cast<double>(v) * 100.0) + round_half_away(s);
            v = static_cast<float>(std::clamp(percent, -100.0, 100.0) / 100.0);
        }
    }
    if (r.double_clicked) {
        v = 0.0f;
    }

    Painter p = ui.painter();
    // Shared by the track and the arcs. An arc of n steps writes n + 1 points, so steps may not
    // exceed 60.
    std::array<Vec2, 61> points;
    auto arc = [&](float from, float to, int steps, float radius, Stroke stroke) {
        for (int i = 0; i <= steps; ++i) {
            const float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
            points[static_cast<std::size_t>(i)] = {c.x + radius * std::cos(t), c.y + radius * std::sin(t)};
        }
        p.path({points.data(), static_cast<std::size_t>(steps + 1)}, false, transparent, stroke);
    };
    {
        // The track's directions never change: computed once.
        static const std::array<Vec2, 60> track = [] {
            std::array<Vec2, 60> t;
            for (int i = 0; i < 60; ++i) {
                // Runs over 270 degrees from lower left across the top to lower right. Dividing by
                // 59 puts the last of the 60 points exactly on the end.
                const float a = 3.0f * pi / 4.0f + (9.0f * pi / 4.0f - 3.0f * pi / 4.0f) * static_cast<float>(i) / 59.0f;
                t[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
            }
            return t;
        }();
        for (std::size_t i = 0; i < track.size(); ++i) {
            points[i] = {c.x + (R - 2.5f) * track[i].x, c.y + (R - 2.5f) * track[i].y};
        }
        p.path({points.data(), track.size()}, false, transparent, {3.0f, pal.well});
    }
    p.line_segment({c.x, c.y - R + 0.5f}, {c.x, c.y - R + 5.0f}, {1.0f, at_opacity(pal.text_weak, 0.7f)});
    const float up = 3.0f * pi / 2.0f;
    // Maps the value onto the track: −1 gives 135 degrees, 0 points straight up at 270 and 1 gives
    // 405.
    const float theta = std::clamp(v, -1.0f, 1.0f) * 3.0f * pi / 4.0f + up;
    const float span = std::fabs(theta - up);
    // Close to the centre there is no arc to draw. Otherwise a step covers at most 0.08 radians,
    // so a full side of about 2.36 takes 30 steps.
    if (span > 0.01f) {
        const int n = std::min(std::max(static_cast<int>(std::ceil(span / 0.08f)), 1), 60);
        arc(std::min(theta, up), std::max(theta, up), n, R - 2.5f, {6.0f, at_opacity(pal.accent, 0.22f)});
        arc(std::min(theta, up), std::max(theta, up), n, R - 2.5f, {3.0f, pal.accent});
    }
    // Keeps the face clear of the ring, whose wide glow reaches in to R − 5.5.
    const float E = R - 7.0f;
    const bool lit = r.hovered || r.dragged;
    p.circle_filled({c.x, c.y + 1.5f}, E + 0.5f, Rgba::black_alpha(90));
    p.circle_filled(c, E, lit ? pal.widget_active_fill : pal.widget_hover_fill);
    paint_radial_glow(p, pal.dark ? Rgba::white_alpha(26) : Rgba::white_alpha(60), transparent, c.x, c.y - 0.35f * E,
                      0.9f * E);
    p.circle_stroke(c, E, {1.0f, Rgba::black_alpha(110)});
    arc(1.2f * pi, 1.8f * pi, 24, E - 0.8f, {1.0f, pal.dark ? Rgba::white_alpha(40) : Rgba::white_alpha(120)});
    const Vec2 u{std::cos(theta), std::sin(theta)};
    p.line_segment({c.x + u.x * 0.3f * E, c.y + u.y * 0.3f * E}, {c.x + u.x * 0.82f * E, c.y + u.y * 0.82f * E},
                   {2.0f, pal.text});

    KnobResponse out;
    out.changed = !(v == value);
    out.value = v;
    out.response = std::move(r);
    return out;
}

} // namespace orvella::editors
