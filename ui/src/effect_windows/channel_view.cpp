/*
 * Draws the channel strip's graph card and lets its six handles edit the insert by dragging. A
 * frame runs in a fixed order: the card's place is predicted, the handles are sensed, drags go
 * through the host, and only then is the card placed and painted. Nothing here is kept between
 * frames; handle places and curve are worked out afresh from the host's values. Grid, curve and
 * handles share one frequency scale and one dB scale, and the drag code holds the inverse of both,
 * so a scale has to be changed in both places.
 */
#include "orvella/ui/effect_windows/channel_editor.hpp"

#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/dsp/channel.hpp"
#include "orvella/editors/effects/section_frame.hpp"
#include "orvella/editors/paint/graph_painters.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// Used both to predict the card and to ask `section_frame` for it; with two different heights the
// handles would lie off the card.
constexpr float k_view_height = 180.0f;
// Decibels from the graph's middle to its top or bottom edge, so the axis runs from -18 to +18.
constexpr float k_db_span = 18.0f;
constexpr float k_missing_db = -120.0f;
constexpr float k_silent_db = -119.0f;
constexpr std::size_t k_bins = 128;
constexpr std::size_t k_output_bins = 4;
// The meter list holds four single readings, then 128 output levels from index 4, then 128 input
// levels from index 132; both spectra together need 260 values.
constexpr std::size_t k_input_bins = k_output_bins + k_bins;
// 201 points make 200 equal intervals, with point 100 exactly in the middle, at about 632 Hz.
constexpr std::size_t k_curve_points = 201;
constexpr float k_label_size = 9.0f;
constexpr Rgba k_gate_green = Rgba::rgb(86, 196, 110);
// The strip's "character" in its table.
constexpr std::size_t k_character = 32;

// The three names are looked up in the host at each use. `section` names a switch that counts as
// on from 0.5 upwards.
struct Handle {
    std::string_view freq;
    std::string_view gain;  // empty: none
    std::string_view section;
    Rgba colour;
};

// Handles are painted in this order, so a later one covers an earlier one where they meet. The
// responses in `channel_strip_view` use the same indices.
constexpr std::array<Handle, 6> k_handles{ {
    { "hpf", "", "filters", Rgba::rgb(86, 164, 244) },
    { "low_freq", "low_gain", "eq", Rgba::rgb(236, 120, 90) },
    { "lmf_freq", "lmf_gain", "eq", Rgba::rgb(230, 190, 80) },
    { "hmf_freq", "hmf_gain", "eq", Rgba::rgb(110, 200, 120) },
    { "high_freq", "high_gain", "eq", Rgba::rgb(110, 170, 240) },
    { "lpf", "", "filters", Rgba::rgb(86, 164, 244) },
} };

float meter(std::span<const float> meters, std::size_t index) noexcept {
    return index < meters.size() ? meters[index] : k_missing_db;
}

editors::FontId label_font() { return { editors::proportional_family, k_label_size }; }

// Whether a spectrum of `meters` from `first` is there and not silent.
std::optional<std::span<const float>> spectrum(std::span<const float> meters, std::size_t first) {
    // A short list is normal input: with 132 values the output spectrum is there and the input
    // spectrum is not.
    if (meters.size() < first + k_bins)
        return std::nullopt;
    const auto levels = meters.subspan(first, k_bins);
    if (std::none_of(levels.begin(), levels.end(), [](float v) { return v > k_silent_db; }))
        return std::nullopt;
    // A view into `meters`, not a copy, so it is valid only as long as the caller's levels are.
    return levels;
}

std::string signed_db(float db) {
    // The sign is always written: 6 gives "+6" and 0 gives "+0".
    char text[16];
    std::snprintf(text, sizeof text, "%+.0f", static_cast<double>(db));
    return text;
}

void paint_grid(editors::Painter& painter, Rect graph, Rgba secondary) {
    const editors::FontId font = label_font();
    for (const float db : { -12.0f, -6.0f, 0.0f, 6.0f, 12.0f }) {
        const float y = channel_graph_y(graph, db);
        const float k = db == 0.0f ? 0.35f : 0.12f;
        painter.line_segment({ graph.min.x, y }, { graph.max.x, y }, { 1.0f, editors::scale_opacity(secondary, k) });
        painter.text({ graph.min.x - 6.0f, y }, { editors::Align::Max, editors::Align::Center }, signed_db(db), font,
                     secondary);
    }
    constexpr std::array<std::pair<float, std::string_view>, 6> lines{
        { { 50.0f, "50" }, { 100.0f, "100" }, { 500.0f, "500" }, { 1000.0f, "1k" }, { 5000.0f, "5k" },
          { 10000.0f, "10k" } }
    };
    for (const auto& [hz, text] : lines) {
        const float x = channel_graph_x(graph, hz);
        painter.line_segment({ x, graph.min.y }, { x, graph.max.y }, { 1.0f, editors::scale_opacity(secondary, 0.10f) });
        painter.text({ x, graph.max.y + 4.0f }, { editors::Align::Center, editors::Align::Min }, text, font, secondary);
    }
}

