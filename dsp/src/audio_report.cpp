/*
 * Measures a stereo recording and fills one AudioReport. A single pass over the frames feeds the
 * loudness meter and gathers the sums behind peak, RMS, correlation and stereo width. A second
 * stage takes one averaged power spectrum and reads band levels, tilt, resonances and a display
 * curve from it through band_energy. Onset density and tempo come last, from the samples
 * themselves. average_spectrum and band_energy must agree on the 8192-point transform, because the
 * latter has the bin width and last bin written in.
 */
#include "orvella/dsp/audio_report.hpp"

#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/dsp/loudness_range.hpp"
#include "orvella/dsp/onsets.hpp"
#include "orvella/dsp/real_fft.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

constexpr std::size_t spectrum_size = 8192;
constexpr std::size_t spectrum_bins = spectrum_size / 2 + 1;

// Takes a power ratio, not an amplitude. The floor of 1e-20 makes zero read -200 dB instead of
// minus infinity.
float db_of(double ratio) { return static_cast<float>(10.0 * std::log10(std::max(ratio, 1e-20))); }

} // namespace

// Averages Hann-windowed power spectra of the mid signal. Input shorter than one window returns
// zeros, which the report then shows as -200 dB bands.
std::vector<double> average_spectrum(std::span<const float> left, std::span<const float> right) {
    std::vector<double> power(spectrum_bins, 0.0);
    // A right channel shorter than the left one is read only as far as it goes.
    const std::size_t n = std::min(left.size(), right.size());
    if (n < spectrum_size)
        return power;
    const std::size_t span = n - spectrum_size;
    // g is the index of the last window, so at most 1500 are taken however long the input is. For
    // 20000 frames span is 11808 and g is 2, giving starts 0, 5904 and 11808, the last window
    // ending on the final frame.
    const std::size_t g = std::min<std::size_t>(span / 4096, 1499);
    std::vector<float> window(spectrum_size);
    for (std::size_t i = 0; i < spectrum_size; ++i)
        window[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 6.2831855f / static_cast<float>(spectrum_size));
    RealFft fft(spectrum_size);
    for (std::size_t e = 0; e <= g; ++e) {
        const std::size_t start = g == 0 ? 0 : e * span / g;
        auto x = fft.time();
        for (std::size_t i = 0; i < spectrum_size; ++i)
            x[i] = (left[start + i] + right[start + i]) * 0.5f * window[i];
        fft.forward();
        const auto bins = fft.bins();
        for (std::size_t k = 0; k < spectrum_bins; ++k)
            power[k] += static_cast<double>(bins[k].real() * bins[k].real() + bins[k].imag() * bins[k].imag());
    }
    for (double& p : power)
        p /= static_cast<double>(g + 1);
    return power;
}

double band_energy(std::span<const double> spectrum, std::uint32_t rate, float lo_hz, float hi_hz) {
    const float bw = static_cast<float>(rate) * 0.00012207031f;
    // Negative and NaN values become 0, as converting them to an unsigned type would be undefined.
    const auto bin = [](float v) { return v > 0.0f ? static_cast<std::size_t>(v) : 0; };
    const std::size_t first = std::max<std::size_t>(1, bin(std::ceil(lo_hz / bw)));
    const std::size_t last = std::min<std::size_t>(4096, bin(std::floor(hi_hz / bw)));
    if (last >= first) {
        double sum = 0.0;
        for (std::size_t k = first; k <= last; ++k)
            sum += spectrum[k];
        return sum;
    }
    // No bin centre lies inside the band, so the nearest bin is scaled by the band's width in
    // bins. At 48000 Hz the band 18.88 to 21.19 Hz is 0.39 bins wide and returns 0.39 of bin 3.
    std::size_t c = std::min<std::size_t>(bin(std::round((lo_hz + hi_hz) / 2.0f / bw)), 4096);
    if (c == 0)
        c = 1;
    return static_cast<double>((hi_hz - lo_hz) / bw) * spectrum[c];
}

