/*
 * Draws the spectrum analyzer's editor anew at each frame: a row of option buttons, a row of two
 * knobs, and the display below them. The display turns the raw band meters into tilted levels
 * once, and the peaks, the history, the chosen view and the readout all use that one array. What
 * must outlast a frame, the held peaks, the picture, its texture and the ring of past rows, lives
 * in the caller's `AnalyzerView` and `SpectrogramRows`. Peaks and history are brought up to date
 * before anything is painted, whichever view is shown.
 */
#include "effects/analysis/analyzer_editor.hpp"

#include "effects/kit/section_kit.hpp"
#include "text/note_names.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr std::size_t band_count = 128;
// Equal to `spectrogram_height`, so the ring holds just as many rows as the picture can show.
constexpr std::size_t max_rows = 300;
constexpr float missing_band = -120.0f;
constexpr float item_gap = 10.0f;
constexpr float knob_diameter = 34.0f;
constexpr FontId hint_font{proportional_family, 11.0f};
constexpr FontId label_font{proportional_family, 10.0f};
constexpr FontId readout_font{monospace_family, 11.0f};
constexpr Anchor center_top{Align::Center, Align::Min};
constexpr Anchor right_center{Align::Max, Align::Center};
constexpr Anchor right_top{Align::Max, Align::Min};
// About 30 frames a second. Each frame adds one history row, so at this pace 300 rows span about
// 10 seconds; repaints asked for by something else scroll the spectrogram faster.
constexpr auto frame_delay = std::chrono::milliseconds(33);

enum class View { curve, bars, spectrogram };

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A NaN passes through and
// equals none of the choices it is compared with.
double round_half_away(double v) noexcept { return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

View view_of(float value) noexcept {
    const double k = round_half_away(static_cast<double>(value));
    // Values other than 1 and 2 after rounding, NaN included, fall back to the curve; 1.4 rounds
    // to 1 and shows bars.
    return k == 2.0 ? View::spectrogram : k == 1.0 ? View::bars : View::curve;
}

// The centre of band `b` when 20 Hz to 20 kHz, a ratio of 1000, is cut into 128 equal steps of
// pitch. Band 0 is centred at about 20.5 Hz and band 64 at about 650 Hz.
float band_frequency(std::size_t b) noexcept {
    return 20.0f * std::pow(1000.0f, (static_cast<float>(b) + 0.5f) / static_cast<float>(band_count));
}

// Maps frequency and level to screen positions. `floor` must be below zero, because `y_of` divides
// by it.
struct Plot {
    Rect area;  // P
    float floor;
    // The range covers three decades, hence the division by 3: 20 Hz falls on the left edge, 200
    // Hz a third of the way along and 20 kHz on the right edge. `x_of_band(b)` gives the same
    // place as `x_of(band_frequency(b))` without the logarithm, so bands and grid lines agree.
    float x_of(float hz) const noexcept { return area.min.x + area.width() * std::log10(hz / 20.0f) / 3.0f; }
    float x_of_band(std::size_t b) const noexcept {
        return area.min.x + area.width() * (static_cast<float>(b) + 0.5f) / static_cast<float>(band_count);
    }
    // Both numbers are negative in the usual case, so the quotient grows downwards: with a floor
    // of -90, a level of -30 lies a third of the way down. Levels above 0 dB stay on the top edge.
    float y_of(float level) const noexcept {
        // A level that is not a number sits on the bottom edge.
        float k = std::clamp(level / floor, 0.0f, 1.0f);
        if (std::isnan(k)) {
            k = 1.0f;
        }
        return area.min.y + k * area.height();
    }
};

std::string whole_text(float v) {
    char text[32];
    // Adding positive zero turns a rounded -0 into 0, which would otherwise print as "-0".
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(std::round(v) + 0.0f));
    return text;
}

void frequency_grid(Painter& p, const Plot& plot, const Palette& pal) {
    static constexpr float lines[] = {30,   40,   50,   60,   70,   80,   90,   100,  200,   300,   400,  500,  600, 700,
                                      800,  900,  1000, 2000, 3000, 4000, 5000, 6000, 7000,  8000,  9000, 10000, 20000};
    static constexpr std::pair<float, const char*> labels[] = {
        {50, "50"}, {100, "100"}, {200, "200"}, {500, "500"}, {1000, "1k"}, {2000, "2k"}, {5000, "5k"},
        {10000, "10k"}, {20000, "20k"}};
    const Rect& a = plot.area;
    for (const float hz : lines) {
        // The exact comparison holds because `hz` comes straight from the table above. Decade
        // lines get twice the opacity of the others.
        const bool decade = hz == 100.0f || hz == 1000.0f || hz == 10000.0f;
        const float x = plot.x_of(hz);
        p.line_segment({x, a.min.y}, {x, a.max.y}, {1.0f, scale_opacity(pal.text_weak, decade ? 0.36f : 0.18f)});
    }
    for (const auto& [hz, text] : labels) {
        p.text({plot.x_of(hz), a.max.y + 4.0f}, center_top, text, label_font, pal.text_weak);
    }
}

