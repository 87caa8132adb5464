/*
 * Changes the length of one channel of audio without its pitch, or its pitch without its length,
 * using a phase vocoder. Windowed frames are read from the input hop / ratio apart and written hop
 * apart, with phases rebuilt so that the overlaps still add up. Frames that look like an onset
 * keep their measured phases, which preserves the attack. Pitch shifting stretches by an extra
 * factor and then resamples that factor away.
 */
#include "orvella/dsp/stretch.hpp"

#include "stretch_detail.hpp"

#include "orvella/dsp/real_fft.hpp"
#include "orvella/dsp/resampler.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr std::size_t frame_size = 4096;
constexpr std::size_t hop = 1024;
constexpr std::size_t bin_count = frame_size / 2 + 1;
constexpr std::size_t history_size = 12;
constexpr double two_pi = 2.0 * std::numbers::pi;

// A frame is a transient when its flux passes 2.5 x the median of the last
// twelve frames and also 5 % of the frame's whole magnitude. The share keeps
// a steady tone, whose small frame-to-frame changes are large in absolute
// terms (a full-scale tone peaks near 1000), from resetting phases; an onset
// adds far more than that.
constexpr double transient_share = 0.05;

// Takes off whole turns to bring a phase within half a turn of zero: 7.0 is 1.11 turns, so one
// turn goes and 0.717 remains.
double wrap_phase(double phase) noexcept {
    return phase - two_pi * round_half_away(phase / two_pi);
}

std::uint64_t length_for(std::size_t n, double ratio) noexcept {
    return round_to_u64(static_cast<double>(n) * ratio);
}

} // namespace

