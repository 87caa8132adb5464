/*
 * Measures a stereo track for mix preparation: its levels, resonances, sibilance, plosives and
 * pitch, plus a loud excerpt. The channels are averaged to mono and cut into 10 ms windows, whose
 * levels give the loud reference that decides which windows count as active. The detectors share
 * that window grid, so index i means the same 10 ms in the window levels and in the band
 * envelopes. The 400 ms levels must be ready before the excerpt, which picks its sections from
 * them.
 */
#include "orvella/dsp/prepare_analysis.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/dsp/yin_period.hpp"
#include "prepare/prepare_filters.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

using prepare_detail::band_pass_q5;
using prepare_detail::butterworth;

// The floor turns silence into -180 dB instead of minus infinity.
float level_db(double amplitude) noexcept {
    return static_cast<float>(20.0 * std::log10(std::max(amplitude, 1e-9)));
}

/** Ascending by the total order of floats, so a stray NaN cannot break the sort. */
void sort_total(std::vector<float>& v) {
    // As integers, negative floats sort backwards; flipping their lower 31 bits puts -2 below -1
    // again. A plain < on floats would break the ordering std::sort requires as soon as a NaN
    // turned up.
    const auto key = [](float f) {
        const auto bits = std::bit_cast<std::int32_t>(f);
        return bits < 0 ? bits ^ 0x7fffffff : bits;
    };
    std::sort(v.begin(), v.end(), [&](float a, float b) { return key(a) < key(b); });
}

/** Fills out[1 .. max_lag + 1] with the cumulative-mean-normalised difference
    of the 1024 samples at x against themselves shifted by each lag; out[0]
    is 1 and the rest of out stays 1. Four lags run side by side, each sum in
    its own order, so the result is the plain loop's. */
void normalised_difference(const float* x, std::size_t max_lag, std::array<float, 1024>& out) {
    // Reads x up to index 1024 + max_lag, and max_lag may be at most 1022, since index max_lag + 1
    // must fit the 1024 entries of out and diff.
    constexpr std::size_t span = 1024;
    out.fill(1.0f);
    std::array<double, 1024> diff {};
    std::size_t tau = 1;
    for (; tau + 3 <= max_lag + 1; tau += 4) {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (std::size_t j = 0; j < span; ++j) {
            const double a = x[j];
            const double e0 = a - x[j + tau], e1 = a - x[j + tau + 1];
            const double e2 = a - x[j + tau + 2], e3 = a - x[j + tau + 3];
            s0 += e0 * e0;
            s1 += e1 * e1;
            s2 += e2 * e2;
            s3 += e3 * e3;
        }
        diff[tau] = s0;
        diff[tau + 1] = s1;
        diff[tau + 2] = s2;
        diff[tau + 3] = s3;
    }
    // The one to three lags left over when the number of lags is not a multiple of four.
    for (; tau <= max_lag + 1; ++tau) {
        double s = 0.0;
        for (std::size_t j = 0; j < span; ++j) {
            const double e = static_cast<double>(x[j]) - x[j + tau];
            s += e * e;
        }
        diff[tau] = s;
    }
    double running = 0.0;
    for (tau = 1; tau <= max_lag + 1; ++tau) {
        running += diff[tau];
        // Differences of 4, 2 and 0 become 1, 2 * 2 / 6 = 0.67 and 0. While the running sum is
        // zero, as in digital silence, the value is 1, which avoids 0 / 0 and does not look like a
        // perfect period.
        out[tau] = running == 0.0 ? 1.0f : static_cast<float>(diff[tau] * static_cast<double>(tau) / running);
    }
}

struct Sibilance {
    bool found = false;
    float hz = 0.0f, db = 0.0f, fraction = 0.0f;
};

