/*
 * Walks a YIN difference curve to the first lag under 0.15, slides down to that dip's local
 * minimum and refines it with a parabola through the two neighbours. Confidence is one minus the
 * dip's value.
 */
#include "orvella/dsp/yin_period.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::dsp {

std::optional<YinPeriod> yin_period(std::span<const float> d, std::size_t min_lag,
                                    std::size_t last_lag) noexcept {
    constexpr float threshold = 0.15f;
    if (d.size() < 3)
        return std::nullopt;
    last_lag = std::min(last_lag, d.size() - 2); // keep d'(m + 1) inside the curve
    std::size_t tau = std::max<std::size_t>(min_lag, 2);
    // The negated comparison also steps over NaN values.
    while (tau < last_lag && !(d[tau] < threshold))
        ++tau;
    if (tau >= last_lag)
        return std::nullopt;
    while (tau + 1 < last_lag && d[tau + 1] < d[tau])
        ++tau;
    const float a = d[tau - 1], b = d[tau], c = d[tau + 1];
    const float g = a - 2.0f * b + c;
    // With a=0.2, b=0.1, c=0.14, g is 0.14 and delta 0.21.
    const float delta = std::fabs(g) <= 1e-9f ? 0.0f : std::clamp(0.5f * (a - c) / g, -0.5f, 0.5f);
    return YinPeriod { static_cast<float>(tau) + delta, std::clamp(1.0f - b, 0.0f, 1.0f) };
}

} // namespace orvella::dsp
