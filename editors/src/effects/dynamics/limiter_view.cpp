/*
 * Draws the limiter's peak history between two gutters and turns their drags into parameter edits.
 * Each frame it reads the meters, advances the history by the clock, paints the input and output
 * bands with the ceiling lines, and then runs the gutters and the loudness readouts. The history
 * and its clock live in the caller's learning state, so they outlast the frame. The left gutter
 * shows a threshold that is no parameter but is derived from the ceiling and the gain.
 */
#include <orvella/editors/effects/dynamics/limiter_editors.hpp>

#include "effects/dynamics/envelope_band.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella::editors {
namespace {

constexpr double sample_interval = 1.0 / 30.0;
constexpr Rgba input_band = Rgba{174, 54, 54, 191};  // red at alpha 191, premultiplied

// The plot runs from -36 to +6 dB, which leaves room for input pushed above 0 dB; 0 dB itself lies
// at 36 / 42, or 6/7 of the half height.
float plot_level(float db) noexcept { return std::clamp((db + 36.0f) / 42.0f, 0.0f, 1.0f); }

// Gain (or the ceiling) from a gutter: the default on a double click, what
// the drag gives, else nothing; a reset closes its own undo step so the
// next drag does not join it.
void write_gutter(ParamAccess& params, std::string_view id, const GutterEdit& edit, float dragged_value) {
    // Stays empty on frames without an edit. A double click wins over a drag, and an id without a
    // spec resets to 0.
    std::optional<float> value;
    if (edit.response.double_clicked) {
        const dsp::ParamSpec* spec = find_param(params, id);
        value = spec != nullptr ? spec->default_value : 0.0f;
    } else if (edit.changed) {
        value = dragged_value;
    }
    params.edit_widget(id, value, edit.response, no_extra_menu());
    if (edit.response.double_clicked) {
        params.edit_done();
    }
}

} // namespace

// With fmax a NaN in one channel gives way to the other channel's reading.
float level_max(float a, float b) noexcept { return std::fmax(a, b); }

void sample_peak_history(LoudnessLearning& learning, double now, float input, float output) {
    if (now - learning.last_sample > 1.0) {
        // A long pause: one pair, not a burst.
        learning.last_sample = now;
        learning.peak_history.emplace_back(input, output);
    }
    while (now - learning.last_sample >= sample_interval) {
        // Advancing by the interval rather than to the present time carries the remainder into the
        // next frame. A frame 0.15 s after the last sample adds four equal pairs; one that comes
        // sooner than the interval adds none.
        learning.last_sample += sample_interval;
        learning.peak_history.emplace_back(input, output);
    }
    while (learning.peak_history.size() > peak_history_length) {
        learning.peak_history.pop_front();
    }
}

Rgba output_band_color(const Palette& palette) noexcept {
    const auto mean = [](std::uint8_t a, std::uint8_t w) {
        // Summed as unsigned so that two bytes cannot overflow, with the 1 rounding halves up: 10
        // and 13 give 12.
        return static_cast<std::uint8_t>((static_cast<unsigned>(a) + w + 1u) / 2u);
    };
    const Rgba a = palette.accent;
    const Rgba w = palette.well;
    return {mean(a.r, w.r), mean(a.g, w.g), mean(a.b, w.b), mean(a.a, w.a)};
}

