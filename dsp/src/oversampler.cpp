/*
 * Designs the low-pass filters for four-branch resampling. Both designs build a windowed sinc,
 * scale it to unit sum and deal the taps into four branches, then reset the histories and
 * positions, so either one can replace the other on the same object.
 */
#include <orvella/dsp/oversampler.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

// The modified Bessel function of order 0 by its product-form series, 31
// terms, as the filter's design fixes it.
double bessel_i0_product(double a) {
    // t goes from term to term without factorials: for a = 2 the factors f are 1 and 0.5, so the
    // sum runs 1, 2, 2.25.
    double sum = 1.0;
    double t = 1.0;
    for (int k = 1; k <= 31; ++k) {
        const double f = a / (2.0 * k);
        t *= f * f;
        sum += t;
    }
    return sum;
}

} // namespace

void Oversampler::design() noexcept {
    std::array<double, taps_length> h{};
    double sum = 0.0;
    for (std::size_t n = 0; n < taps_length; ++n) {
        // The centre lies between taps 47 and 48, which makes the filter symmetric.
        const double centred = static_cast<double>(n) - 47.5;
        const double x = centred * 0.7461282552275759; // 0.2375 pi
        const double s = std::fabs(centred) < 1e-9 ? 1.0 : std::sin(x) / x;
        const double u = 2.0 * static_cast<double>(n) / 95.0 - 1.0;
        // Rounding could push the difference just below zero at the ends, where the root would
        // give NaN.
        const double a = 7.0 * std::sqrt(std::max(1.0 - u * u, 0.0));
        const double w = bessel_i0_product(a) / 168.59390851028974;
        h[n] = s * w;
        sum += h[n];
    }
    // Dividing by the sum gives a gain of 1 at zero frequency.
    const auto total = static_cast<float>(sum);
    for (std::size_t n = 0; n < taps_length; ++n) {
        taps[n] = static_cast<float>(h[n]) / total;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t j = 0; j < branch_length; ++j) {
            // Branch 1 holds taps 1, 5, 9 and so on, side by side.
            branch_taps[k * branch_length + j] = taps[4 * j + k];
        }
    }
    up_history = {};
    down_history = {};
    up_position = 0;
    down_position = 0;
    tap_count = static_cast<std::uint8_t>(taps_length);
}

void Oversampler::design_short() noexcept {
    constexpr std::size_t n = short_taps_length;
    std::array<double, n> h{};
    double sum = 0.0;
    const double pi = 3.14159265358979323846;
    for (std::size_t k = 0; k < n; ++k) {
        const double x = static_cast<double>(k) - 15.5;
        const double s = std::fabs(x) < 1e-9 ? 1.0 : std::sin(0.225 * pi * x) / (0.225 * pi * x);
        const double kk = static_cast<double>(k);
        // A Blackman window: its weights fall to about zero at k = 0 and 31.
        const double w =
            0.42 - 0.5 * std::cos(2.0 * pi * kk / 31.0) + 0.08 * std::cos(4.0 * pi * kk / 31.0);
        h[k] = w * s;
        sum += h[k];
    }
    // This design fills only the first taps, so those left by the longer one must go.
    taps = {};
    const auto total = static_cast<float>(sum);
    for (std::size_t k = 0; k < n; ++k) {
        taps[k] = static_cast<float>(h[k]) / total;
    }
    branch_taps = {};
    for (std::size_t p = 0; p < 4; ++p) {
        for (std::size_t j = 0; j < short_branch_length; ++j) {
            branch_taps[p * short_branch_length + j] = taps[4 * j + p];
        }
    }
    up_history = {};
    down_history = {};
    up_position = 0;
    down_position = 0;
    tap_count = static_cast<std::uint8_t>(n);
}

// Positions may stay where they are, since a history of zeros reads the same from any point.
void Oversampler::clear() noexcept {
    up_history = {};
    down_history = {};
}

Oversampler design_oversampling_filter() noexcept {
    // The design never changes: worked out once, every strip, compressor
    // and drive made afterwards (the mixer makes one per strip and frame
    // to draw its curve) copies it.
    static const Oversampler designed = [] {
        Oversampler o;
        o.design();
        return o;
    }();
    // Returned by value, so each caller runs its own histories.
    return designed;
}

} // namespace orvella::dsp
