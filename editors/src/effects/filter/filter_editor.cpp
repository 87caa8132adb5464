/*
 * Draws the filter's response on a logarithmic frequency axis, between the type selector above and
 * the parameter cards below. show_filter_editor turns the parameters into a FilterShape, picks the
 * cutoff to show and passes both to response_graph. The graph samples filter_response_db at
 * frequencies relative to that cutoff, and Plot maps the results to screen positions. The curve is
 * computed from the parameters alone, so a change to the filter's formulas has to be made here as
 * well for the two to agree.
 */
#include "effects/filter/filter_editor.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/effects/section_frame.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float graph_height = 170.0f;
constexpr float plot_inset_x = 10.0f;
constexpr float plot_inset_y = 12.0f;
constexpr float level_span_db = 36.0f;
// 240 steps over three decades make 80 per decade, so point 80 falls on 200 Hz and point 160 on 2
// kHz.
constexpr std::size_t curve_points = 241;
// Keeps the logarithm in filter_response_db away from zero; a single section therefore never goes
// below -120 dB.
constexpr float gain_floor = 1e-6f;
constexpr FontId axis_font{proportional_family, 9.0f};

// The order is the type index that section_gain tests, so the labels, the descriptions and its
// branches have to change together.
const std::vector<std::string> type_labels{"Low-pass", "High-pass", "Band-pass", "Notch"};
const std::vector<std::string> type_descriptions{
    "Keeps the lows: closing it muffles, opening it brightens",
    "Keeps the highs: thins the sound from the bottom",
    "Keeps a band around the cutoff: a telephone or a wah",
    "Takes a band out around the cutoff: a hollow, phasing sound",
};

struct GridLine {
    float hz;
    const char* text;  // a number, the same in every language
};
constexpr std::array<GridLine, 8> grid_lines{{{50.0f, "50"},
                                              {100.0f, "100"},
                                              {200.0f, "200"},
                                              {500.0f, "500"},
                                              {1000.0f, "1k"},
                                              {2000.0f, "2k"},
                                              {5000.0f, "5k"},
                                              {10000.0f, "10k"}}};

// Magnitude of a second-order section at `r` = frequency / cutoff. The types share one denominator
// and differ only in the numerator. At r = 1 the denominator is just the damping, so a low-pass
// with damping 0.05 reaches a gain of 20, about +26 dB, and with damping 2 it gives 0.5, about -6
// dB.
float section_gain(std::size_t type, float damping, float r) noexcept {
    const float r2 = r * r;
    float numerator = std::fabs(1.0f - r2);  // the notch, and every index past band-pass
    if (type == 0) {
        numerator = 1.0f;
    } else if (type == 1) {
        numerator = r2;
    } else if (type == 2) {
        // Equals the denominator at r = 1, so the band-pass peaks at 0 dB whatever the resonance;
        // the damping changes only its width.
        numerator = damping * r;
    }
    const float one_minus = 1.0f - r2;
    const float kr = damping * r;
    // With a damping of zero the root would vanish at r = 1; the floor keeps the division finite
    // there.
    const float denominator = std::max(std::sqrt(one_minus * one_minus + kr * kr), gain_floor);
    return std::max(numerator / denominator, gain_floor);
}

/** The plot's axes: three decades from 20 Hz at the left, ±36 dB. */
struct Plot {
    float left, top, right, bottom;
    float width() const noexcept { return right - left; }
    float height() const noexcept { return bottom - top; }
    float middle() const noexcept { return (top + bottom) / 2.0f; }
    // 20 Hz gives the left edge, 200 Hz a third of the width and 20 kHz the right edge. `hz` has
    // to be above zero, and values outside that range land outside the plot.
    float x(float hz) const noexcept { return left + std::log10(hz / 20.0f) / 3.0f * width(); }
    float y(float db) const noexcept {
        // 0 dB lies in the middle and positive levels go up, hence the minus, as screen y grows
        // downwards. +18 dB lands a quarter of the height above the middle; levels past 36 dB
        // either way stay on the edge.
        return middle() - std::clamp(db / level_span_db, -1.0f, 1.0f) * height() / 2.0f;
    }
};

