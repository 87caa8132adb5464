/*
 * Paints the canvas in layers: backdrop, spectra, band curves with the total response and handles,
 * and the pointer readout. Later calls cover earlier ones, so the caller's order decides what
 * stays visible. Curves are sampled at fixed steps along the logarithmic frequency axis, while
 * spectrum bins are spread evenly over the width. The hold vector is the one thing changed here
 * that outlasts the frame. Points may fall outside the rect, and the painter's clip cuts them off.
 */
#include "effects/eq/eq_canvas.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace orvella::editors {
namespace {

constexpr std::size_t spectrum_bins = 128;
constexpr std::size_t input_first = 144;
// The meter list holds output bins at 0 to 127, dynamic gains at 128 to 143 and input bins at 144
// to 271, so 272 entries are needed before the input can be read.
constexpr std::size_t full_meters = 272;
// 240 steps over three decades are 80 per decade: step 80 is 200 Hz, step 160 is 2 kHz.
constexpr std::size_t curve_steps = 240;  // plus one point at the right edge
constexpr float thin_px = 0.5f;
// The colour channels already carry the 70 %: 232 × 0.7 is 162.
constexpr Rgba hold_amber{162, 140, 45, 179};  // (232, 200, 64) at 70 %
constexpr Rgba handle_ink = Rgba::rgb(20, 20, 24);
constexpr FontId grid_font{proportional_family, 9.5f};
constexpr FontId number_font{semibold_family, 9.5f};
constexpr FontId letter_font{semibold_family, 9.0f};
constexpr FontId hint_font{semibold_family, 14.0f};
constexpr FontId readout_font{monospace_family, 11.0f};
constexpr std::array<float, 9> grid_freqs{30, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
constexpr std::array<std::string_view, 5> place_letters{"", "L", "R", "M", "S"};

// Numbers drawn on the canvas go through here so that shown_decimals treats them alike. snprintf
// cuts a text that would exceed the buffer.
std::string printed(const char* format, double v) {
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), format, v);
    return shown_decimals(text.data());
}

float spectrum_y(Rect r, float level_db) noexcept {
    const float t = (level_db + 90.0f) / 90.0f;
    // -90 dB lies on the bottom edge, -45 dB halfway and 0 dB on the top. std::clamp passes NaN
    // through, so it is caught first and drawn at the bottom.
    return r.max.y - r.height() * (std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f));
}

float bin_x(Rect r, std::size_t i) noexcept {
    // Points sit at bin centres: on a 640 px canvas each bin is 5 px wide and bin 0 is at 2.5 px.
    // The divisor is fixed, so a short list fills only the left part instead of stretching.
    return r.min.x + r.width() * (static_cast<float>(i) + 0.5f) / static_cast<float>(spectrum_bins);
}

// One point per half pixel: a polyline of up to 128 bins over a narrow
// canvas would otherwise stack points on one column.
std::vector<Vec2> spectrum_line(Rect r, std::span<const float> levels) {
    std::vector<Vec2> out;
    out.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Vec2 pt{bin_x(r, i), spectrum_y(r, levels[i])};
        // The distance is taken from the last kept point, not the last bin. At 600 px the bins are
        // 4.7 px apart and all stay; points are dropped only on a canvas narrower than 64 px.
        if (out.empty() || std::abs(pt.x - out.back().x) >= thin_px) {
            out.push_back(pt);
        }
    }
    return out;
}

float curve_freq(std::size_t j) noexcept {
    // The last point is set to 20 kHz outright, free of rounding in pow. curve_x must use the same
    // steps, or the curves would drift off the grid and the handles.
    return j >= curve_steps ? 20000.0f
                            : 20.0f * std::pow(1000.0f, static_cast<float>(j) / static_cast<float>(curve_steps));
}

float curve_x(const EqAxes& axes, std::size_t j) noexcept {
    return j >= curve_steps ? axes.rect.max.x
                            : axes.rect.min.x + axes.rect.width() * static_cast<float>(j) /
                                                    static_cast<float>(curve_steps);
}

float dynamic_gain(std::span<const float> gains, std::size_t band) noexcept {
    return band < gains.size() ? gains[band] : 0.0f;
}

