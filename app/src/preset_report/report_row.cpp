/*
 * Turns a pair of renders into one fixed-width text row. The sound render is compared with its
 * source through the shared audio analysis, band by band, and its tail is timed; the tone render
 * is cut into short windows, zero crossings and harmonics to get level movement, pitch and
 * distortion. Small helpers format and pad the numbers, and the print functions write the finished
 * line. The header and row builders must keep the same columns, widths and band order, because
 * nothing ties them together but the text they produce.
 */
#include "preset_report/report_row.hpp"

#include "orvella/dsp/audio_report.hpp"

#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <compare>

namespace orvella::app {

namespace {

constexpr std::size_t k_skip = 48000; // the first second of the tone is left out
// 10 ms windows taken every 2.5 ms, so the level is sampled 400 times a second. A window spans
// about 4.4 periods of 440 Hz, enough to smooth out the wave itself.
constexpr std::size_t k_window = 480;
constexpr std::size_t k_hop = 120;
constexpr std::size_t k_tail_block = 2400;

/** A number with `decimals`, the sign when `plus`, right-aligned in
    `width`; not-a-number and the infinities as "NaN", "inf", "-inf". */
std::string number(float value, int decimals, std::size_t width, bool plus = false) {
    std::string text;
    if (std::isnan(value))
        text = "NaN";
    else if (std::isinf(value))
        text = value < 0 ? "-inf" : (plus ? "+inf" : "inf");
    else
        text = plus ? fmt::format("{:+.{}f}", value, decimals) : fmt::format("{:.{}f}", value, decimals);
    // Text wider than `width` is not cut: "-123.4" in a 5-wide column takes 6 and pushes the rest
    // of the line right.
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

/** The text's first `limit` characters (Unicode scalar values), padded with
    spaces to `width` characters: fmt's width counts display columns. */
std::string column(std::string_view text, std::size_t width, std::size_t limit = std::string_view::npos) {
    std::size_t scalars = 0;
    std::size_t at = 0;
    while (at < text.size() && scalars < limit) {
        utf8proc_int32_t code = 0;
        const auto used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                           static_cast<utf8proc_ssize_t>(text.size() - at), &code);
        // An invalid byte gives a negative count; it is stepped over alone and counted as one
        // character, so the loop moves on with any input.
        at += used > 0 ? static_cast<std::size_t>(used) : 1;
        ++scalars;
    }
    std::string out(text.substr(0, at));
    if (scalars < width)
        out.append(width - scalars, ' ');
    return out;
}

// Pads by bytes, which equals characters for the ASCII words it is given.
std::string right(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width)
        out.insert(0, width - out.size(), ' ');
    return out;
}

/** The rank r (n - 1), in f32, rounded half away from zero. */
std::size_t rank(float r, std::size_t n) {
    // Needs n of at least 1, or n - 1 wraps. With r = 0.5 and n = 4, 1.5 rounds to 2, so the
    // median of an even count is the upper of the middle two.
    const float at = std::round(r * static_cast<float>(n - 1));
    return std::min(static_cast<std::size_t>(std::max(at, 0.0f)), n - 1);
}

// A total order gives NaN a fixed place, positive NaN after +inf and negative NaN before -inf.
// Plain `<` on data holding NaN would break what the sort requires.
void sort_total(std::vector<float>& values) {
    std::ranges::sort(values, [](float a, float b) { return std::strong_order(a, b) < 0; });
}

// `count` is the number of samples summed, over both channels. `floor` keeps log10 away from zero:
// 1e-20 makes silence read -200 dB.
float level_db(double energy, double count, double floor) {
    return static_cast<float>(10.0 * std::log10(std::max(energy / count, floor)));
}

/** The level of the spectrum point nearest to `hz` on a log scale, the
    earlier on ties; -200 for an empty spectrum. */
float nearest_level(const std::vector<std::pair<float, float>>& spectrum, float hz) {
    float level = -200.0f;
    float best = std::numeric_limits<float>::infinity();
    for (const auto& [f, db] : spectrum) {
        // A point at 0 Hz has an infinite distance, which is not below the starting `best`, so it
        // is never chosen.
        const float distance = std::fabs(std::log(f / hz));
        if (distance < best) {
            best = distance;
            level = db;
        }
    }
    return level;
}

// Finds the period at which the level curve repeats, by autocorrelation, and returns it in Hz; 0
// means no clear period. Movement of 0.5 dB or less is not searched, and the negated test turns
// away a NaN depth too.
float rate_of_movement(const std::vector<float>& levels, float depth) {
    const std::size_t n = levels.size();
    if (n == 0 || !(depth > 0.5f))
        return 0.0f;
    double mean = 0.0;
    for (const float v : levels)
        mean += v;
    mean /= static_cast<double>(n);
    std::vector<double> c(n);
    double w = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        c[i] = levels[i] - mean;
        w += c[i] * c[i];
    }
    if (!(w > 0.0))
        return 0.0f;
    // Scaled by the energy of the whole curve, so lag 0 would give 1. Longer lags sum fewer
    // products and come out smaller, which favours the true period over its multiples.
    const auto r = [&](std::size_t lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i + lag < n; ++i)
            sum += c[i] * c[i + lag];
        return sum / w;
    };
    std::size_t lag = 2;
    // Past the first dip, so the peak at lag 0 is not taken for the period.
    if (n >= 6) {
        while (r(lag) > 0.0) {
            ++lag;
            // No dip within half the curve means a slow drift and no countable cycle.
            if (lag >= n / 2)
                return 0.0f;
        }
    }
    double best_r = 0.0;
    std::size_t best_lag = 0;
    // Stops at half the curve, so a period must fit about twice. With 1197 windows (192000 frames)
    // the longest lag is 597, or about 0.67 Hz.
    for (std::size_t j = lag; j < n / 2; ++j)
        if (const double v = r(j); v > best_r) {
            best_r = v;
            best_lag = j;
        }
    // A weak peak is treated as noise. Passing this test also means best_lag was set, so the
    // division below cannot be by zero.
    if (!(best_r > 0.3))
        return 0.0f;
    // A lag of 80 hops is 9600 frames, which gives 5 Hz.
    return 48000.0f / static_cast<float>(best_lag * k_hop);
}

} // namespace