void limiter_view(Ui& ui, ParamAccess& params, std::span<const float> meters, LoudnessLearning& learning,
                  std::string_view gain_id) {
    const float gain = params.get(gain_id);
    const float ceiling = params.get("ceiling");
    const float input_left = meter_reading(meters, 2, -120.0f);
    const float input_right = meter_reading(meters, 3, -120.0f);
    const float output_left = meter_reading(meters, 4, -120.0f);
    const float output_right = meter_reading(meters, 5, -120.0f);
    // The input is stored as it is after the gain: channels at -20 and -14 dB with 6 dB of gain
    // give -8 dB. The output reading gets nothing added.
    sample_peak_history(learning, ImGui::GetTime(), level_max(input_left, input_right) + gain,
                        level_max(output_left, output_right));
    // The ui asks for the next frame; at any frame rate the history moves
    // by the clock, at least every 1/30 s.
    ui.request_repaint();

    const float width = std::max(ui.available_width(), limiter_graph_min_width);
    // Laid out without sensing: the gutters inside take the pointer.
    const Rect o = Rect::from_min_size(ImGui::GetCursorScreenPos(), {width, limiter_graph_height});
    ImGui::Dummy(o.size());
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    p.rect_filled(o, 8.0f, pal.surface);
    // The 78 px left free at either side are the gutters' columns.
    const Rect plot{{o.min.x + 78.0f, o.min.y + 8.0f}, {o.max.x - 78.0f, o.max.y - 8.0f}};
    p.rect_filled(plot, 6.0f, graph_well(pal));

    const float c = (plot.min.y + plot.max.y) / 2.0f;
    const float h = plot.height() / 2.0f - 6.0f;
    const Stroke grid{1.0f, scale_opacity(pal.text_weak, 0.15f)};
    // In sevenths of the 42 dB range, 6 dB each: 2, 4, 5 and 6 mark -24, -12, -6 and 0 dB.
    for (const float k : {2.0f, 4.0f, 5.0f, 6.0f}) {
        for (const float sign : {-1.0f, 1.0f}) {
            const float y = c + sign * h * k / 7.0f;
            p.line_segment({plot.min.x, y}, {plot.max.x, y}, grid);
        }
    }

    // Storage reused from frame to frame: the graph is drawn every frame.
    thread_local std::vector<Vec2> input_points;
    thread_local std::vector<Vec2> output_points;
    input_points.clear();
    output_points.clear();
    const float step = plot.width() / static_cast<float>(peak_history_length);
    // A history that is not yet full is aligned to the right edge.
    const float x0 = plot.max.x - step * static_cast<float>(learning.peak_history.size());
    float x = x0;
    for (const auto& [in, out] : learning.peak_history) {
        input_points.push_back({x, plot_level(in) * h});
        output_points.push_back({x, plot_level(out) * h});
        x += step;
    }
    // The mesh is refilled for the second band. The input goes first so that the output covers it,
    // leaving the input visible where it is the louder.
    thread_local Mesh band;
    paint_envelope_band(input_points, input_band, c, band);
    p.mesh(band);
    paint_envelope_band(output_points, output_band_color(pal), c, band);
    p.mesh(band);
    if (output_points.size() >= 2) {
        thread_local std::vector<Vec2> outline;
        for (const float sign : {1.0f, -1.0f}) {
            outline.clear();
            for (const Vec2 v : output_points) {
                outline.push_back({v.x, c + sign * v.y});
            }
            p.path(outline, false, transparent, {1.2f, pal.accent});
        }
    }
    // The ceiling uses the bands' own scale, so output peaks that reach it touch the dashed lines.
    const float fc = plot_level(ceiling) * h;
    for (const float y : {c - fc, c + fc}) {
        dashed_line(p, plot.min.x, plot.max.x, y, 6.0f, 4.0f, {1.2f, signal_amber});
    }

    // The threshold is the input level that the gain lifts to the ceiling: a ceiling of -1 dB and
    // 6 dB of gain put the handle at -7 dB.
    const GutterEdit threshold =
        level_gutter(ui, p, {o.min, {plot.min.x, o.max.y}}, "THRESHOLD",
                     "Drag down to push the input harder into the ceiling", input_left, input_right, ceiling - gain,
                     pal.accent, true);
    // The inverse of the handle's value: dragged to -10 dB under a ceiling of -1 dB, it writes a
    // gain of 9 dB. Without a drag the difference is computed but not used.
    write_gutter(params, gain_id, threshold, ceiling - threshold.value);
    const GutterEdit ceiling_edit =
        level_gutter(ui, p, {{plot.max.x, o.min.y}, o.max}, "CEILING",
                     "Drag to set the highest level the output reaches", output_left, output_right, ceiling,
                     signal_amber, false);
    // The gain keeps its value when the ceiling is dragged, so the threshold handle moves along
    // with it on the next frame.
    write_gutter(params, "ceiling", ceiling_edit, ceiling_edit.value);

    add_space(8.0f);
    loudness_readouts(ui, params, meters, ceiling, learning, gain_id);
    add_space(6.0f);
}

} // namespace orvella::editors
