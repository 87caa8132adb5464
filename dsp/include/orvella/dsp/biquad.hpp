#pragma once
/** Biquad: one second-order filter section, and BiquadState, its memory for
    one channel.

    The coefficients are normalised so that a0 = 1: the transfer function is
    (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). A section is run in
    transposed direct form II, in double precision even where the signal is
    float. Default values are the identity section and a cleared state. Plain
    values: the owner keeps one state per channel and section.  [any] */

namespace orvella::dsp {

/** The two words a section remembers between samples; zero after a reset. */
struct BiquadState {
    double s1 = 0.0;
    double s2 = 0.0;
};

struct Biquad {
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;

    /** Runs one sample through the section with `state`.  [audio] */
    double step(BiquadState& state, double x) const noexcept {
        const double y = b0 * x + state.s1;
        state.s1 = b1 * x - a1 * y + state.s2;
        state.s2 = b2 * x - a2 * y;
        return y;
    }
};

} // namespace orvella::dsp