void level_grid(Painter& p, const Plot& plot, const Palette& pal) {
    // Six equal steps make seven lines from the floor up to 0 dB: a floor of -90 gives a step of
    // 15 and lines at -90, -75 and so on.
    const float step = -plot.floor / 6.0f;
    for (int k = 0; k <= 6; ++k) {
        const float level = plot.floor + step * static_cast<float>(k);
        const float y = plot.y_of(level);
        p.line_segment({plot.area.min.x, y}, {plot.area.max.x, y}, {1.0f, scale_opacity(pal.text_weak, 0.18f)});
        p.text({plot.area.min.x - 4.0f, y}, right_center, whole_text(level), label_font, pal.text_weak);
    }
}

void bars(Painter& p, const Plot& plot, const std::array<float, 128>& values, Rgba accent) {
    // Half the width of one band, as 256 is twice the band count. Half a pixel is then taken off
    // each side, leaving a gap of one pixel between bars: a plot 376 wide has bands of about 2.9
    // pixels and bars of about 1.9.
    const float half = plot.area.width() / 256.0f;
    const Rgba fill = scale_opacity(accent, 0.8f);
    for (std::size_t b = 0; b < band_count; ++b) {
        const float x = plot.x_of_band(b);
        p.rect_filled({{x - half + 0.5f, plot.y_of(values[b])}, {x + half - 0.5f, plot.area.max.y}}, 0.0f, fill);
    }
}

void curve(Painter& p, const Plot& plot, const std::array<float, 128>& values, Rgba accent) {
    Mesh area;
    area.vertices.reserve(2 * band_count);
    area.indices.reserve(6 * (band_count - 1));
    std::vector<Vec2> line;
    line.reserve(band_count);
    const Rgba on_curve = scale_opacity(accent, 0.25f);
    const Rgba on_bottom = scale_opacity(accent, 0.2f);
    for (std::size_t b = 0; b < band_count; ++b) {
        const Vec2 point{plot.x_of_band(b), plot.y_of(values[b])};
        line.push_back(point);
        area.vertices.push_back({point, on_curve});
        area.vertices.push_back({{point.x, plot.area.max.y}, on_bottom});
        if (b > 0) {
            // Vertex 2b is the curve point of band b and 2b + 1 lies below it on the bottom edge.
            // Two triangles join each band to the one before: band 1 adds 0, 1, 2 and 1, 3, 2.
            // Both vertices must be pushed for each band, or the indices no longer match.
            const auto i = static_cast<std::uint32_t>(2 * b);
            area.indices.insert(area.indices.end(), {i - 2, i - 1, i, i - 1, i + 1, i});
        }
    }
    p.mesh(area);
    if (accent.a != 0) {
        p.path(line, false, transparent, {1.5f, accent});
    }
}

// Relies on `hold_peaks` having run in this frame, which leaves one peak per band, so that index
// and band agree.
void peak_line(Painter& p, const Plot& plot, const std::vector<float>& peaks) {
    std::vector<Vec2> line;
    line.reserve(peaks.size());
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        line.push_back({plot.x_of_band(i), plot.y_of(peaks[i])});
    }
    p.path(line, false, transparent, {1.0f, scale_opacity(signal_amber, 0.8f)});
}

std::string readout_text(float hz, float level) {
    char frequency[32];
    if (hz < 1000.0f) {
        std::snprintf(frequency, sizeof frequency, "%.0f Hz", static_cast<double>(hz));
    } else {
        std::snprintf(frequency, sizeof frequency, "%.2f kHz", static_cast<double>(hz / 1000.0f));
    }
    // MIDI numbering, with A at 440 Hz as 69 and twelve notes to the octave: 880 Hz gives 81. The
    // tuner's reference setting plays no part here.
    const double note = round_half_away(12.0 * std::log2(static_cast<double>(hz) / 440.0) + 69.0);
    char text[96];
    std::snprintf(text, sizeof text, "%s  %s  %.1f dB", frequency, midi_note_name(static_cast<long>(note)).c_str(),
                  static_cast<double>(level));
    return shown_decimals(text);
}