AudioReport analyze_audio_report(std::span<const float> left_in, std::span<const float> right_in,
                                 std::uint32_t rate) {
    AudioReport report;
    const std::size_t n = std::min(left_in.size(), right_in.size());
    const std::span<const float> left = left_in.first(n), right = right_in.first(n);
    report.seconds = static_cast<double>(n) / static_cast<double>(std::max<std::uint32_t>(rate, 1));

    LoudnessMeter meter(rate);
    double ll = 0.0, rr = 0.0, lr = 0.0, mid = 0.0, side = 0.0;
    float peak = 0.0f;
    std::vector<float> series;
    std::vector<double> series_seconds;
    const std::uint64_t block = meter.block_frames();
    // Short-term loudness looks back over three seconds, so the series starts once that window is
    // full and then gains one value per meter block.
    const std::uint64_t series_start = 3 * static_cast<std::uint64_t>(rate);
    for (std::size_t i = 0; i < n; ++i) {
        const float l = left[i], r = right[i];
        meter.push(l, r);
        // Channels count separately: a frame at full scale on both sides adds 2.
        report.clipped_samples += (std::abs(l) >= 0.999f ? 1 : 0) + (std::abs(r) >= 0.999f ? 1 : 0);
        const double dl = l, dr = r;
        ll += dl * dl;
        rr += dr * dr;
        lr += dl * dr;
        mid += (dl + dr) * (dl + dr) * 0.25;
        side += (dl - dr) * (dl - dr) * 0.25;
        peak = std::max({ peak, std::abs(l), std::abs(r) });
        const std::uint64_t frame = i + 1;
        if (frame >= series_start && frame % block == 0) {
            series.push_back(meter.short_term());
            series_seconds.push_back(static_cast<double>(frame) / static_cast<double>(rate));
        }
    }
    // A recording under three seconds still gets one reading, taken at its end.
    if (n < series_start) {
        series = { meter.short_term() };
        series_seconds = { report.seconds };
    }

    // Near silence, or a reading at or below -70 LUFS, leaves the integrated field untouched.
    if (peak >= 1e-6f) {
        const float integrated = meter.integrated();
        if (integrated > -70.0f && std::isfinite(integrated))
            report.integrated_lufs = integrated;
    }
    for (float v : series)
        if (v > -70.0f && (!report.short_term_max_lufs || v > *report.short_term_max_lufs))
            report.short_term_max_lufs = v;
    report.range_lu = loudness_range_lu(series);
    report.true_peak_dbtp = std::max(meter.true_peak_db(), -200.0f);
    const std::size_t points = std::min<std::size_t>(24, series.size());
    for (std::size_t j = 0; j < points; ++j) {
        // Thins the series evenly, starting at its first value: with 100 values and 24 points, j =
        // 1 takes index 4 and j = 23 takes index 95.
        const std::size_t at = j * series.size() / points;
        report.loudness_curve.emplace_back(series_seconds[at], series[at]);
    }

    // The peak is squared because db_of expects power: 0.5 becomes 0.25 and reads -6.02 dB.
    report.sample_peak_dbfs = db_of(static_cast<double>(peak * peak));
    report.rms_dbfs = db_of((ll + rr) / (2.0 * static_cast<double>(std::max<std::size_t>(n, 1))));
    report.crest_db = report.sample_peak_dbfs - report.rms_dbfs;
    if (ll > 0.0 && rr > 0.0)
        report.correlation = static_cast<float>(lr / std::sqrt(rr * ll));
    if (mid > 0.0)
        report.side_to_mid_db = db_of(side / mid);
    // The floors give 0 dB when both channels are silent, and a finite figure when only one is.
    report.left_minus_right_db = db_of(std::max(ll, 1e-20) / std::max(rr, 1e-20));

    const std::vector<double> p = average_spectrum(left, right);
    const float nyq = static_cast<float>(rate) * 0.5f;
    const float top = std::min(nyq, 20000.0f);
    const auto energy = [&](float lo, float hi) { return band_energy(p, rate, lo, hi); };
    const double total = std::max(energy(20.0f, top), 1e-30);
    const float edges[][2] = { { 20, 60 }, { 60, 250 }, { 250, 500 }, { 500, 2000 }, { 2000, 4000 }, { 4000, 6000 } };
    // A band wholly above half the sample rate gets an upper limit below its lower one.
    // band_energy then returns zero or less, and db_of turns that into -200.
    for (std::size_t b = 0; b < 6; ++b)
        report.bands_db_of_total[b] = db_of(energy(edges[b][0], std::min(edges[b][1], nyq)) / total);
    report.bands_db_of_total[6] = db_of(energy(6000.0f, top) / total);

    if (nyq > 27.840582f) {
        for (int k = -16; k <= 12; ++k) {
            // Centres are a third of an octave apart, from 24.8 Hz to 16 kHz; 1.122462 is a sixth
            // of an octave, so neighbouring bands meet.
            const float centre = 1000.0f * std::exp2(static_cast<float>(k) / 3.0f);
            const float hi = centre * 1.122462f;
            if (!(nyq > hi))
                break;
            report.third_octaves.emplace_back(centre, db_of(energy(centre / 1.122462f, hi) / total));
        }
    }
    if (total > 1e-20) {
        std::vector<std::pair<float, float>> used;
        for (const auto& band : report.third_octaves)
            if (band.first >= 60.0f && band.first <= 8500.0f)
                used.push_back(band);
        if (used.size() >= 4) {
            // Least-squares line of band level against log2 of frequency. White noise gives about
            // +3 dB per octave, since third-octave bands double in width each octave, and pink
            // noise about 0.
            float mx = 0.0f, my = 0.0f;
            for (const auto& [hz, db] : used) {
                mx += std::log2(hz);
                my += db;
            }
            mx /= static_cast<float>(used.size());
            my /= static_cast<float>(used.size());
            float sxy = 0.0f, sxx = 0.0f;
            for (const auto& [hz, db] : used) {
                const float dx = std::log2(hz) - mx;
                sxy += (db - my) * dx;
                sxx += dx * dx;
            }
            report.tilt_db_per_octave = sxy / sxx;
        }
    }

    const float resonance_limit = std::min(static_cast<float>(rate) / 2.2f, 12000.0f);
    if (resonance_limit > 40.0f) {
        std::vector<float> grid{ 40.0f };
        for (int k = 1;; ++k) {
            const float f = 40.0f * std::exp2(static_cast<float>(k) / 24.0f);
            if (!(f < resonance_limit))
                break;
            grid.push_back(f);
        }
        std::vector<float> level(grid.size());
        // Energy within a 24th of an octave on either side, divided by that width of a twelfth,
        // gives energy per octave. It is not divided by the total, so the -60 limit below is on
        // the raw transform scale.
        for (std::size_t i = 0; i < grid.size(); ++i)
            level[i] = db_of(energy(grid[i] / 1.0293022f, grid[i] * 1.0293022f) / 0.0833333358168602);
        std::vector<std::pair<float, float>> candidates;
        for (std::size_t i = 1; i + 1 < grid.size(); ++i) {
            if (!(level[i] >= level[i - 1] && level[i] >= level[i + 1] && level[i] > -60.0f))
                continue;
            // The reference is one full octave wide and so needs no division. A twelfth holding
            // all the octave's energy stands 10.8 dB out; passing 6 dB takes about a third of it.
            const float prominence = level[i] - db_of(energy(grid[i] / 1.4142135f, grid[i] * 1.4142135f));
            if (prominence > 6.0f)
                candidates.emplace_back(grid[i], prominence);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& c : candidates) {
            if (report.resonances.size() == 5)
                break;
            // Strongest first, a candidate within a sixth of an octave of a kept one is dropped:
            // 1100 Hz next to 1000 Hz is 0.14 octaves away and goes.
            const bool near = std::any_of(report.resonances.begin(), report.resonances.end(), [&](const auto& t) {
                return std::abs(std::log2(c.first / t.first)) <= 0.16666667f;
            });
            if (!near)
                report.resonances.push_back(c);
        }
    }

    const float curve_limit = std::min(static_cast<float>(rate) / 2.1f, 20000.0f);
    if (curve_limit > 20.0f) {
        for (int k = 0;; ++k) {
            const float f = 20.0f * std::exp2(static_cast<float>(k) / 24.0f);
            if (!(f < curve_limit))
                break;
            // Each point averages a sixth of an octave, while points lie a 24th apart, so
            // neighbours overlap and the curve is smoothed.
            report.spectrum_curve.emplace_back(
                f, db_of(energy(f / 1.0594631f, f * 1.0594631f) / 0.1666666716337204));
        }
    }

    if (report.seconds > 0.0) {
        const std::span<const float> both[] = { left, right };
        const auto onsets = pick_onsets(onset_envelope(both, rate), 0.5f);
        report.onsets_per_second = static_cast<float>(static_cast<double>(onsets.size()) / report.seconds);
    }
    std::vector<float> mid_signal(n);
    for (std::size_t i = 0; i < n; ++i)
        mid_signal[i] = (left[i] + right[i]) * 0.5f;
    report.tempo_bpm = detect_tempo(mid_signal, rate);
    return report;
}

} // namespace orvella::dsp
