/*
 * Designs the filters that the imager splits its bands with and the high pass that keeps its bass
 * mono. splits() first brings the three frequencies into a usable order and range, then
 * update_crossovers() turns them into coefficients. It must run again whenever a frequency or
 * rate_hz changes.
 */
#include <orvella/dsp/imager_crossovers.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

struct Pair {
    Biquad low_pass;
    Biquad high_pass;
};

/** Butterworth (Q = 1/√2) low and high pass at `hz`, sharing their poles. */
Pair butterworth(double hz, double rate) noexcept {
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double n = 1.0 + alpha;
    const double cw = std::cos(w);
    Pair p;
    p.low_pass.a1 = p.high_pass.a1 = -2.0 * cw / n;
    p.low_pass.a2 = p.high_pass.a2 = (1.0 - alpha) / n;
    p.low_pass.b0 = p.low_pass.b2 = (1.0 - cw) / 2.0 / n;
    p.low_pass.b1 = (1.0 - cw) / n;
    p.high_pass.b0 = p.high_pass.b2 = (1.0 + cw) / 2.0 / n;
    p.high_pass.b1 = -(1.0 + cw) / n;
    return p;
}

} // namespace

ImagerCrossovers::Splits ImagerCrossovers::splits() const noexcept {
    const double top = 0.49 * rate_hz;
    const auto held = [top](double hz) { return std::clamp(hz, 1.0, top); };
    // Keeps the low split at least a fifth below the high one, so the mid band does not vanish:
    // low 5000 with high 4000 becomes 3200. A NaN ceiling leaves the low split as set. Limiting to
    // 1 Hz and 0.49 of the rate comes last.
    const double ceiling = 0.8 * static_cast<double>(high_split);
    const double low = std::isnan(ceiling) ? static_cast<double>(low_split)
                                           : std::min(static_cast<double>(low_split), ceiling);
    return { held(low), held(static_cast<double>(high_split)),
             held(static_cast<double>(mono_bass)) };
}

void ImagerCrossovers::update_crossovers() noexcept {
    const Splits s = splits();
    const Pair low = butterworth(s.low_hz, rate_hz);
    const Pair high = butterworth(s.high_hz, rate_hz);
    low_split_low_pass = low.low_pass;
    low_split_high_pass = low.high_pass;
    high_split_low_pass = high.low_pass;
    high_split_high_pass = high.high_pass;
    mono_bass_high_pass = butterworth(s.mono_hz, rate_hz).high_pass;
}

} // namespace orvella::dsp
