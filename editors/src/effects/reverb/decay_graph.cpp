/*
 * Draws the reverb's decay time over frequency, both axes logarithmic, and turns drags on the
 * curve's handles into parameter changes. The values behind the curve are read once per frame into
 * a DecayFrame, which also maps them to pixels; painting, handle placement and dragging work from
 * that snapshot, so an edit shows in a later frame. decay_model gives the curve's height, and a
 * drag runs it backwards by bisection. The dragged handle is kept between frames in the caller's
 * ReverbEditorState: picked when the drag starts, cleared when it ends.
 */
#include "effects/reverb/reverb_parts.hpp"

#include "effects/kit/section_kit.hpp"
#include "effects/kit/spectrum_points.hpp"
#include "text/number_text.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/chain_params.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace orvella::editors {
namespace {

constexpr float ln_freq = 6.9077554f;  // ln 1000
// The time axis runs from 0.08 s to 30 s, a factor of 375, and the frequency axis from 20 Hz to 20
// kHz, a factor of 1000. x_of, y_of and drag_handle must use the same spans, or a handle would
// part from the pointer during a drag.
constexpr float ln_time = 5.926926f;   // ln 375
constexpr float pick_radius = 14.0f;
constexpr std::size_t curve_steps = 200;

constexpr FontId scale_font{monospace_family, 9.5f};
constexpr FontId tempo_font{proportional_family, 10.0f};
constexpr FontId limit_font{proportional_family, 10.5f};
constexpr FontId title_font{semibold_family, 11.5f};
constexpr FontId readout_font{monospace_family, 12.0f};
constexpr FontId legend_font{proportional_family, 10.5f};

constexpr Rgba light_curve = Rgba::rgb(236, 239, 244);
constexpr Rgba input_line{97, 88, 50, 107};
constexpr Rgba input_legend{186, 168, 96, 204};
constexpr std::array<Rgba, 3> tail_colours{Rgba::rgb(70, 205, 222), Rgba::rgb(255, 96, 206), Rgba::rgb(245, 172, 86)};
constexpr std::array<Rgba, 5> handle_colours{reverb_low_cut_colour, reverb_lows_colour, reverb_decay_colour,
                                             reverb_highs_colour, reverb_high_cut_colour};
constexpr std::array<std::string_view, 6> type_names{"Room", "Hall", "Space", "Plate", "Spring", "Shimmer"};
constexpr std::array<std::string_view, 3> colour_names{"Clean", "80s", "Vintage"};

// For these two types bass and crossover do not shape the curve: decay_model ignores them, the
// lows handle is left out and the decay handle sits at a fixed 1000 Hz.
bool fixed_lows(std::size_t type) noexcept { return type == 3 || type == 4; }

// Everything one frame of the graph reads, once.
struct DecayFrame {
    Rect graph, plot;
    std::size_t type = 1;
    float decay = 2.0f, bass = 120.0f, treble = 45.0f, crossover = 250.0f;
    float low_cut = 100.0f, high_cut = 9000.0f;
    float tempo = 120.0f;
    float f_highs = 5000.0f, f_decay = 1000.0f;

