/*
 * Draws the delay's graph, with the echoes on a time axis at the left and the tone of the repeats
 * at the right, and lets its handles be dragged. Each frame first updates the record of input
 * onsets, then reads the parameters into a `GraphFrame`, from which the handles are placed and the
 * pointer is mapped back to values. After any write the frame is read again and the painters work
 * from that second copy alone, plus the onsets and meters. `DelayGraphState` carries the onsets,
 * their clock and the current drag between frames; a `drag_kind` of -1 means no drag, otherwise it
 * is the kind of the handle held.
 */
#include "effects/delay/delay_parts.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/chain_params.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include "effects/kit/section_kit.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace orvella::editors {
namespace {

constexpr Rgba spectrum_colour = Rgba::rgb(176, 186, 202);
constexpr std::array<float, 4> grid_freqs{50.0f, 200.0f, 1000.0f, 5000.0f};

std::string printed(const char* format, double v) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), format, v);
    return shown_decimals(text.data());
}

// Switches are stored as floats, with 0.5 as the threshold.
bool on(const ParamAccess& params, std::string_view id) { return params.get(id) >= 0.5f; }

// A meter value in dB as a linear level; a missing or broken one reads
// as `silent_db`.
float meter_level(std::span<const float> meters, std::size_t i, float silent_db) {
    const float db = i < meters.size() && std::isfinite(meters[i]) ? meters[i] : silent_db;
    // For example -40 dB gives 0.01 and -200 dB gives 1e-10.
    return std::pow(10.0f, db / 20.0f);
}

const dsp::SyncDivision& division_of(float note) {
    // The stored float is rounded and capped at 14, then matched against `choice` instead of being
    // used as a position, so the table may stand in another order. An index that no entry carries
    // falls back to the first entry.
    const std::size_t index = std::min<std::size_t>(round_to_u64(static_cast<double>(note)), 14);
    for (const dsp::SyncDivision& d : dsp::sync_divisions()) {
        if (d.choice == index) {
            return d;
        }
    }
    return dsp::sync_divisions()[0];
}

// Everything one frame of the graph reads, once.
struct GraphFrame {
    // The whole graph, the echo area and the tone area.
    Rect r, e, t;
    // The time axis' left end and width, the line between the two sides, and the length of a
    // full-scale bar.
    float ax = 0, aw = 1, yc = 0, h = 1;
    float span = 1;
    double tempo = 120;
    float time = 0.375f;  // seconds
    bool sync = false, freeze = false, pingpong = false;
    float note = 0, feedback = 0, offset = 0, mix = 0, low_cut = 100, high_cut = 8000;
    EchoList echoes;
    std::size_t model = 0;

    float x_of(float seconds) const { return ax + seconds / span * aw; }
    // The length of a bar on a 48 dB scale: level 1 fills `h`, 0.5 (about -6 dB) takes 0.875 of
    // it, and -48 dB or less has no length. The floor of 1e-6 keeps the logarithm finite at level
    // 0.
    float lane(float level) const {
        return std::clamp(1.0f + 20.0f * std::log10(std::max(level, 1e-6f)) / 48.0f, 0.0f, 1.0f) * h;
    }
    // Screen y grows downwards, so the left side's bars rise from the centre line and the right
    // side's hang below it.
    Vec2 tip(const Echo& echo) const {
        const float n = lane(echo.level);
        return {x_of(echo.time), echo.side == Echo::Side::Left ? yc - n : yc + n};
    }
    // Logarithmic over three decades: 20 Hz lies on the left edge, 200 Hz a third across and 20
    // kHz on the right edge. The drag of the cuts inverts this formula, so the two must change
    // together.
    float freq_x(float f) const { return t.min.x + t.width() * std::log(f / 20.0f) / std::log(1000.0f); }
    EchoToneSetting tone(float x0, float x1) const {
        // The floor stands for -80 dB and keeps the logarithm finite when the feedback is 0.
        const float fb = std::max(feedback / 100.0f, 1e-4f);
        return {x0, x1, t.min.x, t.width(), t.min.y, t.max.y, low_cut, high_cut, model, time, 20.0f * std::log10(fb)};
    }
    float repeat1_y(float f) const {
        // The curve point at frequency f: its x through the tone's own axis.
        const float x = freq_x(f);
        // With both ends of the curve at the same x, point 0 lands there, which puts a cut's
        // handle on the curve of the first repeat.
        return echo_tone_point(0, 1.0f, tone(x, x)).y;
    }
};

