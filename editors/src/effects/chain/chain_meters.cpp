/*
 * Turns a flat array of meter values into smoothed spectra, history curves and readouts, one frame
 * at a time. chain_meters_panel first calls smooth_chain_spectrum, which updates the spectrum and
 * target offset kept in ChainEditorState; the drawing after it reads that state and the histories
 * without changing them. Point builders map bins to screen positions, and the fill, line and dash
 * helpers paint the result. The vocal flag selects the target curve, the lower graph and the
 * readout column. Overall values and spectra have fixed positions in the array, while values of
 * single stages are looked up through the chain's descriptor.
 */
#include "effects/chain/chain_meters.hpp"

#include "text/note_names.hpp"
#include <orvella/dsp/chain_params.hpp>
#include <orvella/editors/effects/chain/chain_editor.hpp>
#include <orvella/editors/effects/section_frame.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace orvella::editors {
namespace {

// Both the level a fresh spectrum starts from and the lowest one a bin takes in. It equals the
// bottom edge of the graph in y_of_db.
constexpr float floor_db = -96.0f;
// The spectra follow the single values: input bins take positions 7 to 134, output bins 135 to
// 262. The literal indices 1, 2, 3, 5 and 6 used by the readouts depend on the same layout.
constexpr std::size_t input_start = 7;
constexpr std::size_t output_start = input_start + chain_spectrum_bins;
// LUFS by target index. The order has to match the names in target_label and the descriptions in
// chain_settings_row, which are picked by the same index.
constexpr std::array<float, 7> targets{-14, -16, -9, -7, -12, -23, -18};

// A bell of height 1 at x = 0 that falls to about 0.37 at x = ±1. The tone curves pass a distance
// in octaves, so dividing by 0.8 first makes a bump narrower.
float g(float x) { return std::exp(-x * x); }

float meter_or(std::span<const float> meters, std::size_t index, float fallback) {
    // A short or empty array yields the fallback, so callers can ask for a position without
    // checking the length.
    return index < meters.size() ? meters[index] : fallback;
}

std::string format(const char* pattern, double value, const char* unit = "") {
    char text[64];
    // Patterns take the number first and the unit second; a pattern without %s leaves the unit
    // unused, which printf permits. Text beyond 63 characters is cut.
    std::snprintf(text, sizeof text, pattern, value, unit);
    return shown_decimals(text);
}

// Three decades from 20 Hz to 20 kHz fill the width: 200 Hz lands at one third. Frequencies
// outside that range are not clamped.
float x_of_hz(Rect r, float hz) { return r.min.x + std::log10(hz / 20.0f) / 3.0f * r.width(); }
// -6 dB is the top edge and -96 dB the bottom, so -51 dB gives 45 / 90 and sits halfway. Levels
// beyond either end are held on the edge.
float y_of_db(Rect r, float db) { return r.min.y + std::clamp((-6.0f - db) / 90.0f, 0.0f, 1.0f) * r.height(); }

// The bins whose centre lies in 300 Hz … 3 kHz, where the target offset is
// measured.
std::pair<std::size_t, std::size_t> middle_bins() {
    // Starts as a reversed range so that one pass can find both ends. The result is half open:
    // with 128 bins it is {50, 93}, bin 50 lying near 305 Hz and bin 92 near 2944 Hz.
    std::size_t first = chain_spectrum_bins;
    std::size_t last = 0;
    for (std::size_t i = 0; i < chain_spectrum_bins; ++i) {
        const float hz = chain_bin_hz(i);
        if (hz >= 300.0f && hz < 3000.0f) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return {first, last};
}

void spectrum_graph(Painter& p, const FontTable& fonts, const Palette& pal, Rect graph, const ChainEditorState& state,
                    bool vocal, int style) {
    const Rgba accent = chain_accent(vocal);
    // On y_of_db's scale these fractions are -24, -48 and -72 dB: 0.2 × 90 is 18 dB below the top
    // at -6.
    for (const float f : {0.2f, 0.4667f, 0.7333f}) {
        const float y = graph.min.y + f * graph.height();
        p.line_segment({graph.min.x, y}, {graph.max.x, y}, {1.0f, scale_opacity(pal.text_weak, 0.06f)});
    }
    for (const float hz : {50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f}) {
        const float x = x_of_hz(graph, hz);
        p.line_segment({x, graph.min.y}, {x, graph.max.y}, {1.0f, scale_opacity(pal.text_weak, 0.08f)});
        const std::string label = hz < 1000.0f ? format("%.0f", hz) : format("%.0fk", hz / 1000.0f);
        p.text({x, graph.max.y + 2}, Anchor{Align::Center, Align::Min}, label, {proportional_family, 9.5f},
               pal.text_weak);
    }
    const std::pair<std::size_t, std::size_t> all{0, chain_spectrum_bins};
    // Both edges share the smoothed offset, so the band keeps the curve's shape while it drifts
    // with the output level. It is 6 dB high in total.
    const std::vector<Vec2> upper = target_curve_points(graph, vocal, style, state.target_offset, 3.0f, all);
    const std::vector<Vec2> lower = target_curve_points(graph, vocal, style, state.target_offset, -3.0f, all);
    Mesh band;
    const Rgba band_fill = scale_opacity(accent, 0.05f);
    // Upper points become even vertices, lower points odd ones. From the second point on, two
    // triangles join each pair to the previous one: at i = 1, k is 2 and they are (0, 1, 2) and
    // (1, 3, 2). lower[i] is valid because both edges were built from the same bins.
    for (std::size_t i = 0; i < upper.size(); ++i) {
        band.vertices.push_back({upper[i], band_fill});
        band.vertices.push_back({lower[i], band_fill});
        if (i > 0) {
            const auto k = static_cast<std::uint32_t>(2 * i);
            band.indices.insert(band.indices.end(), {k - 2, k - 1, k, k - 1, k + 1, k});
        }
    }
    p.mesh(band);
    dashed_line(p, upper, scale_opacity(accent, 0.45f), 1.0f, 4.0f, 3.0f);
    dashed_line(p, lower, scale_opacity(accent, 0.45f), 1.0f, 4.0f, 3.0f);

    // Painted back to front: the input lies beneath the output's fill and line, and the hold dots
    // go over both.
    curve_line(p, chain_spectrum_points(graph, state.spectrum, 0, all), scale_opacity(pal.text_weak, 0.55f), 1.0f);
    const std::vector<Vec2> output = chain_spectrum_points(graph, state.spectrum, 1, all);
    fill_under_curve(p, output, graph.max.y, accent);
    curve_line(p, output, accent, 1.6f);
    const std::vector<Vec2> hold = chain_spectrum_points(graph, state.spectrum, 2, all);
    for (std::size_t i = 0; i < hold.size(); i += 2) {
        // A hold within 3 dB of the floor gets no dot, otherwise silence would show as a dotted
        // line along the bottom. hold[i] belongs to bin i because the range starts at 0.
        if (state.spectrum[i][2] > -93.0f) {
            p.circle_filled(hold[i], 1.3f, scale_opacity(accent, 0.7f));
        }
    }
    float x = graph.min.x + 8;
    const float y = graph.min.y + 8;
    const FontId legend{proportional_family, 10.5f};
    const std::array<std::pair<std::string_view, Rgba>, 3> items{{{tr("Input"), scale_opacity(pal.text_weak, 0.55f)},
                                                                  {tr("Output"), accent},
                                                                  {tr("Target"), scale_opacity(accent, 0.5f)}}};
    for (const auto& [label, colour] : items) {
        p.circle_filled({x, y}, 3.5f, colour);
        // The rectangle of the painted text sets where the next item starts, so a longer
        // translation pushes the rest along.
        const Rect r = p.text({x + 7, y}, Anchor{Align::Min, Align::Center}, label, legend, pal.text_weak);
        x = r.max.x + 12;
    }
    (void)fonts;
}

void loudness_history(Painter& p, const Palette& pal, Rect r, ParamAccess& params, std::span<const float> meters,
                      const ChainEditorState& state, Rgba accent) {
    p.rect_filled(r, 6.0f, scale_opacity(pal.text_weak, 0.04f));
    const auto& h = state.loudness_history;
    // 180 values span the width with 179 gaps. Positions count back from the right edge, where the
    // newest value sits, so a shorter history fills just the right part.
    const float step = r.width() / 179.0f;
    if (h.size() >= 2) {
        std::vector<Vec2> loud;
        std::vector<Vec2> reduction;
        loud.reserve(h.size());
        reduction.reserve(h.size());
        for (std::size_t k = 0; k < h.size(); ++k) {
            const float x = r.max.x - static_cast<float>(h.size() - 1 - k) * step;
            // -36 to 0 covers the full height, so -18 is halfway up. The reduction hangs from the
            // top and uses the upper half: -12 dB reaches the middle, -6 dB a quarter of the
            // height.
            loud.push_back({x, r.max.y - std::clamp((h[k].first + 36.0f) / 36.0f, 0.0f, 1.0f) * r.height()});
            reduction.push_back({x, r.min.y + std::clamp(h[k].second / -12.0f, 0.0f, 1.0f) * r.height() / 2});
        }
        fill_under_curve(p, loud, r.max.y, accent);
        curve_line(p, loud, accent, 1.4f);
        curve_line(p, reduction, scale_opacity(Rgba::rgb(186, 58, 58), 0.8f), 1.2f);
    }
    const float target = loudness_target(choice_index(params.get("target"), 6));
    // Has to use the loudness curve's scale, or the line would sit at the wrong level against it:
    // -14 lies 22 / 36, about 61 %, of the way up.
    const float ty = r.max.y - std::clamp((target + 36.0f) / 36.0f, 0.0f, 1.0f) * r.height();
    const std::array<Vec2, 2> line{Vec2{r.min.x, ty}, Vec2{r.max.x, ty}};
    dashed_line(p, line, Rgba::white_alpha(179), 1.2f, 6.0f, 4.0f);
    const FontId small{proportional_family, 10.0f};
    p.text({r.min.x + 6, r.min.y + 4}, left_top, tr("Loudness, last seconds"), small, pal.text_weak);
    p.text({r.max.x - 6, r.min.y + 4}, Anchor{Align::Max, Align::Min}, tr("Reduction"), small,
           scale_opacity(Rgba::rgb(186, 58, 58), 0.8f));
    const std::string lufs = format("%.0f", target);
    const std::string text =
        params.get("follow") >= 0.5f
            ? fill_placeholders(tr("Following {lufs} LUFS · {db} dB"),
                                {{"lufs", lufs}, {"db", format("%+.1f", meter_or(meters, 6, -120.0f))}})
            : fill_placeholders(tr("Target {lufs} LUFS"), {{"lufs", lufs}});
    p.text({r.min.x + 6, ty - 2}, left_bottom, text, small, pal.text_weak);
}

void pitch_history(Painter& p, const Palette& pal, Rect r, const ChainEditorState& state, Rgba accent) {
    p.rect_filled(r, 6.0f, scale_opacity(pal.text_weak, 0.04f));
    // Stays at 60 when the history holds no pitch, so the grid can still be drawn.
    float centre = 60.0f;
    // Looks back from the newest entry for the latest positive pitch. Rounding it makes the view
    // shift by whole semitones instead of sliding with small movements of the voice.
    for (auto it = state.pitch_history.rbegin(); it != state.pitch_history.rend(); ++it) {
        if (*it > 0.0f) {
            centre = std::round(*it);
            break;
        }
    }
    const float middle = r.center().y;
    // Twelve semitones fill the height, six on each side of the centre; the negative divisor puts
    // higher pitches further up.
    const auto y_of = [&](float pitch) { return middle + (pitch - centre) / -12.0f * r.height(); };
    for (int d = -6; d <= 6; ++d) {
        const int note = static_cast<int>(centre) + d;
        // The remainder of a negative number is negative in C++, so 12 is added before the second
        // remainder: note -1 gives -1, then 11.
        const int index = ((note % 12) + 12) % 12;
        const bool sharp = index == 1 || index == 3 || index == 6 || index == 8 || index == 10;
        const float y = y_of(static_cast<float>(note));
        p.line_segment({r.min.x, y}, {r.max.x, y}, {1.0f, scale_opacity(pal.text_weak, sharp ? 0.05f : 0.10f)});
        if (d % 2 == 0) {
            p.text({r.min.x + 4, y}, Anchor{Align::Min, Align::Center}, midi_note_name(note), {proportional_family, 9.0f},
                   pal.text_weak);
        }
    }
    p.text({r.max.x - 6, r.min.y + 4}, Anchor{Align::Max, Align::Min}, tr("Pitch, last seconds"),
           {proportional_family, 10.0f}, pal.text_weak);
    const float step = r.width() / 179.0f;
    std::vector<Vec2> run;
    // Ends the current stretch of line. A single isolated point has no length and is dropped.
    const auto flush = [&] {
        if (run.size() >= 2) {
            curve_line(p, run, accent, 1.8f);
        }
        run.clear();
    };
    const auto& h = state.pitch_history;
    for (std::size_t k = 0; k < h.size(); ++k) {
        const float v = h[h.size() - 1 - k];
        // Zero or less counts as no pitch, and more than six semitones off lies outside the grid.
        // Either one ends the run, so the curve shows a gap instead of a line drawn across it.
        if (v <= 0.0f || std::abs(v - centre) > 6.0f) {
            flush();
            continue;
        }
        run.push_back({r.max.x - static_cast<float>(k) * step, y_of(v)});
    }
    // The run that reaches the oldest entry meets no break in the loop and has to be drawn here.
    flush();
}

void value_row(Painter& p, const Palette& pal, Rect column, float y, std::string_view label, std::string value) {
    const FontId font{proportional_family, 11.0f};
    p.text({column.min.x, y}, left_top, label, font, pal.text_weak);
    p.text({column.max.x, y}, Anchor{Align::Max, Align::Min}, value, font, pal.text);
}

std::string reading(float value, std::string_view unit) {
    // Covers the -120 that callers pass for a missing meter: it reads as an en dash followed by
    // the unit.
    return value <= -100.0f ? "\xE2\x80\x93 " + std::string(unit)
                            : format("%.1f %s", value, std::string(unit).c_str());
}

void mastering_column(Painter& p, const Palette& pal, Rect c, ParamAccess& params, std::span<const float> meters,
                      Rgba accent) {
    p.text(c.min, left_top, tr("LOUDNESS"), {proportional_family, 10.5f}, pal.text_weak);
    const float target = loudness_target(choice_index(params.get("target"), 6));
    const float lufs = meter_or(meters, 1, -120.0f);
    const Vec2 number{c.min.x, c.min.y + 16};
    // Readings at or below -70 show a dash without a unit or a colour, since there is no level to
    // judge against the target.
    if (meters.size() < 2 || lufs <= -70.0f) {
        p.text(number, left_top, "\xE2\x80\x93", {proportional_family, 38.0f}, pal.text);
    } else {
        const Rect r = p.text(number, left_top, format("%.1f", lufs), {proportional_family, 38.0f},
                              loudness_colour(lufs, target));
        p.text({r.max.x + 6, r.max.y - 8}, left_bottom, "LUFS", {proportional_family, 11.0f}, pal.text_weak);
    }
    // The imager's correlation, one spare value, then 64 (x, y) points.
    const dsp::ProcessorDescriptor& chain = params.info();
    const auto offset = dsp::chain_stage_offset(chain, "imager");
    const Rect scope = Rect::from_min_size({c.min.x, c.min.y + 72}, {c.width(), 150});
    p.rect_filled(scope, 6.0f, scale_opacity(pal.text_weak, 0.04f));
    // Without an imager stage the start is set to the array's end, so the length test below fails
    // and the scope stays empty.
    const std::size_t points = offset ? offset->meter + 2 : meters.size();
    if (points + 128 <= meters.size()) {
        // The smallest extent used for scaling. It keeps the division defined when the points are
        // all zero and stops very quiet sound from being enlarged to the full scope.
        float largest = 0.05f;
        for (std::size_t k = 0; k < 128; ++k) {
            largest = std::max(largest, std::abs(meters[points + k]));
        }
        // Fits the largest coordinate to half the shorter side: in a scope of 238 × 150, a largest
        // value of 0.5 gives 75 / 0.5 = 150 pixels per unit.
        const float scale = std::min(scope.width(), scope.height()) / 2 / largest;
        for (std::size_t k = 0; k < 64; ++k) {
            const float x = meters[points + 2 * k];
            const float y = meters[points + 2 * k + 1];
            if (x < -100.0f || (x == 0.0f && y == 0.0f)) {
                continue;
            }
            // y is subtracted because screen y grows downwards. Opacity rises with k from 0.3 to
            // just under 1, so points later in the array stand out.
            p.circle_filled({scope.center().x + x * scale, scope.center().y - y * scale}, 1.2f,
                            scale_opacity(accent, 0.3f + 0.7f * static_cast<float>(k) / 64.0f));
        }
    }
    const float correlation = first_stage_meter(chain, "imager", meters).value_or(0.0f);
    p.text({c.min.x, scope.max.y + 4}, left_top,
           fill_placeholders(tr("Correlation {c}"), {{"c", format("%+.2f", correlation)}}),
           {proportional_family, 10.5f}, pal.text_weak);
    const float y = scope.max.y + 26;
    value_row(p, pal, c, y, tr("Integrated"), reading(meter_or(meters, 2, -120.0f), "LUFS"));
    value_row(p, pal, c, y + 18, tr("True peak"), reading(meter_or(meters, 3, -120.0f), "dBTP"));
    value_row(p, pal, c, y + 36, tr("Reduction"),
              reading(first_stage_meter(chain, "maximizer", meters).value_or(-120.0f), "dB"));
}

void reduction_bar(Painter& p, const Palette& pal, Rect c, float y, std::string_view label, float reduction,
                   Rgba accent) {
    value_row(p, pal, c, y, label, format("%.1f dB", reduction));
    const Rect bar = Rect::from_min_size({c.min.x, y + 16}, {c.width(), 6});
    p.rect_filled(bar, 3.0f, scale_opacity(pal.text_weak, 0.12f));
    const float filled = reduction_fill(reduction);
    p.rect_filled(Rect::from_min_size(bar.min, {bar.width() * filled, bar.height()}), 3.0f, accent);
}

void vocal_column(Painter& p, const Palette& pal, Rect c, ParamAccess& params, std::span<const float> meters,
                  Rgba accent) {
    const dsp::ProcessorDescriptor& chain = params.info();
    p.text(c.min, left_top, tr("Pitch"), {proportional_family, 10.5f}, pal.text_weak);
    // A missing stage reads as 0, the same as no pitch, and both show the dash below.
    const float pitch = first_stage_meter(chain, "pitch_correct", meters).value_or(0.0f);
    const Vec2 at{c.min.x, c.min.y + 16};
    if (pitch > 0.0f) {
        const auto [note, cents] = pitch_reading(pitch);
        const Rect r = p.text(at, left_top, note, {proportional_family, 38.0f}, accent);
        p.text({r.max.x + 8, r.max.y - 8}, left_bottom, cents, {proportional_family, 13.0f}, accent);
    } else {
        p.text(at, left_top, "\xE2\x80\x93", {proportional_family, 38.0f}, pal.text);
    }
    reduction_bar(p, pal, c, c.min.y + 80, tr("Compression"),
                  first_stage_meter(chain, "compressor", meters).value_or(-120.0f), accent);
    reduction_bar(p, pal, c, c.min.y + 116, tr("De-essing"),
                  first_stage_meter(chain, "deesser", meters).value_or(-120.0f), accent);
    p.text({c.min.x, c.min.y + 160}, left_top, tr("Output"), {proportional_family, 10.5f}, pal.text_weak);
    // Unlike the pitch, a level at or below -70 leaves its place empty under the heading; the peak
    // further down does the same at -100.
    const float output = meter_or(meters, 1, -120.0f);
    if (output > -70.0f) {
        p.text({c.min.x, c.min.y + 176}, left_top, format("%.1f LUFS", output), {proportional_family, 15.0f},
               pal.text);
    }
    p.text({c.min.x, c.min.y + 202}, left_top, tr("Peak"), {proportional_family, 10.5f}, pal.text_weak);
    const float peak = meter_or(meters, 5, -120.0f);
    if (peak > -100.0f) {
        p.text({c.min.x, c.min.y + 218}, left_top, format("%.1f dBFS", peak), {proportional_family, 11.0f},
               pal.text);
    }
}

} // namespace

float reduction_fill(float reduction_db) noexcept {
    // -100 dB and below is the meters' floor (a stage that reports nothing
    // yet, or none in the chain), not 100 dB of reduction: the bar stays
    // empty, as the compressor that is doing nothing would show it.
    if (!std::isfinite(reduction_db) || reduction_db <= -100.0f)
        return 0.0f;
    // Readings are negative for reduction, so dividing by -12 gives a positive share: -3 dB fills
    // a quarter. A positive reading clamps to empty. NaN has to be caught before this, because
    // clamp would pass it through.
    return std::clamp(reduction_db / -12.0f, 0.0f, 1.0f);
}

float chain_bin_hz(std::size_t bin) noexcept {
    // Bins are equally wide on a logarithmic scale and the half places the result at the bin's
    // centre: bin 0 is about 20.5 Hz, bin 127 about 19.5 kHz. Curves therefore start and end half
    // a bin inside the graph.
    return 20.0f * std::pow(1000.0f, (static_cast<float>(bin) + 0.5f) / static_cast<float>(chain_spectrum_bins));
}

float target_tone_curve(bool vocal, int style, float hz) noexcept {
    // Octaves from 1 kHz, so the factors on l are slopes in dB per octave. The curves give a
    // shape, not a level; the caller adds the level as an offset. hz has to be above zero.
    const float l = std::log2(hz / 1000.0f);
    if (vocal) {
        float db = -3.0f * l + 2.0f * g(std::log2(hz / 3000.0f)) + 1.5f * g(std::log2(hz / 11000.0f) / 0.8f) -
                   1.5f * g(std::log2(hz / 300.0f) / 0.8f);
        // Adds a 12 dB per octave drop below 100 Hz. It starts from 0 at 100 Hz, so the curve has
        // no step there, and reaches 12 dB at 50 Hz.
        if (hz < 100.0f) {
            db -= 12.0f * std::log2(100.0f / hz);
        }
        return db;
    }
    // The cases follow the order of the style buttons in chain_settings_row. The plain slope of
    // case 0 gives -4.5 dB at 2 kHz and +4.5 dB at 500 Hz; an index outside the cases gets the
    // same slope.
    switch (style) {
    case 0:
        return -4.5f * l;
    case 1:
        return -5.0f * l + 1.5f * g(std::log2(hz / 200.0f)) - 1.5f * g(std::log2(hz / 9000.0f));
    case 2:
        return -4.0f * l + 1.5f * g(std::log2(hz / 10000.0f)) + 0.8f * g(std::log2(hz / 3000.0f));
    case 3:
        return -4.5f * l + 2.0f * g(std::log2(hz / 70.0f) / 0.8f) - 1.2f * g(std::log2(hz / 350.0f) / 0.8f);
    default:
        return -4.5f * l;
    }
}

int choice_index(float value, int last) noexcept {
    // Written as a negation so that NaN, for which the comparison is false, gives 0 along with
    // zero and negative values.
    if (!(value > 0.0f)) {
        return 0;
    }
    // Rounds before limiting: with last = 6, a value of 2.6 gives 3 and 9 gives 6.
    return std::min(static_cast<int>(std::lround(value)), last);
}

float loudness_target(int index) noexcept { return targets[static_cast<std::size_t>(std::clamp(index, 0, 6))]; }

Rgba loudness_colour(float lufs, float target) noexcept {
    // Strict comparisons keep the limits themselves green: for a target of -14, green runs from
    // -15 to -13 inclusive.
    if (lufs < target - 1.0f) {
        return Rgba::rgb(232, 200, 64);
    }
    if (lufs > target + 1.0f) {
        return Rgba::rgb(232, 72, 72);
    }
    return Rgba::rgb(86, 196, 110);
}

std::pair<std::string, std::string> pitch_reading(float pitch) {
    // Rounding to the nearest note keeps the deviation within 50 cents either way: 69.12 gives
    // note 69 and +12.
    const int n = static_cast<int>(std::lround(pitch));
    return {midi_note_name(n), format("%+.0f ct", (pitch - static_cast<float>(n)) * 100.0f)};
}

std::vector<Vec2> chain_spectrum_points(Rect graph, std::span<const std::array<float, 3>> spectrum,
                                        std::size_t column, std::pair<std::size_t, std::size_t> bins) {
    std::vector<Vec2> points;
    // The spectrum may be shorter than the range asked for, so the end is cut to what exists. The
    // check in the next line keeps the unsigned subtraction from wrapping when nothing is left.
    const std::size_t last = std::min(bins.second, spectrum.size());
    points.reserve(last > bins.first ? last - bins.first : 0);
    for (std::size_t i = bins.first; i < last; ++i) {
        // at() throws for a column above 2 instead of reading past the three values.
        points.push_back({x_of_hz(graph, chain_bin_hz(i)), y_of_db(graph, spectrum[i].at(column))});
    }
    return points;
}

std::vector<Vec2> target_curve_points(Rect graph, bool vocal, int style, float offset, float extra,
                                      std::pair<std::size_t, std::size_t> bins) {
    std::vector<Vec2> points;
    points.reserve(bins.second > bins.first ? bins.second - bins.first : 0);
    for (std::size_t i = bins.first; i < bins.second; ++i) {
        const float hz = chain_bin_hz(i);
        points.push_back({x_of_hz(graph, hz), y_of_db(graph, target_tone_curve(vocal, style, hz) + offset + extra)});
    }
    return points;
}

void fill_under_curve(Painter& painter, std::span<const Vec2> points, float baseline_y, Rgba color) {
    if (points.size() < 2) {
        return;
    }
    float top = points[0].y;
    float bottom = points[0].y;
    for (const Vec2& v : points) {
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
    }
    // A flat curve has no height to divide by, so at least one pixel is assumed; it then gets the
    // faintest fill throughout.
    const float range = std::max(bottom - top, 1.0f);
    Mesh mesh;
    mesh.vertices.reserve(points.size() * 2);
    mesh.indices.reserve((points.size() - 1) * 6);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // 1 at the highest point and 0 at the lowest when the curve spans a pixel or more, which
        // makes the opacity run from 0.45 down to 0.05.
        const float height = (bottom - points[i].y) / range;
        mesh.vertices.push_back({points[i], scale_opacity(color, 0.05f + 0.4f * height)});
        mesh.vertices.push_back({{points[i].x, baseline_y}, transparent});
        if (i > 0) {
            const auto k = static_cast<std::uint32_t>(2 * i);
            mesh.indices.insert(mesh.indices.end(), {k - 2, k - 1, k, k - 1, k + 1, k});
        }
    }
    painter.mesh(mesh);
}