    // Equal frequency ratios take equal widths: 200 Hz, ln 10 out of ln 1000, lies a third of the
    // way across. The floor of 1 Hz keeps the logarithm finite; a frequency outside 20 Hz to 20
    // kHz lands outside the plot.
    float x_of(float f) const { return plot.min.x + plot.width() * std::log(std::max(f, 1.0f) / 20.0f) / ln_freq; }
    float y_of(float t) const {
        // Times off the scale are held at its edges, so the curve stays within the plot's height.
        // Screen y grows downwards, hence the subtraction from the bottom.
        return plot.max.y - plot.height() * std::log(std::clamp(t, 0.08f, 30.0f) / 0.08f) / ln_time;
    }
    float time_at(float f) const { return decay_model(f, decay, bass, treble, crossover, type); }
    // Four beats of 60 / tempo seconds, so 2 s at 120 BPM. The floor on the tempo rules out a
    // division by zero.
    float bar() const { return 240.0f / std::max(tempo, 1.0f); }
};

DecayFrame read_frame(const ParamAccess& params, Rect graph, std::size_t type) {
    DecayFrame g;
    g.graph = graph;
    // The left margin holds the time labels, the top one the title, the readout and the legend.
    g.plot = {{graph.min.x + 46.0f, graph.min.y + 50.0f}, {graph.max.x - 16.0f, graph.max.y - 26.0f}};
    g.type = type;
    g.decay = params.get("decay");
    g.bass = params.get("bass");
    g.treble = params.get("treble");
    g.crossover = params.get("crossover");
    g.low_cut = params.get("low_cut");
    g.high_cut = params.get("high_cut");
    g.tempo = static_cast<float>(params.tempo());
    // The highs handle follows the high cut from below: a cut of 9000 Hz puts it at 5000 Hz.
    g.f_highs = std::clamp(g.high_cut / 1.8f, 2500.0f, 8000.0f);
    // The geometric mean lies halfway between the crossover and the highs handle on a logarithmic
    // axis: 250 and 5000 Hz give about 1118 Hz.
    g.f_decay = fixed_lows(type) ? 1000.0f : std::sqrt(g.f_highs * g.crossover);
    return g;
}

// A fixed array with a count, so placing the handles allocates nothing; `view` covers the filled
// part. `find` returns a pointer into `list`, valid as long as this object, or null for a kind
// that is not shown.
struct Handles {
    std::array<ReverbHandle, 5> list{};
    std::size_t count = 0;
    std::span<const ReverbHandle> view() const noexcept { return {list.data(), count}; }
    const ReverbHandle* find(std::uint8_t kind) const noexcept {
        for (const ReverbHandle& h : view()) {
            if (h.kind == kind) {
                return &h;
            }
        }
        return nullptr;
    }
};

// The handles sit on the curve at their frequencies, so the two cuts take their height from the
// model although they set no time. A kind indexes handle_colours and selects the case in
// handle_text, drag_handle and handle_params, so the numbers must agree in all of them.
Handles handles_of(const DecayFrame& g) {
    Handles out;
    const auto add = [&](std::uint8_t kind, float f) { out.list[out.count++] = {{g.x_of(f), g.y_of(g.time_at(f))}, kind}; };
    add(0, g.low_cut);
    if (!fixed_lows(g.type)) {
        add(1, g.crossover);
    }
    add(2, g.f_decay);
    add(3, g.f_highs);
    add(4, g.high_cut);
    return out;
}

// A dashed 1 px line across (or, `vertical`, down) the plot from `from`
// to `to` at `at`, its dashes 1 px quads of one mesh: a hundred dashes
// painted one by one would cost more than the rest of the graph.
void dashed_line(Painter& p, bool vertical, float at, float from, float to, float dash, float gap, Rgba colour) {
    // The negated test catches NaN as well, and keeps a negative length out of the unsigned count.
    if (!(to > from)) {
        return;
    }
    // Rounded up so that a partial period still gets its dash: 97 px with dashes of 3 and gaps of
    // 5 give 12.125 and so 13 dashes, the last one running from 96 and trimmed to 97.
    const auto count = static_cast<std::size_t>(std::ceil((to - from) / (dash + gap)));
    // Drawn every frame: the mesh keeps its storage from line to line.
    thread_local Mesh mesh;
    mesh.vertices.resize(4 * count);
    mesh.indices.resize(6 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const float s = from + static_cast<float>(i) * (dash + gap);
        const float e = std::min(s + dash, to);
        const Rect r = vertical ? Rect{{at - 0.5f, s}, {at + 0.5f, e}} : Rect{{s, at - 0.5f}, {e, at + 0.5f}};
        Mesh::Vertex* v = &mesh.vertices[4 * i];
        v[0] = {r.min, colour};
        v[1] = {{r.max.x, r.min.y}, colour};
        v[2] = {r.max, colour};
        v[3] = {{r.min.x, r.max.y}, colour};
        const auto base = static_cast<std::uint32_t>(4 * i);
        std::uint32_t* k = &mesh.indices[6 * i];
        // Two triangles, 0-1-2 and 0-2-3, that share the dash's diagonal.
        k[0] = base;
        k[1] = base + 1;
        k[2] = base + 2;
        k[3] = base;
        k[4] = base + 2;
        k[5] = base + 3;
    }
    p.mesh(mesh);
}

void paint_time_grid(Painter& p, const Palette& pal, const DecayFrame& g) {
    constexpr std::array<std::pair<float, std::string_view>, 8> times{{{0.1f, "0.1 s"},
                                                                        {0.2f, "0.2 s"},
                                                                        {0.5f, "0.5 s"},
                                                                        {1.0f, "1 s"},
                                                                        {2.0f, "2 s"},
                                                                        {5.0f, "5 s"},
                                                                        {10.0f, "10 s"},
                                                                        {20.0f, "20 s"}}};
    for (const auto& [t, label] : times) {
        const float y = g.y_of(t);
        const float k = t == 1.0f || t == 10.0f ? 0.16f : 0.07f;
        p.line_segment({g.plot.min.x, y}, {g.plot.max.x, y}, {1.0f, at_opacity(pal.text_weak, k)});
        p.text({g.plot.min.x - 8.0f, y}, {Align::Max, Align::Center}, label, scale_font, pal.text_weak);
    }
}

void paint_tempo_lines(Painter& p, const Palette& pal, const DecayFrame& g) {
    const float bar = g.bar();
    const std::array<std::pair<float, std::string_view>, 2> lines{{{bar / 4.0f, "1 beat"}, {bar, "1 bar"}}};
    for (const auto& [t, label] : lines) {
        // y_of would hold a time off the axis at the edge and so draw the line at a wrong time. At
        // 4 BPM the bar of 60 s is skipped, while the beat of 15 s is drawn.
        if (!(t >= 0.08f && t < 30.0f)) {
            continue;
        }
        const float y = g.y_of(t);
        dashed_line(p, false, y, g.plot.min.x, g.plot.max.x, 3.0f, 5.0f, at_opacity(pal.text_weak, 0.35f));
        p.text({g.plot.max.x - 4.0f, y - 2.0f}, {Align::Max, Align::Max}, tr(label), tempo_font,
               at_opacity(pal.text_weak, 0.8f));
    }
}

void paint_spectra(Painter& p, std::span<const float> meters, const DecayFrame& g, Rgba tail) {
    const Rect& P = g.plot;
    // The tail's spectrum begins at meter 130 and the input's at meter 2, after the two values
    // reverb_decay_graph tests for sound. The size checks keep the offsets valid for subspan; with
    // exactly 130 meters the tail's span is empty.
    if (meters.size() >= 130) {
        if (const auto points = spectrum_points(meters.subspan(130), P.min.x, P.width(), P.min.y, P.max.y)) {
            paint_filled_curve(p, *points, tail, P.max.y, 0.3f);
            p.path(*points, false, transparent, {1.2f, at_opacity(tail, 140.0f / 255.0f)});
        }
    }
    if (meters.size() >= 2) {
        if (const auto points = spectrum_points(meters.subspan(2), P.min.x, P.width(), P.min.y, P.max.y)) {
            p.path(*points, false, transparent, {1.2f, input_line});
        }
    }
}

void paint_band_limit(Painter& p, const DecayFrame& g, std::size_t colour, Rgba tail) {
    if (colour == 0) {
        return;
    }
    const float limit = colour == 1 ? 11000.0f : 7000.0f;
    const float x = g.x_of(limit);
    dashed_line(p, true, x, g.plot.min.y, g.plot.max.y, 4.0f, 4.0f, at_opacity(tail, 178.0f / 255.0f));
    p.text({x - 6.0f, g.plot.min.y + 4.0f}, {Align::Max, Align::Min},
           fill_placeholders(tr("{color}: up to {khz} kHz"),
                             {{"color", std::string(tr(colour_names[colour]))},
                              {"khz", fixed(static_cast<double>(limit) / 1000.0, 0, false, {})}}),
           limit_font, tail);
}

void paint_curve(Painter& p, const DecayFrame& g, Rgba c) {
    std::array<Vec2, curve_steps + 1> points{};
    // The frequencies step by one factor: 20 Hz × 1000^(i / 200).
    const float step = std::exp(ln_freq / static_cast<float>(curve_steps));
    float f = 20.0f;
    for (std::size_t i = 0; i <= curve_steps; ++i, f *= step) {
        const float x = i == curve_steps ? g.plot.max.x
                                         : g.plot.min.x + g.plot.width() * static_cast<float>(i) / static_cast<float>(curve_steps);
        points[i] = {x, g.y_of(g.time_at(i == curve_steps ? 20000.0f : f))};
    }
    paint_filled_curve(p, points, light_curve, g.plot.max.y, 0.08f);
    // The whole curve is painted faintly first; the part between the cuts then goes over it at
    // full strength, which leaves the ranges beyond the cuts dimmed.
    p.path(points, false, transparent, {2.2f, at_opacity(c, 0.35f)});
    // The points between the cuts, which lie in one run as x grows.
    const float lo = g.x_of(g.low_cut);
    const float hi = g.x_of(g.high_cut);
    const auto first = std::find_if(points.begin(), points.end(), [&](Vec2 v) { return v.x >= lo; });
    const auto last = std::find_if(first, points.end(), [&](Vec2 v) { return v.x > hi; });
    // A line needs two points, and cuts that meet at 1000 Hz can leave fewer between them.
    if (last - first >= 2) {
        p.path({first, last}, false, transparent, {2.2f, c});
    }
}

std::string handle_text(std::uint8_t kind, const DecayFrame& g) {
    const auto seconds = [](float t) { return fixed(static_cast<double>(t), 2, false, {}); };
    switch (kind) {
    case 0: return fill_placeholders(tr("Low cut {hz}"), {{"hz", frequency_text(g.low_cut)}});
    case 1:
        // The lows' time is read at 30 Hz, well under the 80 Hz where a drag stops the crossover,
        // so the bass setting outweighs the decay in it.
        return fill_placeholders(tr("Lows {seconds} s below {hz}"),
                                 {{"seconds", seconds(g.time_at(30.0f))}, {"hz", frequency_text(g.crossover)}});
    case 2: return fill_placeholders(tr("Decay {seconds} s"), {{"seconds", seconds(g.decay)}});
    case 3:
        return fill_placeholders(tr("Highs {seconds} s at {hz}"),
                                 {{"seconds", seconds(g.time_at(g.f_highs))}, {"hz", frequency_text(g.f_highs)}});
    default: return fill_placeholders(tr("High cut {hz}"), {{"hz", frequency_text(g.high_cut)}});
    }
}

// The pre-delay the reverb waits, in ms: a synced note value at the
// tempo, at most 200 ms.
float predelay_ms(const ParamAccess& params, float tempo) {
    if (params.get("predelay_sync") < 0.5f) {
        return params.get("predelay");
    }
    const double note = static_cast<double>(std::max(params.get("predelay_note"), 0.0f));
    const std::size_t index = std::min<std::size_t>(round_to_u64(note), 14);
    // The rounded value, held to 0..14, is matched against each division's `choice`; when none
    // matches, the first division's length stands.
    float beats = dsp::sync_divisions()[0].beats;
    for (const dsp::SyncDivision& d : dsp::sync_divisions()) {
        if (d.choice == index) {
            beats = d.beats;
        }
    }
    // A quarter of a beat at 120 BPM lasts 0.125 s and gives 125 ms; a whole beat would last 0.5 s
    // and is held at 200 ms.
    return std::min(beats * 60.0f / std::max(tempo, 1.0f), 0.2f) * 1000.0f;
}

void paint_texts(Painter& p, const Palette& pal, const ParamAccess& params, const DecayFrame& g, std::size_t colour,
                 Rgba curve, Rgba tail) {
    const Rect& R = g.graph;
    const std::string title = std::string(tr(type_names[g.type])) + " · " + std::string(tr(colour_names[colour]));
    const Rect t = p.text({R.min.x + 16.0f, R.min.y + 12.0f}, left_top, title, title_font, pal.text_weak);
    if (params.get("freeze") >= 0.5f) {
        p.text({t.max.x + 10.0f, R.min.y + 12.0f}, left_top, tr("Frozen: the tail holds"), title_font, pal.accent);
    }
    const std::string readout = fill_placeholders(
        tr("Decay {seconds} s · {bars} bars at {bpm} BPM · pre-delay {pre} ms"),
        {{"seconds", fixed(static_cast<double>(g.decay), 2, false, {})},
         {"bars", fixed(static_cast<double>(g.decay / g.bar()), 2, false, {})},
         {"bpm", fixed(static_cast<double>(g.tempo), 0, false, {})},
         {"pre", fixed(static_cast<double>(predelay_ms(params, g.tempo)), 0, false, {})}});
    p.text({R.min.x + 16.0f, R.min.y + 30.0f}, left_top, readout, readout_font, pal.text);

    const std::array<std::pair<std::string_view, Rgba>, 3> entries{
        {{"Decay", curve}, {"Tail", at_opacity(tail, 0.8f)}, {"Input", input_legend}}};
    const float y = R.min.y + 18.0f;
    // The legend is laid out from the right, because a text's extent is known once it is painted.
    // "Decay" ends up rightmost, and the next entry ends 34 px left of its text, which leaves room
    // for the colour stroke between them.
    float right = g.plot.max.x;
    for (const auto& [english, c] : entries) {
        const Rect text = p.text({right, y}, {Align::Max, Align::Center}, tr(english), legend_font, pal.text_weak);
        p.line_segment({text.min.x - 20.0f, y}, {text.min.x - 6.0f, y}, {2.5f, c});
        right = text.min.x - 34.0f;
    }
}

// The value in [lo, hi] at which `time(value)` meets `target`, for a time
// that grows with the value.
template <class Time>
float bisect(float lo, float hi, float target, Time&& time) {
    for (int i = 0; i < 30; ++i) {
        const float mid = (lo + hi) / 2.0f;
        if (time(mid) < target) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return (lo + hi) / 2.0f;
}

void drag_handle(ParamAccess& params, const DecayFrame& g, std::uint8_t kind, Vec2 p, const Response& r) {
    const Rect& P = g.plot;
    // The inverse of x_of and y_of, with the pointer held to the plot. The middle of both axes
    // gives about 632 Hz and 1.55 s.
    const float u = std::clamp((p.x - P.min.x) / P.width(), 0.0f, 1.0f);
    const float v = std::clamp((P.max.y - p.y) / P.height(), 0.0f, 1.0f);
    const float f = 20.0f * std::exp(ln_freq * u);
    const float target = 0.08f * std::exp(ln_time * v);
    switch (kind) {
    case 0: params.set("low_cut", std::clamp(f, 20.0f, 1000.0f), r); break;
    case 1: {
        const float x = std::clamp(f, 80.0f, 1000.0f);
        params.set("crossover", x, r);
        // The new crossover serves as both the frequency and the crossover of the model, since `g`
        // still holds the old one; with that, the bass would be solved for a point the handle has
        // left. The model keeps the lows at least as long as the decay, so a target below what it
        // can reach takes the bass to 50.
        params.set("bass", bisect(50.0f, 200.0f, target, [&](float b) {
                       return decay_model(x, g.decay, b, g.treble, x, g.type);
                   }), r);
        break;
    }
    case 2:
        // Solved at the frequency where the handle was placed this frame, so the curve passes
        // through the pointer's height there as long as the decay stays in its range.
        params.set("decay", bisect(0.2f, 20.0f, target, [&](float d) {
                       return decay_model(g.f_decay, d, g.bass, g.treble, g.crossover, g.type);
                   }), r);
        break;
    case 3:
        params.set("treble", bisect(10.0f, 100.0f, target, [&](float tr_) {
                       return decay_model(g.f_highs, g.decay, g.bass, tr_, g.crossover, g.type);
                   }), r);
        break;
    default: params.set("high_cut", std::clamp(f, 1000.0f, 20000.0f), r); break;
    }
}

// The parameters each handle drags (or, `reset`, resets), in the order
// they are written.
std::span<const std::string_view> handle_params(std::uint8_t kind, bool reset) {
    // The arrays are static because the returned span still refers to them after the call.
    static constexpr std::array<std::string_view, 1> low_cut{"low_cut"};
    static constexpr std::array<std::string_view, 2> lows{"crossover", "bass"};
    static constexpr std::array<std::string_view, 2> lows_reset{"bass", "crossover"};
    static constexpr std::array<std::string_view, 1> decay{"decay"};
    static constexpr std::array<std::string_view, 1> treble{"treble"};
    static constexpr std::array<std::string_view, 1> high_cut{"high_cut"};
    switch (kind) {
    case 0: return low_cut;
    case 1: return reset ? std::span<const std::string_view>(lows_reset) : std::span<const std::string_view>(lows);
    case 2: return decay;
    case 3: return treble;
    default: return high_cut;
    }
}

} // namespace

// Returns the decay time in seconds at `f`. Times become rates of 60 / time, are blended by
// frequency and turned back. With type 1, decay 2, bass 120, treble 45 and crossover 250, the rate
// is 30 for the middle and 25 for the lows; at 250 Hz each counts half, the highs add about 0.07,
// and 60 / 27.57 gives about 2.18 s.
float decay_model(float f, float decay, float bass, float treble, float crossover, std::size_t type) noexcept {
    float t_high = treble * decay / 100.0f;
    if (type == 3) {
        // The plate's feedback per pass and its damping's corner.
        const float fb = std::min(std::pow(10.0f, -1.0730486f / std::max(decay, 0.01f)), 0.98f);
        const float fd = 1000.0f + (treble - 10.0f) / 90.0f * 17000.0f;
        // The same constant leads from the decay to the feedback and back, so without damping
        // t_high equals the decay. That is reached once `fd` passes 8000 Hz, at a treble of about
        // 47; a higher treble leaves the plate's curve unchanged.
        t_high = -1.0730486f / std::log10(std::max(fb * std::pow(std::min(fd / 8000.0f, 1.0f), 0.7f), 0.0001f));
    } else if (type == 4) {
        // The spring's highs keep a fixed share of the decay: a treble of 10 still gives 0.37 of
        // it.
        t_high = (0.3f + 0.7f * treble / 100.0f) * decay;
    }
    // A bass below 100 acts like 100, so the lows ring at least as long as the decay.
    const float t_low = fixed_lows(type) ? decay : std::max(bass * decay / 100.0f, decay);
    const float x = fixed_lows(type) ? 250.0f : crossover;
    // The weight of the lows: near 1 far below the crossover and 0.5 at it. With fixed lows t_low
    // equals the decay, so the weight cancels out and the 250 Hz above does not affect the result.
    const float a = 1.0f / (1.0f + (f / x) * (f / x));
    const float q = (f / 8000.0f) * (f / 8000.0f);
    // The weight of the highs: 1 at 8 kHz, where q is 1, and towards 2 above it. When the highs
    // are shorter than the decay, the curve therefore drops below t_high beyond 8 kHz.
    const float h = 2.0f * q / (1.0f + q);
    const float at_d = 60.0f / std::max(decay, 0.05f);
    const float rate = (1.0f - a) * at_d + a * 60.0f / std::max(t_low, 0.05f) + h * (60.0f / std::max(t_high, 0.05f) - at_d);
    return 60.0f / std::max(rate, 0.001f);
}

std::uint8_t pick_reverb_handle(std::span<const ReverbHandle> handles, Vec2 p) noexcept {
    std::uint8_t best = no_reverb_handle;
    float nearest = pick_radius;
    for (const ReverbHandle& h : handles) {
        const float d = std::hypot(h.pos.x - p.x, h.pos.y - p.y);
        // The strict comparison leaves out a handle exactly 14 px away and gives a tie to the one
        // listed first.
        if (d < nearest) {
            nearest = d;
            best = h.kind;
        }
    }
    return best;
}

void reverb_decay_graph(Ui& ui, ParamAccess& params, std::span<const float> meters, ReverbEditorState& state,
                        std::size_t type, std::size_t colour) {
    // Both values index name and colour tables, so larger ones are held to the last entry before
    // use.
    type = std::min<std::size_t>(type, 5);
    colour = std::min<std::size_t>(colour, 2);
    // The least width of 480 px leaves a plot of 418 by 204 px after the margins, so the divisions
    // by its size in drag_handle cannot meet a zero.
    Response r = allocate_as(ui, {std::max(ui.available_width(), 480.0f), 280.0f},
                             access_widget_id(ui, "reverb-decay-graph", params), Sense::ClickAndDrag);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    const DecayFrame g = read_frame(params, r.rect, type);
    const Rgba tail = tail_colours[colour];
    const Rgba curve = pal.dark ? light_curve : pal.text;

    paint_graph_background(p, g.graph, pal);
    constexpr std::array<float, 8> grid{50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f};
    paint_freq_grid(p, g.plot, pal, grid, g.plot.min.x, g.plot.width());
    paint_time_grid(p, pal, g);
    paint_tempo_lines(p, pal, g);
    paint_spectra(p, meters, g, tail);
    paint_tail_bar(p, g.plot, reverb_low_cut_colour, g.plot.min.x, g.x_of(g.low_cut));
    paint_tail_bar(p, g.plot, reverb_high_cut_colour, g.plot.max.x, g.x_of(g.high_cut));
    paint_band_limit(p, g, colour, tail);
    paint_curve(p, g, curve);

    const Handles handles = handles_of(g);
    if (r.drag_started) {
        // The press, where the drag began, picks the handle.
        const ImVec2 press = ImGui::GetIO().MouseClickedPos[0];
        // A press away from the handles stores no_reverb_handle, and the drag then changes
        // nothing.
        state.dragged_handle = pick_reverb_handle(handles.view(), {press.x, press.y});
    }
    const std::optional<Vec2> pointer = ui.input().pointer;
    const std::uint8_t hovered =
        r.hovered && pointer ? pick_reverb_handle(handles.view(), *pointer) : no_reverb_handle;
    const Rgba off_fill = graph_well(pal);
    for (const ReverbHandle& h : handles.view()) {
        paint_led(p, handle_colours[h.kind], h.kind == state.dragged_handle || h.kind == hovered, off_fill, h.pos.x,
                  h.pos.y);
    }
    // The dragged handle goes before the hovered one, so its label stays while the pointer passes
    // over another.
    const std::uint8_t active = state.dragged_handle != no_reverb_handle ? state.dragged_handle : hovered;
    if (const ReverbHandle* h = handles.find(active)) {
        paint_value_label(p, g.plot, handle_text(active, g), h->pos.x, h->pos.y);
        ui.set_cursor(state.dragged_handle != no_reverb_handle ? CursorIcon::Grabbing : CursorIcon::Grab);
    }
    paint_texts(p, pal, params, g, colour, curve, tail);
    attach_tooltip(r, tr("Drag the points: the decay, how long the lows and the highs ring, the cuts; double-click "
                         "one to reset it"));

    if (r.double_clicked && hovered != no_reverb_handle) {
        for (const std::string_view id : handle_params(hovered, true)) {
            const dsp::ParamSpec* spec = find_param(params, id);
            // Without a spec there is no default to return to, so an empty value is passed instead
            // of a number.
            params.edit_widget(id, spec != nullptr ? std::optional<float>(spec->default_value) : std::nullopt, r,
                               no_extra_menu());
        }
        params.edit_done();
    }
    if (state.dragged_handle != no_reverb_handle) {
        const ImVec2 at = ImGui::GetIO().MousePos;  // in the same units as the press
        const ImVec2 press = ImGui::GetIO().MouseClickedPos[0];
        // The position is compared with the press, so a drag that comes back to that exact pixel
        // passes no value either and the last one written stays.
        if (r.dragged && pointer && (at.x != press.x || at.y != press.y)) {
            drag_handle(params, g, state.dragged_handle, {at.x, at.y}, r);
        } else {
            // Without a value: a press alone, as in a double-click, leaves the
            // handle where it sits rather than snapping it to the pointer, and
            // on the release the host closes the drag's undo step.
            for (const std::string_view id : handle_params(state.dragged_handle, false)) {
                params.set(id, std::nullopt, r);
            }
            if (!r.dragged) {
                // Cleared after the loop, which still needs the kind to find the parameters that
                // take part in the release.
                state.dragged_handle = no_reverb_handle;
            }
        }
    }

    const auto loud = [&](std::size_t i) { return i < meters.size() && meters[i] > -90.0f; };
    // Asks for another frame while either of the first two meters is above -90, so the spectra
    // keep moving with the sound without waiting for input. Missing meters count as silent.
    if (loud(0) || loud(1)) {
        ui.request_repaint();
    }
}

} // namespace orvella::editors