// Detects transients by comparing the input with its own slow average, and stamps them with a
// clock that runs while there is sound. Meter 0 is the input; meter 1 merely helps to keep the
// clock running.
void record_onsets(Ui& ui, std::span<const float> meters, DelayGraphState& s, bool freeze) {
    const float in = meters.empty() ? 1e-10f : meter_level(meters, 0, -200.0f);
    const float ec = meter_level(meters, 1, -200.0f);
    // A stalled frame counts as at most 0.1 s, so the clock and the average do not jump.
    const float dt = std::clamp(ui.input().dt, 0.0f, 0.1f);
    const double now = ImGui::GetTime();
    // Smoothing with a time constant of 0.25 s, written so that it does not depend on the frame
    // rate; at 60 frames a second the average moves about 6 % of the way.
    s.level += (1.0f - std::exp(-4.0f * dt)) * (in - s.level);
    // An onset must exceed -40 dB, stand clearly above the average and come more than 90 ms after
    // the last one. That gap is measured in real time, because `clock` can stand still.
    if (in > 0.01f && !freeze && in > s.level * 1.3f + 0.003f && now - s.last_onset > 0.09) {
        s.last_onset = now;
        // The strength rises from -42 dB to full at -6 dB: an input at -20 dB gives 22 / 36, about
        // 0.61. Quiet onsets still get 0.15, so their flash can be seen.
        s.onsets.push_back({s.clock, std::clamp((20.0f * std::log10(in) + 42.0f) / 36.0f, 0.15f, 1.0f)});
    }
    // Below -80 dB on both meters the clock stops, and the flashes wait with it.
    if (in > 1e-4f || ec > 1e-4f) {
        s.clock += dt;
    }
    // Onsets are appended in clock order, so the oldest is in front. 12 s outlasts the longest
    // axis of 10 s plus the 0.3 s a flash takes to fade.
    while (!s.onsets.empty() && s.onsets.front().time < s.clock - 12.0) {
        s.onsets.pop_front();
    }
}

// Takes a snapshot of the parameters and works out the geometry. It changes neither the parameters
// nor the state, so it can run twice in a frame.
GraphFrame read_frame(ParamAccess& params, const DelayGraphState& s, std::size_t model, Rect r) {
    GraphFrame g;
    g.r = r;
    g.model = model;
    // The divider lies 58 % across: in a graph 1000 px wide it is at 580, the echo area runs from
    // 18 to 562 and the tone area from 598 to 984. `delay_echo_graph` repeats this fraction to
    // draw the divider.
    const float xs = r.min.x + std::round(0.58f * r.width());
    g.e = {{r.min.x + 18, r.min.y + 50}, {xs - 18, r.max.y - 26}};
    g.t = {{xs + 18, r.min.y + 50}, {r.max.x - 16, r.max.y - 26}};
    g.ax = g.e.min.x + 6;
    g.aw = g.e.max.x - g.ax;
    g.yc = (g.e.min.y + g.e.max.y) / 2;
    g.h = g.e.height() / 2 - 4;
    g.tempo = params.tempo();
    g.sync = on(params, "sync");
    g.freeze = on(params, "freeze");
    g.pingpong = on(params, "pingpong");
    g.note = params.get("note");
    g.feedback = params.get("feedback");
    g.offset = params.get("offset");
    g.mix = params.get("mix");
    g.low_cut = params.get("low_cut");
    g.high_cut = params.get("high_cut");
    // A synced time comes from the note's length in beats: one beat at 120 BPM is 0.5 s. The tempo
    // is taken as at least 1, so a tempo of 0 cannot divide by zero. The free time is stored in
    // ms.
    g.time = g.sync ? division_of(g.note).beats * 60.0f / static_cast<float>(std::max(g.tempo, 1.0))
                    : params.get("time") / 1000.0f;
    // Percentages become gains and ms become seconds here. A frozen loop repeats at gain 1
    // whatever the feedback knob says.
    g.echoes = echo_list({g.time, g.freeze ? 1.0f : g.feedback / 100.0f, g.mix / 100.0f, g.offset / 1000.0f,
                          g.pingpong});
    // The right side's offset can put either side later, so the last entry of the list need not be
    // the latest echo.
    float last = 0.0f;
    for (const Echo& e : g.echoes.view()) {
        last = std::max(last, e.time);
    }
    // While the time or the offset is dragged the axis keeps the length it had at the press;
    // otherwise it would rescale under the pointer with each new value.
    g.span = s.drag_kind == 0 || s.drag_kind == 1 ? s.drag_span : echo_span(g.time, last, g.tempo);
    return g;
}

