/*
 * Changes audio in place, channel by channel: region gains, sibilant softening, redrawn clicks and
 * clipped peaks, and cuts joined by a crossfade. Positions are half-open sample ranges, clamped to
 * the channel or skipped where they do not fit. Gain and redraw edits work through their list in
 * order, so a later entry reads samples an earlier one has changed. normalize_range stands apart:
 * it alters no sample and returns a gain in decibels.
 */
#include "orvella/dsp/retouch.hpp"

#include "orvella/dsp/loudness_meter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

std::uint64_t ms_samples(std::uint32_t rate, float ms) noexcept {
    // Rounds down, so 5 ms at 44100 Hz is 220 samples; a negative or NaN time ends up as 0.
    const double samples = std::floor(static_cast<double>(rate) * std::max(static_cast<double>(ms), 0.0) / 1000.0);
    return samples > 0.0 ? static_cast<std::uint64_t>(samples) : 0;
}

// Redraws x(a, b) by the cubic Hermite curve through x[a] and x[b] with the
// slopes of the samples outside them. The caller keeps a >= 1 and b + 1 < size.
void hermite_fill(std::vector<float>& x, std::size_t a, std::size_t b) {
    const double span = static_cast<double>(b - a);
    const double p0 = x[a], p1 = x[b];
    // The slopes are per sample, while t runs from 0 to 1 across the gap, hence the scaling by
    // span. Only samples strictly between a and b are written.
    const double m0 = (static_cast<double>(x[a]) - x[a - 1]) * span;
    const double m1 = (static_cast<double>(x[b + 1]) - x[b]) * span;
    for (std::size_t k = 1; k < b - a; ++k) {
        const double t = static_cast<double>(k) / span;
        const double t2 = t * t, t3 = t2 * t;
        const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0;
        const double h10 = t3 - 2.0 * t2 + t;
        const double h01 = 3.0 * t2 - 2.0 * t3;
        const double h11 = t3 - t2;
        x[a + k] = static_cast<float>(h00 * p0 + h10 * m0 + h01 * p1 + h11 * m1);
    }
}

// Zero-phase low-pass of x by one second-order section run forward, then
// backward, each pass from rest.
std::vector<float> zero_phase_low_pass(std::span<const float> x, double fc, std::uint32_t rate) {
    const double w = 2.0 * std::numbers::pi * fc / static_cast<double>(rate);
    // Each pass is about 3 dB down at fc, the two together about 6 dB. The backward pass cancels
    // the delay of the forward one, which lets a caller subtract the result from x sample by
    // sample.
    const double alpha = std::sin(w) / 1.414;
    const double cw = std::cos(w);
    const double b0 = (1.0 - cw) / 2.0 / (1.0 + alpha);
    const double b1 = (1.0 - cw) / (1.0 + alpha);
    const double b2 = b0;
    const double a1 = -2.0 * cw / (1.0 + alpha);
    const double a2 = (1.0 - alpha) / (1.0 + alpha);
    const auto pass = [&](std::vector<float>& y) {
        double z1 = 0.0, z2 = 0.0;
        for (float& v : y) {
            const double in = v;
            const double out = b0 * in + z1;
            z1 = b1 * in - a1 * out + z2;
            z2 = b2 * in - a2 * out;
            v = static_cast<float>(out);
        }
    };
    std::vector<float> y(x.begin(), x.end());
    pass(y);
    std::reverse(y.begin(), y.end());
    pass(y);
    std::reverse(y.begin(), y.end());
    return y;
}

// Clipping shows as a flat top: three samples in a row within 0.1 % of a peak above about 0.5. A
// single sharp peak does not count.
bool clipped_channel(std::span<const float> x, float& q) {
    float peak = 0.0f;
    for (float v : x)
        if (std::abs(v) > peak)
            peak = std::abs(v);
    q = 0.999f * peak;
    if (!(peak > 0.5011872f))
        return false;
    int run = 0;
    for (float v : x) {
        run = std::abs(v) >= q ? run + 1 : 0;
        if (run >= 3)
            return true;
    }
    return false;
}

} // namespace

