/*
 * Draws three pictures on a PlotCanvas: a spectrogram, a spectrum of one or more signals, and a
 * waveform above a short-term loudness curve. Each plot_ function that returns bytes makes a new
 * canvas, hands it to the matching draw_ function and encodes the result as PNG. The draw_
 * functions share the titles, the number labels and, for the two pictures over time,
 * plot_time_axis. Each one turns values into pixels with its own small scale and clamps levels to
 * it. Calls to the canvas are made from back to front, so their order matters.
 */
#include "orvella/ui/plots/plots.hpp"

#include "orvella/core/numeric.hpp"
#include "plots/listening_bands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {

namespace {

// Labels both the spectrogram's vertical axis, where those outside the grid's range are skipped,
// and the spectrum's horizontal one, whose two ends are the first and last entries.
constexpr std::array<float, 10> k_label_hz{ 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };

/** A whole number as text, halves away from zero. */
std::string whole(double value) {
    // Going through an integer also drops the sign of a negative zero: -0.4 gives "0", not "-0".
    return fmt::format("{}", static_cast<long long>(round_half_away(value)));
}

// The subtitle's height of 66 is also that of the spectrogram's colour scale labels and the
// spectrum's list of names, so these move together.
void titles(PlotCanvas& canvas, std::string_view title, std::string_view subtitle) {
    canvas.draw_text(plot::title_text, title, plot::left, 40.0f, 22.0f, 0.0f);
    canvas.draw_text(plot::other_text, subtitle, plot::left, 66.0f, 15.0f, 0.0f);
}

/** x of a frequency on the spectrum's axis, 20 Hz to 20 kHz. */
float spectrum_x(double hz) {
    // Logarithmic, so equal ratios take equal widths: 200 Hz is 10 of the 1000 times between the
    // ends and lands a third of the way along. The frequency must be above zero, and one outside
    // 20 Hz to 20 kHz lands outside the plot, as nothing is clamped.
    return static_cast<float>(plot::left + plot::plot_width * std::log2(hz / 20.0) / std::log2(1000.0));
}

std::string time_label(double t) {
    if (t < 60.0)
        return whole(t) + "s";
    long long minutes = static_cast<long long>(std::floor(t / 60.0));
    long long seconds = static_cast<long long>(round_half_away(std::fmod(t, 60.0)));
    // Rounding can bring the seconds up to 60, which is carried over: 119.7 splits into 1 and
    // 59.7, rounds to 1 and 60, and reads "2:00".
    if (seconds >= 60) {
        ++minutes;
        seconds -= 60;
    }
    return fmt::format("{}:{:02}", minutes, seconds);
}

} // namespace

// Maps 0..1 to a colour packed as 0xRRGGBB, blending linearly between the two stops around the
// value. Halfway to the first stop, t = 0.175 mixes 20, 25, 32 with 27, 58, 99 into 23.5, 41.5,
// 65.5, which round to 24, 42, 66, or 0x182A42.
std::uint32_t spectrogram_colour(float t) {
    struct Stop {
        float at;
        std::array<double, 3> rgb;
    };
    static constexpr std::array<Stop, 5> stops{ {
        { 0.0f, { 20, 25, 32 } },
        { 0.35f, { 27, 58, 99 } },
        { 0.6f, { 47, 109, 179 } },
        { 0.82f, { 111, 168, 238 } },
        { 1.0f, { 222, 236, 255 } },
    } };
    // Clamping would let a NaN through, and turning it into an integer is undefined, so it takes
    // the darkest colour.
    if (std::isnan(t))
        t = 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    std::size_t i = 1;
    // Stops at the last pair at the latest, so stops[i] and stops[i - 1] both exist. A value equal
    // to a stop stays in the pair below, with f = 1, and gets the stop's own colour.
    while (i + 1 < stops.size() && t > stops[i].at)
        ++i;
    const double f = static_cast<double>(t - stops[i - 1].at) / static_cast<double>(stops[i].at - stops[i - 1].at);
    std::uint32_t colour = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        const double a = stops[i - 1].rgb[c];
        const double b = stops[i].rgb[c];
        const double v = std::clamp(round_half_away(a + (b - a) * f), 0.0, 255.0);
        // Red goes in first and is pushed up by the two that follow.
        colour = (colour << 8) | static_cast<std::uint32_t>(v);
    }
    return colour;
}