std::array<EchoHandle, 4> handles_of(const GraphFrame& g) {
    std::array<EchoHandle, 4> out{};
    // Each handle sits at the index of its kind, absent ones too; `paint_handles` looks up the
    // active one by that index.
    for (std::uint8_t k = 0; k < 4; ++k) {
        out[k].kind = k;
    }
    const auto echoes = g.echoes.view();
    const auto first = [&](Echo::Side side) -> const Echo* {
        for (const Echo& e : echoes) {
            if (e.side == side) {
                return &e;
            }
        }
        return nullptr;
    };
    // A side without echoes in the list has no handle, so it can be neither picked nor painted.
    if (const Echo* left = first(Echo::Side::Left)) {
        out[0] = {0, true, g.tip(*left)};
    }
    if (const Echo* right = first(Echo::Side::Right)) {
        out[1] = {1, true, g.tip(*right)};
    }
    out[2] = {2, true, {g.freq_x(g.low_cut), g.repeat1_y(g.low_cut)}};
    out[3] = {3, true, {g.freq_x(g.high_cut), g.repeat1_y(g.high_cut)}};
    return out;
}

// Paints from back to front: the beat grid, the dry signal, the ping-pong path, the bars with
// their flashes, and the line of the newest onset. Echoes beyond the end of the axis are left out.
void paint_echo_area(Painter& p, const Palette& pal, const GraphFrame& g, const DelayGraphState& s) {
    const Rect& e = g.e;
    const float beat = 60.0f / static_cast<float>(std::max(g.tempo, 1.0));
    const float s16 = beat / 4.0f;
    // The grid counts in sixteenths and is dropped when 400 or more would fit. At 120 BPM one
    // lasts 0.125 s, so a 2 s axis of 480 px spaces them 30 px apart; at 8 px or less just the
    // beats and bars are drawn.
    if (g.span / s16 < 400.0f) {
        const bool sixteenths = s16 / g.span * g.aw > 8.0f;
        // The small tolerance keeps a line that falls exactly on the end of the axis from being
        // lost to rounding.
        for (int i = 0; static_cast<float>(i) * s16 <= g.span + 1e-4f; ++i) {
            // Sixteen sixteenths make a bar and four a beat, whatever the metre. The first label
            // comes at step 16 and reads "Bar 2".
            const float a = i % 16 == 0 ? 0.3f : i % 4 == 0 ? 0.14f : sixteenths ? 0.05f : 0.0f;
            if (a == 0.0f) {
                continue;
            }
            const float x = g.x_of(static_cast<float>(i) * s16);
            const Rgba ink = scale_opacity(pal.text_weak, a);
            p.line_segment({x, e.min.y}, {x, e.max.y}, {1.0f, ink});
            if (i >= 16 && i % 16 == 0) {
                p.text({x, e.max.y + 5}, {Align::Center, Align::Min},
                       fill_placeholders(tr("Bar {n}"), {{"n", std::to_string(i / 16 + 1)}}),
                       {proportional_family, 9.5f}, ink);
            }
        }
    }
    p.line_segment({g.ax, g.yc}, {g.ax + g.aw, g.yc}, {1.0f, scale_opacity(pal.text_weak, 0.25f)});
    p.text({e.min.x - 12, e.min.y}, left_top, tr("L"), semibold_font(10.0f), delay_left_colour);
    p.text({e.min.x - 12, e.max.y}, left_bottom, tr("R"), semibold_font(10.0f), delay_right_colour);

    const float x0 = g.x_of(0.0f);
    // The dry signal's level is what the mix leaves: at 30 % it is 0.7, about -3 dB, for a bar of
    // 0.94 of full length on both sides.
    const float dry = g.lane(1.0f - g.mix / 100.0f);
    p.rect_filled({{x0 - 1.5f, g.yc - dry}, {x0 + 1.5f, g.yc + dry}}, 2.0f, scale_opacity(pal.text_weak, 0.45f));

    const auto echoes = g.echoes.view();
    if (g.pingpong) {
        // One point more than the list can hold, for the start at the dry signal. The path follows
        // the order of the list.
        std::array<Vec2, 2 * max_echoes_per_side + 1> line{};
        std::size_t n = 0;
        line[n++] = {x0, g.yc};
        for (const Echo& echo : echoes) {
            if (echo.time <= g.span) {
                line[n++] = g.tip(echo);
            }
        }
        p.path({line.data(), n}, false, transparent, {1.0f, scale_opacity(pal.text_weak, 0.45f)});
    }
    // The share of the three decades that the cuts let through, used as the fading from one repeat
    // to the next. 100 Hz to 8 kHz gives about 0.63, so the third bar has an opacity of 0.63
    // squared, about 0.4. The ranges of the cuts overlap, and crossed cuts end at 0.15.
    const float o = std::clamp(std::log2(g.high_cut / g.low_cut) / std::log2(1000.0f), 0.15f, 1.0f);
    for (const Echo& echo : echoes) {
        if (echo.time > g.span) {
            continue;
        }
        const Rgba side = echo.side == Echo::Side::Left ? delay_left_colour : delay_right_colour;
        const Vec2 tip = g.tip(echo);
        const Rect bar{{tip.x - 2.5f, std::min(g.yc, tip.y)}, {tip.x + 2.5f, std::max(g.yc, tip.y)}};
        const float b = std::max(std::pow(o, static_cast<float>(echo.number - 1)), 0.3f);
        // A negative shrink grows the rectangle, which makes a faint halo around the bar.
        p.rect_filled(bar.shrink(-2.0f), 4.0f, scale_opacity(side, std::min(b * 0.12f, 1.0f)));
        p.rect_filled(bar, 3.0f, scale_opacity(side, std::min(b, 1.0f)));
        // Newest first: the onsets come in clock order, so once one is
        // too old to light this echo every earlier one is too.
        float flash = 0.0f;
        for (auto it = s.onsets.rbegin(); it != s.onsets.rend(); ++it) {
            // The time since this onset's echo was due. An onset 0.6 s old lights an echo at 0.5 s
            // with an age of 0.1, two thirds of its strength; a negative age means the echo is
            // still to come, and older onsets are tried.
            const double age = s.clock - it->time - static_cast<double>(echo.time);
            if (age >= 0.3) {
                break;
            }
            if (age >= 0.0) {
                flash = std::max(flash, (1.0f - static_cast<float>(age) / 0.3f) * it->strength);
            }
        }
        if (flash > 0.0f) {
            p.rect_filled(bar.shrink(-4.0f * flash), 5.0f, scale_opacity(side, std::min(flash * 0.25f, 1.0f)));
            p.rect_filled(bar, 3.0f, scale_opacity(white, flash * 0.6f));
        }
    }
    if (!s.onsets.empty()) {
        // The newest onset travels along the axis as a line that fades out towards its end.
        const float a = static_cast<float>(s.clock - s.onsets.back().time);
        if (a < g.span) {
            const float x = g.x_of(a);
            p.line_segment({x, e.min.y}, {x, e.max.y}, {1.0f, scale_opacity(pal.text, (1.0f - a / g.span) * 0.25f)});
        }
    }
}