void apply_gain_regions(std::vector<std::vector<float>>& channels, std::uint32_t rate,
                        std::span<const GainRegion> regions, float ramp_ms) {
    const std::uint64_t ramp = ms_samples(rate, ramp_ms);
    for (const GainRegion& region : regions) {
        // -6.02 dB gives a depth near -0.5; at -80 dB or lower it is -1, so samples at full reach
        // become zero.
        const double depth =
            region.gain_db <= -80.0f ? -1.0 : std::pow(10.0, static_cast<double>(region.gain_db) / 20.0) - 1.0;
        for (std::vector<float>& x : channels) {
            const std::uint64_t end = std::min<std::uint64_t>(region.end, x.size());
            if (region.start >= end)
                continue;
            // At least 1, so the division below is defined, and otherwise at most half the region.
            // With 10 samples and r = 4, reach goes 0, 0.25, 0.5, 0.75, 1, 1, 0.75, 0.5, 0.25, 0,
            // so both edge samples stay as they were.
            const std::uint64_t r = std::max<std::uint64_t>(1, std::min(ramp, (end - region.start) / 2));
            for (std::uint64_t i = region.start; i < end; ++i) {
                const std::uint64_t dist = std::min(i - region.start, end - 1 - i);
                const double reach = std::min(static_cast<double>(dist) / static_cast<double>(r), 1.0);
                x[i] = static_cast<float>(static_cast<double>(x[i]) * (1.0 + depth * reach));
            }
        }
    }
}

void reduce_sibilants(std::vector<std::vector<float>>& channels, std::uint32_t rate,
                      std::span<const GainRegion> regions) {
    const double fc = std::min(4500.0, 0.49 * static_cast<double>(rate));
    if (!(fc >= 1.0))
        return;
    const std::uint64_t ramp = rate * std::uint64_t{ 4 } / 1000;
    const std::uint64_t margin = rate / 100;
    for (std::vector<float>& x : channels) {
        for (const GainRegion& region : regions) {
            if (region.start >= region.end)
                continue;
            // The filter starts from rest at both ends of its slice; 10 ms of extra audio on each
            // side moves much of that settling outside the region.
            const std::uint64_t from = region.start > margin ? region.start - margin : 0;
            const std::uint64_t to = std::min<std::uint64_t>(region.end > UINT64_MAX - margin ? UINT64_MAX : region.end + margin,
                                                             x.size());
            if (from >= to)
                continue;
            const std::vector<float> low =
                zero_phase_low_pass(std::span<const float>(x).subspan(from, to - from), fc, rate);
            const double depth = std::pow(10.0, static_cast<double>(region.gain_db) / 20.0) - 1.0;
            const std::uint64_t end = std::min<std::uint64_t>(region.end, x.size());
            if (region.start >= end)
                continue;
            const std::uint64_t r = std::max<std::uint64_t>(1, std::min(ramp, (end - region.start) / 2));
            for (std::uint64_t i = region.start; i < end; ++i) {
                const std::uint64_t dist = std::min(i - region.start, end - 1 - i);
                const double reach = std::min(static_cast<double>(dist) / static_cast<double>(r), 1.0);
                const double l = low[i - from];
                // Scales the part above the low-pass and keeps the rest: x = 0.5 with l = 0.3 and
                // a factor of 0.5 gives 0.3 + 0.5 * 0.2 = 0.4.
                x[i] = static_cast<float>(l + (1.0 + depth * reach) * (static_cast<double>(x[i]) - l));
            }
        }
    }
}

// The curve is anchored on the samples just outside the range and reads one further on each side
// for its slopes, hence start >= 2 and end + 1 < size. Testing end < size first keeps end + 1 from
// wrapping round.
void remove_clicks(std::vector<std::vector<float>>& channels, std::span<const SampleRange> ranges) {
    for (std::vector<float>& x : channels)
        for (const SampleRange& r : ranges)
            if (r.start >= 2 && r.start < r.end && r.end < x.size() && r.end + 1 < x.size())
                hermite_fill(x, r.start - 1, r.end);
}