std::string frequency_label(float hz) {
    if (hz < 1000.0f)
        return whole(static_cast<double>(hz));
    // Fractions are kept: 2500 gives "2.5k".
    return fmt::format("{}k", static_cast<double>(hz) / 1000.0);
}

void plot_time_axis(PlotCanvas& canvas, double start_seconds, double duration_seconds) {
    constexpr std::array<double, 8> k_steps{ 1, 2, 5, 10, 15, 30, 60, 120 };
    double step = 300.0;
    // Takes the smallest step that cuts the duration into at most 12 parts. For 100 seconds, 5
    // would give 20 parts and 10 gives 10, so the step is 10; above 1440 seconds, 12 times 120, it
    // stays at 300.
    for (const double candidate : k_steps)
        if (duration_seconds / candidate <= 12.0) {
            step = candidate;
            break;
        }
    // With an infinite end the tick loop would never stop.
    if (!std::isfinite(start_seconds) || !std::isfinite(duration_seconds))
        return;
    // Keeps the division below from being by zero; a duration of 0 still gets a tick when its
    // start falls on a step.
    const double span = std::max(duration_seconds, 0.000000001);
    // The extra microsecond keeps a tick that falls right on the end from being lost to rounding.
    const double last = start_seconds + duration_seconds + 0.000001;
    // Ticks sit on multiples of the step, not on the start, and each is computed from k so that
    // errors do not add up. Starting at 12.5 for 100 seconds with step 10, k runs from 2 to 11,
    // for ticks at 20 to 110.
    for (double k = std::ceil(start_seconds / step);; k += 1.0) {
        const double t = k * step;
        if (!(t <= last))
            break;
        const auto x = static_cast<float>(plot::left + plot::plot_width * (t - start_seconds) / span);
        canvas.draw_text(plot::other_text, time_label(t), x, 594.0f, 14.0f, 0.5f);
        canvas.fill_rect(plot::ticks, x, plot::bottom, 1.0f, 6.0f);
    }
}

