#include "orvella/dsp/loudness_meter.hpp"

#include "all_widths.hpp"
#include "k_weighting_lanes.hpp"
#include "true_peak_lanes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvella::dsp {

namespace {

// The analogue design of BS.1770's K-weighting; at 48 kHz it reproduces the
// published coefficients, and every other rate gets the same curve.
constexpr double shelf_k_numerator = 5284.078578647628; // pi * 1681.97 Hz
constexpr double shelf_q = 0.7071752369554196;
constexpr double shelf_vh = 1.5848647011308556;
constexpr double shelf_vb = 1.2587209302325617;
constexpr double high_pass_k_numerator = 119.8061151453059; // pi * 38.14 Hz
constexpr double high_pass_q = 0.5003270373238773;

constexpr double lufs_offset = -0.691;
constexpr double absolute_gate_lufs = -70.0;
constexpr double relative_gate_lu = -10.0;

float energy_to_lufs(double mean) noexcept {
    if (!(mean > 0.0))
        return LoudnessMeter::silence_lufs;
    const auto lufs = static_cast<float>(10.0 * std::log10(mean) + lufs_offset);
    return std::fmax(lufs, LoudnessMeter::silence_lufs);
}

float linear_to_db(float x) noexcept {
    return 20.0f * std::log10(std::fmax(x, 1e-10f));
}

} // namespace

LoudnessMeter::LoudnessMeter(std::uint32_t rate_hz, TruePeakReading true_peak) noexcept
    : keeps_true_peak_(true_peak == TruePeakReading::kept) {
    const double fs = rate_hz > 0 ? static_cast<double>(rate_hz) : 1.0;
    for (auto& w : weighting_) {
        {
            const double k = std::tan(shelf_k_numerator / fs);
            const double a0 = 1.0 + k / shelf_q + k * k;
            w.shelf.b0 = (shelf_vh + shelf_vb * k / shelf_q + k * k) / a0;
            w.shelf.b1 = 2.0 * (k * k - shelf_vh) / a0;
            w.shelf.b2 = (shelf_vh - shelf_vb * k / shelf_q + k * k) / a0;
            w.shelf.a1 = 2.0 * (k * k - 1.0) / a0;
            w.shelf.a2 = (1.0 - k / shelf_q + k * k) / a0;
        }
        {
            const double k = std::tan(high_pass_k_numerator / fs);
            const double a0 = 1.0 + k / high_pass_q + k * k;
            w.high_pass.b0 = 1.0;
            w.high_pass.b1 = -2.0;
            w.high_pass.b2 = 1.0;
            w.high_pass.a1 = 2.0 * (k * k - 1.0) / a0;
            w.high_pass.a2 = (1.0 - k / high_pass_q + k * k) / a0;
        }
    }
    block_length_ = std::max<std::uint32_t>(1, rate_hz / 10);
    // The hold period is computed in single precision, as the meters of
    // earlier builds did; truncation keeps 1920 frames at 48 kHz.
    const float hold = static_cast<float>(rate_hz) * 40.0f / 1000.0f;
    hold_frames_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(hold));
}

void LoudnessMeter::hold_peak(PeakHold& peak, float x) noexcept {
    // A comparison rather than fmax, which is a library call without
    // fast-math; a NaN is ignored all the same.
    const float magnitude = std::fabs(x);
    peak.running = magnitude > peak.running ? magnitude : peak.running;
    if (++peak.counter == hold_frames_) {
        peak.held = peak.running;
        peak.running = 0.0f;
        peak.counter = 0;
    }
}

