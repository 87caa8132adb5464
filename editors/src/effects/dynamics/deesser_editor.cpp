/*
 * Draws the de-esser editor: mode cards, level history, detector display, gain bar, choices and
 * knobs. The detector display plots the detection filter's response on a logarithmic axis from 1
 * to 20 kHz and lets the user drag the frequency along it. deesser_freq_x maps frequency to
 * position for the grid, the split shading and the frequency line, and the drag applies its
 * inverse. The response comes from deesser_curve through a small per-thread store, so it is worked
 * out again only when its inputs change.
 */
#include "effects/dynamics/dynamics_editors.hpp"

#include "effects/dynamics/dynamics_rows.hpp"
#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/dsp/deesser.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/controls/choices.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float row_height = 210.0f;
constexpr float display_width = 300.0f;
constexpr float gain_depth = 24.0f;
constexpr std::size_t curve_steps = 160;
constexpr FontId grid_font{proportional_family, 9.0f};
constexpr FontId frequency_font{semibold_family, 11.0f};
constexpr FontId row_font{proportional_family, 11.0f};
// Premultiplied: the fixed red at 8 %.
constexpr Rgba split_band{19, 6, 6, 20};

const std::vector<std::string> mode_labels{"Split", "Wide"};
const std::vector<std::string> mode_descriptions{
    "Turns down only the highs, above the crossover: the voice keeps its body",
    "Turns down the whole voice for a moment: more natural on soft sibilance",
};

const std::vector<KnobSection> deesser_sections{
    {"Detection",
     {"frequency", "threshold", "range"},
     SectionToggle{"relative", "Relative",
                   "Compares the sibilance with the whole voice, so the threshold holds whether the singer is loud or "
                   "soft"}},
    {"Time", {"attack", "release", "lookahead"}, std::nullopt},
};

// The response changes only with the parameters, the rate or the plot, so a
// display left open while the music plays works it out once, not each frame.
// A few displays are remembered, for several de-esser windows open at once.
struct RememberedCurve {
    ImGuiID id = 0;
    std::vector<float> values;
    double rate = 0.0;
    Rect plot{};
    std::vector<Vec2> curve;
};

// Looks for an entry equal in id, rate, values and plot, and fills a slot only when there is none.
// The result refers into the store, so use it at once: the eighth later miss on the same thread
// overwrites that slot.
const std::vector<Vec2>& detector_curve(ImGuiID id, const std::vector<float>& values, double rate, Rect plot) {
    // Each thread has its own store, so no lock is needed. An unused slot holds rate 0, which
    // detector_display never passes, so it can't match by accident.
    thread_local std::array<RememberedCurve, 8> remembered;
    thread_local std::size_t next = 0;
    for (const RememberedCurve& c : remembered) {
        if (c.id == id && c.rate == rate && c.values == values && c.plot.min.x == plot.min.x &&
            c.plot.min.y == plot.min.y && c.plot.max.x == plot.max.x && c.plot.max.y == plot.max.y) {
            return c.curve;
        }
    }
    RememberedCurve& c = remembered[next];
    // Slots are reused in turn, 0 to 7 and then 0 again, so the entry filled longest ago goes
    // first, however recently it was read.
    next = (next + 1) % remembered.size();
    c.id = id;
    c.values = values;
    c.rate = rate;
    c.plot = plot;
    c.curve = deesser_curve(dsp::Deesser::detector_filter(values, rate), rate, plot);
    return c.curve;
}