void curve_line(Painter& painter, std::span<const Vec2> points, Rgba color, float width) {
    if (points.size() >= 2) {
        painter.path(points, false, transparent, {width, color});
    }
}

void dashed_line(Painter& painter, std::span<const Vec2> points, Rgba color, float width, float dash, float gap) {
    const float period = dash + gap;
    // Carried from one segment to the next, so the pattern does not restart at each bend. With a
    // dash of 4 and a gap of 3, a first segment of length 5 paints 4 and leaves 1; the next one
    // begins with the remaining 2 of the gap.
    float phase = 0.0f;  // distance covered within the current period
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vec2 a = points[i - 1];
        const Vec2 b = points[i];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        float s = 0.0f;
        // A segment of zero length skips the loop, which also keeps the divisions by length
        // defined.
        while (s < length) {
            // Distance to the next change between dash and gap. Each pass stops there or at the
            // segment's end, whichever comes first.
            const float left = phase < dash ? dash - phase : period - phase;
            const float e = std::min(length, s + left);
            if (phase < dash && e > s) {
                const float t0 = s / length;
                const float t1 = e / length;
                painter.line_segment({a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0},
                                     {a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1}, {width, color});
            }
            phase = std::fmod(phase + (e - s), period);
            s = e;
        }
    }
}

