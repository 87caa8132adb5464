#include "orvella/dsp/true_peak.hpp"

#include "bessel_i0.hpp"
#include "true_peak_lanes.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace orvella::dsp {

namespace {
constexpr double kaiser_beta5_norm = 27.23987182360445; // I0(5)
constexpr int bessel_terms = 23;
} // namespace

TruePeak::TruePeak() noexcept {
    for (int p = 0; p < phases; ++p) {
        std::array<double, taps_per_phase> design {};
        double sum = 0.0;
        for (int j = 0; j < taps_per_phase; ++j) {
            const double t = j - 6 + p * 0.25;
            const double sinc = std::abs(t) < 1e-9
                                    ? 1.0
                                    : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double r = t / 7.0;
            const double window =
                detail::bessel_i0(5.0 * std::sqrt(std::max(0.0, 1.0 - r * r)), bessel_terms) /
                kaiser_beta5_norm;
            design[j] = sinc * window;
            sum += design[j];
        }
        for (int j = 0; j < taps_per_phase; ++j) {
            taps_[p][j] = static_cast<float>(design[j] / sum);
            by_tap_[j][p] = taps_[p][j];
        }
    }
}

namespace {
inline float largest_magnitude(const std::array<float, TruePeak::phases>& y) noexcept {
    float peak = 0.0f;
    for (float v : y) {
        const float magnitude = std::fabs(v);
        peak = magnitude > peak ? magnitude : peak; // a NaN never wins
    }
    return peak;
}
} // namespace

StereoPeak TruePeak::push(float left, float right) noexcept {
    position_ = (position_ + taps_per_phase - 1) % taps_per_phase;
    history_left_[position_] = left;
    history_left_[position_ + taps_per_phase] = left;
    history_right_[position_] = right;
    history_right_[position_ + taps_per_phase] = right;
    const float* wl = history_left_.data() + position_;
    const float* wr = history_right_.data() + position_;
    // The four phases in the lanes of one vector per channel, each still
    // summed tap 0 to 11 in order (the same values as one phase after
    // another): two chains of vector operations instead of eight of scalar
    // ones.
    detail::Lanes4 yl {}, yr {};
    for (int k = 0; k < taps_per_phase; ++k) {
        detail::Lanes4 t;
        std::memcpy(&t, by_tap_[k].data(), sizeof t);
        yl += t * wl[k];
        yr += t * wr[k];
    }
    std::array<float, phases> l, r;
    std::memcpy(l.data(), &yl, sizeof yl);
    std::memcpy(r.data(), &yr, sizeof yr);
    return { largest_magnitude(l), largest_magnitude(r) };
}

void TruePeak::reset() noexcept {
    history_left_.fill(0.0f);
    history_right_.fill(0.0f);
    position_ = 0;
}

} // namespace orvella::dsp

namespace orvella::dsp {

namespace detail {

namespace {
// Decided before any block form runs: asking the processor later could take
// a lock on the audio thread.
const std::size_t processor_lanes = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq")) {
        return std::size_t{ 16 };
    }
    return __builtin_cpu_supports("avx") ? std::size_t{ 8 } : std::size_t{ 4 };
#else
    return std::size_t{ 4 };
#endif
}();
std::atomic<std::size_t> lanes { processor_lanes };
} // namespace

std::size_t lane_floats() noexcept {
    return lanes.load(std::memory_order_relaxed);
}

bool wide_lanes() noexcept {
    return lane_floats() >= 8;
}

void limit_lanes(std::size_t floats) noexcept {
    lanes.store(floats == 0 ? processor_lanes : std::min(floats, processor_lanes), std::memory_order_relaxed);
}

bool widest_lanes() noexcept {
    return lane_floats() >= 16;
}

void narrow_lanes(bool narrow) noexcept {
    limit_lanes(narrow ? 4 : 0);
}

} // namespace detail

