#pragma once
/** Biquad: one second-order filter section, and BiquadState, its memory for
    one channel.

    The coefficients are normalised so that a0 = 1: the transfer function is
    (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). A section is run in
    transposed direct form II, in double precision even where the signal is
    float. Default values are the identity section and a cleared state. Plain
    values: the owner keeps one state per channel and section.

    Every equalizer, filter and tone stage is designed here: the cookbook
    forms (design), a magnitude-matched form that keeps analogue-like curves
    close to the Nyquist frequency (design_matched), first-order bilinear
    sections, and the magnitude that every curve display draws. Designs are
    pure, allocate nothing and may run on the audio thread.  [any] */

#include <cstdint>

namespace orvella::dsp {

/** The shape of a designed second-order section. */
enum class FilterKind : std::uint8_t {
    peak = 0,
    low_shelf = 1,
    high_shelf = 2,
    low_pass = 3,
    high_pass = 4,
    notch = 5,
    band_pass = 6,
    all_pass = 7,
};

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

    /** A cookbook section at `freq_hz` held within [1, 0.49 * rate], Q at
        least 0.05; gain_db shapes only the peak and the shelves (whose Q is
        the shelf's Q, not a slope). The band pass has 0 dB at its centre.
        Needs 0.49 * rate >= 1.  [any] */
    static Biquad design(FilterKind kind, double freq_hz, double q, double gain_db,
                         double rate_hz) noexcept;

    /** A section whose magnitude follows the analogue prototype of the peak,
        the shelves or the low pass up to the Nyquist frequency (poles by
        impulse invariance, zeros fitted to the prototype's magnitude), with
        the frequency held within [1, 0.499 * rate]. The other kinds are the
        cookbook ones.  [any] */
    static Biquad design_matched(FilterKind kind, double freq_hz, double q, double gain_db,
                                 double rate_hz) noexcept;

    /** A first-order bilinear high or low pass (a2 = b2 = 0) at `freq_hz`
        held within [1, 0.49 * rate].  [any] */
    static Biquad first_order(bool high_pass, double freq_hz, double rate_hz) noexcept;

    /** The section's gain in dB at `freq_hz`, at least -240 dB. A cascade's
        curve is the sum over its sections.  [any] */
    static double magnitude_db(const Biquad& section, double freq_hz, double rate_hz) noexcept;

    friend bool operator==(const Biquad&, const Biquad&) = default;
};

} // namespace orvella::dsp