void paint_spectra(editors::Painter& painter, Rect graph, std::span<const float> meters, Rgba accent) {
    const Rgba line = editors::scale_opacity(accent, 0.45f);
    // The input is a bare line painted first, so the output's line and fill lie over it.
    if (const auto input = spectrum(meters, k_input_bins))
        painter.path(spectrum_polyline(*input, graph), false, editors::transparent, { 1.0f, line });
    if (const auto output = spectrum(meters, k_output_bins)) {
        const std::vector<Vec2> points = spectrum_polyline(*output, graph);
        painter.mesh(editors::baseline_strip(points, graph.max.y, editors::scale_opacity(accent, 0.18f),
                                             editors::scale_opacity(accent, 0.02f)));
        painter.path(points, false, editors::transparent, { 1.0f, line });
    }
}

void paint_curve(editors::Painter& painter, Rect graph, const InsertParamHost& host, float character, Rgba accent) {
    const std::vector<Vec2> curve = channel_response_curve(host.values(), character, graph);
    const float zero = channel_graph_y(graph, 0.0f);
    const Rgba fill = editors::scale_opacity(accent, 0.12f);
    editors::Mesh mesh;
    // One quad per pair of neighbouring points, between the curve and the 0 dB line, so boosts
    // fill downwards and cuts fill upwards. Writing the bound as `k + 1 < size` also keeps an
    // empty curve from wrapping below zero.
    for (std::size_t k = 0; k + 1 < curve.size(); ++k) {
        // Taken before the four vertices are added: the indices of this quad's two triangles count
        // from here.
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({ curve[k], fill });
        mesh.vertices.push_back({ curve[k + 1], fill });
        mesh.vertices.push_back({ { curve[k + 1].x, zero }, fill });
        mesh.vertices.push_back({ { curve[k].x, zero }, fill });
        for (const std::uint32_t i : { 0u, 1u, 2u, 0u, 2u, 3u })
            mesh.indices.push_back(base + i);
    }
    painter.mesh(mesh);
    painter.path(curve, false, editors::transparent, { 2.0f, accent });
}

// Where a handle lies for the insert's values now.
Vec2 handle_place(Rect graph, const InsertParamHost& host, const Handle& h) {
    // A handle without a gain, such as "hpf", rests on the 0 dB line and moves only sideways.
    const bool has_gain = !h.gain.empty() && host.index_of(h.gain).has_value();
    const float freq = host.index_of(h.freq) ? host.get(h.freq) : 0.0f;
    return { channel_graph_x(graph, freq), channel_graph_y(graph, has_gain ? host.get(h.gain) : 0.0f) };
}

// The handle's square senses before the card is placed, which would
// otherwise keep the pointer's hover for itself.
editors::Response sense_handle(editors::Ui& ui, Rect graph, const InsertParamHost& host, const Handle& h) {
    const Vec2 at = handle_place(graph, host, h);
    const Rect square{ { at.x - 9.0f, at.y - 9.0f }, { at.x + 9.0f, at.y + 9.0f } };
    // The host's id is part of the name, so the same handle in two inserts' strips gets two
    // identities.
    const ImGuiID id = ui.make_id("strip-handle" + std::string(h.freq) + " " + std::to_string(host.id()));
    return ui.interact(square, id, editors::Sense::Drag);
}

