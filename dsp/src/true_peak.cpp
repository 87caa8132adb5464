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
        for (int j = 0; j < taps_per_phase; ++j)
            taps_[p][j] = static_cast<float>(design[j] / sum);
    }
}

float TruePeak::step_channel(std::array<float, 2 * taps_per_phase>& history,
                             float x) const noexcept {
    history[position_] = x;
    history[position_ + taps_per_phase] = x;
    const float* w = history.data() + position_;
    float peak = 0.0f;
    for (int q = 0; q < phases; ++q) {
        float y = 0.0f;
        for (int k = 0; k < taps_per_phase; ++k)
            y += taps_[q][k] * w[k];
        peak = std::fmax(peak, std::fabs(y)); // fmax: a NaN never wins
    }
    return peak;
}

StereoPeak TruePeak::push(float left, float right) noexcept {
    position_ = (position_ + taps_per_phase - 1) % taps_per_phase;
    StereoPeak out;
    out.left = step_channel(history_left_, left);
    out.right = step_channel(history_right_, right);
    return out;
}

void TruePeak::reset() noexcept {
    history_left_.fill(0.0f);
    history_right_.fill(0.0f);
    position_ = 0;
}

} // namespace orvella::dsp