void detector_display(Ui& ui, ParamAccess& params) {
    const ImGuiID id = access_widget_id(ui, "detector", params);
    const Response r = allocate_as(ui, {display_width, row_height}, id, Sense::Drag);
    const Rect rect = r.rect;
    const Rect plot{{rect.min.x + 10.0f, rect.min.y + 14.0f}, {rect.max.x - 10.0f, rect.max.y - 14.0f}};
    const float w = plot.width();
    const Palette pal = ui_palette(ui);
    const bool active = r.hovered || r.dragged;
    // Keeps drawing inside the display: the split shading can start left of it when 0.7 × the
    // frequency is below 1 kHz, where deesser_freq_x goes past the left edge.
    ImGui::PushClipRect(rect.min, rect.max, true);
    Painter p = ui.painter();
    p.rect_filled(rect, 8.0f, graph_well(pal));

    const Stroke grid{1.0f, scale_opacity(pal.text_weak, 0.14f)};
    for (const int k : {2, 5, 10}) {
        const float x = deesser_freq_x(1000.0f * static_cast<float>(k), plot.min.x, w);
        p.line_segment({x, plot.min.y}, {x, plot.max.y}, grid);
        p.text({x + 3.0f, rect.max.y - 3.0f}, left_bottom, std::to_string(k) + "k", grid_font, pal.text_weak);
    }

    const std::uint32_t reported = params.sample_rate();
    // A reported 0 becomes 1, which fails the test below, so nothing ever divides by a zero rate.
    const double rate = reported == 0 ? 1.0 : static_cast<double>(reported);
    const float frequency = params.get("frequency");
    if (params.get("mode") < 0.5f) {
        // Shown in Split mode only. The shading starts below the set frequency, at 0.7 of it: 6000
        // Hz shades from 4200 Hz to the right edge.
        p.rect_filled({{deesser_freq_x(0.7f * frequency, plot.min.x, w), rect.min.y}, rect.max}, 0.0f, split_band);
    }

    // The filter design is defined only from 1 Hz up to 0.49 × the rate, so
    // a rate too low for it (the reported 0 among them) shows no curve.
    if (0.49 * rate >= 1.0) {
        // Every parameter goes in, in the order of the specs, both to design the filter and as
        // part of the key. A change to any of them therefore works the curve out again.
        std::vector<float> values;
        for (const dsp::ParamSpec& spec : params.info().params) {
            values.push_back(params.get(spec.id));
        }
        const std::vector<Vec2>& curve = detector_curve(id, values, rate, plot);
        p.mesh(paint_baseline_fill(curve, scale_opacity(pal.accent, 0.16f), plot.max.y));
        p.path(curve, false, transparent, {2.0f, pal.accent});
    }

    const float xf = deesser_freq_x(frequency, plot.min.x, w);
    p.line_segment({xf, rect.min.y + 4.0f}, {xf, rect.max.y - 4.0f}, {active ? 2.0f : 1.2f, signal_amber});
    p.text({xf + 5.0f, rect.min.y + 6.0f}, left_top, frequency_text(frequency), frequency_font, signal_amber);
    // Must match the push above on every path; a clip left open would cut whatever is drawn next
    // in the window.
    ImGui::PopClipRect();

    if (active) {
        ui.set_cursor(CursorIcon::ResizeHorizontal);
    }
    Response shown = r;
    attach_tooltip(shown, tr("Drag sideways to move the frequency"));
    // Adds the drag to the line's place as read this frame and turns it into a fraction of the
    // plot. The clamp keeps the result within 1 to 20 kHz even when the pointer leaves the
    // display.
    const float u = std::clamp((xf + r.drag_delta.x - plot.min.x) / w, 0.0f, 1.0f);
    const bool moved = r.dragged && r.drag_delta.x != 0.0f;
    // The inverse of deesser_freq_x. The plot is 300 - 20 = 280 px wide, so a drag of 140 px from
    // the left edge gives u = 0.5 and 1000 × √20, about 4472 Hz. The call is made every frame;
    // `moved` tells whether there is a new value, so a press without sideways movement is no
    // change.
    params.edit_widget("frequency", changed_value(moved, 1000.0f * std::pow(20.0f, u)), shown, no_extra_menu());
}

void deesser_graph_row(Ui& ui, ParamAccess& params, const DynamicsHistory& history, float threshold, float gain) {
    // history_width takes off two gaps besides the fixed widths; they stand for the two 8 px
    // same_line calls below and must stay equal to them.
    const float width = history_width(ui.available_width(), display_width + gain_bar_width);
    level_history_graph(ui, params, history, {threshold, false, 0.0f}, {width, row_height}, gain, gain_depth);
    same_line(8.0f);
    detector_display(ui, params);
    same_line(8.0f);
    gain_reduction_bar(ui, gain, row_height);
}