void paint_tone_area(Painter& p, const Palette& pal, const GraphFrame& g, std::span<const float> meters) {
    const Rect& t = g.t;
    paint_freq_grid(p, t, pal, grid_freqs, t.min.x, t.width());
    static constexpr std::array<const char*, 4> level_texts{"0", "-12", "-24", "-36"};
    for (std::size_t k = 0; k < 4; ++k) {
        // The area spans 42 dB from +3 to -39, or 14 steps of 3 dB: 0 dB lies one step down and
        // each further label four steps lower.
        const float y = t.min.y + t.height() * static_cast<float>(1 + 4 * k) / 14.0f;
        p.line_segment({t.min.x, y}, {t.max.x, y}, {1.0f, scale_opacity(pal.text_weak, k == 0 ? 0.18f : 0.07f)});
        p.text({t.min.x + 3, y - 2}, left_bottom, level_texts[k], {proportional_family, 9.0f},
               scale_opacity(pal.text_weak, 0.8f));
    }

    // The spectrum's 128 bands follow the two level meters; with a shorter span it is not drawn.
    if (meters.size() >= 130) {
        const auto bands = meters.subspan(2, 128);
        const auto band = [&](std::ptrdiff_t j) {
            // Clamping the index repeats the edge bands, so the smoothing below may ask for bands
            // -1 and 128.
            const float v = bands[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(j, 0, 127))];
            return std::isfinite(v) ? v : -200.0f;
        };
        bool audible = false;
        for (std::ptrdiff_t j = 0; j < 128; ++j) {
            audible = audible || band(j) >= -110.0f;
        }
        if (audible) {
            std::array<Vec2, 128> curve{};
            for (std::ptrdiff_t j = 0; j < 128; ++j) {
                // The weights add up to 1, so smoothing leaves a flat spectrum at its level.
                const float v = 0.25f * band(j - 1) + 0.5f * band(j) + 0.25f * band(j + 1);
                // The centre of band j on the logarithmic axis: about 20.5 Hz for the first and
                // 19.5 kHz for the last.
                const float f = 20.0f * std::pow(1000.0f, (static_cast<float>(j) + 0.5f) / 128.0f);
                // The spectrum has its own scale, from -96 to +16 dB, so the level lines do not
                // apply to it: -40 dB lies halfway up.
                curve[static_cast<std::size_t>(j)] = {g.freq_x(f),
                                                      t.max.y - std::clamp((v + 96.0f) / 112.0f, 0.0f, 1.0f) * t.height()};
            }
            paint_filled_curve(p, curve, spectrum_colour, t.max.y, 0.2f);
            p.path(curve, false, transparent, {1.0f, scale_opacity(spectrum_colour, 0.4f)});
        }
    }

    paint_tail_bar(p, t, delay_low_cut_colour, t.min.x, g.freq_x(g.low_cut));
    paint_tail_bar(p, t, delay_high_cut_colour, t.max.x, g.freq_x(g.high_cut));

    // The filters' response once; each repeat's curve only scales it.
    const EchoToneSetting tone = g.tone(t.min.x, t.max.x);
    std::array<EchoToneSample, 161> samples{};
    for (std::size_t i = 0; i <= 160; ++i) {
        samples[i] = echo_tone_sample(i, tone);
    }
    std::array<Vec2, 161> curve{};
    const auto fill = [&](float n) {
        for (std::size_t i = 0; i <= 160; ++i) {
            curve[i] = echo_tone_point(samples[i], n, tone);
        }
    };
    if (!g.freeze) {
        constexpr std::array<float, 3> faint{0.15f, 0.25f, 0.4f};
        // From the fourth repeat, the faintest, to the second, so that the earlier ones lie on
        // top; the first follows below in full colour. While frozen the later repeats are not
        // drawn.
        for (int n = 4; n >= 2; --n) {
            fill(static_cast<float>(n));
            p.path(curve, false, transparent, {1.2f, scale_opacity(signal_amber, faint[static_cast<std::size_t>(4 - n)])});
        }
    }
    fill(1.0f);
    paint_filled_curve(p, curve, signal_amber, t.max.y, 0.14f);
    p.path(curve, false, transparent, {2.2f, signal_amber});
}