// Band b's curve: designed afresh at every point, as the processor would
// design it with this gain, so the picture never drifts from the sound.
std::vector<Vec2> band_curve(const EqCanvasFrame& f, std::size_t band) {
    const float dyn = dynamic_gain(f.dynamic_gains, band);
    std::vector<Vec2> pts;
    pts.reserve(curve_steps + 1);
    for (std::size_t j = 0; j <= curve_steps; ++j) {
        // Runs 241 times per used band, and total_curve adds another 241, so 16 bands cost 4097
        // evaluations a frame. Extra work here is felt quickly.
        const dsp::EqBandResponse r = dsp::eq_band_response(f.values, band, dyn, curve_freq(j), f.rate_hz);
        const float db = std::clamp(r.present ? static_cast<float>(r.db) : 0.0f, -30.0f, 30.0f);
        // The second clamp keeps the filled area inside the rect when a level exceeds the shown
        // range. total_curve has no such clamp and leaves the excess to the clip.
        const float y = std::clamp(f.axes.y_of(db), f.axes.rect.min.y, f.axes.rect.max.y);
        pts.push_back({curve_x(f.axes, j), y});
    }
    return pts;
}

std::vector<Vec2> total_curve(const EqCanvasFrame& f) {
    std::vector<Vec2> pts;
    pts.reserve(curve_steps + 1);
    for (std::size_t j = 0; j <= curve_steps; ++j) {
        const dsp::EqResponse r = dsp::eq_response_db(f.values, f.dynamic_gains, curve_freq(j), f.rate_hz);
        pts.push_back({curve_x(f.axes, j), f.axes.y_of(std::clamp(static_cast<float>(r.total_db), -30.0f, 30.0f))});
    }
    return pts;
}

void paint_handle(Painter& p, const EqCanvasFrame& f, std::size_t band, const dsp::EqBand& b, Vec2 at) {
    const Rgba c = eq_band_colour(band);
    const float d = f.axes.range_db;
    if (b.dynamic) {
        // The faint bar runs from the handle to where the full dynamic range would take the gain;
        // the ring marks where it is now. A gain of +3 dB with a range of -6 dB ends at -3 dB.
        // Drawn first, so the handle covers the bar's start.
        const float reach = f.axes.y_of(std::clamp(b.gain_db + b.dynamic->range_db, -d, d));
        p.line_segment(at, {at.x, reach}, {3.0f, scale_opacity(c, 0.35f)});
        const float now = f.axes.y_of(std::clamp(b.gain_db + dynamic_gain(f.dynamic_gains, band), -d, d));
        p.circle_stroke({at.x, now}, 6.0f, {2.0f, c});
    }
    const bool selected = band == f.selected;
    const float r = selected || f.hovered == band ? 9.0f : 7.5f;
    if (b.bypass) {
        p.circle_stroke(at, r, {1.5f, scale_opacity(c, 0.6f)});
    } else {
        p.circle_filled(at, r, c);
        p.circle_stroke(at, r, {selected ? 2.0f : 1.0f, f.palette.well});
    }
    // A bypassed band has no filled disc behind its number, so the dark ink is replaced by the
    // band's colour.
    p.text(at, {Align::Center, Align::Center}, std::to_string(band + 1), number_font, b.bypass ? c : handle_ink);
    const auto place = static_cast<std::size_t>(b.placement);
    // Placement 0 gets no letter, and a code beyond the table is skipped rather than read out of
    // bounds.
    if (place != 0 && place < place_letters.size()) {
        p.text({at.x, at.y + r + 7.0f}, {Align::Center, Align::Center}, tr(place_letters[place]), letter_font, c);
    }
}

} // namespace

void paint_eq_backdrop(Painter& p, const EqAxes& axes, const Palette& pal, std::size_t db_range) {
    const Rect r = axes.rect;
    p.rect_filled(r, 8.0f, graph_well(pal));
    const Rgba grid = scale_opacity(pal.text_weak, 0.16f);
    for (const float f : grid_freqs) {
        const float x = axes.x_of(f);
        p.line_segment({x, r.min.y}, {x, r.max.y}, {1.0f, grid});
        const std::string text = f < 1000.0f ? printed("%.0f", f) : printed("%.0fk", f / 1000.0f);
        p.text({x + 3.0f, r.max.y - 3.0f}, {Align::Min, Align::Max}, text, grid_font, pal.text_weak);
    }
    const EqDisplayRange range = eq_display_range(db_range);
    // Lines on each side of 0 dB: 30 / 6 gives 5, so 11 in all; 12 / 3 gives 4, so 9. `axes` must
    // have been built from the same `db_range`, or the labels would not match the curves.
    const int m = static_cast<int>(std::lround(range.range_db / range.step_db));
    const Rgba zero_line = scale_opacity(grid, 2.2f);
    for (int k = -m; k <= m; ++k) {
        const float v = static_cast<float>(k) * range.step_db;
        // Each label stands above its line, so the top line needs 12 px of room. The inner max
        // keeps the clamp's bounds in order on a very low rect.
        const float y = std::clamp(axes.y_of(v), r.min.y + 12.0f, std::max(r.min.y + 12.0f, r.max.y - 2.0f));
        p.line_segment({r.min.x, y}, {r.max.x, y}, {1.0f, k == 0 ? zero_line : grid});
        p.text({r.max.x - 4.0f, y - 1.0f}, {Align::Max, Align::Max}, printed("%+.0f", v), grid_font, pal.text_weak);
    }
}