void response_graph(Ui& ui, const FilterShape& shape, float cutoff, const Palette& pal) {
    SectionFrame frame = section_frame(ui, graph_height);
    const Rect& rect = frame.rect;
    Painter& p = frame.painter;
    const Plot plot{rect.min.x + plot_inset_x, rect.min.y + plot_inset_y, rect.max.x - plot_inset_x,
                    rect.max.y - plot_inset_y};

    const Stroke grid{1.0f, scale_opacity(pal.text_weak, 0.15f)};
    for (const GridLine& line : grid_lines) {
        const float x = plot.x(line.hz);
        p.line_segment({x, plot.top}, {x, plot.bottom}, grid);
        p.text({x, plot.bottom}, {Align::Center, Align::Max}, line.text, axis_font, pal.text_weak);
    }
    // The three level lines are -18, 0 and +18 dB, since half the height stands for 36 dB.
    const float quarter = plot.height() / 4.0f;
    for (const float y : {plot.middle() + quarter, plot.middle(), plot.middle() - quarter}) {
        p.line_segment({plot.left, y}, {plot.right, y}, grid);
    }

    std::vector<Vec2> curve(curve_points);
    for (std::size_t i = 0; i < curve_points; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(curve_points - 1);
        const float hz = 20.0f * std::pow(1000.0f, u);
        // Evenly spaced on the logarithmic axis, so x needs no logarithm; the
        // last point lands on the right edge exactly, whatever the rounding.
        const float x = i + 1 == curve_points ? plot.right : plot.left + u * plot.width();
        // `cutoff` divides the frequency, so it must not be zero. Moving it shifts the curve
        // sideways without changing its shape.
        curve[i] = {x, plot.y(filter_response_db(shape, hz / cutoff))};
    }
    p.mesh(paint_baseline_fill(curve, scale_opacity(pal.accent, 0.18f), plot.middle()));
    if (pal.accent.a != 0) {
        p.path(curve, false, transparent, {2.4f, pal.accent});
    }
    // A ratio of 1 is the cutoff itself, which puts the dot on the curve. For a notch the level
    // there is far below the scale, so the dot sits on the bottom edge.
    p.circle_filled({plot.x(cutoff), plot.y(filter_response_db(shape, 1.0f))}, 5.0f, signal_amber);
}

} // namespace

// The damping falls linearly and stays above zero over 0 to 100, so the peak remains finite; 50
// gives 1.025.
float filter_damping(float resonance) noexcept { return 2.0f - 1.95f * resonance / 100.0f; }

float filter_response_db(const FilterShape& shape, float ratio) noexcept {
    float gain = section_gain(shape.type, shape.damping, ratio);
    if (shape.cascade) {
        // Gains multiply where decibels would add. The fixed damping of √2 has no resonant peak of
        // its own and takes about 3 dB off a low-pass or high-pass at the cutoff. A notch centre
        // reaches 1e-12, or -240 dB, which a float still holds.
        gain *= section_gain(shape.type, std::numbers::sqrt2_v<float>, ratio);
    }
    return 20.0f * std::log10(gain);
}

void show_filter_editor(Ui& ui, ParamAccess& params, std::span<const float> meters) {
    segmented_choice(ui, params, "type", type_labels, type_descriptions);
    add_space(8.0f);

    // Every index from 3 up is drawn as a notch.
    const FilterShape shape{choice_index(params.get("type"), type_labels.size()), filter_damping(params.get("resonance")), params.get("slope") >= 0.5f};
    const float stored_cutoff = params.get("cutoff");
    // Falls back to the stored parameter when there is no meter, or when it reads zero, a negative
    // number or NaN, since the comparison fails for each of these.
    const float cutoff = !meters.empty() && meters[0] > 0.0f ? meters[0] : stored_cutoff;
    const Palette pal = ui_palette(ui);
    response_graph(ui, shape, cutoff, pal);
    // The dot and the curve follow the modulated cutoff, which moves without any input.
    ui.request_repaint();
    add_space(8.0f);

    // The colours are matched by position, so this list has to follow the field order of
    // FilterCardColours.
    filter_sections(ui, params, {pal.widget_fill, pal.line, pal.text, pal.text_weak, pal.accent});
}

} // namespace orvella::editors
