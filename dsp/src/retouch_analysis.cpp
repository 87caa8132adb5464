/*
 * Measures recordings so that noise, clicks and clipping can be located. One part cuts the mono
 * mix into 10 ms frames and gives each a level, a pitch strength and spectral figures; the others
 * search the samples directly and return half-open ranges. Frame levels have to exist before the
 * floor and loud percentiles, which in turn decide which frames get the costlier spectral pass.
 * Click and clipping searches both finish through the same range merging, and nothing is kept
 * between calls.
 */
#include "orvella/dsp/retouch.hpp"

#include "orvella/dsp/real_fft.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvella::dsp {
namespace {

// Levels at or below this count as silence and stay out of the percentiles. It is also the answer
// when nothing lies above it.
constexpr float quiet_db = -110.0f;
constexpr float clip_floor = 0.5011872f; // -6 dBFS

// floor(rate * num / den) without the rounding of a decimal fraction.
std::uint64_t rate_share(std::uint32_t rate, std::uint64_t num, std::uint64_t den) noexcept {
    return static_cast<std::uint64_t>(rate) * num / den;
}

// Returns 1 for both 0 and 1, and n itself when n is already a power of two.
std::size_t next_power_of_two(std::size_t n) noexcept {
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Divides by n and not by n - 1, so the window starts at 0, peaks at n/2 and would reach 0 again
// only at the sample after its end.
std::vector<float> periodic_hann(std::size_t n) {
    std::vector<float> w(n);
    for (std::size_t j = 0; j < n; ++j)
        w[j] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(j) /
                                                       static_cast<double>(n)));
    return w;
}

// Three consecutive samples at or above q somewhere in x.
template <typename Value>
bool has_held_peak(std::span<const float> x, float q, Value magnitude) {
    int run = 0;
    for (float v : x) {
        // NaN fails the comparison and so breaks the run.
        run = magnitude(v) >= q ? run + 1 : 0;
        if (run >= 3)
            return true;
    }
    return false;
}

float peak_of(std::span<const float> x) {
    float peak = 0.0f;
    for (float v : x)
        if (std::abs(v) > peak) // NaN never compares greater
            peak = std::abs(v);
    return peak;
}

} // namespace

// As long as the longest channel. The divisor is always the full channel count, so where one of
// two channels has ended, a sample of 1.0 in the other becomes 0.5.
std::vector<float> mono_mix(std::span<const std::vector<float>> channels) {
    std::size_t n = 0;
    for (const auto& c : channels)
        n = std::max(n, c.size());
    std::vector<float> out(n, 0.0f);
    if (channels.empty())
        return out;
    for (std::size_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (const auto& c : channels)
            if (i < c.size())
                sum += c[i];
        out[i] = sum / static_cast<float>(channels.size());
    }
    return out;
}

// Picks an existing level without interpolating. With 50 usable levels, a fraction of 0.08 gives
// floor(3.92) = index 3, and 0.98 gives index 48. NaN fails the test against quiet_db, so it never
// reaches the sort, whose ordering it would break.
float percentile_db(std::span<const float> levels, float fraction) {
    std::vector<float> above;
    above.reserve(levels.size());
    for (float v : levels)
        if (v > quiet_db)
            above.push_back(v);
    if (above.empty())
        return quiet_db;
    std::sort(above.begin(), above.end());
    const float at = std::floor(fraction * static_cast<float>(above.size() - 1));
    const std::size_t index = std::min<std::size_t>(saturate_u64(static_cast<double>(at)), above.size() - 1);
    return above[index];
}