// Expects lv to hold the levels of whole windows of d samples of m, so that (w + 1) * d stays
// inside m. The result is the median level of the high band against the full signal, over the
// windows where that band is strong.
Sibilance measure_sibilance(std::span<const float> m, std::span<const float> lv, std::size_t d,
                            std::uint32_t rate, float active_db, const AudioReport& report) {
    // Two passes of the second-order high-pass make a fourth-order one.
    const Biquad hp = butterworth(true, std::min(rate * 0.49, 5000.0), rate);
    BiquadState first, second;
    std::vector<float> differences;
    std::size_t active = 0;
    for (std::size_t w = 0; w < lv.size(); ++w) {
        double sum = 0.0;
        for (std::size_t i = w * d; i < (w + 1) * d; ++i) {
            const auto y = static_cast<float>(hp.step(second, hp.step(first, m[i])));
            sum += static_cast<double>(y) * y;
        }
        // Quiet windows are skipped after filtering, not before, so the filter states run on
        // without a gap. The negated test also skips a NaN level.
        if (!(lv[w] > active_db))
            continue;
        ++active;
        const float difference = level_db(std::sqrt(sum / static_cast<double>(d))) - lv[w];
        // With a window at -20 dB, a high band at -26 dB counts (-6) and one at -30 dB does not
        // (-10).
        if (difference > -8.0f)
            differences.push_back(difference);
    }
    // Passing this check also means active is at least five, so the fraction below never divides
    // by zero.
    if (differences.size() < 5)
        return {};
    sort_total(differences);
    // 6500 Hz stands when the curve has no point between 5000 and 9500 Hz.
    Sibilance out { true, 6500.0f, preparation_percentile(differences, 0.5),
                    static_cast<float>(differences.size()) / static_cast<float>(active) };
    const auto& curve = report.spectrum_curve;
    const std::vector<float> flat = detrend_spectrum(curve);
    float best = 0.0f;
    bool any = false;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (curve[i].first < 5000.0f || curve[i].first > 9500.0f)
            continue;
        // The flag lets the first point in the band win even when it lies below its surroundings,
        // where best = 0 would shut it out.
        if (!any || flat[i] >= best) { // the later of two equal points wins
            best = flat[i];
            out.hz = curve[i].first;
            any = true;
        }
    }
    return out;
}

struct Plosives {
    bool found = false;
    float threshold_db = 0.0f;
};

Plosives measure_plosives(std::span<const float> m, std::span<const float> lv, std::uint32_t rate,
                          float active_db) {
    const std::vector<float> lo = band_envelope_db(m, rate, butterworth(false, std::min(rate * 0.49, 120.0), rate));
    std::vector<float> active;
    // Taking the median over active windows keeps pauses from dragging down the level that bursts
    // are measured against.
    for (std::size_t i = 0; i < std::min(lo.size(), lv.size()); ++i)
        if (lv[i] > active_db)
            active.push_back(lo[i]);
    float median = -120.0f;
    if (!active.empty()) {
        sort_total(active);
        median = preparation_percentile(active, 0.5);
    }
    // A burst is a rise that follows the previous rise by more than 100 ms;
    // a plosive that stays up for several windows is one burst.
    std::size_t bursts = 0;
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < lo.size(); ++i) {
        if (!(lo[i] > median + 10.0f && lo[i] > -45.0f))
            continue;
        if (!previous || i - *previous > 10)
            ++bursts;
        // Updated at each raised window, so the gap counts from the end of a rise. Raised windows
        // 5, 6, 7, 17 and 29 make two bursts: 17 is just 10 after 7, while 29 is 12 after 17.
        previous = i;
    }
    // The threshold sits 4 dB under the level that marks a burst, and is filled in even when fewer
    // than three were found.
    return { bursts >= 3, median + 6.0f };
}

std::vector<ResonanceDynamics> measure_resonances(std::span<const float> m, std::uint32_t rate,
                                                  const AudioReport& report) {
    std::vector<ResonanceDynamics> out;
    out.reserve(report.resonances.size());
    for (const auto& [hz, above] : report.resonances) {
        // One entry per reported resonance, in the report's order. A band that never rises above
        // -70 dB keeps the -120 dB median and zero spread.
        ResonanceDynamics r { hz, above, -120.0f, 0.0f };
        std::vector<float> levels = band_envelope_db(m, rate, band_pass_q5(hz, rate));
        std::erase_if(levels, [](float v) { return !(v > -70.0f); });
        if (!levels.empty()) {
            sort_total(levels);
            r.median_db = preparation_percentile(levels, 0.5);
            // The middle 80 percent of the levels, so rare extremes do not widen the spread.
            r.spread_db = preparation_percentile(levels, 0.9) - preparation_percentile(levels, 0.1);
        }
        out.push_back(r);
    }
    return out;
}