void paint_texts(Painter& p, const Palette& pal, const GraphFrame& g) {
    std::string heading = printed("%.0f", static_cast<double>(g.time) * 1000.0) + " ms";
    if (g.sync) {
        heading = std::string(tr(division_of(g.note).label)) + "  ·  " + heading;
    }
    // The extent of the heading is kept, because the text beside it starts where it ends.
    const Rect head = p.text({g.e.min.x, g.r.min.y + 10}, left_top, heading, semibold_font(17.0f), pal.text);
    std::string beside;
    if (g.freeze) {
        beside = tr("Frozen: the loop holds");
    } else {
        const float fb = g.feedback / 100.0f;
        // How many repeats it takes to fall to 1/250, counted from full level without the mix: at
        // 35 % feedback 5.26 is shown as 5. No feedback is handled apart, as its logarithm is not
        // finite.
        const double n = fb <= 0.0f ? 0.0 : std::min(std::floor(std::log(1.0 / 250.0) / std::log(fb)), 999.0);
        beside = fill_placeholders(tr("Repeats: ≈ {n}"), {{"n", std::to_string(static_cast<int>(n))}});
    }
    p.text({head.max.x + 14, g.r.min.y + 14}, left_top, beside, {proportional_family, 12.0f}, pal.text_weak);
    p.text({g.t.min.x, g.r.min.y + 12}, left_top, tr("Tone of the repeats"), semibold_font(11.0f), pal.text_weak);
    p.text({g.t.min.x, g.r.min.y + 29}, left_top,
           fill_placeholders(tr("{low} to {high}"), {{"low", frequency_text(g.low_cut)}, {"high", frequency_text(g.high_cut)}}),
           {proportional_family, 11.5f}, pal.text);
}