void draw_spectrogram(PlotCanvas& canvas, std::string_view name, const SpectrogramGrid& grid,
                      std::string_view subtitle, double start_seconds, double duration_seconds) {
    // A grid with fewer values than its size calls for draws no cells, but axes and titles still
    // appear.
    const bool cells = grid.rows > 0 && grid.columns > 0 && grid.values.size() >= grid.rows * grid.columns;
    if (cells) {
        const double cw = plot::plot_width / static_cast<double>(grid.columns);
        const double ch = plot::plot_height / static_cast<double>(grid.rows);
        for (std::size_t r = 0; r < grid.rows; ++r) {
            // Row 0 is the lowest, so rows go up the picture while y grows downwards.
            const double y = plot::bottom - static_cast<double>(r + 1) * ch;
            const double top = round_half_away(y);
            const double bottom = std::max(round_half_away(y + ch + 0.6), top + 1.0);
            for (std::size_t c = 0; c < grid.columns; ++c) {
                const double x = plot::left + static_cast<double>(c) * cw;
                const double left = round_half_away(x);
                // The added 0.6 makes a cell reach at least to where the next one starts, so
                // rounding leaves no gaps. A cell at 100 with width 2.4 covers 100 to 103 and the
                // next starts at 102. The floor of one pixel keeps cells visible when there are
                // more columns than pixels.
                const double right = std::max(round_half_away(x + cw + 0.6), left + 1.0);
                // Values are stored row by row, in decibels. The colour call maps -72 to 0, -36 to
                // 0.5 and 0 to 1, and values outside are clamped there.
                const float value = grid.values[r * grid.columns + c];
                // Whole-pixel edges already, so fill_rect's own rounding keeps them.
                canvas.fill_rect(spectrogram_colour(value / 72.0f + 1.0f), static_cast<float>(left),
                                 static_cast<float>(top), static_cast<float>(right - left),
                                 static_cast<float>(bottom - top));
            }
        }
    }
    // Without a positive low end and a higher high end, the logarithms and the division by octaves
    // have no meaning, so the frequency labels are left out.
    if (grid.low_hz > 0.0f && grid.high_hz > grid.low_hz) {
        const double octaves = std::log2(static_cast<double>(grid.high_hz) / static_cast<double>(grid.low_hz));
        for (const float hz : k_label_hz) {
            if (hz < grid.low_hz || hz > grid.high_hz)
                continue;
            const auto y = static_cast<float>(plot::bottom
                                              - plot::plot_height * std::log2(static_cast<double>(hz) / grid.low_hz)
                                                    / octaves);
            canvas.draw_text(plot::other_text, frequency_label(hz), 68.0f, y + 5.0f, 14.0f, 1.0f);
            canvas.fill_rect(plot::ticks, 72.0f, y, 6.0f, 1.0f);
        }
    }
    canvas.draw_text(plot::other_text, "Hz", 68.0f, 80.0f, 13.0f, 1.0f);
    plot_time_axis(canvas, start_seconds, duration_seconds);
    titles(canvas, fmt::format("Spectrogram: {}", name), subtitle);
    // The colour scale: 120 strips of 2 pixels, from 930 to 1170. Dividing by 119 gives the last
    // strip exactly 1, so its ends show the colours of -72 dB and 0.
    for (int i = 0; i < 120; ++i)
        canvas.fill_rect(spectrogram_colour(std::min(static_cast<float>(i) / 119.0f, 1.0f)),
                         930.0f + 2.0f * static_cast<float>(i), 54.0f, 2.0f, 12.0f);
    canvas.draw_text(plot::other_text, "-72 dB", 922.0f, 66.0f, 13.0f, 1.0f);
    canvas.draw_text(plot::other_text, "0", 1174.0f, 66.0f, 13.0f, 0.0f);
}

std::vector<std::uint8_t> plot_spectrogram(std::string_view name, const SpectrogramGrid& grid,
                                           std::string_view subtitle, double start_seconds,
                                           double duration_seconds) {
    PlotCanvas canvas;
    draw_spectrogram(canvas, name, grid, subtitle, start_seconds, duration_seconds);
    return canvas.encode_png();
}