void LoudnessMeter::push(float left, float right) noexcept {
    if (!std::isfinite(left))
        left = 0.0f;
    if (!std::isfinite(right))
        right = 0.0f;
    if (keeps_true_peak_) {
        const StereoPeak tp = true_peak_.push(left, right);
        const float frame_peak = tp.left > tp.right ? tp.left : tp.right;
        largest_true_peak_ = frame_peak > largest_true_peak_ ? frame_peak : largest_true_peak_;
    }

    hold_peak(peaks_[0], left);
    const double wl = weighting_[0].step(static_cast<double>(left));
    block_sum_ += wl * wl;
    hold_peak(peaks_[1], right);
    const double wr = weighting_[1].step(static_cast<double>(right));
    block_sum_ += wr * wr;

    if (++block_count_ == block_length_)
        close_block();
}

namespace {

// Both channels' filter chains in the two lanes of one vector: each lane
// does exactly the scalar steps of Biquad::step.
typedef double Pair __attribute__((vector_size(16)));

struct PairSection {
    Pair b0, b1, b2, a1, a2;
};

struct PairWeighting {
    PairSection shelf, high_pass;
    Pair shelf_s1, shelf_s2, high_pass_s1, high_pass_s2;
    double sum;
};

[[gnu::always_inline]] inline Pair step(const PairSection& k, Pair& s1, Pair& s2, Pair x) noexcept {
    const Pair y = k.b0 * x + s1;
    s1 = k.b1 * x - k.a1 * y + s2;
    s2 = k.b2 * x - k.a2 * y;
    return y;
}

// The interpolator across a pass in whole vectors. `left` and `right` hold
// the 11 samples before the pass, the pass, and a group of padding; returns
// the largest true peak.
template <typename V>
[[gnu::always_inline]] inline float true_peak_pass(const TruePeak& detector, const float* left,
                                                   const float* right, std::size_t frames) noexcept {
    const float* xl = left + detail::true_peak_history;
    const float* xr = right + detail::true_peak_history;
    const detail::TapLanes<V> taps(detector.taps());
    V peak {};
    detail::GroupOutputs<V> out;
    std::size_t i = 0;
    for (; i + detail::group_frames<V> <= frames; i += detail::group_frames<V>) {
        detail::interpolate_group(out, taps, xl + i);
        detail::raise_to_group(peak, out);
        detail::interpolate_group(out, taps, xr + i);
        detail::raise_to_group(peak, out);
    }
    float largest = detail::largest_lane(peak);
    if (i < frames) {
        for (const float* x : { xl, xr }) {
            detail::interpolate_group(out, taps, x + i);
            const float part = detail::largest_of_part(out, frames - i);
            largest = part > largest ? part : largest;
        }
    }
    return largest;
}

float true_peak_pass_narrow(const TruePeak& detector, const float* left, const float* right,
                            std::size_t frames) noexcept {
    return true_peak_pass<detail::Lanes4>(detector, left, right, frames);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] float true_peak_pass_wide(const TruePeak& detector, const float* left,
                                                 const float* right, std::size_t frames) noexcept {
    return true_peak_pass<detail::Lanes8>(detector, left, right, frames);
}
[[gnu::target("avx512f")]] float true_peak_pass_widest(const TruePeak& detector, const float* left,
                                                       const float* right,
                                                       std::size_t frames) noexcept {
    return true_peak_pass<detail::Lanes16>(detector, left, right, frames);
}
#else
float true_peak_pass_wide(const TruePeak& detector, const float* left, const float* right,
                          std::size_t frames) noexcept {
    return true_peak_pass_narrow(detector, left, right, frames);
}
float true_peak_pass_widest(const TruePeak& detector, const float* left, const float* right,
                            std::size_t frames) noexcept {
    return true_peak_pass_narrow(detector, left, right, frames);
}
#endif

// The filter chains of a pass, a serial recursion whose speed is the latency
// of its additions: the meters of one call side by side, so that their
// chains overlap. (Interleaving the interpolator with them measured no
// faster: the recursion fills the processor's window.) `left[k]` and
// `right[k]` point at meter k's pass.
template <std::size_t Count>
void weighting_pass(std::array<PairWeighting, Count>& w, const std::array<const float*, Count>& left,
                    const std::array<const float*, Count>& right, std::size_t frames) noexcept {
    std::array<PairWeighting, Count> v = w;
    for (std::size_t j = 0; j < frames; ++j) {
        for (std::size_t k = 0; k < Count; ++k) {
            const Pair x { static_cast<double>(left[k][j]), static_cast<double>(right[k][j]) };
            const Pair y = step(v[k].high_pass, v[k].high_pass_s1, v[k].high_pass_s2,
                                step(v[k].shelf, v[k].shelf_s1, v[k].shelf_s2, x));
            const Pair e = y * y;
            v[k].sum += e[0];
            v[k].sum += e[1];
        }
    }
    w = v;
}

#if defined(__x86_64__) || defined(__i386__)
// Two meters' filter chains in the four lanes of one 256-bit vector, both
// channels of the first meter, then both of the second: each lane still does
// exactly the scalar steps of Biquad::step, in half the instructions.
typedef double Quad __attribute__((vector_size(32)));

struct QuadSection {
    Quad b0, b1, b2, a1, a2;
};

[[gnu::target("avx"), gnu::always_inline]] inline Quad step(const QuadSection& k, Quad& s1, Quad& s2,
                                                           Quad x) noexcept {
    const Quad y = k.b0 * x + s1;
    s1 = k.b1 * x - k.a1 * y + s2;
    s2 = k.b2 * x - k.a2 * y;
    return y;
}

[[gnu::target("avx")]] void weighting_pass_wide(std::array<PairWeighting, 2>& w,
                                                const std::array<const float*, 2>& left,
                                                const std::array<const float*, 2>& right,
                                                std::size_t frames) noexcept {
    QuadSection shelf, high_pass;
    Quad s1, s2, h1, h2;
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t lane = 2 * k + c;
            shelf.b0[lane] = w[k].shelf.b0[c];
            shelf.b1[lane] = w[k].shelf.b1[c];
            shelf.b2[lane] = w[k].shelf.b2[c];
            shelf.a1[lane] = w[k].shelf.a1[c];
            shelf.a2[lane] = w[k].shelf.a2[c];
            high_pass.b0[lane] = w[k].high_pass.b0[c];
            high_pass.b1[lane] = w[k].high_pass.b1[c];
            high_pass.b2[lane] = w[k].high_pass.b2[c];
            high_pass.a1[lane] = w[k].high_pass.a1[c];
            high_pass.a2[lane] = w[k].high_pass.a2[c];
            s1[lane] = w[k].shelf_s1[c];
            s2[lane] = w[k].shelf_s2[c];
            h1[lane] = w[k].high_pass_s1[c];
            h2[lane] = w[k].high_pass_s2[c];
        }
    // The two block sums in the lanes of one pair, each still adding its
    // left square and then its right one.
    Pair sums{ w[0].sum, w[1].sum };
    for (std::size_t j = 0; j < frames; ++j) {
        const Quad x { static_cast<double>(left[0][j]), static_cast<double>(right[0][j]),
                       static_cast<double>(left[1][j]), static_cast<double>(right[1][j]) };
        const Quad y = step(high_pass, h1, h2, step(shelf, s1, s2, x));
        const Quad e = y * y;
        sums += Pair{ e[0], e[2] };
        sums += Pair{ e[1], e[3] };
    }
    const double first = sums[0], second = sums[1];
    for (std::size_t k = 0; k < 2; ++k) {
        w[k].shelf_s1 = Pair { s1[2 * k], s1[2 * k + 1] };
        w[k].shelf_s2 = Pair { s2[2 * k], s2[2 * k + 1] };
        w[k].high_pass_s1 = Pair { h1[2 * k], h1[2 * k + 1] };
        w[k].high_pass_s2 = Pair { h2[2 * k], h2[2 * k + 1] };
    }
    w[0].sum = first;
    w[1].sum = second;
}
#endif
// At least the largest sum of tap magnitudes of a phase: no interpolated
// value exceeds it times the largest |sample| under the taps, and the margin
// covers the rounding of the twelve products and sums (under 1e-6 of it).
float interpolation_bound(const TruePeak& detector) noexcept {
    double largest = 0.0;
    for (const auto& phase : detector.taps()) {
        double sum = 0.0;
        for (const float tap : phase)
            sum += std::fabs(static_cast<double>(tap));
        largest = std::max(largest, sum);
    }
    return static_cast<float>(largest * (1.0 + 1e-5));
}