void readout(Painter& p, const Plot& plot, float x, const std::array<float, 128>& values, const Palette& pal) {
    const Rect& a = plot.area;
    // The inverse of `Plot::x_of`. A pointer 30 % along the plot reads about 159 Hz, and the
    // position below becomes 38.4, cut to band 38.
    const float hz = 20.0f * std::pow(1000.0f, (x - a.min.x) / a.width());
    const float position = std::floor(std::log10(hz / 20.0f) / 3.0f * static_cast<float>(band_count));
    // The right edge gives position 128, one past the last band. Clamping comes before the cast,
    // since a negative float has no defined value as an unsigned integer.
    const auto band = static_cast<std::size_t>(std::clamp(position, 0.0f, static_cast<float>(band_count - 1)));
    p.line_segment({x, a.min.y}, {x, a.max.y}, {1.0f, scale_opacity(pal.text_weak, 0.5f)});
    // The text goes to the side of the line that has more room, so it stays inside the display.
    const bool left_half = x < a.center().x;
    p.text({left_half ? x + 8.0f : x - 8.0f, a.min.y + 4.0f}, left_half ? left_top : right_top,
           readout_text(hz, values[band]), readout_font, pal.text);
}

// The oldest row goes before the newest comes, so that the ring's storage
// for one row is freed and taken again, never grown.
void push_row(SpectrogramRows& rows, const std::array<float, 128>& values) {
    // A loop rather than a single pop, so a ring that arrives longer than the limit is cut down
    // too.
    while (rows.size() >= max_rows) {
        rows.pop_front();
    }
    rows.push_back(values);
}

void hold_peaks(std::vector<float>& peaks, const std::array<float, 128>& values, bool hold) {
    // Without hold the peaks simply follow the spectrum, so switching hold on starts from the
    // latest levels instead of old ones. The size test also fills a vector that is still empty.
    if (!hold || peaks.size() != band_count) {
        peaks.assign(values.begin(), values.end());
        return;
    }
    for (std::size_t b = 0; b < band_count; ++b) {
        // A band that is not a number keeps its peak.
        if (values[b] > peaks[b]) {
            peaks[b] = values[b];
        }
    }
}

void analyzer_display(Ui& ui, ParamAccess& params, std::span<const float> meters, AnalyzerView& view,
                      SpectrogramRows& rows) {
    const Palette pal = ui_palette(ui);
    const float floor = analyzer_floor(params.get("range"));
    // Tilt is applied before peaks and history are stored, so both keep the tilt they were taken
    // with; turning the knob changes new levels only.
    const std::array<float, 128> values = analyzer_display_values(meters, params.get("tilt"));
    const View shown = view_of(params.get("view"));
    const bool hold = params.get("hold") >= 0.5f;
    hold_peaks(view.held_peaks, values, hold);
    push_row(rows, values);
    // Must rise by one with each `push_row`. The ring's size stops at 300, so only this count
    // tells the spectrogram how many rows are new.
    ++view.rows_pushed;

    const float width = std::max(ui.available_width(), 420.0f);
    const float height = std::max(ImGui::GetContentRegionAvail().y - 8.0f, 220.0f);
    const Response r = allocate_as(ui, {width, height}, access_widget_id(ui, "analyzer-display", params), Sense::Click);
    // Handled before painting, so the peak line already shows the cleared peaks in this frame.
    if (r.clicked) {
        view.held_peaks.assign(values.begin(), values.end());
    }
    const Rect& R = r.rect;
    // The margins hold the grid labels: levels to the left of the plot, frequencies below it.
    const Plot plot{{{R.min.x + 36.0f, R.min.y + 8.0f}, {R.max.x - 8.0f, R.max.y - 20.0f}}, floor};
    Painter p = ui.painter().with_clip_rect(R);
    p.rect_filled(R, 8.0f, graph_well(pal));
    // Drawn first, so the spectrogram is laid over the lines, while the frequency labels stay
    // visible below the plot. The level grid is left out there because height then means time.
    frequency_grid(p, plot, pal);
    if (shown == View::spectrogram) {
        paint_spectrogram(ui, p, plot.area, view, rows, floor, pal);
    } else {
        level_grid(p, plot, pal);
        if (shown == View::bars) {
            bars(p, plot, values, pal.accent);
        } else {
            curve(p, plot, values, pal.accent);
        }
        if (hold) {
            peak_line(p, plot, view.held_peaks);
        }
    }
    // Works in all views. Over the spectrogram, too, it reads the current levels, not those of the
    // row under the pointer.
    if (const auto& pointer = ui.input().pointer; r.hovered && pointer && plot.area.contains(*pointer)) {
        readout(p, plot, pointer->x, values, pal);
    }
    // Asked for in each frame, so the display keeps moving and the history keeps filling without
    // any input.
    ui.request_repaint_after(frame_delay);
}

