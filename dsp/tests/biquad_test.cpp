/*
 * Checks the Biquad designs by their gain at chosen frequencies. Most expectations go through
 * magnitude_db, which is itself held against two independent measures: complex arithmetic on the
 * coefficients, and a sine run sample by sample through step. Closed-form values, such as the
 * analogue shelf prototype, supply the expected gains. Clamping and fallback are tested by
 * comparing whole sections for equality.
 */
#include <orvella/dsp/biquad.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr double rate = 48000.0;

/** |H(e^jw)| in dB by complex arithmetic, apart from magnitude_db's own sums. */
double complex_db(const Biquad& s, double freq) {
    // This z is e^-jw, a delay of one sample, so it multiplies b1 and a1 directly and its square
    // goes with b2 and a2. The leading 1.0 in the next line's denominator means the coefficients
    // are already divided by a0.
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * freq / rate);
    const auto h = (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z);
    return 20 * std::log10(std::abs(h));
}

/** The analogue high shelf's gain at w times its centre frequency. */
double high_shelf_prototype_db(double gain_db, double q, double w) {
    // The divisor is 40 because the shelf's power gain ends at a^4. At w = 0 both sums equal a^2,
    // which gives 0 dB; for large w the ratio nears a^4, which is gain_db. For 6 dB, q 0.6 and w =
    // 6 it reaches only about 5.93 dB.
    const double a = std::pow(10.0, gain_db / 40), sa = std::sqrt(a);
    const double num = std::pow(a - a * a * w * w, 2) + std::pow(a * sa / q * w, 2);
    const double den = std::pow(a - w * w, 2) + std::pow(sa / q * w, 2);
    return 10 * std::log10(num / den);
}

/** The gain of a steady sine through the section, in dB. */
double sine_db(const Biquad& s, double freq) {
    const auto x = test_signals::sine(freq, rate, 48000);
    // The state starts at rest and carries over between calls, so the samples must go through in
    // order, and the first half second is left out of both sums.
    BiquadState state;
    double in = 0, out = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double y = s.step(state, x[i]);
        if (i >= 24000) { // past the transient
            in += double(x[i]) * x[i];
            out += y * y;
        }
    }
    return 10 * std::log10(out / in);
}

TEST(BiquadDesign, CurvesAtTheirDefiningPoints) {
    const double sqrt_half = std::sqrt(0.5);
    struct Case {
        const char* what;
        Biquad section;
        double freq, expect_db, tol_db;
    };
    // Values rounded to -3.0103 get a tolerance of 0.001, while exact points are held far tighter.
    // For the matched low pass, Nyquist lies at 24000 / 10000 = 2.4 times the corner, where the
    // prototype gives about -15.3 dB; a cookbook low pass has a zero there instead. The notch and
    // the zero numerator both end at magnitude_db's floor of -240, which stands in for the
    // logarithm of zero.
    const Case cases[] = {
        { "cookbook low pass at f0", Biquad::design(FilterKind::low_pass, 1000, sqrt_half, 0, rate),
          1000, -3.0103, 0.001 },
        { "cookbook high pass at f0",
          Biquad::design(FilterKind::high_pass, 1000, sqrt_half, 0, rate), 1000, -3.0103, 0.001 },
        { "cookbook low pass passes DC",
          Biquad::design(FilterKind::low_pass, 1000, sqrt_half, 0, rate), 0, 0, 1e-9 },
        { "cookbook peak at its centre", Biquad::design(FilterKind::peak, 2000, 2, 9, rate), 2000,
          9, 1e-9 },
        { "cookbook low shelf at DC", Biquad::design(FilterKind::low_shelf, 200, 0.7, -6, rate), 0,
          -6, 1e-9 },
        { "cookbook high shelf at Nyquist",
          Biquad::design(FilterKind::high_shelf, 5000, 0.7, 4, rate), 24000, 4, 1e-9 },
        { "notch at its centre", Biquad::design(FilterKind::notch, 3000, 2, 0, rate), 3000, -240,
          1e-6 },
        { "band pass at its centre", Biquad::design(FilterKind::band_pass, 3000, 2, 0, rate), 3000,
          0, 1e-9 },
        { "all pass anywhere", Biquad::design(FilterKind::all_pass, 3000, 2, 0, rate), 700, 0,
          1e-9 },
        { "matched peak at DC", Biquad::design_matched(FilterKind::peak, 1000, 1, 12, rate), 0, 0,
          1e-9 },
        { "matched peak at its centre",
          Biquad::design_matched(FilterKind::peak, 1000, 1, 12, rate), 1000, 12, 1e-9 },
        { "matched peak near Nyquist keeps its centre",
          Biquad::design_matched(FilterKind::peak, 16000, 1, -8, rate), 16000, -8, 1e-9 },
        { "matched low shelf at DC",
          Biquad::design_matched(FilterKind::low_shelf, 200, 0.7, 6, rate), 0, 6, 1e-9 },
        { "matched high shelf at Nyquist, where its prototype is not quite there yet",
          Biquad::design_matched(FilterKind::high_shelf, 4000, 0.6, 6, rate), 24000,
          high_shelf_prototype_db(6, 0.6, 24000.0 / 4000), 1e-6 },
        { "matched low pass at 10 kHz keeps its prototype's Nyquist gain",
          Biquad::design_matched(FilterKind::low_pass, 10000, sqrt_half, 0, rate), 24000,
          -10 * std::log10(std::pow(1 - 2.4 * 2.4, 2) + std::pow(2.4 / sqrt_half, 2)), 1e-6 },
        { "first-order low pass at f", Biquad::first_order(false, 500, rate), 500, -3.0103, 0.001 },
        { "first-order high pass at f", Biquad::first_order(true, 500, rate), 500, -3.0103, 0.001 },
        { "first-order high pass at Nyquist", Biquad::first_order(true, 500, rate), 24000, 0,
          1e-9 },
        { "zero numerator floors", Biquad{ 0, 0, 0, 0, 0 }, 1000, -240, 1e-9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Biquad::magnitude_db(c.section, c.freq, rate), c.expect_db, c.tol_db);
    }
}