void draw_spectrum(PlotCanvas& canvas, std::span<const SpectrumEntry> entries, std::string_view subtitle) {
    // The curve is each signal's own level already (not a share of its
    // total): adding its RMS as well would sink a quieter signal twice.
    float highest = -200.0f;
    for (const auto& entry : entries)
        for (const auto& [hz, level] : entry.report.spectrum_curve)
            if (!std::isnan(level))
                highest = std::max(highest, level);
    // The loudest point sets the scale, rounded up to a multiple of 6: -7.3 gives a top of -6 and
    // a bottom of -66. All entries share it, so their levels can be compared.
    const double top = std::ceil(static_cast<double>(highest) / 6.0) * 6.0;
    const double bottom = top - 60.0;
    const auto level_y = [&](double level) {
        // Clamped, so parts of a curve more than 60 dB below the top run along the bottom edge.
        return static_cast<float>(plot::bottom - plot::plot_height * std::clamp((level - bottom) / 60.0, 0.0, 1.0));
    };

    for (int k = 0; k <= 5; ++k) {
        const double v = bottom + 12.0 * k;
        const float y = level_y(v);
        canvas.fill_rect(plot::grid, plot::left, y, plot::plot_width, 1.0f);
        // Labels count down from the top of the scale, from 0 to -60, and so are not the signals'
        // absolute levels.
        canvas.draw_text(plot::other_text, whole(v - top), 68.0f, y + 5.0f, 14.0f, 1.0f);
    }
    for (const float hz : k_label_hz) {
        const float x = spectrum_x(hz);
        canvas.fill_rect(plot::grid, x, plot::top, 1.0f, plot::plot_height);
        canvas.draw_text(plot::other_text, frequency_label(hz), x, 594.0f, 14.0f, 0.5f);
    }
    for (const auto& band : k_listening_bands) {
        // The geometric mean is the visual middle on a logarithmic axis: a band from 200 to 800 Hz
        // gets its name at 400. Only the lower edge gets a mark.
        const double middle = std::sqrt(static_cast<double>(band.low_hz) * static_cast<double>(band.high_hz));
        canvas.draw_text(plot::other_text, band.name, spectrum_x(middle), 106.0f, 13.0f, 0.5f);
        const auto x = static_cast<float>(round_half_away(spectrum_x(band.low_hz)));
        canvas.fill_rect(plot::ticks, x, plot::top, 1.0f, 26.0f);
    }
    canvas.fill_rect(plot::ticks, plot::left, plot::bottom, plot::plot_width, 1.0f);
    canvas.draw_text(plot::other_text, "dB", 68.0f, 80.0f, 13.0f, 1.0f);

    std::vector<std::pair<float, float>> points;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& report = entries[i].report;
        points.clear();
        for (const auto& [hz, level] : report.spectrum_curve)
            points.emplace_back(spectrum_x(hz), level_y(static_cast<double>(level)));
        // Three colours are used in turn, so a fourth entry repeats the first. The squares beside
        // the names use the same index and have to stay in step.
        canvas.draw_polyline(points, plot::series[i % 3]);
    }

    std::string names;
    for (const auto& entry : entries) {
        if (!names.empty())
            names += " / ";
        names += entry.name;
    }
    titles(canvas, "Spectrum: " + names, subtitle);

    // A single signal needs no key, as the title already names it.
    if (entries.size() >= 2) {
        float x = plot::right;
        // Laid out from the right edge leftwards, last entry first, so that the names read in
        // entry order. If the last name is 50 wide, it starts 50 before the edge, its square 68
        // before, and the next name ends 86 before.
        for (std::size_t i = entries.size(); i-- > 0;) {
            x -= canvas.text_width(entries[i].name, 15.0f);
            canvas.draw_text(plot::other_text, entries[i].name, x, 66.0f, 15.0f, 0.0f);
            canvas.fill_rect(plot::series[i % 3], x - 18.0f, 56.0f, 11.0f, 11.0f);
            x -= 36.0f;
        }
    }
}

std::vector<std::uint8_t> plot_spectrum(std::span<const SpectrumEntry> entries, std::string_view subtitle) {
    PlotCanvas canvas;
    draw_spectrum(canvas, entries, subtitle);
    return canvas.encode_png();
}

