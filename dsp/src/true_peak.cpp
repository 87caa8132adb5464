#include "orvella/dsp/true_peak.hpp"

#include "bessel_i0.hpp"

#include <algorithm>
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