namespace {

// Frames per pass of the block form: the samples, their history and the four
// phase sums stay in the first-level cache.
constexpr std::size_t true_peak_pass = 256;

// The largest |y| of one channel over a pass; `extended` holds the 11
// samples before the pass, then the pass, then room up to a whole group
// (zeros, whose outputs are left out).
template <typename V>
[[gnu::always_inline]] inline float largest_of_pass(const TruePeak& detector, const float* extended,
                                                    std::size_t frames) noexcept {
    const detail::TapLanes<V> taps(detector.taps());
    const float* x = extended + detail::true_peak_history;
    V peak {};
    detail::GroupOutputs<V> out;
    std::size_t i = 0;
    for (; i + detail::group_frames<V> <= frames; i += detail::group_frames<V>) {
        detail::interpolate_group(out, taps, x + i);
        detail::raise_to_group(peak, out);
    }
    float largest = detail::largest_lane(peak);
    if (i < frames) {
        detail::interpolate_group(out, taps, x + i);
        const float part = detail::largest_of_part(out, frames - i);
        largest = part > largest ? part : largest;
    }
    return largest;
}

float largest_of_pass_narrow(const TruePeak& detector, const float* extended, std::size_t frames) noexcept {
    return largest_of_pass<detail::Lanes4>(detector, extended, frames);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] float largest_of_pass_wide(const TruePeak& detector, const float* extended,
                                                  std::size_t frames) noexcept {
    return largest_of_pass<detail::Lanes8>(detector, extended, frames);
}
[[gnu::target("avx512f")]] float largest_of_pass_widest(const TruePeak& detector,
                                                        const float* extended,
                                                        std::size_t frames) noexcept {
    return largest_of_pass<detail::Lanes16>(detector, extended, frames);
}
#else
float largest_of_pass_wide(const TruePeak& detector, const float* extended, std::size_t frames) noexcept {
    return largest_of_pass_narrow(detector, extended, frames);
}
float largest_of_pass_widest(const TruePeak& detector, const float* extended,
                             std::size_t frames) noexcept {
    return largest_of_pass_narrow(detector, extended, frames);
}
#endif

} // namespace

void TruePeak::recent(float* left, float* right) const noexcept {
    constexpr int history = taps_per_phase - 1;
    // history_[position_ + k] is the k-th newest sample.
    for (int k = 0; k < history; ++k) {
        left[history - 1 - k] = history_left_[position_ + k];
        right[history - 1 - k] = history_right_[position_ + k];
    }
}

void TruePeak::remember(const float* left, const float* right, std::size_t frames) noexcept {
    // The ring as `push` leaves it: the position moves back once per frame,
    // and only the newest 12 samples are still in it.
    const std::size_t kept = std::min<std::size_t>(frames, taps_per_phase);
    position_ = static_cast<int>((position_ + (taps_per_phase - 1) * ((frames - kept) % taps_per_phase)) %
                                 taps_per_phase);
    for (std::size_t i = frames - kept; i < frames; ++i) {
        position_ = position_ == 0 ? taps_per_phase - 1 : position_ - 1;
        history_left_[position_] = left[i];
        history_left_[position_ + taps_per_phase] = left[i];
        history_right_[position_] = right[i];
        history_right_[position_ + taps_per_phase] = right[i];
    }
}

float TruePeak::push_block(const float* left, const float* right, std::size_t frames) noexcept {
    constexpr std::size_t history = detail::true_peak_history;
    const bool wide = detail::wide_lanes();
    const bool widest = detail::widest_lanes();
    float peak = 0.0f;
    // Each channel in a straight line: its 11 previous samples, oldest first,
    // then the pass.
    float extended[2][history + true_peak_pass + detail::true_peak_group];
    recent(extended[0], extended[1]);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(true_peak_pass, frames - done);
        const float* in[2] = { left + done, right + done };
        for (int c = 0; c < 2; ++c) {
            std::copy(in[c], in[c] + n, extended[c] + history);
            std::fill(extended[c] + history + n, extended[c] + history + n + detail::true_peak_group, 0.0f);
            const float p = widest ? largest_of_pass_widest(*this, extended[c], n)
                            : wide ? largest_of_pass_wide(*this, extended[c], n)
                                   : largest_of_pass_narrow(*this, extended[c], n);
            peak = p > peak ? p : peak;
            // The newest 11 samples open the next pass.
            std::copy(extended[c] + n, extended[c] + n + history, extended[c]);
        }
        done += n;
    }
    remember(left, right, frames);
    return peak;
}

} // namespace orvella::dsp