// `frames` samples screened by finite_or_zero, in as many lanes as the
// processor has.
ORVELLA_ALL_WIDTHS(void, screen, (const float* in, float* out, std::size_t frames),
                   (in, out, frames)) {
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = detail::finite_or_zero(in[i]);
}

// The largest |x| of finite samples, lane by lane and then across lanes: for
// numbers that are never NaN the maximum does not depend on the order.
ORVELLA_ALL_WIDTHS(float, largest_magnitude, (const float* x, std::size_t frames), (x, frames)) {
    typedef std::int32_t Bits __attribute__((vector_size(sizeof(detail::Lanes8))));
    constexpr std::size_t lanes = sizeof(detail::Lanes8) / sizeof(float);
    detail::Lanes8 a{}, b{};
    std::size_t i = 0;
    for (; i + 2 * lanes <= frames; i += 2 * lanes) {
        Bits u, v;
        std::memcpy(&u, x + i, sizeof u);
        std::memcpy(&v, x + i + lanes, sizeof v);
        u &= 0x7fffffff;
        v &= 0x7fffffff;
        detail::Lanes8 p, q;
        std::memcpy(&p, &u, sizeof p);
        std::memcpy(&q, &v, sizeof q);
        a = p > a ? p : a;
        b = q > b ? q : b;
    }
    a = a > b ? a : b;
    float largest = 0.0f;
    for (std::size_t j = 0; j < lanes; ++j)
        largest = a[j] > largest ? a[j] : largest;
    for (; i < frames; ++i) {
        const float magnitude = std::fabs(x[i]);
        largest = magnitude > largest ? magnitude : largest;
    }
    return largest;
}

} // namespace

