#include <orvella/dsp/oversampler.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

// The modified Bessel function of order 0 by its product-form series, 31
// terms, as the filter's design fixes it.
double bessel_i0_product(double a) {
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
        const double centred = static_cast<double>(n) - 47.5;
        const double x = centred * 0.7461282552275759; // 0.2375 pi
        const double s = std::fabs(centred) < 1e-9 ? 1.0 : std::sin(x) / x;
        const double u = 2.0 * static_cast<double>(n) / 95.0 - 1.0;
        const double a = 7.0 * std::sqrt(std::max(1.0 - u * u, 0.0));
        const double w = bessel_i0_product(a) / 168.59390851028974;
        h[n] = s * w;
        sum += h[n];
    }
    const auto total = static_cast<float>(sum);
    for (std::size_t n = 0; n < taps_length; ++n) {
        taps[n] = static_cast<float>(h[n]) / total;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t j = 0; j < branch_length; ++j) {
            branch_taps[k * branch_length + j] = taps[4 * j + k];
        }
    }
    up_history = {};
    down_history = {};
    up_position = 0;
    down_position = 0;
    tap_count = static_cast<std::uint8_t>(taps_length);
}

void Oversampler::clear() noexcept {
    up_history = {};
    down_history = {};
}

Oversampler design_oversampling_filter() noexcept {
    Oversampler o;
    o.design();
    return o;
}

} // namespace orvella::dsp