// Takes a copy because it sorts, leaving the caller's time order intact. For 101 values it is
// values[98] - values[2], so a few outliers at either end do not count.
float percentile_spread(std::vector<float> values) {
    if (values.empty())
        return 0.0f;
    sort_total(values);
    return values[rank(0.98f, values.size())] - values[rank(0.02f, values.size())];
}

float report_tail(const StereoBuffer& render, std::size_t source_frames) {
    const std::size_t n = source_frames;
    const std::size_t length = std::min(render.left.size(), render.right.size());
    // Below the -200 dB that silence reads, so with no source frames no block is quiet enough and
    // the whole render counts as tail.
    float reference = -230.0f;
    if (n > 0) {
        // The reference is the render's own level over the source's last second, not the level of
        // the dry source. The render must hold at least `source_frames` frames on each side. At
        // -20 dB there, the tail ends at the first block below -50 dB.
        const std::size_t count = std::min<std::size_t>(n, 48000);
        double sum = 0.0;
        for (std::size_t i = n - count; i < n; ++i)
            sum += static_cast<double>(render.left[i]) * render.left[i] +
                   static_cast<double>(render.right[i]) * render.right[i];
        reference = level_db(sum, 2.0 * static_cast<double>(count), 1e-20) - 30.0f;
    }
    // The answer when no block falls below the reference. The min keeps the unsigned subtraction
    // from wrapping.
    std::size_t frames = length - std::min(n, length);
    for (std::size_t b = n; b + k_tail_block <= length; b += k_tail_block) {
        double sum = 0.0;
        for (std::size_t i = b; i < b + k_tail_block; ++i)
            sum += static_cast<double>(render.left[i]) * render.left[i] +
                   static_cast<double>(render.right[i]) * render.right[i];
        if (level_db(sum, 4800.0, 1e-20) < reference) {
            // The quiet block itself is not counted: if the third one is quiet, frames is 4800 and
            // the result 0.20.
            frames = b - n;
            break;
        }
    }
    // Twice the seconds, as the column has always counted it.
    return static_cast<float>(frames) * 2.0f / 48000.0f;
}

