#pragma once
// The second-order sections the track preparation measures and predicts
// with. They are the textbook forms rather than Biquad::design: the
// Butterworth pair takes alpha = sin w / 1.414, not sin w / (2 * 0.7071...).

#include "orvella/dsp/biquad.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp::prepare_detail {

/** The design frequency's angle, the frequency held within [1, 0.49 * rate]. */
inline double angle_of(double hz, double rate) noexcept {
    return 2.0 * std::numbers::pi * std::clamp(hz, 1.0, rate * 0.49) / rate;
}

inline Biquad band_pass_q5(double hz, double rate) noexcept {
    const double w = angle_of(hz, rate), alpha = std::sin(w) / 10.0;
    return { -2.0 * std::cos(w) / (1.0 + alpha), (1.0 - alpha) / (1.0 + alpha), alpha / (1.0 + alpha), 0.0,
             -alpha / (1.0 + alpha) };
}

inline Biquad butterworth(bool high_pass, double hz, double rate) noexcept {
    const double w = angle_of(hz, rate), alpha = std::sin(w) / 1.414, cw = std::cos(w);
    const double a0 = 1.0 + alpha;
    const double b0 = (high_pass ? 1.0 + cw : 1.0 - cw) / 2.0 / a0;
    const double b1 = (high_pass ? -(1.0 + cw) : 1.0 - cw) / a0;
    return { -2.0 * cw / a0, (1.0 - alpha) / a0, b0, b1, b0 };
}

} // namespace orvella::dsp::prepare_detail
