/*
 * Finds note starts, hits, sounding ranges and a tempo in float audio, using free functions that
 * keep nothing between calls. Onset detection runs in two steps: onset_envelope does the costly
 * spectral work and lists candidates with their strength and local mean, then pick_onsets applies
 * a sensitivity to that list, so a new sensitivity needs no new transform. select_hits filters
 * sample positions by loudness instead. find_sound_regions and detect_tempo work straight from the
 * samples.
 */
#include "orvella/dsp/onsets.hpp"

#include "orvella/dsp/real_fft.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>

namespace orvella::dsp {
namespace {

constexpr std::size_t band_count = 24;

// Returns n itself when it is already a power of two, and 1 for 0. The caller clamps n to 4096, so
// the shift cannot overflow.
std::size_t next_power_of_two(std::size_t n) noexcept {
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// A negative or NaN product fails the comparison and gives 0, so the cast never sees either.
std::uint64_t floor_product(float seconds, float rate) noexcept {
    const float v = std::floor(seconds * rate);
    return v > 0.0f ? static_cast<std::uint64_t>(v) : 0;
}

// Where the attack around frame t starts: back from its loudest sample to the
// start of a 16-sample stretch at or under 10 % of that peak.
std::uint64_t onset_sample(const std::vector<float>& m, std::size_t lo, std::size_t hi) {
    std::size_t p = lo;
    // Starting below zero makes the first sample count even in pure silence; the strict comparison
    // then keeps the earliest of equal peaks.
    float peak = -1.0f;
    for (std::size_t i = lo; i < hi; ++i)
        if (std::abs(m[i]) > peak) {
            peak = std::abs(m[i]);
            p = i;
        }
    const float q = 0.1f * std::abs(m[p]);
    while (p > lo && std::abs(m[p - 1]) > q)
        --p;
    // One sample under the limit may just be a zero crossing of the attack, so p moves back until
    // the whole stretch before it is quiet. Near lo the stretch is cut short and fewer than 16
    // samples decide.
    while (p > lo) {
        bool quiet = true;
        for (std::size_t i = std::max(p >= 16 ? p - 16 : 0, lo); i < p && quiet; ++i)
            quiet = std::abs(m[i]) <= q;
        if (quiet)
            return p;
        --p;
    }
    return lo;
}

} // namespace

// Mixes the channels to mono, sums the rise of 24 log-spaced bands from frame to frame, and keeps
// the frames that are local maxima. No channels, or less audio than one frame, gives an empty
// list.
OnsetCandidates onset_envelope(std::span<const std::span<const float>> channels, std::uint32_t rate) {
    OnsetCandidates out;
    if (channels.empty())
        return out;
    std::size_t s = channels.front().size();
    for (const auto& c : channels)
        s = std::min(s, c.size());
    const float r = std::max(static_cast<float>(rate), 8000.0f);
    // At 48 kHz 21 ms is 1008 samples, giving n = 1024 and a hop of 256. At the 8 kHz floor 168
    // samples are raised to 256.
    const std::size_t n = next_power_of_two(std::clamp<std::size_t>(floor_product(0.021f, r), 256, 4096));
    const std::size_t hop = n / 4;
    // Also keeps s - n below from wrapping around.
    if (s < n)
        return out;

    std::vector<float> m(s);
    for (std::size_t i = 0; i < s; ++i) {
        float sum = 0.0f;
        // A single NaN or infinity would spread to each bin of the frames that contain it, so it
        // counts as silence.
        for (const auto& c : channels)
            sum += std::isfinite(c[i]) ? c[i] : 0.0f;
        m[i] = sum / static_cast<float>(channels.size());
    }
    std::vector<float> window(n);
    for (std::size_t i = 0; i < n; ++i)
        window[i] = 0.5f - 0.5f * std::cos(6.2831855f * static_cast<float>(i) / static_cast<float>(n));
    std::array<std::size_t, band_count + 1> edge{};
    for (std::size_t c = 0; c <= band_count; ++c) {
        // The edges run from 40 Hz to half the rate in equal ratios. At 48 kHz that is a factor of
        // 600 over 24 bands, about 1.31 per band.
        const float hz = 40.0f * std::pow(0.5f * r / 40.0f, static_cast<float>(c) / static_cast<float>(band_count));
        edge[c] = std::min<std::size_t>(floor_product(hz / r, static_cast<float>(n)), n / 2);
    }

    const std::size_t frames = (s - n) / hop + 1;
    std::vector<float> flux(frames, 0.0f);
    std::array<float, band_count> previous{}, current{};
    RealFft fft(n);
    for (std::size_t t = 0; t < frames; ++t) {
        auto x = fft.time();
        for (std::size_t i = 0; i < n; ++i)
            x[i] = m[t * hop + i] * window[i];
        fft.forward();
        const auto bins = fft.bins();
        for (std::size_t b = 0; b < band_count; ++b) {
            float sum = 0.0f;
            // The upper edge is included, so a band narrower than one bin still reads one, and
            // neighbours share their edge bin. At 48 kHz edge[0] is 0 and edge[1] is 1, so band 0
            // sums bins 0 and 1.
            for (std::size_t k = edge[b]; k <= std::max(edge[b], edge[b + 1]); ++k)
                sum += std::abs(bins[k]);
            current[b] = std::log(1.0f + 100.0f * sum / static_cast<float>(n));
        }
        // Frame 0 has nothing before it, so its flux stays 0 and it can never become a candidate.
        if (t > 0) {
            float total = 0.0f;
            for (std::size_t b = 0; b < band_count; ++b) {
                // Comparing with the loudest of the three nearest earlier bands keeps a gliding
                // pitch from looking like an attack: a band now at 2.5 adds nothing if its
                // neighbour held 3.
                float reference = std::max(0.0f, previous[b]);
                if (b > 0)
                    reference = std::max(reference, previous[b - 1]);
                if (b + 1 < band_count)
                    reference = std::max(reference, previous[b + 1]);
                total += std::max(0.0f, current[b] - reference);
            }
            flux[t] = total;
        }
        previous = current;
    }

    // The hop is a power of two, so shifting by its trailing zeros divides samples by the hop. At
    // 48 kHz the windows become 5, 18 and 13 frames.
    const auto k = static_cast<unsigned>(std::countr_zero(hop));
    const std::size_t w_peak = std::max<std::uint64_t>(1, floor_product(0.03f, r) >> k);
    const std::size_t w_before = std::max<std::uint64_t>(1, floor_product(0.1f, r) >> k);
    const std::size_t w_after = std::max<std::uint64_t>(1, floor_product(0.07f, r) >> k);
    for (std::size_t t = 0; t < frames; ++t) {
        if (!(flux[t] > 0.0f))
            continue;
        const std::size_t a = t > w_peak ? t - w_peak : 0, b = std::min(t + w_peak + 1, frames);
        // Ties pass, so a plateau of equal frames yields a candidate for each; the minimum gap in
        // pick_onsets thins them.
        if (flux[t] < *std::max_element(flux.begin() + static_cast<std::ptrdiff_t>(a),
                                        flux.begin() + static_cast<std::ptrdiff_t>(b)))
            continue;
        const std::size_t from = t > w_before ? t - w_before : 0, to = std::min(t + w_after + 1, frames);
        float sum = 0.0f;
        for (std::size_t i = from; i < to; ++i)
            sum += flux[i];
        // The search begins one hop before the frame because the attack may start ahead of it.
        // With n = 1024, frame 4 searches samples 768 to 2047.
        const std::size_t lo = t > 0 ? (t - 1) * hop : 0, hi = std::min(t * hop + n, s);
        out.candidates.push_back({ t, onset_sample(m, lo, hi), flux[t], sum / static_cast<float>(to - from) });
    }
    out.min_gap_frames = w_peak;
    return out;
}

std::vector<std::uint64_t> pick_onsets(const OnsetCandidates& envelope, float sensitivity) {
    const float s = std::isnan(sensitivity) ? 0.0f : std::clamp(sensitivity, 0.0f, 1.0f);
    // Each quarter step of sensitivity halves the offset: 0.32 at 0, 0.08 at 0.5 and 0.02 at 1.
    // NaN counts as 0, the strictest setting.
    const float offset = 0.08f * std::exp2((0.5f - s) * 4.0f);
    std::vector<std::uint64_t> out;
    std::optional<std::uint64_t> last;
    for (const OnsetCandidate& c : envelope.candidates) {
        // With a local mean of 0.2 and sensitivity 0.5 a candidate needs a strength of at least
        // 0.38.
        if (1.5f * c.local_mean + offset > c.strength)
            continue;
        // Candidates must come in rising frame order, as onset_envelope lists them, or the
        // unsigned difference wraps. The first accepted one wins the gap, even over a stronger one
        // that follows.
        if (last && c.frame - *last < envelope.min_gap_frames)
            continue;
        last = c.frame;
        // Two frames can trace back to the same start sample, which is reported once.
        if (out.empty() || out.back() != c.sample)
            out.push_back(c.sample);
    }
    return out;
}

// Keeps a candidate when the 30 ms from it are loud compared with the other candidates, clearly
// louder than what came just before, and over 60 ms past the last kept hit.
std::vector<std::uint64_t> select_hits(std::span<const std::span<const float>> channels, std::uint32_t rate,
                                       std::span<const std::uint64_t> candidates, float factor) {
    if (candidates.empty())
        return {};
    const auto r = static_cast<float>(rate);
    const std::uint64_t h = std::max<std::uint64_t>(1, floor_product(0.03f, r));
    const std::uint64_t far = floor_product(0.05f, r), near = floor_product(0.004f, r), gap = floor_product(0.06f, r);
    const auto largest = [&](std::uint64_t from, std::uint64_t to) {
        float top = 0.0f;
        for (const auto& c : channels)
            for (std::uint64_t i = from; i < std::min<std::uint64_t>(to, c.size()); ++i)
                if (std::abs(c[i]) > top) // NaN never is
                    top = std::abs(c[i]);
        return top;
    };
    std::vector<float> peaks;
    peaks.reserve(candidates.size());
    // The end saturates instead of wrapping for positions near the top of the range.
    for (std::uint64_t c : candidates)
        peaks.push_back(largest(c, c > UINT64_MAX - h ? UINT64_MAX : c + h));
    std::vector<float> sorted = peaks;
    std::sort(sorted.begin(), sorted.end());
    // Uses roughly the 90th percentile so that one extreme hit does not set the bar: with 11
    // candidates index 9 is the second loudest. The peaks hold no NaN, which the sort relies on.
    const float threshold = factor * sorted[9 * (sorted.size() - 1) / 10];

    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::uint64_t c = candidates[i];
        // Looks from 50 ms to 4 ms before the candidate; leaving out the last 4 ms keeps an attack
        // that begins slightly early from counting against itself.
        const float pre = largest(c > far ? c - far : 0, c > near ? c - near : 0);
        if (peaks[i] >= threshold && peaks[i] > 1.2f * pre && (out.empty() || out.back() + gap < c))
            out.push_back(c);
    }
    return out;
}

// Collects runs of frames above the threshold, then pads and merges them. The longest channel sets
// the length, and shorter ones count as silent past their end.
std::vector<SampleRange> find_sound_regions(std::span<const std::span<const float>> channels,
                                            const SilenceSettings& settings) {
    std::size_t length = 0;
    for (const auto& c : channels)
        length = std::max(length, c.size());
    const float a = std::pow(10.0f, settings.threshold_db / 20.0f);
    // At least 1, so that adjacent sounding frames never split.
    const std::uint64_t g = std::max<std::uint64_t>(settings.shortest_silence, 1);
    std::vector<SampleRange> raw;
    bool open = false;
    std::uint64_t start = 0, last = 0;
    // Needs rising positions. With g = 100 and last = 10, sound at 111 follows exactly 100 silent
    // frames and closes the run at 11, one past its last sounding frame.
    const auto mark = [&](std::uint64_t j) {
        if (!open) {
            open = true;
            start = j;
        } else if (j - last > g) {
            raw.push_back({ start, last + 1 });
            start = j;
        }
        last = j;
    };
    // Blocks of frames: each frame's largest finite magnitude over the
    // channels (NaN and infinities count as 0) is gathered in straight passes
    // the compiler can vectorise; a block wholly silent or wholly sounding is
    // settled at once, only the mixed ones are walked frame by frame.
    constexpr std::size_t block = 64;
    constexpr float largest = std::numeric_limits<float>::max();
    std::array<float, block> magnitude{};
    for (std::size_t base = 0; base < length; base += block) {
        const std::size_t n = std::min(block, length - base);
        magnitude.fill(0.0f);
        for (const auto& c : channels) {
            if (c.size() >= base + block) {
                const float* p = c.data() + base;
                for (std::size_t i = 0; i < block; ++i) {
                    float v = std::fabs(p[i]);
                    v = v <= largest ? v : 0.0f;
                    magnitude[i] = magnitude[i] > v ? magnitude[i] : v;
                }
            } else {
                for (std::size_t i = 0; base + i < c.size() && i < n; ++i) {
                    float v = std::fabs(c[base + i]);
                    v = v <= largest ? v : 0.0f;
                    magnitude[i] = magnitude[i] > v ? magnitude[i] : v;
                }
            }
        }
        std::size_t sounding = 0;
        // In a short final block the entries past n are still 0 and never exceed the threshold, so
        // counting the full block is harmless.
        for (std::size_t i = 0; i < block; ++i)
            sounding += magnitude[i] > a ? 1u : 0u;
        if (sounding == 0)
            continue;
        if (sounding == n && n == block) {
            mark(base);
            // mark(base) has already settled any gap before the block, so moving last is enough.
            last = base + n - 1; // frames one apart never split
            continue;
        }
        for (std::size_t i = 0; i < n; ++i)
            if (magnitude[i] > a)
                mark(base + i);
    }
    if (open)
        raw.push_back({ start, last + 1 });

    std::vector<SampleRange> out;
    for (const SampleRange& r : raw) {
        const std::uint64_t s = r.start > settings.keep_before ? r.start - settings.keep_before : 0;
        const std::uint64_t e = std::min<std::uint64_t>(
            r.end > UINT64_MAX - settings.keep_after ? UINT64_MAX : r.end + settings.keep_after, length);
        // Padding can make ranges meet. Keeping 10 before and 20 after turns 100-200 and 225-300
        // into 90-220 and 215-320, which join as 90-320.
        if (!out.empty() && s <= out.back().end)
            out.back().end = std::max(out.back().end, e);
        else
            out.push_back({ s, e });
    }
    return out;
}

// Autocorrelates the rises in loudness over 512-sample frames and turns the best lag into beats
// per minute. Input that is too short, has no rises or repeats too weakly gives no value.
std::optional<double> detect_tempo(std::span<const float> samples, std::uint32_t rate) {
    constexpr std::size_t frame = 512;
    const std::size_t frames = (samples.size() + frame - 1) / frame;
    if (frames < 64 || rate == 0)
        return std::nullopt;
    std::vector<double> energy(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t a = f * frame, b = std::min(a + frame, samples.size());
        double sum = 0.0;
        for (std::size_t i = a; i < b; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        // The small constant keeps the logarithm finite in digital silence.
        energy[f] = std::log(sum / static_cast<double>(b - a) + 1e-10);
    }
    const std::size_t l = frames - 1;
    std::vector<double> nov(l), o(l);
    for (std::size_t i = 0; i < l; ++i)
        nov[i] = std::max(0.0, energy[i + 1] - energy[i]);
    // Prefix sums give the mean over up to 32 frames around i with one subtraction; only rises
    // above that mean remain in o.
    std::vector<double> sums(l + 1, 0.0);
    for (std::size_t i = 0; i < l; ++i)
        sums[i + 1] = sums[i] + nov[i];
    for (std::size_t i = 0; i < l; ++i) {
        const std::size_t a = i > 16 ? i - 16 : 0, b = std::min(l, i + 16);
        o[i] = std::max(0.0, nov[i] - (sums[b] - sums[a]) / static_cast<double>(b - a));
    }
    const double fpm = static_cast<double>(rate) / 512.0 * 60.0;
    // A lag is frames per minute over tempo. At 48 kHz there are 5625 frames a minute, so 200 to
    // 60 BPM spans lags 28 to 94.
    const auto lag_min = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(fpm / 200.0)));
    const auto lag_max = static_cast<std::size_t>(std::ceil(fpm / 60.0));
    if (lag_max + 2 >= l || lag_max < lag_min)
        return std::nullopt;
    std::vector<double> acf(lag_max + 2, 0.0);
    for (std::size_t lag = lag_min; lag <= lag_max; ++lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i + lag < l; ++i)
            sum += o[i] * o[i + lag];
        // Dividing by the number of products keeps long lags, which have fewer, comparable with
        // short ones.
        acf[lag] = sum / static_cast<double>(l - lag);
    }
    double e = 0.0;
    for (double v : o)
        e += v * v;
    e /= static_cast<double>(l);
    if (!(e > 0.0))
        return std::nullopt;
    std::size_t best = lag_min;
    double best_score = -1.0;
    for (std::size_t lag = lag_min; lag <= lag_max; ++lag) {
        // Distance from 120 BPM in units of 0.9 octave. It favours middling tempos when multiples
        // of the beat also match: 60 BPM keeps about 0.54 of its score.
        const double octaves = std::log2(fpm / static_cast<double>(lag) / 120.0) / 0.9;
        const double score = acf[lag] * std::exp(-0.5 * octaves * octaves);
        if (score >= best_score) {
            best_score = score;
            best = lag;
        }
    }
    // Tests the unweighted value against the energy at lag zero, so the preference for 120 BPM
    // cannot reject a steady pulse.
    if (acf[best] < 0.05 * e)
        return std::nullopt;
    double lag = static_cast<double>(best);
    if (best > lag_min && best < lag_max) {
        const double y0 = acf[best - 1], y1 = acf[best], y2 = acf[best + 1];
        const double d = y0 - 2.0 * y1 + y2;
        // Vertex of the parabola through three neighbours. Values 2, 4, 3 give d = -3 and a shift
        // of 1/6 of a frame. At either end of the lag range one neighbour was not computed, hence
        // the check above.
        const double delta = std::abs(d) <= 1e-12 ? 0.0 : std::clamp(0.5 * (y0 - y2) / d, -0.5, 0.5);
        lag += delta;
    }
    return fpm / lag;
}

} // namespace orvella::dsp