// Measures the steady part of the tone render. When it has no more than the skipped second, the
// loops do not run, the values stay 0 and only the distortion becomes NaN.
ToneValues tone_values(const StereoBuffer& tone, const StereoBuffer& render) {
    ToneValues out;
    // Taken from the left channels; the right ones are read over the same range and must be as
    // long.
    const std::size_t m = std::min(tone.left.size(), render.left.size());
    if (m > k_skip) {
        const double k = static_cast<double>(m - k_skip);
        double rendered = 0.0;
        double given = 0.0;
        for (std::size_t i = k_skip; i < m; ++i) {
            rendered += static_cast<double>(render.left[i]) * render.left[i] +
                        static_cast<double>(render.right[i]) * render.right[i];
            given += static_cast<double>(tone.left[i]) * tone.left[i] +
                     static_cast<double>(tone.right[i]) * tone.right[i];
        }
        // Both levels share the divisor, so their difference is the gain. The tone reads about
        // -15.05 dB, so a silent render gives about -184.9.
        out.gain = level_db(rendered, 2.0 * k, 1e-20) - level_db(given, 2.0 * k, 1e-20);
    }

    std::vector<float> levels;
    std::vector<float> pans;
    for (std::size_t start = k_skip; start + k_window <= m; start += k_hop) {
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t i = start; i < start + k_window; ++i) {
            left += render.left[i] * render.left[i];
            right += render.right[i] * render.right[i];
        }
        // The floor holds a silent side at -120 dB, so the spreads below stay finite for silence.
        const float l = 10.0f * std::log10(std::max(left / 480.0f, 1e-12f));
        const float r = 10.0f * std::log10(std::max(right / 480.0f, 1e-12f));
        // Averages the power of both sides, not their decibels, so a sound swinging from side to
        // side at constant power shows pan movement but no depth.
        levels.push_back(10.0f * std::log10(0.5f * (std::pow(10.0f, l / 10.0f) + std::pow(10.0f, r / 10.0f))));
        // Only the spread of this difference is reported, so a fixed pan position reads 0.
        pans.push_back(l - r);
    }
    out.depth = percentile_spread(levels);
    out.pan = percentile_spread(pans);
    out.hz = rate_of_movement(levels, out.depth);

    std::vector<float> crossings;
    for (std::size_t i = k_skip; i + 1 < m; ++i) {
        const float a = render.left[i];
        const float b = render.left[i + 1];
        // Upward crossings of the left channel, placed between samples on a straight line: a =
        // -0.1 and b = 0.3 add 0.25 of a frame. The signs make a - b negative, never zero.
        if (a < 0.0f && b >= 0.0f)
            crossings.push_back(static_cast<float>(i) + a / (a - b));
    }
    std::vector<float> cents;
    for (std::size_t k = 0; 11 * (k + 1) < crossings.size(); ++k) {
        // Timing 11 periods at once evens out crossing errors. 528000 is 11 x 48000: at 440 Hz
        // they span 1200 frames, giving 440 and so 0 cents. At least 12 crossings are needed for
        // one value.
        const float frequency = 528000.0f / (crossings[11 * (k + 1)] - crossings[11 * k]);
        if (frequency > 20.0f)
            cents.push_back(1200.0f * std::log2(frequency / 440.0f));
    }
    out.wobble = percentile_spread(cents);
    if (!cents.empty()) {
        // The spread above sorted its own copy, so the median needs its own sort.
        sort_total(cents);
        out.shift = cents[rank(0.5f, cents.size())];
    }

    if (m <= k_skip) {
        out.thd = std::numeric_limits<float>::quiet_NaN();
    } else {
        const double count = static_cast<double>(m - k_skip);
        std::array<double, 8> re{};
        std::array<double, 8> im{};
        // The 440 Hz tone's phase step per frame, 2 pi 440 / 48000; harmonic h + 1 uses that
        // multiple of it.
        constexpr double w1 = 0.05759586531581288;
        for (std::size_t n = 0; n < m - k_skip; ++n) {
            const double t = static_cast<double>(n);
            // A Hann window fades both ends, so a cut in mid-period does not leak the strong first
            // harmonic into the others.
            const double x = render.left[k_skip + n] * (0.5 - 0.5 * std::cos(2.0 * M_PI * t / count));
            for (std::size_t h = 0; h < 8; ++h) {
                const double w = static_cast<double>(h + 1) * w1;
                re[h] += x * std::cos(t * w);
                im[h] += x * std::sin(t * w);
            }
        }
        std::array<float, 8> amplitude{};
        // The window averages 0.5 and a sine against its own frequency gives another half, so a
        // sine of amplitude A sums to A x count / 4; the factor undoes this.
        for (std::size_t h = 0; h < 8; ++h)
            amplitude[h] = static_cast<float>(std::sqrt(re[h] * re[h] + im[h] * im[h]) * 4.0 / count);
        float harmonics = 0.0f;
        for (std::size_t h = 1; h < 8; ++h)
            harmonics += amplitude[h] * amplitude[h];
        // Harmonics are summed as power. Together 0.001 against a first of 0.1 gives -40 dB. The
        // floors prevent a division by zero and hold a pure tone at -120 dB.
        out.thd = 20.0f * std::log10(std::max(std::sqrt(harmonics) / std::max(amplitude[0], 1e-9f), 1e-6f));
    }
    return out;
}