void repair_clipping(std::vector<std::vector<float>>& channels, std::span<const SampleRange> ranges) {
    for (std::vector<float>& x : channels) {
        float q = 0.0f;
        // q is measured once, before any redraw, so repairs in one range do not shift the
        // threshold for the next.
        if (!clipped_channel(x, q))
            continue;
        const std::size_t n = x.size();
        for (const SampleRange& r : ranges) {
            const std::size_t end = std::min<std::uint64_t>(r.end, n);
            std::size_t i = std::min<std::uint64_t>(r.start, n);
            while (i < end) {
                if (!(std::abs(x[i]) >= q)) {
                    ++i;
                    continue;
                }
                const std::size_t s = i;
                while (i < end && std::abs(x[i]) >= q)
                    ++i;
                // Samples 50 to 53 at or above q give s = 50 and i = 54, so the curve runs from
                // x[49] to x[54] and may rise above q between them.
                if (i - s >= 2 && s >= 2 && i + 1 < n)
                    hermite_fill(x, s - 1, i);
                ++i; // the sample that ended the run is not a run's start
            }
        }
    }
}

void splice_ranges(std::vector<std::vector<float>>& channels, std::uint32_t rate,
                   std::span<const SampleRange> ranges, float fade_ms) {
    const std::uint64_t fade = ms_samples(rate, fade_ms);
    for (std::vector<float>& x : channels) {
        const std::uint64_t n = x.size();
        std::vector<float> out;
        out.reserve(x.size());
        std::uint64_t d = 0;
        for (const SampleRange& r : ranges) {
            const std::uint64_t s = std::min(r.start, n), e = std::min(r.end, n);
            // Ranges are expected in ascending order; one that starts before the end of the
            // previous cut is dropped whole.
            if (s < d || r.start >= e)
                continue;
            // The fade mixes the f samples before the cut with the last f samples inside it, so
            // the channel shrinks by exactly e - s. Cutting 400 to 500 with f = 10 copies up to
            // 389, blends 390-399 with 490-499 and resumes at 500.
            const std::uint64_t f = std::min({ fade, e - s, s - d });
            out.insert(out.end(), x.begin() + static_cast<std::ptrdiff_t>(d),
                       x.begin() + static_cast<std::ptrdiff_t>(s - f));
            for (std::uint64_t k = 0; k < f; ++k) {
                const double u = (static_cast<double>(k) + 0.5) / static_cast<double>(f);
                out.push_back(static_cast<float>((1.0 - u) * x[s - f + k] + u * x[e - f + k]));
            }
            d = e;
        }
        out.insert(out.end(), x.begin() + static_cast<std::ptrdiff_t>(d), x.end());
        x = std::move(out);
    }
}

std::optional<float> normalize_range(std::span<const std::vector<float>> channels, std::uint32_t rate,
                                     std::uint64_t start, std::uint64_t end, NormalizeMode mode, float target) {
    std::vector<std::span<const float>> slices;
    slices.reserve(channels.size());
    float peak = 0.0f;
    for (const auto& c : channels) {
        const std::size_t a = std::min<std::uint64_t>(start, c.size());
        const std::size_t b = std::max(a, static_cast<std::size_t>(std::min<std::uint64_t>(end, c.size())));
        slices.push_back(std::span<const float>(c).subspan(a, b - a));
        for (float v : slices.back())
            if (std::abs(v) > peak)
                peak = std::abs(v);
    }
    // Also returns when there are no channels, so slices[0] below exists.
    if (!(peak >= 1e-6f))
        return std::nullopt;
    double level = 0.0;
    if (mode == NormalizeMode::Peak) {
        level = 20.0 * std::log10(std::max(static_cast<double>(peak), 1e-10));
    } else {
        const std::span<const float> left = slices[0];
        const std::span<const float> right = slices.size() > 1 ? slices[1] : slices[0];
        LoudnessMeter meter(rate);
        const std::size_t frames = std::min(left.size(), right.size());
        for (std::size_t i = 0; i < frames; ++i)
            meter.push(left[i], right[i]);
        level = meter.integrated();
        // With no finite figure above -70 from the meter, the first channel's mean square stands
        // in: 0.0001 gives -40 - 0.7 = -40.7, so a target of -16 returns 24.7.
        if (!(level > -70.0) || !std::isfinite(level)) {
            double sum = 0.0;
            for (float v : left)
                sum += static_cast<double>(v) * v;
            const double mean = left.empty() ? 0.0 : sum / static_cast<double>(left.size());
            level = 10.0 * std::log10(std::max(mean, 1e-12)) - 0.7;
        }
    }
    return static_cast<float>(static_cast<double>(target) - level);
}

} // namespace orvella::dsp