void draw_waveform_loudness(PlotCanvas& canvas, std::string_view name,
                            std::span<const std::pair<float, float>> columns, std::span<const float> loudness,
                            bool master, std::string_view subtitle, double start_seconds, double duration_seconds) {
    // Full scale lies at 88 and 336.2, silence at 212.1. An amplitude of 0.5, about -6 dB, lands
    // at 150.05, which is where the fixed lines and their labels below come from; changing this
    // means changing them too.
    const auto amplitude_y = [](float a) { return 212.1f - 124.1f * std::clamp(a, -1.0f, 1.0f); };
    canvas.fill_rect(plot::grid, plot::left, 88.0f, plot::plot_width, 1.0f);
    canvas.fill_rect(plot::grid, plot::left, 150.0f, plot::plot_width, 1.0f);
    canvas.draw_text(plot::other_text, "0", 68.0f, 93.0f, 13.0f, 1.0f);
    canvas.draw_text(plot::other_text, "-6", 68.0f, 155.05f, 13.0f, 1.0f);
    canvas.fill_rect(plot::ticks, plot::left, 212.0f, plot::plot_width, 1.0f);
    canvas.fill_rect(plot::grid, plot::left, 274.0f, plot::plot_width, 1.0f);
    canvas.fill_rect(plot::grid, plot::left, 336.0f, plot::plot_width, 1.0f);
    canvas.draw_text(plot::other_text, "-6", 68.0f, 279.15f, 13.0f, 1.0f);
    canvas.draw_text(plot::other_text, "0", 68.0f, 341.2f, 13.0f, 1.0f);
    canvas.draw_text(plot::other_text, "dBFS", 68.0f, 80.0f, 13.0f, 1.0f);

    // Counting at least one column avoids dividing by zero when there are none.
    const float w = plot::plot_width / static_cast<float>(std::max<std::size_t>(columns.size(), 1));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto [minimum, maximum] = columns[i];
        const float top = amplitude_y(maximum);
        const float bottom = amplitude_y(minimum);
        // Either side reaching 0.999 of full scale marks the column with the second series colour.
        const bool clipping = std::max(maximum, -minimum) >= 0.999f;
        // At least one pixel each way, so silence, where top and bottom coincide, still shows as a
        // thin line.
        canvas.fill_rect(clipping ? plot::series[1] : plot::series[0], plot::left + static_cast<float>(i) * w, top,
                         std::max(w, 1.0f), std::max(bottom - top, 1.0f));
    }

    float highest = -60.0f;
    // Readings of -70 or below count as silence, here and in the curve further down, so they
    // neither set the scale nor get drawn.
    for (const float value : loudness)
        if (value > -70.0f)
            highest = std::max(highest, value);
    // Keeps the -14 reference line from lying above the scale when the master is quieter than
    // that.
    if (master)
        highest = std::max(highest, -14.0f);
    // Leaves at least 3 units above the highest reading before rounding up to a multiple of 6: -14
    // becomes -11 and then -6, so the scale runs from -36 to -6.
    const double top = std::ceil((static_cast<double>(highest) + 3.0) / 6.0) * 6.0;
    const double bottom = top - 30.0;
    const auto level_y = [&](double level) {
        // The lower panel spans 372.2 to 572; on a scale from -36 to -6, a reading of -21 lands
        // halfway, at 472.1.
        return static_cast<float>(572.0 - 199.8 * std::clamp((level - bottom) / 30.0, 0.0, 1.0));
    };
    for (int k = 0; k <= 5; ++k) {
        const double v = bottom + 6.0 * k;
        const float y = level_y(v);
        canvas.fill_rect(plot::grid, plot::left, y, plot::plot_width, 1.0f);
        canvas.draw_text(plot::other_text, whole(v), 68.0f, y + 5.0f, 13.0f, 1.0f);
    }
    canvas.draw_text(plot::other_text, "LUFS", 68.0f, 364.2f, 13.0f, 1.0f);
    if (master) {
        const float y = level_y(-14.0);
        canvas.fill_rect(plot::other_text, plot::left, y, plot::plot_width, 1.0f);
        canvas.draw_text(plot::other_text, whole(-14.0) + " LUFS, streaming", plot::right, y - 6.0f, 13.0f, 1.0f);
    }
    std::vector<std::pair<float, float>> curve;
    // Each reading sits in the middle of its equal share of the width, hence the 0.5. Skipped
    // readings still take up their share, so later ones keep their place in time. With no readings
    // the loop does not run and nothing is divided by m.
    const double m = static_cast<double>(loudness.size());
    for (std::size_t i = 0; i < loudness.size(); ++i)
        if (loudness[i] > -70.0f)
            curve.emplace_back(static_cast<float>(plot::left + (static_cast<double>(i) + 0.5) * plot::plot_width / m),
                               level_y(static_cast<double>(loudness[i])));
    canvas.draw_polyline(curve, plot::series[2]);
    canvas.fill_rect(plot::ticks, plot::left, plot::bottom, plot::plot_width, 1.0f);
    plot_time_axis(canvas, start_seconds, duration_seconds);
    titles(canvas, fmt::format("Waveform and short-term loudness: {}", name), subtitle);
}

std::vector<std::uint8_t> plot_waveform_loudness(std::string_view name,
                                                 std::span<const std::pair<float, float>> columns,
                                                 std::span<const float> loudness, bool master,
                                                 std::string_view subtitle, double start_seconds,
                                                 double duration_seconds) {
    PlotCanvas canvas;
    draw_waveform_loudness(canvas, name, columns, loudness, master, subtitle, start_seconds, duration_seconds);
    return canvas.encode_png();
}

} // namespace orvella::ui