// A handle's drag written through the host: its section switched on as the
// drag starts, then frequency and gain from the pointer.
void drag_handle(editors::Ui& ui, Rect graph, InsertParamHost& host, const Handle& h, const editors::Response& r) {
    // Done only in the frame the drag starts, so a section switched off later in the same drag is
    // not forced on again.
    if (r.drag_started && host.get(h.section) < 0.5f)
        insert_param_knob(host, h.section, 1.0f, r);
    const std::optional<Vec2> pointer = ui.input().pointer;
    if (!r.dragged || !pointer) {
        // The response is handed on even when there is no value to write; returning before this
        // call would hide such frames from `insert_param_knob`.
        insert_param_knob(host, h.freq, std::nullopt, r);
        return;
    }
    // The handle goes to the pointer's own position rather than by the distance moved. Beyond the
    // graph's sides `t` stays at 0 or 1.
    const float t = std::clamp((pointer->x - graph.min.x) / graph.width(), 0.0f, 1.0f);
    float lo = 20.0f;
    float hi = 20000.0f;
    if (const auto index = host.index_of(h.freq)) {
        lo = host.info().params[*index].min;
        hi = host.info().params[*index].max;
    }
    // The inverse of `channel_graph_x`: the middle of the graph, t = 0.5, gives 20 * 10^1.5, about
    // 632 Hz. The parameter's own range then limits it, with 20 to 20000 standing in when the host
    // does not know the parameter.
    insert_param_knob(host, h.freq, std::clamp(20.0f * std::pow(10.0f, 3.0f * t), lo, hi), r);
    if (!h.gain.empty() && host.index_of(h.gain)) {
        // The inverse of `channel_graph_y`: in a graph 146 high, a pointer 36.5 above the middle
        // gives 36.5 / 73 * 18 = 9 dB. The axis reaches 18 but the written gain stops at 15, so
        // near the edges the pointer runs ahead of the handle.
        const float db = ((graph.min.y + graph.max.y) / 2.0f - pointer->y) / (graph.height() / 2.0f) * k_db_span;
        insert_param_knob(host, h.gain, std::clamp(db, -15.0f, 15.0f), r);
    }
}

void paint_handle(editors::Ui& ui, editors::Painter& painter, Rect graph, const InsertParamHost& host,
                  const Handle& h, const editors::Response& r) {
    // Worked out again rather than kept from sensing, because a drag has been written in between.
    const Vec2 at = handle_place(graph, host, h);
    const bool live = r.hovered || r.dragged;
    // A handle of a switched-off section is dimmed but can still be dragged, which switches the
    // section on.
    const Rgba fill = host.get(h.section) >= 0.5f ? h.colour : editors::scale_opacity(h.colour, 0.30f);
    const float radius = live ? 7.5f : 6.0f;
    painter.circle_filled(at, radius, fill);
    painter.circle_stroke(at, radius, { 1.0f, editors::Rgba::black_alpha(128) });
    if (live)
        ui.set_cursor(editors::CursorIcon::Grab);
}

void paint_meters(editors::Painter& painter, Rect card, Rect graph, std::span<const float> meters,
                  const editors::Palette& palette) {
    struct Bar {
        std::string_view label;
        float fraction;
        bool from_top;
        Rgba colour;
    };
    // Each reading becomes a fraction of its bar. In and Out cover -60 to 0 dB and grow from the
    // bottom: -15 dB fills 0.75. Gate and GR hang from the top and show reduction, over 40 and 24
    // dB: a gate reading of -20 fills half, and a GR reading of 6 or -6 a quarter.
    const std::array<Bar, 4> bars{ {
        { "In", std::clamp((meter(meters, 2) + 60.0f) / 60.0f, 0.0f, 1.0f), false, palette.accent },
        { "Gate", std::clamp(-meter(meters, 0), 0.0f, 40.0f) / 40.0f, true, k_gate_green },
        { "GR", std::min(std::fabs(meter(meters, 1)), 24.0f) / 24.0f, true, Rgba::rgb(236, 152, 64) },
        { "Out", std::clamp((meter(meters, 3) + 60.0f) / 60.0f, 0.0f, 1.0f), false, palette.accent },
    } };
    constexpr float area = 108.0f;
    // The bars start 114 points from the card's right edge and the graph ends at 124, which leaves
    // 10 between them.
    const float left = card.max.x - 6.0f - area;
    const float column = area / static_cast<float>(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& bar = bars[i];
        const float centre = left + column * (static_cast<float>(i) + 0.5f);
        const Rect back{ { centre - 6.0f, graph.min.y }, { centre + 6.0f, graph.max.y } };
        painter.rect_filled(back, 3.0f, palette.surface);
        const float h = back.height() * bar.fraction;
        // An empty bar paints no value at all, only its background.
        if (h > 0.0f) {
            const Rect value = bar.from_top ? Rect{ back.min, { back.max.x, back.min.y + h } }
                                            : Rect{ { back.min.x, back.max.y - h }, back.max };
            painter.rect_filled(value, 3.0f, bar.colour);
        }
        painter.text({ centre, graph.max.y + 4.0f }, { editors::Align::Center, editors::Align::Min },
                     editors::tr(bar.label), label_font(), palette.text_weak);
    }
}

} // namespace

// The margins hold what is painted outside the graph: dB labels on the left, frequency and bar
// labels below, the level bars on the right.
Rect channel_graph_rect(Rect card) noexcept {
    return { { card.min.x + 40.0f, card.min.y + 14.0f }, { card.max.x - 124.0f, card.max.y - 20.0f } };
}