void smooth_chain_spectrum(ChainEditorState& state, std::span<const float> meters, bool vocal, int style) {
    // Also covers the first frame, when the list is still empty. The loop below indexes all 128
    // bins and relies on this size.
    if (state.spectrum.size() != chain_spectrum_bins) {
        state.spectrum.assign(chain_spectrum_bins, {floor_db, floor_db, floor_db});
    }
    for (std::size_t i = 0; i < chain_spectrum_bins; ++i) {
        auto& e = state.spectrum[i];
        const float input = std::max(meter_or(meters, input_start + i, floor_db), floor_db);
        const float output = std::max(meter_or(meters, output_start + i, floor_db), floor_db);
        // Each call closes 35 % of the gap: from -96 toward -20 the first step lands at -69.4. The
        // speed is per call and so depends on the frame rate.
        e[0] += (input - e[0]) * 0.35f;
        e[1] += (output - e[1]) * 0.35f;
        // Has to follow the update of e[1]: the hold rises with the smoothed output at once and
        // otherwise sinks 0.25 dB per call, but not below that output.
        e[2] = std::max(e[2] - 0.25f, e[1]);
    }
    // The bin centres are constant, so the range is worked out once. The curve's sum is taken
    // again on each call because the style can change.
    static const std::pair<std::size_t, std::size_t> middle = middle_bins();
    float output_sum = 0.0f;
    float target_sum = 0.0f;
    for (std::size_t i = middle.first; i < middle.second; ++i) {
        output_sum += state.spectrum[i][1];
        target_sum += target_tone_curve(vocal, style, chain_bin_hz(i));
    }
    const float count = static_cast<float>(std::max<std::size_t>(middle.second - middle.first, 1));
    const float mean_output = output_sum / count;
    // Lays the curve's average over the output's in the middle bins: a mean output of -30 and a
    // mean curve value of 1 give -31. At -90 or lower there is nothing to match, and the offset
    // heads for -40.
    const float wanted = mean_output > -90.0f ? mean_output - target_sum / count : -40.0f;
    state.target_offset += (wanted - state.target_offset) * 0.08f;
}