void group_buttons(Ui& ui, ParamAccess& params, std::string_view id, const std::vector<std::string>& tooltips) {
    // Passed as a begin and end pair because a `string_view` need not end in a null.
    ImGui::PushID(id.data(), id.data() + id.size());
    choice_buttons(ui, params, id, tooltips);
    ImGui::PopID();
}

void row_separator() {
    same_line(item_gap);
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    same_line(item_gap);
}

void hold_checkbox(ParamAccess& params) {
    bool on = params.get("hold") >= 0.5f;
    const std::string caption(tr("Peak hold"));
    ImGui::PushID("hold");
    const bool changed = check_box(caption.c_str(), &on);
    // Has to follow the check box directly, since it describes the item drawn last.
    Response r = last_item_response();
    ImGui::PopID();
    attach_tooltip(r, tr("Keeps the highest level of each band; click the display to clear it"));
    params.edit_widget("hold", changed_value(changed, on ? 1.0f : 0.0f), r, no_extra_menu());
    // A click is a step of its own, not the start of a drag.
    if (changed) {
        params.edit_done();
    }
}

Response hint(Ui& ui, std::string_view text) {
    return label(ui, tr(text), hint_font, ui_palette(ui).text_weak);
}

} // namespace

float analyzer_floor(float range) noexcept {
    const double k = round_half_away(static_cast<double>(range));
    // Range 0 and range 2 have floors of their own; all else, NaN included, gets -90. The result
    // is never zero, which `Plot::y_of` and `spectrogram_colour` need for their division.
    return k == 0.0 ? -60.0f : k == 2.0 ? -120.0f : -90.0f;
}

std::array<float, 128> analyzer_display_values(std::span<const float> meters, float tilt) noexcept {
    std::array<float, 128> values{};
    for (std::size_t b = 0; b < band_count; ++b) {
        const float level = b < meters.size() ? meters[b] : missing_band;
        // The logarithm counts octaves from 1 kHz: with a tilt of 3, a band near 4 kHz gains about
        // 6 dB and one near 250 Hz loses about 6.
        values[b] = level + std::log2(band_frequency(b) / 1000.0f) * tilt;
    }
    return values;
}

void analyzer_view_buttons(Ui& ui, ParamAccess& params) { group_buttons(ui, params, "view", {}); }

void analyzer_range_buttons(Ui& ui, ParamAccess& params) { group_buttons(ui, params, "range", {}); }

void analyzer_source_buttons(Ui& ui, ParamAccess& params) {
    static const std::vector<std::string> tooltips{"Both channels together", "Left channel", "Right channel",
                                                   "What differs between the channels"};
    group_buttons(ui, params, "source", tooltips);
}

void analyzer_options_row(Ui& ui, ParamAccess& params) {
    analyzer_view_buttons(ui, params);
    row_separator();
    analyzer_range_buttons(ui, params);
    row_separator();
    analyzer_source_buttons(ui, params);
    row_separator();
    hold_checkbox(params);
}

void analyzer_knob_row(Ui& ui, ParamAccess& params) {
    const Rgba accent = ui_palette(ui).accent;
    // The pointer may be null, and the knob then takes a fixed caption.
    const dsp::ParamSpec* decay = find_param(params, "decay");
    ImGui::PushID("decay");
    param_knob_compact(ui, params, "decay", tr(decay != nullptr ? decay->name : "Fall speed"), knob_diameter, accent);
    ImGui::PopID();
    same_line(item_gap);
    Response r = hint(ui, "How fast the display falls back after a peak");
    attach_tooltip(r, tr("Slow speeds show the average tone, fast ones every hit"));
    same_line(12.0f);
    ImGui::PushID("tilt");
    param_knob_compact(ui, params, "tilt", tr("Tilt"), knob_diameter, accent);
    ImGui::PopID();
    same_line(item_gap);
    hint(ui, "Raises the highs, so that a balanced mix looks flat");
}

void analyzer_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, AnalyzerView& view,
                     SpectrogramRows& rows) {
    analyzer_options_row(ui, params);
    add_space(4.0f);
    analyzer_knob_row(ui, params);
    add_space(6.0f);
    analyzer_display(ui, params, meters, view, rows);
}

} // namespace orvella::editors