// One pass of a block form besides the filters: the samples screened into
// `l` and `r` after the 11 of history already there (padding after them),
// the held peaks, and the true peak.
void LoudnessMeter::take_pass(const float* left, const float* right, std::size_t frames, float* l, float* r,
                              bool wide, bool widest) noexcept {
    constexpr std::size_t history = detail::true_peak_history;
    float* xl = l + history;
    float* xr = r + history;
    screen(left, xl, frames);
    screen(right, xr, frames);
    std::fill(xl + frames, xl + frames + detail::true_peak_group, 0.0f);
    std::fill(xr + frames, xr + frames + detail::true_peak_group, 0.0f);
    const float largest_l = hold_peaks(peaks_[0], xl, frames);
    const float largest_r = hold_peaks(peaks_[1], xr, frames);
    // Only the largest true peak is kept: a pass whose samples (and the
    // history its first outputs read) are all too small to reach it cannot
    // change it.
    const auto reach = [&] {
        const float largest = std::max(
            { largest_l, largest_r, largest_magnitude(l, history), largest_magnitude(r, history) });
        return interpolation_bound(true_peak_) * largest;
    };
    if (keeps_true_peak_ && reach() > largest_true_peak_) {
        const float tp = widest ? true_peak_pass_widest(true_peak_, l, r, frames)
                         : wide  ? true_peak_pass_wide(true_peak_, l, r, frames)
                                 : true_peak_pass_narrow(true_peak_, l, r, frames);
        largest_true_peak_ = tp > largest_true_peak_ ? tp : largest_true_peak_;
    }
}

