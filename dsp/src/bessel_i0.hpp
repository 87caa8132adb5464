#pragma once
// The zeroth-order modified Bessel function of the first kind, by its power
// series, for the Kaiser windows of the interpolation filters. The number of
// terms is part of each filter's design, so the caller names it.  [any]

namespace orvella::dsp::detail {

/** 1 + sum over k = 1..terms of ((x/2)^k / k!)^2, in double precision. */
inline double bessel_i0(double x, int terms) noexcept {
    double sum = 1.0;
    double term = 1.0; // (x/2)^k / k!
    for (int k = 1; k <= terms; ++k) {
        term *= (x * 0.5) / k;
        sum += term * term;
    }
    return sum;
}

} // namespace orvella::dsp::detail