void paint_eq_spectra(Painter& p, Rect rect, const Palette& pal, std::span<const float> meters,
                      std::size_t analyzer, std::optional<std::vector<float>>& hold) {
    const std::size_t bins = std::min(meters.size(), spectrum_bins);
    // The length test protects the subspan, which has no defined result past the end of the list.
    if (analyzer == 2 && meters.size() >= full_meters) {
        const std::vector<Vec2> line = spectrum_line(rect, meters.subspan(input_first, spectrum_bins));
        p.path(line, false, transparent, {1.0f, scale_opacity(pal.text_weak, 0.45f)});
    }
    if (hold) {
        std::vector<float>& held = *hold;
        if (held.size() < bins) {
            // New entries start at -120 dB, below the -90 dB floor, so they lie on the bottom edge
            // until a reading lifts them. The hold grows with the list but never shrinks or falls
            // here, and it is raised even with the analyzer off.
            held.resize(bins, -120.0f);
        }
        for (std::size_t i = 0; i < bins; ++i) {
            // A reading that is not a number must not wipe the hold.
            if (meters[i] > held[i]) {
                held[i] = meters[i];
            }
        }
        p.path(spectrum_line(rect, held), false, transparent, {1.0f, hold_amber});
    }
    if (analyzer != 0 && bins > 0) {
        const std::vector<Vec2> line = spectrum_line(rect, meters.first(bins));
        // An area needs at least two points; a single bin draws nothing.
        if (line.size() >= 2) {
            p.mesh(baseline_strip(line, rect.max.y, scale_opacity(pal.accent, 0.18f),
                                  scale_opacity(pal.accent, 0.02f)));
            p.path(line, false, transparent, {1.0f, scale_opacity(pal.accent, 0.45f)});
        }
    }
}

void paint_eq_curves(Painter& p, const EqCanvasFrame& f) {
    const float cy = f.axes.rect.center().y;
    for (const auto& [band, b] : f.used) {
        const std::vector<Vec2> curve = band_curve(f, band);
        const Rgba c = eq_band_colour(band);
        const bool selected = band == f.selected;
        if (!b.bypass) {
            const Rgba fill = scale_opacity(c, selected ? 0.22f : 0.08f);
            // Filled towards the rect's centre, which is the 0 dB line, so boosts rise from it and
            // cuts hang below it.
            p.mesh(baseline_strip(curve, cy, fill, fill));
        }
        if (selected) {
            p.path(curve, false, transparent, {1.2f, scale_opacity(c, 0.8f)});
        }
    }
    p.path(total_curve(f), false, transparent, {2.2f, f.palette.text});
    if (f.used.empty()) {
        p.text({(f.axes.rect.min.x + f.axes.rect.max.x) / 2.0f, cy}, {Align::Center, Align::Center},
               tr("Double-click to add a band"), hint_font, f.palette.text_weak);
        return;
    }
    // Runs after all curves so that none crosses a handle. `handles[k]` belongs to `used[k]`, and
    // the shorter of the two lists ends the loop.
    for (std::size_t k = 0; k < f.used.size() && k < f.handles.size(); ++k) {
        paint_handle(p, f, f.used[k].first, f.used[k].second, f.handles[k]);
    }
}

std::string eq_note_name(float freq_hz) {
    // Semitones from A4, which is note 69: 1 kHz gives 12 × log2(1000 / 440) + 69 = 83.2, rounded
    // to 83, B5. The frequency must be above 0.
    return midi_note_name(std::lround(12.0 * std::log2(static_cast<double>(freq_hz) / 440.0) + 69.0));
}

std::string eq_readout_text(float freq_hz, float level_db) {
    const std::string freq = freq_hz >= 1000.0f ? printed("%.2f kHz", freq_hz / 1000.0f) : printed("%.0f Hz", freq_hz);
    return freq + "  " + eq_note_name(freq_hz) + "  " + printed("%+.1f dB", level_db);
}

void paint_eq_readout(Painter& p, const EqAxes& axes, const Palette& pal, Vec2 pointer) {
    const Rect r = axes.rect;
    const float f = axes.freq_at(pointer.x);
    // The level is the pointer's height on the dB scale, not that of any curve under it.
    p.text({r.min.x + 10.0f, r.min.y + 8.0f}, left_top, eq_readout_text(f, axes.db_at(pointer.y)), readout_font,
           pal.text_weak);
    p.line_segment({pointer.x, r.min.y}, {pointer.x, r.max.y}, {1.0f, scale_opacity(pal.text_weak, 0.18f)});
}

} // namespace orvella::editors
