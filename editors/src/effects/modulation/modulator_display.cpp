/*
 * Paints the modulator's central picture and handles clicks on the step cells. `modulator_display`
 * reserves the strip, derives the inset plot from it and hands both to one of three painters
 * chosen by mode. The LFO and step pictures combine parameters with meter readings for the moving
 * position, while the carrier wave uses parameters alone. The public number functions turn raw
 * parameter values into shape indices, step counts and cycle counts that the painters can use
 * without further checks.
 */
#include "effects/modulation/modulator_display.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

namespace orvella::editors {
namespace {

constexpr float inset_x = 14.0f;
constexpr float inset_y = 18.0f;
constexpr float radius = 8.0f;
// These values are the positions of the `mode` choice; the tabs and the control groups in
// modulator_editor.cpp count the modes in the same order, so the three must change together.
constexpr std::size_t tremolo = 0;
constexpr std::size_t auto_pan = 1;
constexpr std::size_t cutter = 2;
constexpr std::size_t vibrato = 3;
constexpr std::size_t ring_mod = 4;
// Positions in the `meters` span: the playhead's phase in cycles, and the number of the step being
// played.
constexpr std::size_t phase_meter = 2;
constexpr std::size_t step_meter = 1;

constexpr Rgba display_fill = Rgba::rgb(10, 12, 17);
constexpr Stroke display_outline{1.0f, Rgba::white_alpha(20)};
constexpr Stroke grid_stroke{1.0f, Rgba::white_alpha(14)};
// The accent at alpha 89 of 255 with the colour premultiplied: 178 × 89 / 255 is about 62.
constexpr Rgba fill_top{62, 46, 84, 89};
constexpr Rgba fill_bottom{7, 5, 10, 10};
constexpr Stroke playhead_stroke{1.5f, Rgba::white_alpha(150)};
constexpr Rgba legend_color = Rgba::rgb(140, 140, 140);
constexpr Rgba cell_fill_bar = Rgba::rgb(30, 34, 44);
constexpr Rgba cell_fill = Rgba::rgb(22, 26, 34);
constexpr Stroke level_stroke{1.0f, Rgba::white_alpha(40)};
constexpr Rgba number_on = Rgba::rgb(30, 30, 30);
constexpr Rgba number_off = Rgba::rgb(120, 120, 120);
constexpr Rgba frequency_color = Rgba::rgb(220, 220, 220);
constexpr FontId legend_font{semibold_family, 11.0f};
constexpr FontId number_font{proportional_family, 9.5f};
constexpr FontId frequency_font{semibold_family, 14.0f};
constexpr Anchor left_center{Align::Min, Align::Center};
constexpr Anchor right_top{Align::Max, Align::Min};

/** The plot inside the display's rectangle. */
struct Plot {
    // Instances are filled by position, in this order. Screen y grows downwards, so `bottom` is
    // the larger number and a higher value is drawn by subtracting from it.
    float left, right, top, bottom;
    float width() const noexcept { return right - left; }
    float height() const noexcept { return bottom - top; }
    float mid() const noexcept { return (top + bottom) / 2.0f; }
};

// Replaces NaN and infinity with 0, so that callers can clamp, round and convert the reading
// without a special case.
float reading(std::span<const float> meters, std::size_t index) noexcept {
    const float v = meter_reading(meters, index, 0.0f);
    return std::isfinite(v) ? v : 0.0f;
}

void lfo_preview(Painter& p, const Rect& r, const Plot& plot, ParamAccess& params, std::size_t mode,
                 std::span<const float> meters) {
    const float d = params.get("depth") / 100.0f;
    const float playhead = std::clamp(reading(meters, phase_meter), 0.0f, 1.0f);
    const float ph = params.get("phase") / 360.0f;
    const std::size_t shape = modulator_shape_index(params.get("shape"));
    const float w = plot.width();
    const float h = plot.height();

    for (int k = 0; k <= 4; ++k) {
        const float y = plot.top + h * static_cast<float>(k) / 4.0f;
        p.line_segment({plot.left, y}, {plot.right, y}, grid_stroke);
    }
    const float centre_x = (plot.left + plot.right) / 2.0f;
    p.line_segment({centre_x, plot.top}, {centre_x, plot.bottom}, grid_stroke);

    const auto y_of = [&](float v) {
        if (mode == tremolo) {
            // Tremolo only lowers the level, so the curve hangs from the top: v = 1 is at the top
            // for any depth, and v = -1 at 50% depth is halfway down.
            return plot.bottom - h * (1.0f - d * (1.0f - (v + 1.0f) / 2.0f));
        }
        // The other modes swing both ways around the middle: at 50% depth, v = 1 and v = -1 lie a
        // quarter of the height above and below it.
        return plot.mid() - h * d * v / 2.0f;
    };
    // The cycle is that of the point's place on the plot, not shifted by
    // the second channel's offset: Random changes at the same x in both.
    const auto y_at = [&](float u, float cycle, float seed) {
        // The shape wants a position within one cycle. With an offset of 90 degrees, t = 0.9 gives
        // u = 1.15 and f = 0.15, while the cycle passed along is still 0.
        return y_of(modulator_shape_value(shape, u - std::trunc(u), cycle, seed));
    };
    std::array<Vec2, modulator_curve_points> points;
    const auto curve = [&](float offset, float seed) {
        for (std::size_t k = 0; k + 1 < modulator_curve_points; ++k) {
            const float t = static_cast<float>(k) / 200.0f;
            points[k] = {plot.left + t * w / 2.0f, y_at(t + offset, std::floor(t), seed)};
        }
        // The closing point uses the exact right edge. It already belongs to the third cycle, so a
        // ramp or Random can show a jump in its last segment.
        points.back() = {plot.right, y_at(2.0f + offset, 2.0f, seed)};
    };

    // Auto-pan has no second curve, and an offset under 0.001 of a cycle (0.36 degrees) would hide
    // beneath the main one. This curve comes first because the main curve must lie on top and
    // reuses the same `points`.
    if (mode != auto_pan && ph >= 0.001f) {
        curve(ph, 13.0f);
        p.path(points, false, transparent, {2.0f, modulator_second_channel});
    }
    curve(0.0f, 0.0f);
    if (mode == tremolo) {
        // A strip of quads between the curve and the bottom of the plot, painted before the line
        // so that the line stays crisp above it.
        Mesh fill;
        fill.vertices.reserve(2 * points.size());
        fill.indices.reserve(6 * (points.size() - 1));
        for (const Vec2& q : points) {
            fill.vertices.push_back({q, fill_top});
            fill.vertices.push_back({{q.x, plot.bottom}, fill_bottom});
        }
        for (std::uint32_t k = 0; k + 1 < points.size(); ++k) {
            // Point k owns vertex 2k on the curve and 2k + 1 below it. For k = 1 the quad uses
            // vertices 2 to 5, as the triangles 2, 3, 4 and 4, 3, 5.
            const std::uint32_t a = 2 * k;
            fill.indices.insert(fill.indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
        }
        p.mesh(fill);
    }
    p.path(points, false, transparent, {2.0f, modulator_accent});

    if (mode == auto_pan || mode == vibrato) {
        const std::string_view high = mode == auto_pan ? tr("L") : "+";
        const std::string_view low = mode == auto_pan ? tr("R") : "-";
        for (const auto& [text, v] : {std::pair{high, 1.0f}, std::pair{low, -1.0f}}) {
            p.text({r.min.x + 6.0f, plot.mid() - v * h / 2.0f}, left_center, text, legend_font, legend_color);
        }
    }

    // One playhead for each drawn cycle: a phase of 0.25 puts them at 1/8 and 5/8 of the width.
    // Offset and seed are 0 as for the main curve, so the dots ride on that one.
    for (int i = 0; i < 2; ++i) {
        const float u = playhead + static_cast<float>(i);
        const float x = plot.left + u * w / 2.0f;
        p.line_segment({x, plot.top}, {x, plot.bottom}, playhead_stroke);
        p.circle_filled({x, y_at(u, std::floor(u), 0.0f)}, 4.5f, white);
    }
}

void step_pattern(Ui& ui, Painter& p, const Plot& plot, ParamAccess& params, std::span<const float> meters) {
    const std::size_t n = modulator_step_count(params.get("steps"));
    const double step = round_half_away(static_cast<double>(reading(meters, step_meter)));
    // The wrap is done in double before the conversion, since a negative or huge value cannot be
    // converted to an integer safely. A reading of 17 with 16 steps lights cell 1, and anything
    // not above 0 lights cell 0.
    const std::size_t current = step > 0.0 ? static_cast<std::size_t>(std::fmod(step, static_cast<double>(n))) : 0;
    const float g = params.get("gate") / 100.0f;
    const float d = params.get("depth") / 100.0f;
    // There is one gap of 6 fewer than there are cells: a plot 418 wide with 4 steps gives (418 -
    // 18) / 4 = 100 per cell.
    const float cw = (plot.width() - 6.0f * static_cast<float>(n - 1)) / static_cast<float>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float x0 = plot.left + static_cast<float>(i) * (cw + 6.0f);
        const float x1 = x0 + cw;
        const Rect cell{{x0, plot.top}, {x1, plot.bottom}};
        // Parameter ids count from 1 ("s1"), whereas the loop and the widget ids count from 0.
        const std::string id = "s" + std::to_string(i + 1);
        const bool on = params.get(id) >= 0.5f;

        const ImGuiID widget = access_widget_id(ui, "mod-step " + std::to_string(i), params);
        // ImGui drops an active id that nothing keeps alive during a frame, and a press on the
        // cell has to last until its release.
        ImGui::KeepAliveID(widget);
        const Response r = ui.interact(cell, widget, Sense::Click);

        p.rect_filled(cell, 5.0f, i % 4 == 0 ? cell_fill_bar : cell_fill);
        // A gate too short for the bar's 2 px margins leaves no bar at all:
        // its right edge would come before its left.
        const float bar_right = x0 + cw * g - 2.0f;
        if (on && bar_right > x0 + 2.0f) {
            p.rect_filled({{x0 + 2.0f, plot.top + 2.0f}, {bar_right, plot.bottom - 2.0f}}, 4.0f,
                          scale_opacity(modulator_accent, i == current ? 1.0f : 0.7f));
        }
        if (d < 0.999f) {
            // Marks the level that remains when a step is closed: at 60% depth the line is 40% of
            // the way up. Near full depth it would merge with the bottom edge and is left out.
            const float y = plot.bottom - (1.0f - d) * plot.height();
            p.line_segment({x0 + 2.0f, y}, {x1 - 2.0f, y}, level_stroke);
        }
        if (i == current) {
            p.rect_stroke(cell, 5.0f, {2.0f, white});
        }
        p.text({(x0 + x1) / 2.0f, plot.bottom - 10.0f}, center_center, std::to_string(i + 1), number_font,
               on ? number_on : number_off);
        // The cell has been painted with the old state by now; the new one shows in the next
        // frame. Ending the edit at once makes each click a separate undo step.
        if (r.clicked) {
            params.edit_widget(id, on ? 0.0f : 1.0f, r, no_extra_menu());
            params.edit_done();
        }
    }
}

void carrier_wave(Painter& p, const Rect& r, const Plot& plot, ParamAccess& params) {
    const float freq = params.get("freq");
    const float n = modulator_carrier_cycles(freq);
    const float d = params.get("depth") / 100.0f;
    p.line_segment({plot.left, plot.mid()}, {plot.right, plot.mid()}, grid_stroke);
    std::array<Vec2, modulator_curve_points> points;
    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    for (std::size_t k = 0; k < points.size(); ++k) {
        // 400 intervals cross the plot, so even the maximum of 40 cycles gets 10 points each.
        const float t = static_cast<float>(k) / 400.0f;
        // The minus sign makes the wave start upwards on a screen whose y grows downwards.
        points[k] = {plot.left + t * plot.width(), plot.mid() + std::sin(-two_pi * n * t) * d * plot.height() / 2.0f};
    }
    p.path(points, false, transparent, {2.0f, modulator_accent});
    char text[48];
    // Rounding beforehand settles ties: 62.5 shows as 63, where the format alone would typically
    // round to the even 62.
    std::snprintf(text, sizeof text, "%.0f Hz", round_half_away(static_cast<double>(freq)));
    p.text({r.max.x - 12.0f, r.min.y + 12.0f}, right_top, text, frequency_font, frequency_color);
}

} // namespace

Rect modulator_strip(Ui& ui, float height) {
    // The cursor has to be read before ItemSize, which moves it past the strip.
    const Rect r = Rect::from_min_size(ImGui::GetCursorScreenPos(), {ui.available_width(), height});
    ImGui::ItemSize(ImVec2(r.width(), r.height()));
    ui.interact(r, 0, Sense::Hover);
    return r;
}

std::size_t modulator_shape_index(float shape) noexcept {
    const double r = round_half_away(static_cast<double>(shape));
    // Written so that NaN fails the comparison and the cast only sees 1 to 5. A value of 4.5
    // rounds to 5, while 5.5 rounds to 6 and becomes 0.
    return r > 0.0 && r <= 5.0 ? static_cast<std::size_t>(r) : 0;
}

float modulator_shape_value(std::size_t shape, float f, float cycle, float seed) noexcept {
    switch (shape) {
    case 1:
        // A triangle from -1 at f = 0 through 1 at f = 0.5 and back.
        return 1.0f - 4.0f * std::abs(f - 0.5f);
    case 2:
        return 2.0f * f - 1.0f;
    case 3:
        return 1.0f - 2.0f * f;
    case 4:
        return f < 0.5f ? 1.0f : -1.0f;
    case 5: {
        // A hash of cycle and seed that ignores `f`, which holds the value for the whole cycle.
        // The seeds 0 and 13 in use give the sums 3, 10, 17 and 16, 23, 30 for cycles 0 to 2, so
        // the channels share no input. Constants, order and float precision all affect the result.
        const float r = std::sin((seed + 7.0f * cycle + 3.0f) * 12.9898f) * 43758.547f;
        return 2.0f * (r - std::floor(r)) - 1.0f;
    }
    default:
        return std::sin(2.0f * std::numbers::pi_v<float> * f);
    }
}

std::size_t modulator_step_count(float steps) noexcept {
    constexpr std::array<std::size_t, 3> counts{4, 8, 16};
    return counts[choice_index(steps, counts.size())];
}

// 440 Hz gives 11 cycles, 60 Hz is raised to 2, and 1600 Hz or more gives 40. The order of the
// arguments matters: std::max returns its first argument when the second is NaN, so NaN ends up as
// 2.
float modulator_carrier_cycles(float freq) noexcept { return std::min(40.0f, std::max(2.0f, freq / 40.0f)); }

void modulator_display(Ui& ui, ParamAccess& params, std::size_t mode, std::span<const float> meters) {
    const Rect r = modulator_strip(ui, modulator_display_height);
    const Plot plot{r.min.x + inset_x, r.max.x - inset_x, r.min.y + inset_y, r.max.y - inset_y};
    // The clip keeps thick lines and dots inside the strip.
    Painter p = ui.painter().with_clip_rect(r);
    p.rect_filled(r, radius, display_fill);
    switch (mode) {
    case cutter:
        step_pattern(ui, p, plot, params, meters);
        break;
    case ring_mod:
        carrier_wave(p, r, plot, params);
        break;
    // Tremolo, Auto-pan and Vibrato come here, as does any unknown mode.
    default:
        lfo_preview(p, r, plot, params, mode, meters);
        break;
    }
    // Drawn last so that the picture cannot cover the outline.
    p.rect_stroke(r, radius, display_outline);
}

} // namespace orvella::editors