void deesser_choice_row(Ui& ui, ParamAccess& params) {
    const Palette pal = ui_palette(ui);
    label(ui, tr("Detector"), row_font, pal.text_weak);
    same_line(-1.0f);
    choice_buttons(ui, params, "detector",
                   {"Everything above the frequency: catches every S",
                    "Only around the frequency: leaves the air above alone"});
    same_line(16.0f);
    label(ui, tr("Listen"), row_font, pal.text_weak);
    same_line(-1.0f);
    choice_buttons(ui, params, "listen", {"The de-essed sound", "What the detector hears", "Only what is removed"});
}

} // namespace

// 2 kHz lies at log 2 / log 20, about 0.23 of the width. Nothing is clamped: below 1 kHz the
// result is left of x0. `hz` must be above 0 for the logarithm.
float deesser_freq_x(float hz, float x0, float width) noexcept {
    return x0 + width * std::log(hz / 1000.0f) / std::log(20.0f);
}

std::vector<Vec2> deesser_curve(const dsp::Biquad& f, double rate, Rect plot) {
    std::vector<Vec2> points;
    points.reserve(curve_steps + 1);
    for (std::size_t i = 0; i <= curve_steps; ++i) {
        // The last point is set outright, here and for x below, so rounding in the power or the
        // division can't leave the curve short of the right edge.
        const double hz = i == curve_steps ? 20000.0
                                           : 1000.0 * std::pow(20.0, static_cast<double>(i) / curve_steps);
        const double om = 2.0 * std::numbers::pi * hz / rate;
        const double c1 = std::cos(om);
        const double s1 = std::sin(om);
        const double c2 = std::cos(2.0 * om);
        const double s2 = std::sin(2.0 * om);
        // Evaluates the filter on the unit circle at angle `om`, with the leading denominator
        // coefficient taken as 1. The imaginary parts of numerator and denominator both have their
        // sign flipped, which the squares below cancel.
        const double nr = f.b0 + f.b1 * c1 + f.b2 * c2;
        const double ni = f.b1 * s1 + f.b2 * s2;
        const double dr = 1.0 + f.a1 * c1 + f.a2 * c2;
        const double di = f.a1 * s1 + f.a2 * s2;
        const double n = nr * nr + ni * ni;
        // The floors keep a zero denominator from dividing by zero and a zero response from
        // reaching the logarithm; the latter becomes -240 dB and ends at the bottom edge.
        const double d = std::max(dr * dr + di * di, 1e-30);
        const double level = 20.0 * std::log10(std::max(std::sqrt(n / d), 1e-12));
        // 0 dB lies 6/36, a sixth, of the way down and -12 dB halfway.
        const double y = plot.min.y + plot.height() * std::clamp((6.0 - level) / 36.0, 0.0, 1.0);
        const float x = i == curve_steps ? plot.max.x
                                         : plot.min.x + plot.width() * static_cast<float>(i) / curve_steps;
        points.push_back({x, static_cast<float>(y)});
    }
    return points;
}

void show_deesser_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DynamicsHistory& history) {
    const float gain = meter_reading(meters, 0, 0.0f);
    const float sibilance = meter_reading(meters, 1, -120.0f);
    // The sibilance is the input trace, what is left of it the output.
    push_dynamics_history(history, {gain, sibilance, gain + sibilance});

    segmented_choice(ui, params, "mode", mode_labels, mode_descriptions);
    add_space(8.0f);
    deesser_graph_row(ui, params, history, params.get("threshold"), gain);
    add_space(6.0f);
    deesser_choice_row(ui, params);
    add_space(6.0f);
    // No knob depends on the mode, so every id is accepted.
    section_rows(ui, params, deesser_sections, [](std::string_view) { return true; });
}

} // namespace orvella::editors
