#pragma once
// Bell and shelf sections shared by the saturating effects' tone shaping.

#include <orvella/dsp/biquad.hpp>

#include <cmath>
#include <numbers>

namespace orvella::dsp::tone_sections {

/** A bell of `gain_db` at `f` Hz with quality `q`. */
inline Biquad peaking(double f, double gain_db, double q, double rate) noexcept {
    const double w = 2.0 * std::numbers::pi * f / rate;
    const double a = std::pow(10.0, gain_db / 40.0);
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    Biquad s;
    s.b0 = (1.0 + alpha * a) / a0;
    s.b1 = s.a1 = -2.0 * std::cos(w) / a0;
    s.b2 = (1.0 - alpha * a) / a0;
    s.a2 = (1.0 - alpha / a) / a0;
    return s;
}

/** The cookbook high shelf of `gain_db` on a precomputed base: cos w and
    α = sin w / (2 Q) of its corner frequency. */
inline Biquad high_shelf_on(double cw, double alpha, double gain_db) noexcept {
    const double a = std::pow(10.0, gain_db / 40.0);
    const double root = 2.0 * std::sqrt(a) * alpha;
    const double a0 = (a + 1.0) - (a - 1.0) * cw + root;
    Biquad s;
    s.b0 = a * ((a + 1.0) + (a - 1.0) * cw + root) / a0;
    s.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cw) / a0;
    s.b2 = a * ((a + 1.0) + (a - 1.0) * cw - root) / a0;
    s.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cw) / a0;
    s.a2 = ((a + 1.0) - (a - 1.0) * cw - root) / a0;
    return s;
}

/** A high shelf of `gain_db` from `f` Hz with a quality of 0.7. */
inline Biquad high_shelf(double f, double gain_db, double rate) noexcept {
    const double w = 2.0 * std::numbers::pi * f / rate;
    return high_shelf_on(std::cos(w), std::sin(w) / 1.4, gain_db);
}

} // namespace orvella::dsp::tone_sections