// The same arithmetic as `push` frame by frame, rearranged per pass: the true
// peak runs across frames in whole vectors, the peaks take the maximum of each
// hold window's part at once (a maximum does not depend on the order), and
// the filter states and the block sum live in locals, the two channels'
// filters in the lanes of one vector. Every sum is still formed in the same
// order, so the readings are identical to pushing one frame at a time.
template <std::size_t Count>
void LoudnessMeter::push_together(const std::array<LoudnessMeter*, Count>& meters,
                                  const std::array<const float*, Count>& left,
                                  const std::array<const float*, Count>& right, std::size_t n) noexcept {
    constexpr std::size_t pass = 256;
    constexpr std::size_t history = detail::true_peak_history;
    if (n == 0)
        return;
    const bool wide = detail::wide_lanes();
    const bool widest = detail::widest_lanes();
    float l[Count][history + pass + detail::true_peak_group];
    float r[Count][history + pass + detail::true_peak_group];
    std::array<PairWeighting, Count> w;
    for (std::size_t k = 0; k < Count; ++k) {
        LoudnessMeter& meter = *meters[k];
        meter.true_peak_.recent(l[k], r[k]);
        const KWeighting& kl = meter.weighting_[0];
        const KWeighting& kr = meter.weighting_[1];
        w[k] = PairWeighting {
            { { kl.shelf.b0, kr.shelf.b0 }, { kl.shelf.b1, kr.shelf.b1 }, { kl.shelf.b2, kr.shelf.b2 },
              { kl.shelf.a1, kr.shelf.a1 }, { kl.shelf.a2, kr.shelf.a2 } },
            { { kl.high_pass.b0, kr.high_pass.b0 }, { kl.high_pass.b1, kr.high_pass.b1 },
              { kl.high_pass.b2, kr.high_pass.b2 }, { kl.high_pass.a1, kr.high_pass.a1 },
              { kl.high_pass.a2, kr.high_pass.a2 } },
            { kl.shelf_state.s1, kr.shelf_state.s1 }, { kl.shelf_state.s2, kr.shelf_state.s2 },
            { kl.high_pass_state.s1, kr.high_pass_state.s1 }, { kl.high_pass_state.s2, kr.high_pass_state.s2 },
            meter.block_sum_,
        };
    }
    std::size_t m = 0;
    for (std::size_t done = 0; done < n;) {
        // A pass never crosses the end of any meter's energy block.
        m = std::min(pass, n - done);
        for (const LoudnessMeter* meter : meters)
            m = std::min(m, static_cast<std::size_t>(meter->block_length_ - meter->block_count_));
        std::array<const float*, Count> pl, pr;
        for (std::size_t k = 0; k < Count; ++k) {
            LoudnessMeter& meter = *meters[k];
            meter.take_pass(left[k] + done, right[k] + done, m, l[k], r[k], wide, widest);
            pl[k] = l[k] + history;
            pr[k] = r[k] + history;
            w[k].sum = meter.block_sum_;
        }
#if defined(__x86_64__) || defined(__i386__)
        if constexpr (Count == 2) {
            if (wide)
                weighting_pass_wide(w, pl, pr, m);
            else
                weighting_pass(w, pl, pr, m);
        } else
#endif
            weighting_pass(w, pl, pr, m);
        for (std::size_t k = 0; k < Count; ++k) {
            LoudnessMeter& meter = *meters[k];
            meter.block_sum_ = w[k].sum;
            meter.block_count_ += static_cast<std::uint32_t>(m);
            if (meter.block_count_ == meter.block_length_)
                meter.close_block();
        }
        done += m;
        if (done < n) {
            // The newest 11 samples open the next pass.
            for (std::size_t k = 0; k < Count; ++k) {
                std::copy(l[k] + m, l[k] + m + history, l[k]);
                std::copy(r[k] + m, r[k] + m + history, r[k]);
            }
        }
    }
    for (std::size_t k = 0; k < Count; ++k) {
        LoudnessMeter& meter = *meters[k];
        meter.true_peak_.remember(l[k], r[k], history + m);
        meter.weighting_[0].shelf_state = { w[k].shelf_s1[0], w[k].shelf_s2[0] };
        meter.weighting_[1].shelf_state = { w[k].shelf_s1[1], w[k].shelf_s2[1] };
        meter.weighting_[0].high_pass_state = { w[k].high_pass_s1[0], w[k].high_pass_s2[0] };
        meter.weighting_[1].high_pass_state = { w[k].high_pass_s1[1], w[k].high_pass_s2[1] };
    }
}

