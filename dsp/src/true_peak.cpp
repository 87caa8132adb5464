#include "orvella/dsp/true_peak.hpp"

#include "bessel_i0.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cmath>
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
    // The four phases side by side, each still summed tap 0 to 11 in order
    // (the same values as one phase after another), and both channels in
    // one loop: two independent chains of vector adds instead of eight
    // scalar ones.
    float l0 = 0.0f, l1 = 0.0f, l2 = 0.0f, l3 = 0.0f;
    float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
    for (int k = 0; k < taps_per_phase; ++k) {
        const auto& t = by_tap_[k];
        l0 += t[0] * wl[k];
        l1 += t[1] * wl[k];
        l2 += t[2] * wl[k];
        l3 += t[3] * wl[k];
        r0 += t[0] * wr[k];
        r1 += t[1] * wr[k];
        r2 += t[2] * wr[k];
        r3 += t[3] * wr[k];
    }
    const std::array<float, phases> yl{ l0, l1, l2, l3 };
    const std::array<float, phases> yr{ r0, r1, r2, r3 };
    return { largest_magnitude(yl), largest_magnitude(yr) };
}

void TruePeak::reset() noexcept {
    history_left_.fill(0.0f);
    history_right_.fill(0.0f);
    position_ = 0;
}

} // namespace orvella::dsp

namespace orvella::dsp {

namespace {

// Frames per pass of the block form: the samples, their history and the four
// phase sums stay in the first-level cache.
constexpr std::size_t true_peak_pass = 256;

// Four frames side by side in one vector (GCC and Clang vector extensions:
// plain element-wise arithmetic, exactly the scalar operations).
typedef float Lanes __attribute__((vector_size(16)));
typedef std::uint32_t LaneBits __attribute__((vector_size(16)));

Lanes magnitude(Lanes y) noexcept {
    LaneBits bits;
    std::memcpy(&bits, &y, sizeof bits);
    bits &= 0x7fffffffu;
    std::memcpy(&y, &bits, sizeof y);
    return y;
}

// Per lane: the larger, a NaN never winning (the comparison is false).
void raise(Lanes& peak, Lanes m) noexcept {
    for (int j = 0; j < 4; ++j)
        peak[j] = m[j] > peak[j] ? m[j] : peak[j];
}

// The largest |y| of one channel over a pass. Every output is still summed
// tap 0 to 11 in order from 0, as `push` does; only four neighbouring frames
// are summed at once in the lanes of a vector, eight frames per round so the
// chains of additions overlap. `extended` holds the 11 samples before the
// pass, then the pass, then room up to a whole round (zeros, whose outputs
// are left out).
float largest_of_pass(const std::array<std::array<float, TruePeak::taps_per_phase>, TruePeak::phases>& taps,
                      const float* extended, std::size_t frames) noexcept {
    constexpr int history = TruePeak::taps_per_phase - 1;
    Lanes peak_a {}, peak_b {};
    for (std::size_t i = 0; i < frames; i += 8) {
        Lanes y0 {}, y1 {}, y2 {}, y3 {}, z0 {}, z1 {}, z2 {}, z3 {};
        for (int k = 0; k < TruePeak::taps_per_phase; ++k) {
            Lanes x, w;
            std::memcpy(&x, extended + history + i - k, sizeof x);
            std::memcpy(&w, extended + history + i + 4 - k, sizeof w);
            y0 += taps[0][k] * x;
            y1 += taps[1][k] * x;
            y2 += taps[2][k] * x;
            y3 += taps[3][k] * x;
            z0 += taps[0][k] * w;
            z1 += taps[1][k] * w;
            z2 += taps[2][k] * w;
            z3 += taps[3][k] * w;
        }
        if (i + 8 <= frames) {
            raise(peak_a, magnitude(y0));
            raise(peak_b, magnitude(y1));
            raise(peak_a, magnitude(y2));
            raise(peak_b, magnitude(y3));
            raise(peak_a, magnitude(z0));
            raise(peak_b, magnitude(z1));
            raise(peak_a, magnitude(z2));
            raise(peak_b, magnitude(z3));
            continue;
        }
        // The last round: the frames past the pass are not outputs.
        const Lanes rounds[2][4] = { { y0, y1, y2, y3 }, { z0, z1, z2, z3 } };
        for (std::size_t j = 0; i + j < frames; ++j)
            for (const Lanes& y : rounds[j / 4]) {
                const float m = std::fabs(y[j % 4]);
                peak_a[0] = m > peak_a[0] ? m : peak_a[0];
            }
    }
    raise(peak_a, peak_b);
    float peak = 0.0f;
    for (int j = 0; j < 4; ++j)
        peak = peak_a[j] > peak ? peak_a[j] : peak;
    return peak;
}

} // namespace

float TruePeak::push_block(const float* left, const float* right, std::size_t frames) noexcept {
    constexpr int history = taps_per_phase - 1;
    float peak = 0.0f;
    // Each channel in a straight line: its 11 previous samples, oldest first,
    // then the pass.
    float extended[2][history + true_peak_pass + 8];
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(true_peak_pass, frames - done);
        const float* in[2] = { left + done, right + done };
        std::array<float, 2 * taps_per_phase>* rings[2] = { &history_left_, &history_right_ };
        for (int c = 0; c < 2; ++c) {
            // history[position + k] is the k-th newest sample.
            for (int k = 0; k < history; ++k)
                extended[c][history - 1 - k] = (*rings[c])[position_ + k];
            std::copy(in[c], in[c] + n, extended[c] + history);
            std::fill(extended[c] + history + n, extended[c] + history + n + 8, 0.0f);
            const float p = largest_of_pass(taps_, extended[c], n);
            peak = p > peak ? p : peak;
        }
        // The ring as `push` leaves it: the position moves back once per
        // frame, and only the newest 12 samples are still in it.
        const std::size_t kept = std::min<std::size_t>(n, taps_per_phase);
        position_ = static_cast<int>((position_ + (taps_per_phase - 1) * ((n - kept) % taps_per_phase)) % taps_per_phase);
        for (std::size_t i = n - kept; i < n; ++i) {
            position_ = (position_ + taps_per_phase - 1) % taps_per_phase;
            for (int c = 0; c < 2; ++c) {
                (*rings[c])[position_] = in[c][i];
                (*rings[c])[position_ + taps_per_phase] = in[c][i];
            }
        }
        done += n;
    }
    return peak;
}

} // namespace orvella::dsp