/** Up to ten loud 2 s sections spread over the track, else its first 20 s. */
std::vector<float> loud_excerpt(std::span<const float> m, std::span<const float> history, std::size_t h,
                                std::uint32_t rate) {
    // History entries lie h samples apart, 0.2 s, so ten of them make one 2 s section. A remainder
    // of fewer than ten is left out.
    std::vector<double> power;
    for (std::size_t s = 0; s + 10 <= history.size(); s += 10) {
        double sum = 0.0;
        for (std::size_t j = s; j < s + 10; ++j)
            sum += std::pow(10.0, static_cast<double>(history[j]) / 10.0);
        power.push_back(sum);
    }
    std::vector<std::size_t> loud;
    if (!power.empty()) {
        // Three percent of the loudest section's power, about 15 dB below it.
        const double gate = 0.03 * *std::max_element(power.begin(), power.end());
        for (std::size_t s = 0; s < power.size(); ++s)
            if (power[s] > gate)
                loud.push_back(s);
    }
    std::vector<float> out;
    const std::size_t c = loud.size(), take = std::min<std::size_t>(c, 10);
    for (std::size_t k = 0; k < take; ++k) {
        // Spaces the picks evenly over the loud sections: with 25 of them it takes 0, 2, 5, 7, 10
        // and so on up to 22. With ten or fewer it takes them all.
        const std::size_t s = loud[k * c / take];
        const std::size_t begin = std::min(s * 10 * h, m.size()), end = std::min(begin + 10 * h, m.size());
        out.insert(out.end(), m.begin() + static_cast<std::ptrdiff_t>(begin),
                   m.begin() + static_cast<std::ptrdiff_t>(end));
    }
    // Reached, for one, by tracks too short for ten history entries, under about 2.2 s; they are
    // taken whole.
    if (out.empty()) {
        const std::size_t len = std::min<std::size_t>(m.size(), saturate_u64(std::floor(rate * 20.0)));
        out.assign(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(len));
    }
    return out;
}

std::optional<float> measure_pitch(std::span<const float> m, std::span<const float> lv, std::size_t d,
                                   std::uint32_t rate, float loud_reference_db) {
    const std::size_t n = m.size();
    if (n < 4096 || rate <= 179)
        return std::nullopt;
    // The lag of 60 Hz, capped to fit the 1024-entry curve. At 48 kHz it is 800; at 96 kHz the cap
    // of 1022 puts the lowest pitch near 94 Hz.
    const std::size_t max_lag = std::min<std::size_t>(rate / 60, 1022);
    std::array<float, 1024> curve {};
    std::vector<float> found;
    for (std::size_t i = 0; i < 160; ++i) {
        // 160 starts spread evenly over the track; the 2048 samples read from each stay inside m.
        const std::size_t start = i * (n - 2048) / 160;
        // The last samples may fill no whole window and so have no level, hence the bounds check
        // before lv is read.
        if (start / d >= lv.size() || !(lv[start / d] >= loud_reference_db - 12.0f))
            continue;
        double energy = 0.0;
        for (std::size_t j = start; j < start + 2048; ++j)
            energy += static_cast<double>(m[j]) * m[j];
        if (!(energy / 2048.0 > 1e-7))
            continue;
        normalised_difference(m.data() + start, max_lag, curve);
        const auto pick = yin_period(curve, rate / 3000, max_lag);
        if (!pick || pick->confidence < 0.8f)
            continue;
        const float hz = static_cast<float>(rate) / pick->period;
        if (hz >= 60.0f && hz <= 3000.0f)
            found.push_back(hz);
    }
    if (found.size() < 6)
        return std::nullopt;
    // The median keeps a few frames read an octave off from moving the result.
    sort_total(found);
    return preparation_percentile(found, 0.5);
}

} // namespace

// The nearest entry, without interpolation: of six values, p = 0.5 gives index 2.5, rounded to 3.
// The input must be sorted and not empty, as size() - 1 would wrap around; the callers here check
// that first.
float preparation_percentile(std::span<const float> sorted, double p) noexcept {
    const double index = round_half_away(static_cast<double>(sorted.size() - 1) * p);
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(saturate_u64(index)))];
}

std::vector<float> window_levels_db(std::span<const float> x, std::size_t window, std::size_t step) {
    std::vector<float> out;
    // A step of zero would never end the loop below.
    if (window == 0 || step == 0 || x.size() < window)
        return out;
    out.reserve((x.size() - window) / step + 1);
    // Whole windows only: nine samples with window 4 and step 2 give starts 0, 2 and 4.
    for (std::size_t i = 0; i + window <= x.size(); i += step) {
        double sum = 0.0;
        for (std::size_t j = i; j < i + window; ++j)
            sum += static_cast<double>(x[j]) * x[j];
        out.push_back(level_db(std::sqrt(sum / static_cast<double>(window))));
    }
    return out;
}