void paint_handles(Painter& p, const Palette& pal, const GraphFrame& g, const std::array<EchoHandle, 4>& handles,
                   std::optional<std::uint8_t> active, bool hot) {
    // Indexed by the handle's kind, so the order must follow the kinds.
    static constexpr std::array<Rgba, 4> colours{delay_left_colour, delay_right_colour, delay_low_cut_colour,
                                                 delay_high_cut_colour};
    for (const EchoHandle& h : handles) {
        if (!h.present) {
            continue;
        }
        const Rgba c = colours[h.kind];
        if (hot && active == h.kind) {
            p.circle_filled(h.pos, 13.0f, scale_opacity(c, 40.0f / 255.0f));
            p.circle_filled(h.pos, 7.0f, c);
            p.circle_stroke(h.pos, 7.0f, {2.0f, white});
        } else {
            p.circle_filled(h.pos, 6.5f, graph_well(pal));
            p.circle_stroke(h.pos, 6.5f, {2.2f, c});
        }
    }
    // A held handle can vanish when its side has no echo left; its label then goes as well.
    if (!active || !handles[*active].present) {
        return;
    }
    const EchoHandle& h = handles[*active];
    std::string text;
    switch (*active) {
    case 0:
        text = fill_placeholders(tr("{ms} ms · feedback {feedback} %"),
                                 {{"ms", printed("%.0f", static_cast<double>(g.time) * 1000.0)},
                                  {"feedback", printed("%.0f", static_cast<double>(g.feedback))}});
        break;
    case 1:
        text = fill_placeholders(tr("Right {offset} ms"), {{"offset", printed("%+.1f", static_cast<double>(g.offset))}});
        break;
    case 2:
        text = fill_placeholders(tr("Low cut {hz}"), {{"hz", frequency_text(g.low_cut)}});
        break;
    default:
        text = fill_placeholders(tr("High cut {hz}"), {{"hz", frequency_text(g.high_cut)}});
        break;
    }
    paint_value_label(p, *active < 2 ? g.e : g.t, std::move(text), h.pos.x, h.pos.y);
}