void chain_meters_panel(Ui& ui, ParamAccess& params, std::span<const float> meters, ChainEditorState& state,
                        bool vocal) {
    const int style = vocal ? 0 : choice_index(params.get("style"), 3);
    // Has to run before the graph is drawn, which reads the spectrum and offset it updates. It is
    // meant for one call per frame, since its speeds are per call.
    smooth_chain_spectrum(state, meters, vocal, style);
    SectionFrame card = section_frame(ui, chain_meters_height);
    Painter& p = card.painter;
    const Rect r = card.rect;
    const Palette pal = ui_palette(ui);
    const Rgba tint = vocal ? Rgba{34, 15, 22, 36} : Rgba{34, 27, 11, 36};
    Mesh gradient;
    // The upper corners are transparent and the lower ones tinted, so the colour fades in
    // downwards across the two triangles.
    gradient.vertices = {{r.min, transparent}, {{r.max.x, r.min.y}, transparent}, {r.max, tint}, {{r.min.x, r.max.y}, tint}};
    gradient.indices = {0, 1, 2, 0, 2, 3};
    p.mesh(gradient);

    const float top = r.min.y + 12;
    const float bottom = r.max.y - 10;
    // The upper graph gets 66 % of the height between the margins and the history the rest.
    const float split = top + 0.66f * (bottom - top);
    const float left = r.min.x + 12;
    // Leaves 12 pixels before the readout column, which starts 250 from the right edge.
    const float right = r.max.x - 262;
    const Rgba accent = chain_accent(vocal);
    // The 18 pixels above the split hold the frequency labels, which spectrum_graph paints below
    // its own rectangle.
    spectrum_graph(p, ui.fonts(), pal, Rect{{left, top}, {right, split - 18}}, state, vocal, style);
    const Rect history{{left, split}, {right, bottom}};
    const Rect column{{r.max.x - 250, top}, {r.max.x - 12, bottom}};
    if (vocal) {
        pitch_history(p, pal, history, state, accent);
        vocal_column(p, pal, column, params, meters, accent);
    } else {
        loudness_history(p, pal, history, params, meters, state, accent);
        mastering_column(p, pal, column, params, meters, accent);
    }
}

} // namespace orvella::editors