// Frame numbers are appended to `resets`, which is not cleared here; frame k is centred on output
// sample k * hop. A ratio within a millionth of 1 returns a copy and reports no frames.
std::vector<float> detail::time_stretch(std::span<const float> samples, double ratio,
                                        std::vector<std::size_t>* resets) {
    const double x = std::clamp(std::isnan(ratio) ? 1.0 : ratio, 0.1, 10.0);
    if (std::abs(x - 1.0) < 1e-6)
        return { samples.begin(), samples.end() };
    const std::size_t n = samples.size();
    const auto out_length = static_cast<std::size_t>(length_for(n, x));

    std::vector<float> window(frame_size);
    for (std::size_t i = 0; i < frame_size; ++i)
        window[i] = 0.5f - 0.5f * std::cos(static_cast<float>(two_pi) * static_cast<float>(i) /
                                           static_cast<float>(frame_size));
    const std::size_t padded_length = n + 3 * frame_size;
    std::vector<float> padded(padded_length, 0.0f);
    std::copy(samples.begin(), samples.end(), padded.begin() + frame_size);
    std::vector<double> signal(out_length + 3 * frame_size, 0.0);
    std::vector<double> weight(out_length + 3 * frame_size, 0.0);

    std::vector<double> magnitude(bin_count), phase(bin_count), previous_magnitude(bin_count, 0.0),
        previous_phase(bin_count, 0.0), synthesis_phase(bin_count, 0.0);
    std::vector<std::size_t> peaks;
    peaks.reserve(bin_count);
    std::vector<double> history, sorted;
    history.reserve(history_size + 1);
    sorted.reserve(history_size + 1);
    RealFft fft(frame_size);
    const auto time = fft.time();
    const auto bins = fft.bins();

    std::uint64_t previous_start = 0;
    const std::size_t last_frame = out_length / hop;
    for (std::size_t k = 0; k <= last_frame; ++k) {
        // Centres the frame on input sample k * hop / x; the 2048 is the 4096 zeros in front less
        // half a frame. At ratio 2, frame 3 starts at 1536 + 2048 = 3584, so its centre, 5632, is
        // input sample 1536.
        const auto start = static_cast<std::uint64_t>(
            std::max(0.0, round_half_away(static_cast<double>(k * hop) / x + 2048.0)));
        if (start + frame_size > padded_length)
            break;
        for (std::size_t i = 0; i < frame_size; ++i)
            time[i] = padded[start + i] * window[i];
        fft.forward();
        double flux = 0.0;
        double total = 0.0;
        for (std::size_t b = 0; b < bin_count; ++b) {
            const double re = bins[b].real(), im = bins[b].imag();
            magnitude[b] = std::hypot(re, im);
            phase[b] = std::atan2(im, re);
            flux += std::max(magnitude[b] - previous_magnitude[b], 0.0);
            total += magnitude[b];
        }

        double threshold = std::numeric_limits<double>::infinity();
        // The threshold comes from earlier frames alone, so the present flux joins the history
        // after it. Following silence the median is 0 and the share of the magnitude decides.
        if (!history.empty()) {
            sorted.assign(history.begin(), history.end());
            std::sort(sorted.begin(), sorted.end());
            threshold = 2.5 * sorted[sorted.size() / 2];
        }
        history.push_back(flux);
        if (history.size() > history_size)
            history.erase(history.begin());
        const bool transient = k == 0 || (flux > threshold && flux > transient_share * total);

        if (transient && resets != nullptr)
            resets->push_back(k);
        if (transient) {
            std::copy(phase.begin(), phase.end(), synthesis_phase.begin());
        } else {
            // Starts are rounded, so the distance is measured: at ratio 10 it varies between 102
            // and 103. The floor of 1 prevents a division by zero.
            const double analysis_hop = static_cast<double>(std::max<std::int64_t>(
                static_cast<std::int64_t>(start) - static_cast<std::int64_t>(previous_start), 1));
            // A partial at the bin's centre would turn by analysis_hop * omega; the wrapped
            // remainder tells how far the real one lies from it. That frequency then turns the
            // last output phase over one output hop. previous_phase and synthesis_phase must still
            // hold the last frame's values here.
            const auto advance = [&](std::size_t b) {
                const double omega = two_pi * static_cast<double>(b) / static_cast<double>(frame_size);
                const double delta = phase[b] - previous_phase[b] - analysis_hop * omega;
                const double frequency = omega + wrap_phase(delta) / analysis_hop;
                return wrap_phase(synthesis_phase[b] + static_cast<double>(hop) * frequency);
            };
            peaks.clear();
            for (std::size_t p = 2; p + 2 < bin_count; ++p) {
                const double m = magnitude[p];
                // Strict on the left only, so a run of equal bins yields one peak, its first.
                if (m > magnitude[p - 1] && m > magnitude[p - 2] && m >= magnitude[p + 1] && m >= magnitude[p + 2])
                    peaks.push_back(p);
            }
            if (peaks.empty()) {
                for (std::size_t b = 0; b < bin_count; ++b)
                    synthesis_phase[b] = advance(b);
            } else {
                std::size_t region_start = 0;
                for (std::size_t i = 0; i < peaks.size(); ++i) {
                    const std::size_t p = peaks[i];
                    // The border lies halfway to the next peak: 10 and 13 give 12, so bin 11
                    // follows the first and bin 12 the second. It never passes the next peak,
                    // whose old synthesis phase is still needed.
                    const std::size_t region_end =
                        i + 1 < peaks.size() ? (p + peaks[i + 1] + 1) / 2 : bin_count;
                    // Computed before the loop, which overwrites the phase it reads. The other
                    // bins keep their measured offset from the peak.
                    const double locked = advance(p);
                    for (std::size_t b = region_start; b < region_end; ++b)
                        synthesis_phase[b] = b == p ? locked : wrap_phase(phase[b] - phase[p] + locked);
                    region_start = region_end;
                }
            }
        }
        previous_start = start;
        // After these swaps the present frame sits in the previous_ arrays, where the resynthesis
        // below reads its magnitudes.
        std::swap(previous_phase, phase);
        std::swap(previous_magnitude, magnitude);

        for (std::size_t b = 0; b < bin_count; ++b) {
            const double m = previous_magnitude[b];
            const double ph = synthesis_phase[b];
            bins[b] = { static_cast<float>(m * std::cos(ph)), static_cast<float>(m * std::sin(ph)) };
        }
        // The first and last bins of a real signal's spectrum have no imaginary part, but the
        // rebuilt phases could give them one.
        bins[0].imag(0.0f);
        bins[bin_count - 1].imag(0.0f);
        fft.inverse();
        const std::size_t at = k * hop;
        for (std::size_t i = 0; i < frame_size; ++i) {
            signal[at + i] += static_cast<double>(time[i] * window[i] / static_cast<float>(frame_size));
            weight[at + i] += static_cast<double>(window[i] * window[i]);
        }
    }

    std::vector<float> out(out_length, 0.0f);
    for (std::size_t l = 0; l < out_length; ++l) {
        // Divides out the summed squared windows, about 1.5 where four frames overlap and less
        // near the ends. Index 2048 is the centre of frame 0, so output sample 0 lines up with
        // input sample 0.
        const double w = weight[l + 2048];
        if (w > 0.001)
            out[l] = static_cast<float>(signal[l + 2048] / w);
    }
    return out;
}

std::vector<float> time_stretch(std::span<const float> samples, double ratio) {
    return detail::time_stretch(samples, ratio, nullptr);
}

std::vector<float> stretch_and_pitch(std::span<const float> samples, std::uint32_t rate_hz, double ratio,
                                     float semitones) {
    // Written as a negation so that NaN semitones also take the plain stretch.
    if (!(std::abs(semitones) >= 0.001f))
        return time_stretch(samples, ratio);
    // Twelve semitones give e = 2: at ratio 1, 1000 samples become 2000, which are treated as
    // 96000 Hz and resampled to 48000 Hz, leaving about 1000 samples an octave higher. The resize
    // then sets the exact length.
    const double e = std::pow(2.0, static_cast<double>(semitones) / 12.0);
    const std::vector<float> stretched = time_stretch(samples, ratio * e);
    std::vector<float> out = resample_buffer(stretched, round_to_u32(static_cast<double>(rate_hz) * e), rate_hz);
    const auto target = static_cast<std::size_t>(length_for(samples.size(), ratio));
    out.resize(target, 0.0f);
    return out;
}

} // namespace orvella::dsp