// Names the parameter that a handle moves across. The first echo moves the note while synced and
// the time otherwise; the feedback, its vertical motion, is added by the callers.
std::string_view drag_param(std::int32_t kind, bool sync) {
    switch (kind) {
    case 0: return sync ? "note" : "time";
    case 1: return "offset";
    case 2: return "low_cut";
    default: return "high_cut";
    }
}

// A press on a handle starts its drag before the pointer moves: only a
// value that differs from the stored one is handed over.
void set_moved(ParamAccess& params, std::string_view id, float value, const Response& r) {
    params.set(id, value != params.get(id) ? std::optional(value) : std::nullopt, r);
}

// Turns the pointer into values. Time and cuts follow its absolute position, while feedback and
// offset add the distance from the press to the value held at that moment.
void drag_handle(ParamAccess& params, const GraphFrame& g, const DelayGraphState& s, Vec2 p, const Response& r) {
    switch (s.drag_kind) {
    case 0: {
        // Left of the axis this would be zero or negative; the floor of 1 ms keeps the logarithm
        // below defined.
        const float t = std::max((p.x - g.ax) / g.aw * s.drag_span, 0.001f);
        if (g.sync) {
            const dsp::SyncDivision* best = nullptr;
            float nearest = 0.0f;
            for (const dsp::SyncDivision& d : dsp::sync_divisions()) {
                const float length = d.beats * 60.0f / static_cast<float>(std::max(g.tempo, 1.0));
                // Nearness is judged by ratio, as lengths differ by factors. Between 0.25 and 0.5
                // s, a time of 0.36 goes to 0.5 although 0.25 is closer in seconds. On a tie the
                // earlier entry stays.
                const float miss = std::fabs(std::log(length / t));
                if (best == nullptr || miss < nearest) {
                    best = &d;
                    nearest = miss;
                }
            }
            const bool moved = best->choice != division_of(g.note).choice;
            params.set("note", moved ? std::optional(static_cast<float>(best->choice)) : std::nullopt, r);
        } else {
            const float ms = std::clamp(t * 1000.0f, 1.0f, 4000.0f);
            // A difference of up to 0.05 ms is not taken as a move, which absorbs rounding between
            // pixels and ms.
            const bool moved = std::fabs(ms - params.get("time")) > 0.05f;
            params.set("time", moved ? std::optional(ms) : std::nullopt, r);
        }
        // Moving up lowers y and raises the feedback by 0.4 % per pixel: 50 px up from 35 gives
        // 55.
        set_moved(params, "feedback", std::clamp(s.drag_b + (s.drag_a - p.y) * 0.4f, 0.0f, 95.0f), r);
        break;
    }
    case 1:
        // Pixels become ms through the held axis: 10 px on a 500 px axis of 2 s is 40 ms.
        set_moved(params, "offset", std::clamp(s.drag_b + (p.x - s.drag_a) / g.aw * s.drag_span * 1000.0f, -50.0f, 50.0f),
                  r);
        break;
    default: {
        // The inverse of `freq_x`: the middle of the area gives about 632 Hz.
        const float hz = 20.0f * std::pow(1000.0f, std::clamp((p.x - g.t.min.x) / g.t.width(), 0.0f, 1.0f));
        if (s.drag_kind == 2) {
            set_moved(params, "low_cut", std::clamp(hz, 20.0f, 2000.0f), r);
        } else {
            set_moved(params, "high_cut", std::clamp(hz, 1000.0f, 20000.0f), r);
        }
        break;
    }
    }
}

// The release frame: the same parameters once more without a value, so
// the host closes the drag's undo step.
void end_drag(ParamAccess& params, const GraphFrame& g, DelayGraphState& s, const Response& r) {
    params.set(drag_param(s.drag_kind, g.sync), std::nullopt, r);
    // Dragging the first echo writes two parameters, so both have to be closed.
    if (s.drag_kind == 0) {
        params.set("feedback", std::nullopt, r);
    }
    // Cleared last, since `drag_param` and the test above still need the kind.
    s.drag_kind = -1;
}

} // namespace