TEST(BiquadDesign, ZeroGainPeakIsTheIdentityAndHighPassIsNotMatched) {
    // At 0 dB the numerator and denominator become the same polynomial and cancel. The
    // coefficients themselves are not zero, so b1 and b2 are compared with a1 and a2 and not with
    // 0.
    const auto flat = Biquad::design(FilterKind::peak, 1234, 0.8, 0, rate);
    EXPECT_DOUBLE_EQ(flat.b0, 1.0);
    EXPECT_DOUBLE_EQ(flat.b1, flat.a1);
    EXPECT_DOUBLE_EQ(flat.b2, flat.a2);
    for (const double f : { 10.0, 1000.0, 23000.0 }) {
        EXPECT_NEAR(Biquad::magnitude_db(flat, f, rate), 0.0, 1e-12);
        // A tolerance of 0.0 demands exactly 0 dB: a default section passes its input through.
        EXPECT_NEAR(Biquad::magnitude_db(Biquad{}, f, rate), 0.0, 0.0);
    }
    // These four kinds have no matched form, so design_matched must return the very same
    // coefficients as design.
    for (const auto kind : { FilterKind::high_pass, FilterKind::notch, FilterKind::band_pass,
                             FilterKind::all_pass }) {
        EXPECT_EQ(Biquad::design_matched(kind, 700, 0.9, 5, rate),
                  Biquad::design(kind, 700, 0.9, 5, rate));
    }
}

TEST(BiquadDesign, FrequencyAndQAreHeldInRange) {
    using K = FilterKind;
    // Frequencies are clamped before any coefficient is computed, so exact equality holds. At
    // 48000 Hz the cookbook range is 1 to 23520 Hz, and Q is raised to at least 0.05.
    EXPECT_EQ(Biquad::design(K::low_pass, 30000, 1, 0, rate),
              Biquad::design(K::low_pass, 0.49 * rate, 1, 0, rate));
    EXPECT_EQ(Biquad::design(K::low_pass, 0.2, 1, 0, rate),
              Biquad::design(K::low_pass, 1, 1, 0, rate));
    EXPECT_EQ(Biquad::design(K::peak, 1000, 0, 6, rate), Biquad::design(K::peak, 1000, 0.05, 6, rate));
    EXPECT_EQ(Biquad::design_matched(K::peak, 30000, 1, 6, rate),
              Biquad::design_matched(K::peak, 0.499 * rate, 1, 6, rate));
    // Shows that matched designs really reach higher, up to 0.499 * 48000 = 23952 Hz; a shared
    // limit of 0.49 would pass the check above.
    EXPECT_NE(Biquad::design_matched(K::peak, 0.499 * rate, 1, 6, rate),
              Biquad::design_matched(K::peak, 0.49 * rate, 1, 6, rate));
    EXPECT_EQ(Biquad::design_matched(K::low_shelf, -5, 1, 6, rate),
              Biquad::design_matched(K::low_shelf, 1, 1, 6, rate));
    EXPECT_EQ(Biquad::first_order(true, 40000, rate), Biquad::first_order(true, 0.49 * rate, rate));
}

TEST(BiquadDesign, MagnitudeIsWhatASineHearsAndWhatComplexArithmeticSays) {
    using K = FilterKind;
    const Biquad sections[] = {
        Biquad::design(K::peak, 1000, 2, 9, rate),
        Biquad::design(K::low_shelf, 150, 0.7, -6, rate),
        Biquad::design(K::high_pass, 300, 1.3, 0, rate),
        Biquad::design_matched(K::peak, 5000, 0.7, -10, rate),
        Biquad::design_matched(K::high_shelf, 8000, 1, 7, rate),
        Biquad::design_matched(K::low_pass, 12000, 0.9, 0, rate),
        Biquad::first_order(false, 2000, rate),
    };
    for (std::size_t i = 0; i < std::size(sections); ++i) {
        SCOPED_TRACE(i);
        for (const double f : { 100.0, 997.0, 4100.0, 15000.0 }) {
            SCOPED_TRACE(f);
            const double db = Biquad::magnitude_db(sections[i], f, rate);
            // Both sides evaluate the same formula in double precision, so they may differ only by
            // rounding.
            EXPECT_NEAR(db, complex_db(sections[i], f), 1e-9);
            // Looser, since this gain is measured from float samples over a finite stretch of
            // signal. It ties the sign convention of a1 and a2 in step to the one in magnitude_db.
            EXPECT_NEAR(db, sine_db(sections[i], f), 0.02);
        }
    }
}

} // namespace
} // namespace orvella::dsp