std::string report_header_text() {
    std::string bands;
    // These labels stand for k_report_bands and must follow its order and number.
    for (const int hz : { 50, 100, 200, 400, 800 })
        bands += right(std::to_string(hz), 5) + ' ';
    // The shortest text that reads back as the same float.
    for (const float khz : { 1.6f, 3.15f, 6.3f, 10.0f, 16.0f })
        bands += right(fmt::format("{}k", khz), 5) + ' ';
    bands.pop_back();
    std::string line = column("preset", 38) + ' ' + column("source", 9);
    for (const char* word : { "LUFS", "dLU", "dBTP" })
        line += ' ' + right(word, 6);
    for (const char* word : { "dCrst", "corr", "S/M" })
        line += ' ' + right(word, 5);
    line += " | " + bands + " | " + right("tail", 5) + " | tone:";
    for (const char* word : { "gain", "depth", "Hz", "pan", "wobbl", "shift", "THD" })
        line += ' ' + right(word, 5);
    return line + " | meters\n";
}

std::string report_row_text(std::string_view preset, std::string_view sound, const StereoBuffer& source,
                            const PresetRender& render, const StereoBuffer& tone, const StereoBuffer& tone_render) {
    const std::size_t n = source.left.size();
    const dsp::AudioReport dry = dsp::analyze_audio_report(source.left, source.right, k_render_rate);
    // The tail is cut off so that both reports cover the same length; each side of the render must
    // have at least n frames.
    const dsp::AudioReport wet = dsp::analyze_audio_report(std::span(render.audio.left).first(n),
                                                           std::span(render.audio.right).first(n), k_render_rate);
    // A missing loudness counts as -99 on both sides, so dLU is 0 when neither has one.
    const float lufs = wet.integrated_lufs.value_or(-99.0f);
    const float dlu = lufs - dry.integrated_lufs.value_or(-99.0f);
    const float dcrest = wet.crest_db - dry.crest_db;
    const float corr = wet.correlation.value_or(0.0f);
    const float side = wet.side_to_mid_db ? std::max(*wet.side_to_mid_db, -99.0f) : -99.0f;

    std::string bands;
    for (const float hz : k_report_bands) {
        if (!bands.empty())
            bands += ' ';
        const float d = nearest_level(dry.third_octaves, hz);
        // Shifted by the change of the whole level: the spectrum is of the total.
        const float w = nearest_level(wet.third_octaves, hz) + (wet.rms_dbfs - dry.rms_dbfs);
        // A band nearly empty both before and after prints a dot, as its difference would mean
        // nothing. The clamp keeps the rest within 5 characters, such as "+99.0".
        bands += d < -85.0f && w < -85.0f ? std::string("    .") : number(std::clamp(w - d, -99.0f, 99.0f), 1, 5, true);
    }
    const float tail = report_tail(render.audio, n);
    const ToneValues t = tone_values(tone, tone_render);

    std::string meters;
    for (const MeterSummary& m : render.meters) {
        if (!meters.empty())
            meters += ", ";
        // Reads as "name -6.0..0.0~-2.1": lowest, highest, then mean. Width 0 means no padding,
        // and the varying length is why meters come last.
        meters += m.name + ' ' + number(m.min, 1, 0) + ".." + number(m.max, 1, 0) + '~' + number(m.mean, 1, 0);
    }

    // The preset name is both padded and cut to 38 characters; the sound name is only padded, so
    // one longer than 9 shifts the row.
    std::string line = column(preset, 38, 38) + ' ' + column(sound, 9) + ' ' + number(lufs, 1, 6) + ' ' +
                       number(dlu, 1, 6, true) + ' ' + number(wet.true_peak_dbtp, 1, 6) + ' ' +
                       number(dcrest, 1, 5, true) + ' ' + number(corr, 2, 5) + ' ' + number(side, 0, 5) + " | " +
                       bands + " | " + number(tail, 2, 5) + " | tone: " + number(t.gain, 1, 5, true) + ' ' +
                       number(t.depth, 1, 5) + ' ' + number(t.hz, 2, 5) + ' ' + number(t.pan, 1, 5) + ' ' +
                       number(t.wobble, 0, 5) + ' ' + number(t.shift, 0, 5, true) + ' ' + number(t.thd, 0, 5) +
                       " | " + meters + "\n";
    return line;
}

void print_report_header(std::FILE* out) {
    const std::string text = report_header_text();
    std::fwrite(text.data(), 1, text.size(), out);
}

void print_report_row(std::FILE* out, std::string_view preset, std::string_view sound, const StereoBuffer& source,
                      const PresetRender& render, const StereoBuffer& tone, const StereoBuffer& tone_render) {
    const std::string text = report_row_text(preset, sound, source, render, tone, tone_render);
    std::fwrite(text.data(), 1, text.size(), out);
}

} // namespace orvella::app