void delay_echo_graph(Ui& ui, ParamAccess& params, std::span<const float> meters, DelayGraphState& state,
                      std::size_t model) {
    const float width = std::max(ui.available_width(), 520.0f);
    Response r = allocate_as(ui, {width, 280.0f}, access_widget_id(ui, "delay-echo-graph", params),
                             Sense::ClickAndDrag);
    const bool freeze = on(params, "freeze");
    record_onsets(ui, meters, state, freeze);
    GraphFrame g = read_frame(params, state, model, r.rect);
    const std::array<EchoHandle, 4> handles = handles_of(g);

    const FrameInput& in = ui.input();
    // The handle is picked where the button went down, not where the pointer is now. A press away
    // from the handles leaves `drag_kind` at -1, and the rest of that drag does nothing.
    if (r.drag_started && state.drag_kind < 0) {
        const ImVec2 press = ImGui::GetIO().MouseClickedPos[0];
        const std::uint8_t kind = pick_echo_handle(handles, {press.x, press.y});
        if (kind != no_echo_handle) {
            state.drag_kind = kind;
            state.drag_span = g.span;
            // The first echo needs the pointer's height and the feedback at the press, the offset
            // its x and its own value. The cuts use neither.
            state.drag_a = kind == 0 ? press.y : press.x;
            state.drag_b = kind == 0 ? g.feedback : g.offset;
        }
    }
    // Not an else of the block above: a drag that starts in this frame is handled in this frame.
    // The first frame without dragging ends it.
    if (state.drag_kind >= 0) {
        if (r.dragged) {
            // The toolkit's own pointer, as the press position is.
            const ImVec2 pointer = ImGui::GetIO().MousePos;
            drag_handle(params, g, state, {pointer.x, pointer.y}, r);
        } else if (!r.dragged) {
            end_drag(params, g, state, r);
        }
    }
    std::uint8_t hovered = no_echo_handle;
    if (r.hovered && in.pointer) {
        hovered = pick_echo_handle(handles, *in.pointer);
    }
    // A double click resets the offset or a cut to its default. The first echo is left out, so the
    // sync argument, which matters for that handle alone, can be false.
    if (r.double_clicked && hovered >= 1 && hovered <= 3) {
        const std::string_view id = drag_param(hovered, false);
        if (const dsp::ParamSpec* spec = find_param(params, id)) {
            params.edit_widget(id, spec->default_value, r, no_extra_menu());
            params.edit_done();
        }
    }
    if (state.drag_kind >= 0) {
        ui.set_cursor(CursorIcon::Grabbing);
    } else if (hovered != no_echo_handle) {
        ui.set_cursor(CursorIcon::Grab);
    }

    // Drawn from this frame's values, after any write.
    g = read_frame(params, state, model, r.rect);
    const std::array<EchoHandle, 4> shown = handles_of(g);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    paint_graph_background(p, r.rect, pal);
    // The same divider as in `read_frame`; the two must agree.
    const float xs = r.rect.min.x + std::round(0.58f * r.rect.width());
    p.line_segment({xs, r.rect.min.y + 12}, {xs, r.rect.max.y - 12}, {1.0f, scale_opacity(pal.text_weak, 0.14f)});
    paint_echo_area(p, pal, g, state);
    paint_tone_area(p, pal, g, meters);
    paint_texts(p, pal, g);
    // A held handle goes before a hovered one, so dragging across another handle does not move the
    // highlight or the label.
    std::optional<std::uint8_t> active;
    if (state.drag_kind >= 0) {
        active = static_cast<std::uint8_t>(state.drag_kind);
    } else if (hovered != no_echo_handle) {
        active = hovered;
    }
    paint_handles(p, pal, g, shown, active, active.has_value());
    attach_tooltip(r, tr("Drag the first echoes: the time across, the feedback up and down, the right one for its "
                         "offset; drag the cuts beside"));
}

} // namespace orvella::editors