LoudnessMeter::Weighting LoudnessMeter::weighting() const noexcept {
    Weighting w;
    for (std::size_t c = 0; c < 2; ++c) {
        w.shelf[c] = weighting_[c].shelf;
        w.high_pass[c] = weighting_[c].high_pass;
        w.shelf_state[c] = weighting_[c].shelf_state;
        w.high_pass_state[c] = weighting_[c].high_pass_state;
    }
    w.block_sum = block_sum_;
    return w;
}

void LoudnessMeter::push_weighted(LoudnessMeter& first, std::span<const float> first_left,
                                  std::span<const float> first_right, const Weighting& first_weighting,
                                  LoudnessMeter& second, std::span<const float> second_left,
                                  std::span<const float> second_right,
                                  const Weighting& second_weighting) noexcept {
    constexpr std::size_t history = detail::true_peak_history;
    const std::size_t n = std::min({ first_left.size(), first_right.size(), second_left.size(),
                                     second_right.size(), weighted_frames,
                                     static_cast<std::size_t>(first.frames_to_block_end()),
                                     static_cast<std::size_t>(second.frames_to_block_end()) });
    if (n == 0)
        return;
    const bool wide = detail::wide_lanes();
    const bool widest = detail::widest_lanes();
    LoudnessMeter* const meters[2] = { &first, &second };
    const float* const left[2] = { first_left.data(), second_left.data() };
    const float* const right[2] = { first_right.data(), second_right.data() };
    const Weighting* const weighted[2] = { &first_weighting, &second_weighting };
    for (std::size_t k = 0; k < 2; ++k) {
        LoudnessMeter& meter = *meters[k];
        float l[history + weighted_frames + detail::true_peak_group];
        float r[history + weighted_frames + detail::true_peak_group];
        meter.true_peak_.recent(l, r);
        meter.take_pass(left[k], right[k], n, l, r, wide, widest);
        meter.true_peak_.remember(l, r, history + n);
        for (std::size_t c = 0; c < 2; ++c) {
            meter.weighting_[c].shelf_state = weighted[k]->shelf_state[c];
            meter.weighting_[c].high_pass_state = weighted[k]->high_pass_state[c];
        }
        meter.block_sum_ = weighted[k]->block_sum;
        meter.block_count_ += static_cast<std::uint32_t>(n);
        if (meter.block_count_ == meter.block_length_)
            meter.close_block();
    }
}

void LoudnessMeter::push_block(std::span<const float> left, std::span<const float> right) noexcept {
    push_together<1>({ this }, { left.data() }, { right.data() }, std::min(left.size(), right.size()));
}

void LoudnessMeter::push_blocks(LoudnessMeter& first, std::span<const float> first_left,
                                std::span<const float> first_right, LoudnessMeter& second,
                                std::span<const float> second_left,
                                std::span<const float> second_right) noexcept {
    const std::size_t n =
        std::min({ first_left.size(), first_right.size(), second_left.size(), second_right.size() });
    push_together<2>({ &first, &second }, { first_left.data(), second_left.data() },
                     { first_right.data(), second_right.data() }, n);
}

// Returns the largest |x| of the frames (0 for none).
float LoudnessMeter::hold_peaks(PeakHold& peak, const float* x, std::size_t frames) noexcept {
    float all = 0.0f;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t m = std::min<std::size_t>(frames - done, hold_frames_ - peak.counter);
        const float largest = largest_magnitude(x + done, m);
        all = largest > all ? largest : all;
        peak.running = largest > peak.running ? largest : peak.running;
        peak.counter += static_cast<std::uint32_t>(m);
        if (peak.counter == hold_frames_) {
            peak.held = peak.running;
            peak.running = 0.0f;
            peak.counter = 0;
        }
        done += m;
    }
    return all;
}