// Three decades across the width: 20 Hz is the left edge, 200 Hz one third, 20 kHz the right edge.
// The floor of 0.001 keeps the logarithm finite: 0 Hz lands one whole graph width left of the
// edge. Results are not limited to the graph.
float channel_graph_x(Rect graph, float hz) noexcept {
    return graph.min.x + std::log10(std::max(hz / 20.0f, 0.001f)) / 3.0f * graph.width();
}

// Screen y grows downwards, hence the minus: +9 dB lies halfway between the middle and the top.
// Values beyond 18 dB leave the graph, so callers limit them where that matters.
float channel_graph_y(Rect graph, float db) noexcept {
    return graph.center().y - db / k_db_span * (graph.height() / 2.0f);
}

// Expects `k_bins` levels, since a bin's frequency is derived from that constant and not from the
// span's size. Levels use their own scale, -90 dB at the bottom and 0 at the top, so they cannot
// be read off the grid's dB labels.
std::vector<Vec2> spectrum_polyline(std::span<const float> levels, Rect graph) {
    std::vector<Vec2> points;
    points.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The centre of bin `i` on a logarithmic scale from 20 Hz to 20 kHz: bin 0 lies at about
        // 20.5 Hz.
        const double f = 20.0 * std::pow(1000.0, (static_cast<double>(i) + 0.5) / static_cast<double>(k_bins));
        const float x = std::min(channel_graph_x(graph, static_cast<float>(f)), graph.max.x);
        const float y = graph.max.y - graph.height() * std::clamp((levels[i] + 90.0f) / 90.0f, 0.0f, 1.0f);
        // Points less than half a point from the last one kept are dropped, so a narrow graph gets
        // fewer points than there are levels.
        if (!points.empty() && std::fabs(x - points.back().x) < 0.5f)
            continue;
        points.push_back({ x, y });
    }
    return points;
}

// Sets up a scratch `dsp::Channel` with the insert's values and asks it for its response, so the
// curve comes from the processor's own filters. It is built anew on each call and never touches
// the running strip. The rate is fixed at 48000.
std::vector<Vec2> channel_response_curve(std::span<const float> values, float character, Rect graph) {
    dsp::Channel strip;
    strip.prepare(48000, 64);
    // The caller's `character` takes the place of the value in the table; a table too short to
    // hold that entry gets it set separately below.
    for (std::size_t i = 0; i < values.size() && i < dsp::Channel::param_count; ++i)
        strip.set_param(i, i == k_character ? character : values[i]);
    if (values.size() <= k_character)
        strip.set_param(k_character, character);
    std::vector<Vec2> points;
    points.reserve(k_curve_points);
    for (std::size_t k = 0; k < k_curve_points; ++k) {
        const float x = graph.min.x + static_cast<float>(k) * graph.width() / static_cast<float>(k_curve_points - 1);
        // A graph without width would divide by zero; its points then all stand for 20 Hz.
        const double t = graph.width() > 0.0f ? std::clamp((x - graph.min.x) / graph.width(), 0.0f, 1.0f) : 0.0;
        const double db = std::clamp(strip.response_db(20.0 * std::pow(10.0, 3.0 * t)), -18.0, 18.0);
        points.push_back({ x, channel_graph_y(graph, static_cast<float>(db)) });
    }
    return points;
}

void channel_strip_view(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters, float character) {
    // The card's place as `section_frame` will allocate it.
    const Vec2 origin = ImGui::GetCursorScreenPos();
    // The floor of 420 leaves the graph at least 420 - 40 - 124 = 256 wide, so the drag code's
    // division by its width is sound in a narrow window too.
    const Rect card = Rect::from_min_size(origin, { std::max(ui.available_width(), 420.0f), k_view_height });
    const Rect graph = channel_graph_rect(card);
    std::array<editors::Response, k_handles.size()> handles{};
    ImGui::PushID("channel view");
    for (std::size_t i = 0; i < k_handles.size(); ++i)
        handles[i] = sense_handle(ui, graph, host, k_handles[i]);
    ImGui::PopID();
    // Written only after all six are sensed, so no square moves within the frame while the others
    // are still being tested.
    for (std::size_t i = 0; i < k_handles.size(); ++i)
        drag_handle(ui, graph, host, k_handles[i], handles[i]);

    // Has to follow the sensing. It allocates the card at the cursor, the place predicted above.
    editors::SectionFrame frame = editors::section_frame(ui, k_view_height);
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter& painter = frame.painter;
    paint_grid(painter, graph, palette.text_weak);
    paint_spectra(painter, graph, meters, palette.accent);
    paint_curve(painter, graph, host, character, palette.accent);
    for (std::size_t i = 0; i < k_handles.size(); ++i)
        paint_handle(ui, painter, graph, host, k_handles[i], handles[i]);
    paint_meters(painter, frame.rect, graph, meters, palette);
}

} // namespace orvella::ui