std::vector<float> band_envelope_db(std::span<const float> x, std::uint32_t rate, const Biquad& filter) {
    const std::size_t d = std::max<std::size_t>(rate / 100, 1);
    // Per-sample factors for a 5 ms rise and a 120 ms fall. After 5 ms of a steady input the
    // envelope has covered about 63 percent of the way up.
    const double attack = std::exp(-1.0 / (rate * 0.005)), release = std::exp(-1.0 / (rate * 0.12));
    std::vector<float> out;
    out.reserve(x.size() / d);
    BiquadState state;
    double env = 0.0;
    std::size_t count = 0;
    for (const float v : x) {
        const double y = std::fabs(filter.step(state, v));
        env = (env - y) * (y > env ? attack : release) + y;
        // Emits the envelope as it stands at the end of each 10 ms. An unfinished last block is
        // dropped, which keeps the count equal to that of window_levels_db with the same d.
        if (++count == d) {
            out.push_back(level_db(env));
            count = 0;
        }
    }
    return out;
}

std::vector<float> detrend_spectrum(std::span<const std::pair<float, float>> points) {
    const std::size_t n = points.size();
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The mean covers up to 12 neighbours on either side and the point itself, 25 in all; the
        // first point has 13.
        const std::size_t lo = i >= 12 ? i - 12 : 0, hi = std::min(i + 13, n);
        float sum = 0.0f;
        for (std::size_t j = lo; j < hi; ++j)
            sum += points[j].second;
        out[i] = points[i].second - sum / static_cast<float>(hi - lo);
    }
    return out;
}

TrackAnalysis analyze_for_preparation(std::span<const float> left, std::span<const float> right,
                                      std::uint32_t rate) {
    TrackAnalysis a;
    a.sample_rate = rate;
    const std::size_t n = std::min(left.size(), right.size());
    a.report = analyze_audio_report(left.first(n), right.first(n), rate);

    std::vector<float> mono(n);
    for (std::size_t i = 0; i < n; ++i)
        mono[i] = (left[i] + right[i]) * 0.5f;
    const std::span<const float> m = mono;
    const std::size_t d = std::max<std::size_t>(rate / 100, 1);
    // At 48 kHz, d is 480 samples and h is 9600. Both are at least 1, so they can serve as steps
    // and divisors.
    const std::size_t h = std::max<std::size_t>(saturate_u64(std::floor(rate * 0.2)), 1);

    const std::vector<float> lv = window_levels_db(m, d, d);
    if (!lv.empty())
        a.silent_fraction = static_cast<float>(std::count_if(lv.begin(), lv.end(), [](float v) { return v < -60.0f; })) /
                            static_cast<float>(lv.size());

    std::vector<float> audible;
    std::copy_if(lv.begin(), lv.end(), std::back_inserter(audible), [](float v) { return v > -90.0f; });
    // Needs just over half a second of audible windows. With fewer, the reference is -20 dB, and
    // windows above -50 dB count as active.
    if (audible.size() >= 51) {
        sort_total(audible);
        a.has_level_stats = true;
        a.quiet_db = preparation_percentile(audible, 0.2);
        a.loud_db = preparation_percentile(audible, 0.97);
    }
    const float reference_db = a.has_level_stats ? a.loud_db : -20.0f;
    const float active_db = reference_db - 30.0f;

    std::vector<float> peaks;
    peaks.reserve(n / d + 1);
    for (std::size_t i = 0; i < n; i += d) {
        float peak = 0.0f;
        for (std::size_t j = i; j < std::min(i + d, n); ++j)
            peak = std::max(peak, std::fabs(m[j]));
        peaks.push_back(level_db(peak));
    }
    if (!peaks.empty()) {
        sort_total(peaks);
        // Skips the highest few blocks, so a stray click does not set the peak: of 200 blocks, the
        // top six are passed over.
        a.peak_db = preparation_percentile(peaks, 0.97);
    }

    a.resonance_dynamics = measure_resonances(m, rate, a.report);

    const Sibilance sibilance = measure_sibilance(m, lv, d, rate, active_db, a.report);
    a.has_sibilance = sibilance.found;
    a.sibilance_hz = sibilance.hz;
    a.sibilance_db = sibilance.db;
    a.sibilance_fraction = sibilance.fraction;

    const Plosives plosives = measure_plosives(m, lv, rate, active_db);
    a.has_plosives = plosives.found;
    a.plosive_threshold_db = plosives.threshold_db;

    // Windows of 0.4 s, one every 0.2 s; loud_excerpt turns their indices back into sample
    // positions through the same h.
    a.levels_400ms = window_levels_db(m, 2 * h, h);
    a.excerpt = std::make_shared<const std::vector<float>>(loud_excerpt(m, a.levels_400ms, h, rate));

    if (const auto pitch = measure_pitch(m, lv, d, rate, reference_db)) {
        a.has_pitch = true;
        a.pitch_hz = *pitch;
    }
    return a;
}

} // namespace orvella::dsp