void LoudnessMeter::reset_keeping_held_peaks() noexcept {
    for (auto& w : weighting_) {
        w.shelf_state = {};
        w.high_pass_state = {};
    }
    block_sum_ = 0.0;
    block_count_ = 0;
    ring_.fill(0.0);
    ring_write_ = 0;
    ring_filled_ = 0;
    bin_energy_.fill(0.0);
    bin_count_.fill(0);
    for (auto& p : peaks_) {
        p.running = 0.0f;
        p.counter = 0;
    }
    true_peak_.reset();
    largest_true_peak_ = 0.0f;
}

void LoudnessMeter::close_block() noexcept {
    ring_[ring_write_] = block_sum_ / block_count_;
    ring_write_ = (ring_write_ + 1) % ring_blocks;
    ring_filled_ = std::min(ring_filled_ + 1, ring_blocks);

    // Gating blocks are 400 ms long with 75 % overlap: the four newest
    // 100 ms blocks, the first once four blocks have closed.
    if (ring_filled_ >= 4) {
        double sum = 0.0;
        for (int i = 1; i <= 4; ++i)
            sum += ring_[(ring_write_ + ring_blocks - i) % ring_blocks];
        const double mean = sum / 4.0;
        if (mean > 0.0) {
            const double lufs = 10.0 * std::log10(mean) + lufs_offset;
            if (lufs > absolute_gate_lufs) {
                const double index = std::floor((lufs - absolute_gate_lufs) * 10.0);
                const int bin = index >= gate_bins - 1 ? gate_bins - 1 : static_cast<int>(index);
                bin_count_[bin] += 1;
                bin_energy_[bin] += mean;
            }
        }
    }
    block_sum_ = 0.0;
    block_count_ = 0;
}

float LoudnessMeter::momentary() const noexcept {
    const int n = std::min(ring_filled_, 4);
    if (n == 0)
        return silence_lufs;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum += ring_[(ring_write_ + ring_blocks - i) % ring_blocks];
    return energy_to_lufs(sum / n);
}

float LoudnessMeter::short_term() const noexcept {
    if (ring_filled_ == 0)
        return silence_lufs;
    double sum = 0.0; // unfilled entries are zero
    for (double e : ring_)
        sum += e;
    return energy_to_lufs(sum / ring_filled_);
}

float LoudnessMeter::integrated() const noexcept {
    std::uint64_t count = 0;
    double energy = 0.0;
    for (int i = 0; i < gate_bins; ++i) {
        count += bin_count_[i];
        energy += bin_energy_[i];
    }
    if (count == 0)
        return silence_lufs;
    int start = 0;
    const double mean = energy / static_cast<double>(count);
    if (mean > 0.0) {
        const double gate = 10.0 * std::log10(mean) + lufs_offset + relative_gate_lu;
        const double index = std::floor(std::max(0.0, (gate - absolute_gate_lufs) * 10.0));
        start = index >= gate_bins - 1 ? gate_bins - 1 : static_cast<int>(index);
    }
    std::uint64_t kept_count = 0;
    double kept_energy = 0.0;
    for (int i = start; i < gate_bins; ++i) {
        kept_count += bin_count_[i];
        kept_energy += bin_energy_[i];
    }
    if (kept_count == 0)
        return silence_lufs;
    return energy_to_lufs(kept_energy / static_cast<double>(kept_count));
}

float LoudnessMeter::sample_peak_db(int channel) const noexcept {
    if (channel < 0 || channel > 1)
        return silence_db;
    const PeakHold& p = peaks_[channel];
    return linear_to_db(std::fmax(p.held, p.running));
}

float LoudnessMeter::true_peak_db() const noexcept {
    return linear_to_db(largest_true_peak_);
}

} // namespace orvella::dsp
