/*
 * Keeps the rolling history of gain, input and output readings and draws it as a graph whose
 * threshold can be dragged. Entries become points through one builder, which serves the levels on
 * a 60 dB scale and the gain on a scale of its own, hanging from the top. The graph senses the
 * pointer first, paints the traces and markers from the values it was given, and hands the
 * threshold edit to the parameters last.
 */
#include <orvella/editors/effects/dynamics/level_history.hpp>

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace orvella::editors {
namespace {

// The floor and the span together put 0 dB at the top edge; the threshold drag uses the same span,
// so both must change together.
constexpr float floor_db = -60.0f;
constexpr float span_db = 60.0f;
constexpr Rgba light_threshold = Rgba::rgb(170, 112, 0);
constexpr FontId grid_font{proportional_family, 8.5f};
constexpr FontId threshold_font{proportional_family, 10.0f};
constexpr FontId close_font{proportional_family, 9.5f};
constexpr FontId readout_font{semibold_family, 15.0f};
constexpr FontId legend_font{proportional_family, 9.5f};

// For example -18 dB is 42 / 60, so 0.7 of the height above the bottom edge. Levels outside the
// scale are held at the edges.
float level_y(Rect rect, float db) {
    return rect.max.y - rect.height() * std::clamp((db - floor_db) / span_db, 0.0f, 1.0f);
}

// "<label> -18.0 dB": the label translated, the number not.
std::string db_text(std::string_view label, float db) {
    char number[32];
    std::snprintf(number, sizeof number, " %.1f dB", static_cast<double>(db));
    return std::string(tr(label)) + shown_decimals(number);
}

void paint_legend(Painter& p, Rect rect, const Palette& pal) {
    const std::array<std::pair<std::string_view, Rgba>, 3> entries{
        {{"Input", pal.text_weak}, {"Output", pal.text}, {"Reduction", signal_red}}};
    // Entries are laid out by their measured text, as translations differ in width: 12 px from
    // swatch to text, then 14 px before the next swatch.
    float x = rect.min.x + 10.0f;
    const float b = rect.max.y;
    for (const auto& [text, colour] : entries) {
        p.rect_filled({{x, b - 14.0f}, {x + 8.0f, b - 11.0f}}, 1.0f, colour);
        const Rect box = p.text({x + 12.0f, b - 19.0f}, left_top, tr(text), legend_font, pal.text_weak);
        x += 26.0f + box.width();
    }
}

} // namespace

// Each dash a thin filled rectangle: as good as a line for a level dash,
// and far cheaper than an anti-aliased stroke for each of dozens of them.
void dashed_line(Painter& p, float x0, float x1, float y, float dash, float gap, Stroke stroke) {
    const float half = stroke.width / 2.0f;
    // The sum of dash and gap must be above zero or the loop never ends. The last dash is cut at
    // the end: from 0 to 25 with dashes of 6 and gaps of 4, they cover 0 to 6, 10 to 16 and 20 to
    // 25.
    for (float x = x0; x < x1; x += dash + gap) {
        p.rect_filled({{x, y - half}, {std::min(x + dash, x1), y + half}}, 0.0f, stroke.color);
    }
}

// The newest entry goes to the back and the oldest leave from the front, so iterating runs forward
// in time. The slots are gain, input, output, and the readers pick them by index.
void push_dynamics_history(DynamicsHistory& history, std::array<float, 3> entry) {
    history.push_back(entry);
    while (history.size() > dynamics_history_length) {
        history.pop_front();
    }
}

std::vector<Vec2> history_points(const DynamicsHistory& history, Rect rect, HistoryTrace trace, float gain_scale) {
    std::vector<Vec2> points;
    history_points_into(points, history, rect, trace, gain_scale);
    return points;
}

// Refills the vector in place, so a caller drawing each frame keeps its capacity. The gain scale
// matters for the gain trace alone and must be positive there.
void history_points_into(std::vector<Vec2>& points, const DynamicsHistory& history, Rect rect, HistoryTrace trace,
                         float gain_scale) {
    points.clear();
    points.reserve(history.size());
    const float step = rect.width() / static_cast<float>(dynamics_history_length);
    // The step is that of a full history, so a short one is aligned to the right and grows
    // leftwards: half full, it starts at the middle. The newest point lies one step before the
    // right edge.
    float x = rect.max.x - step * static_cast<float>(history.size());
    const std::size_t field = trace == HistoryTrace::gain ? 0 : trace == HistoryTrace::input ? 1 : 2;
    for (const std::array<float, 3>& entry : history) {
        // Gain is drawn downwards from the top: -6 dB on a scale of 24 lies a quarter of the way
        // down. A positive gain stays on the top edge.
        const float y = trace == HistoryTrace::gain
                            ? rect.min.y + rect.height() * std::clamp(-entry[0] / gain_scale, 0.0f, 1.0f)
                            : level_y(rect, entry[field]);
        points.push_back({x, y});
        x += step;
    }
}

void level_history_graph(Ui& ui, ParamAccess& params, const DynamicsHistory& history, const HistoryMarkers& markers,
                         Vec2 size, float gain_now, float gain_scale) {
    // Sensed before painting because hovering or dragging thickens the threshold line.
    const Response r = allocate_as(ui, size, access_widget_id(ui, "level-history", params), Sense::Drag);
    const Rect rect = r.rect;
    const Palette pal = ui_palette(ui);
    const Rgba threshold_colour = pal.dark ? signal_amber : light_threshold;
    const bool active = r.hovered || r.dragged;
    // Clipped once for the whole graph: a painter clipped on its own
    // would set the clip around each of its many shapes.
    ImGui::PushClipRect(rect.min, rect.max, true);
    Painter p = ui.painter();
    p.rect_filled(rect, 8.0f, graph_well(pal));

    const Stroke grid{1.0f, scale_opacity(pal.text_weak, 0.14f)};
    const Rgba grid_text = scale_opacity(pal.text_weak, 0.7f);
    for (const int v : {-6, -12, -18, -24, -36, -48}) {
        const float y = level_y(rect, static_cast<float>(v));
        p.line_segment({rect.min.x, y}, {rect.max.x, y}, grid);
        p.text({rect.max.x - 6.0f, y - 1.0f}, {Align::Max, Align::Max}, std::to_string(v), grid_font, grid_text);
    }

    // The graph is drawn every frame: its points and meshes reuse storage.
    thread_local std::vector<Vec2> points;
    // One point buffer and one mesh serve all the traces in turn, so a trace has to be painted
    // before the next one refills them.
    thread_local Mesh fill;
    history_points_into(points, history, rect, HistoryTrace::input, gain_scale);
    const Rgba input_fill = scale_opacity(pal.text_weak, 0.22f);
    baseline_strip_into(fill, points, rect.max.y, input_fill, input_fill);
    p.mesh(fill);
    history_points_into(points, history, rect, HistoryTrace::output, gain_scale);
    if (points.size() >= 2) {
        p.path(points, false, transparent, {1.4f, scale_opacity(pal.text, 0.75f)});
    }
    if (history.size() >= 2) {
        history_points_into(points, history, rect, HistoryTrace::gain, gain_scale);
        const Rgba band = scale_opacity(signal_red, 0.22f);
        // The band is filled from the top edge, where the gain is 0 dB, while the input was filled
        // from the bottom.
        baseline_strip_into(fill, points, rect.min.y, band, band);
        p.mesh(fill);
        p.path(points, false, transparent, {2.0f, signal_red});
    }

    const float yt = level_y(rect, markers.threshold);
    dashed_line(p, rect.min.x, rect.max.x, yt, 6.0f, 4.0f, {active ? 2.0f : 1.2f, threshold_colour});
    p.text({rect.min.x + 10.0f, yt + 3.0f}, left_top, db_text("Threshold", markers.threshold), threshold_font,
           threshold_colour);

    // A close level within 0.05 dB of the threshold gets no line of its own, as it would lie on
    // top of the other.
    if (markers.show_close && markers.close < markers.threshold - 0.05f) {
        const float yc = level_y(rect, markers.close);
        dashed_line(p, rect.min.x, rect.max.x, yc, 2.0f, 4.0f, {1.0f, scale_opacity(threshold_colour, 0.5f)});
        p.text({rect.max.x - 40.0f, yc + 3.0f}, {Align::Max, Align::Min}, db_text("Closes at", markers.close),
               close_font, scale_opacity(threshold_colour, 0.75f));
    }

    // Readings just below zero would print as "-0.0"; these and positive ones show as 0.0.
    const float shown_gain = gain_now > -0.05f ? 0.0f : gain_now;
    p.text({rect.min.x + 10.0f, rect.min.y + 8.0f}, left_top, db_text("GR", shown_gain), readout_font, signal_red);
    paint_legend(p, rect, pal);
    ImGui::PopClipRect();

    if (active) {
        ui.set_cursor(CursorIcon::ResizeVertical);
    }
    Response shown = r;
    attach_tooltip(shown, tr("Drag up and down to move the threshold"));
    // Holding the pointer still, or moving it sideways, must not count as an edit.
    const bool moved = r.dragged && r.drag_delta.y != 0.0f;
    // Called on idle frames too, then without a new value. On a graph 230 px high, dragging 23 px
    // down lowers the threshold by 6 dB. The line drawn above still shows the value from before
    // this edit.
    params.edit_widget("threshold",
                       changed_value(moved, markers.threshold - r.drag_delta.y / rect.height() * span_db), shown,
                       no_extra_menu());
}

} // namespace orvella::editors