// Sorting by start means each range needs comparing only with the last one kept. With a gap of
// 480, {0, 100} and {580, 600} become {0, 600}, while a start of 581 would stay separate. The
// length limit applies after joining, so a cluster of short ranges can be dropped as a whole.
std::vector<SampleRange> merge_ranges(std::vector<SampleRange> ranges, std::uint64_t gap, std::uint64_t max_len) {
    std::sort(ranges.begin(), ranges.end(), [](const SampleRange& a, const SampleRange& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::vector<SampleRange> out;
    for (const SampleRange& r : ranges) {
        // Saturating addition keeps an end near the largest value from wrapping round and missing
        // the join.
        if (!out.empty() && saturating_add(out.back().end, gap) >= r.start)
            out.back().end = std::max(out.back().end, r.end);
        else
            out.push_back(r);
    }
    // Testing for empty or reversed ranges first keeps the unsigned subtraction from wrapping.
    std::erase_if(out, [&](const SampleRange& r) { return r.end <= r.start || r.end - r.start > max_len; });
    return out;
}

// Flags 0, 1, 1, 0, 1 give {1, 3} and {4, 5}; the end is one past the last flag set, even when the
// run reaches the end of the input.
std::vector<SampleRange> flag_runs(std::span<const std::uint8_t> flags) {
    std::vector<SampleRange> out;
    std::size_t i = 0;
    while (i < flags.size()) {
        if (flags[i] == 0) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < flags.size() && flags[i] != 0)
            ++i;
        out.push_back({ start, i });
    }
    return out;
}

// Collects the levels of frames in [from, to) that stand more than 3 dB above the floor without
// being clearly pitched and loud. With loud_db at -20, a frame of periodicity above 0.65 is left
// out once it exceeds -46 dB. The upper bound is cut to the frames that exist.
std::vector<float> background_frames(const RetouchFrames& frames, std::uint64_t from, std::uint64_t to) {
    std::vector<float> out;
    const std::uint64_t end = std::min<std::uint64_t>(to, frames.levels_db.size());
    for (std::uint64_t i = from; i < end; ++i) {
        const float level = frames.levels_db[i];
        const bool voiced_and_loud =
            i < frames.periodicity.size() && frames.periodicity[i] > 0.65f && level > frames.loud_db - 26.0f;
        if (level > frames.floor_db + 3.0f && !voiced_and_loud)
            out.push_back(level);
    }
    return out;
}

RetouchFrames analyze_retouch_frames(std::span<const std::vector<float>> channels, std::uint32_t rate) {
    RetouchFrames out;
    const std::vector<float> m = mono_mix(channels);
    const std::size_t n = m.size();
    const std::size_t hop = std::max<std::size_t>(1, rate_share(rate, 1, 100));
    // Rounds up so that a partial last hop still gets a frame: 1000 samples with a hop of 480 make
    // three.
    const std::size_t frames = (n + hop - 1) / hop;
    out.hop = hop;
    out.length = n;
    out.rate = rate;
    out.levels_db.assign(frames, -130.0f);
    out.periodicity.assign(frames, 0.0f);
    out.flatness.assign(frames, 1.0f);
    out.centroid_hz.assign(frames, 0.0f);
    out.high_share.assign(frames, 0.0f);

    for (std::size_t k = 0; k < frames; ++k) {
        // Two hops centred on the frame's middle. At 48000 Hz frame 1 covers 240 to 1200; frame 0
        // starts at 0, as the subtraction would wrap.
        const std::size_t start = k * hop >= hop / 2 ? k * hop - hop / 2 : 0;
        const std::size_t end = std::min(start + 2 * hop, n);
        if (start >= end)
            continue;
        double sum = 0.0;
        for (std::size_t i = start; i < end; ++i)
            sum += static_cast<double>(m[i]) * static_cast<double>(m[i]);
        const double mean = sum / static_cast<double>(end - start);
        // The lower bound of 1e-13 turns digital silence into -130 dB, the same value the frames
        // start with, and avoids the logarithm of zero.
        out.levels_db[k] = static_cast<float>(10.0 * std::log10(std::max(mean, 1e-13)));
    }
    out.floor_db = percentile_db(out.levels_db, 0.08f);
    out.loud_db = percentile_db(out.levels_db, 0.98f);
    if (frames == 0)
        return out;

    // At 48000 Hz, 21 ms is 1008 samples, rounded up to 1024.
    const std::size_t spectrum_size =
        next_power_of_two(std::max<std::size_t>(rate_share(rate, 21, 1000), 64));
    const std::vector<float> window = periodic_hann(spectrum_size);
    const double bin_hz = static_cast<double>(rate) / static_cast<double>(spectrum_size);

    // Pitch is sought in a signal averaged down in blocks of g samples: 48000 Hz uses 4 and gives
    // 12000, 44100 uses 3 and gives 14700. Rates below 12000 keep every sample.
    const std::size_t g = std::max<std::size_t>(1, rate / 12000);
    std::vector<float> d((n + g - 1) / g);
    for (std::size_t i = 0; i < d.size(); ++i) {
        const std::size_t a = i * g, b = std::min(a + g, n);
        double sum = 0.0;
        for (std::size_t j = a; j < b; ++j)
            sum += m[j];
        d[i] = static_cast<float>(sum / static_cast<double>(b - a));
    }
    const std::uint32_t rate_d = rate / static_cast<std::uint32_t>(g);
    const std::size_t pitch_size = std::max<std::size_t>(64, next_power_of_two(rate_share(rate_d, 43, 1000)));
    const std::vector<float> pitch_window = periodic_hann(pitch_size);
    // The lags span pitches from about 1000 Hz down to 60 Hz, which at 12000 Hz means 12 to 200
    // samples. The cap at pitch_size - 1 keeps the divisor pitch_size - lag above zero.
    const std::size_t lag_min = std::max<std::size_t>(2, rate_d / 1000);
    const std::size_t lag_max = std::min<std::size_t>(rate_d / 60, pitch_size - 1);

    RealFft spectrum(spectrum_size);
    // Twice the window length, with the second half zero, so that the circular correlation of the
    // transform does not fold the end of the window onto its start.
    RealFft autocorrelation(2 * pitch_size);
    // Quiet frames are skipped only if loud and floor lie more than 12 dB apart. Skipped frames
    // keep their starting values, flatness 1 and periodicity 0.
    const bool skip_quiet = out.loud_db - 12.0f > out.floor_db;
    for (std::size_t k = 0; k < frames; ++k) {
        if (skip_quiet && out.levels_db[k] < out.floor_db + 3.0f)
            continue;
        const std::size_t c = k * hop + hop / 2;

        const std::size_t start = c - std::min(c, spectrum_size / 2);
        auto x = spectrum.time();
        for (std::size_t j = 0; j < spectrum_size; ++j)
            x[j] = start + j < n ? m[start + j] * window[j] : 0.0f;
        spectrum.forward();
        const auto bins = spectrum.bins();
        double total = 0.0, centroid = 0.0, high = 0.0, log_sum = 0.0, band_sum = 0.0;
        std::size_t count = 0;
        for (std::size_t b = 1; b <= spectrum_size / 2; ++b) {
            const double f = static_cast<double>(b) * bin_hz;
            const double re = bins[b].real(), im = bins[b].imag();
            // The tiny offset keeps the logarithm finite and the total above zero for silent
            // frames.
            const double p = re * re + im * im + 1e-20;
            total += p;
            centroid += f * p;
            if (f > 5000.0)
                high += p;
            if (f >= 100.0 && f < 8000.0) {
                log_sum += std::log(p);
                band_sum += p;
                ++count;
            }
        }
        out.centroid_hz[k] = static_cast<float>(centroid / total);
        out.high_share[k] = static_cast<float>(high / total);
        // Geometric mean over arithmetic mean of the band's powers. Equal powers give 1, while
        // powers of 1 and 4 give 2 / 2.5 = 0.8, and a few strong tones push it towards 0.
        if (count > 0)
            out.flatness[k] = static_cast<float>(std::exp(log_sum / static_cast<double>(count)) /
                                                 (band_sum / static_cast<double>(count)));

        const std::size_t cd = c / g;
        const std::size_t u = cd < pitch_size / 2 ? 0 : cd - pitch_size / 2;
        auto y = autocorrelation.time();
        for (std::size_t l = 0; l < pitch_size; ++l)
            y[l] = u + l < d.size() ? d[u + l] * pitch_window[l] : 0.0f;
        // Must be repeated for each frame, because the inverse transform below overwrites this
        // same buffer.
        std::fill(y.begin() + static_cast<std::ptrdiff_t>(pitch_size), y.end(), 0.0f);
        autocorrelation.forward();
        // The inverse transform of the power spectrum is the autocorrelation. Its missing scale
        // factor cancels in the division by r[0].
        for (auto& bin : autocorrelation.bins())
            bin = { bin.real() * bin.real() + bin.imag() * bin.imag(), 0.0f };
        autocorrelation.inverse();
        const auto r = autocorrelation.time();
        if (r[0] > 0.0f && lag_max >= lag_min) {
            double best = -std::numeric_limits<double>::infinity();
            for (std::size_t lag = lag_min; lag <= lag_max; ++lag) {
                // Makes up for the shrinking overlap at longer lags: with 1024 samples, lag 200 is
                // raised by 1024 / 824, about 1.24.
                const double rho = static_cast<double>(r[lag]) / static_cast<double>(r[0]) *
                                   static_cast<double>(pitch_size) / static_cast<double>(pitch_size - lag);
                if (rho > best)
                    best = rho;
            }
            out.periodicity[k] = static_cast<float>(std::clamp(best, 0.0, 1.0));
        }
    }
    return out;
}

std::vector<SampleRange> find_clicks(std::span<const std::vector<float>> channels, std::uint32_t rate,
                                     float sensitivity) {
    const std::vector<float> m = mono_mix(channels);
    const std::size_t n = m.size();
    if (n < 3)
        return {};
    std::vector<float> c(n, 0.0f);
    // The second difference is zero on a straight line and large at a sudden jump; a lone spike of
    // 0.1 gives 0.1, 0.2, 0.1.
    for (std::size_t i = 2; i < n; ++i)
        c[i] = std::abs(m[i] - 2.0f * m[i - 1] + m[i - 2]);
    // Running sums let the mean of any stretch be read with one subtraction, so the block around
    // each sample costs the same whatever its length. Callers of mean must pass a < b.
    std::vector<double> sums(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + static_cast<double>(c[i]);
    const auto mean = [&](std::size_t a, std::size_t b) {
        return (sums[b] - sums[a]) / static_cast<double>(b - a);
    };

    const std::size_t block = std::max<std::size_t>(32, rate_share(rate, 1, 100));
    const double s = std::isnan(sensitivity) ? 0.0 : std::clamp(static_cast<double>(sensitivity), 0.0, 1.0);
    // The factor by which a sample must exceed its surroundings: 22 at sensitivity 0, 16 at 0.5
    // and 10 at 1. NaN counts as 0, the strictest setting.
    const double ratio = 22.0 - 12.0 * s;
    const float peak = peak_of(m);
    const float q = 0.999f * peak;
    const bool near_clipped = peak > clip_floor && has_held_peak(m, q, [](float v) { return std::abs(v); });
    const float guard = 0.98f * q;

    const std::size_t spread = std::max<std::size_t>(2, rate_share(rate, 3, 10000));
    std::vector<SampleRange> ranges;
    for (std::size_t i = 2; i < n; ++i) {
        // Written as a negation so that NaN is rejected too.
        if (!(c[i] > 0.002f))
            continue;
        const std::size_t a = i > block ? i - block : 0;
        if (!(static_cast<double>(c[i]) > ratio * mean(a, std::min(i + block, n))))
            continue;
        // The corners of flattened peaks also give large second differences, so candidates within
        // three samples of the peak level are left out once the material looks clipped.
        if (near_clipped) {
            bool by_clip = false;
            for (std::size_t j = i > 3 ? i - 3 : 0; j < std::min(i + 4, n) && !by_clip; ++j)
                by_clip = std::abs(m[j]) >= guard;
            if (by_clip)
                continue;
        }
        ranges.push_back({ i > spread ? i - spread : 0, std::min(i + 1 + spread, n) });
    }
    // At 48000 Hz, hits up to 24 samples apart join, and anything longer than 144 samples is no
    // longer taken for a click.
    ranges = merge_ranges(std::move(ranges), rate_share(rate, 5, 10000), rate_share(rate, 3, 1000));

    const std::size_t before_span = rate_share(rate, 12, 1000);
    const std::size_t after_span = rate_share(rate, 3, 1000);
    // Compares activity before and after each range and drops it when the later mean reaches three
    // times the earlier one plus 0.0002, as at the onset of a sound that carries on. The spread on
    // both sides keeps the click itself out of the means. A range with nothing after it is kept.
    std::erase_if(ranges, [&](const SampleRange& r) {
        const std::size_t s0 = r.start, e0 = r.end;
        const std::size_t a = s0 > before_span ? s0 - before_span : 0;
        const std::size_t b = std::min(s0 > spread ? s0 - spread : 0, n);
        const double before = a < b ? 3.0 * mean(a, b) + 0.0002 : 0.0002;
        const std::size_t a2 = std::min(e0 + spread, n), b2 = std::min(e0 + after_span, n);
        const double after = a2 < b2 ? mean(a2, b2) : 0.0;
        return !(before > after);
    });
    return ranges;
}

// Judges each channel against its own peak, so a quieter channel is not hidden by a louder one. A
// peak of 0.8 sets the threshold at 0.7992, and three consecutive samples on one side of zero are
// needed.
std::vector<SampleRange> find_clipped_runs(std::span<const std::vector<float>> channels) {
    std::vector<SampleRange> ranges;
    for (const auto& x : channels) {
        const float peak = peak_of(x);
        const float q = 0.999f * peak;
        if (!(peak > clip_floor) || !has_held_peak(x, q, [](float v) { return std::abs(v); }))
            continue;
        std::size_t i = 0;
        while (i < x.size()) {
            if (!(std::abs(x[i]) >= q)) {
                ++i;
                continue;
            }
            // The sign is fixed at the start of a run, so a swing from one extreme straight to the
            // other begins a new run instead of lengthening this one.
            const bool positive = x[i] > 0.0f;
            const std::size_t start = i;
            while (i < x.size() && std::abs(x[i]) >= q && (x[i] > 0.0f) == positive)
                ++i;
            if (i - start >= 3)
                ranges.push_back({ start, i });
        }
    }
    // Also unites overlapping ranges from different channels. The gap is 480 samples at any rate,
    // and there is no upper length, so long clipped passages survive.
    return merge_ranges(std::move(ranges), 480, std::numeric_limits<std::uint64_t>::max());
}

} // namespace orvella::dsp
