/*
 * Checks a phaser by what comes out of it: against levels worked out from the all-pass formula,
 * against a second instance set up another way, or against the input itself. The helpers build a
 * prepared instance, find the frequency at which one section lags by a wanted angle, and measure
 * the settled level of a tone there. Exact comparisons are used where two runs must do the same
 * arithmetic, and tolerances where theory is compared with measurement.
 */
#include <orvella/dsp/phaser.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

std::unique_ptr<Phaser> phaser(std::initializer_list<std::pair<Phaser::Param, float>> params,
                               std::uint32_t rate = 48000) {
    // The instance is prepared first and set afterwards, so these tests depend on set_param taking
    // effect on a phaser that is already prepared. Parameters not listed keep their defaults.
    auto p = std::make_unique<Phaser>();
    p->prepare(rate, 256);
    for (const auto& [index, value] : params) {
        p->set_param(index, value);
    }
    return p;
}

/** Phase lag in radians of one section y = a v + v1 - a y1 at w. */
double section_lag(double a, double w) {
    // z1 is a one-sample delay at angular frequency w, which turns the difference equation into
    // the quotient below. For a between -1 and 1 the lag climbs from 0 towards pi at Nyquist, so
    // std::arg does not wrap.
    const std::complex<double> z1 = std::polar(1.0, -w);
    return -std::arg((a + z1) / (1.0 + a * z1));
}

/** The frequency at which one section lags by `lag`, by bisection. */
double frequency_at_lag(double a, double lag, double rate) {
    // Bisection relies on the lag rising with frequency. A lag outside the bracket would return
    // one of its ends rather than an error.
    double lo = 1.0;
    double hi = rate / 2.0 - 1.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        (section_lag(a, 2.0 * std::numbers::pi * mid / rate) < lag ? lo : hi) = mid;
    }
    return (lo + hi) / 2.0;
}

// The rate is fixed, so p must have been prepared at 48000 Hz. The first 12000 of the 24000 frames
// are left out to let the filters settle, and the sum is divided by the 12000 that remain.
double steady_rms(Phaser& p, double hz) {
    const auto tone = sine(hz, 48000.0, 24000, 0.5);
    auto l = tone, r = tone;
    p.process(l, r);
    double sum = 0.0;
    for (std::size_t i = 12000; i < l.size(); ++i) {
        sum += static_cast<double>(l[i]) * l[i];
    }
    return std::sqrt(sum / 12000.0);
}

TEST(Phaser, FourStageNotchesWhereEachSectionTurnsAnOddEighth) {
    const double rate = 48000.0;
    const double low = 500.0;
    // This choice of a puts the 90 degree lag of a section exactly at `low`. For 500 Hz at 48000
    // Hz, t is about 0.0327 and a about -0.937, so the third case below is measured at 500 Hz
    // itself.
    const double t = std::tan(std::numbers::pi * low / rate);
    const double a = (t - 1.0) / (t + 1.0);
    struct Case {
        double lag; // per section
        double rms; // of a 0.5 sine, times 2 / sqrt 2
        double tol;
    };
    const Case cases[] = {
        { std::numbers::pi / 4, 0.0, 0.01 },     // 4 x 45 deg: opposite, notch
        { 3 * std::numbers::pi / 4, 0.0, 0.01 }, // 4 x 135 deg: notch
        { std::numbers::pi / 2, 1.0, 0.01 },     // 4 x 90 deg: in phase, full
    };
    for (const auto& c : cases) {
        const double hz = frequency_at_lag(a, c.lag, rate);
        SCOPED_TRACE(hz);
        // Depth 0 stops the sweep, so the tone stays on the computed point. The stages parameter
        // is an index: 0 selects four sections, 1 six and 3 twelve. Mix 100 must still hold equal
        // parts of dry and shifted signal, or the notch could not reach zero.
        auto p = phaser({ { Phaser::depth, 0 },
                          { Phaser::feedback, 0 },
                          { Phaser::mix, 100 },
                          { Phaser::stages, 0 },
                          { Phaser::low, static_cast<float>(low) } });
        EXPECT_NEAR(steady_rms(*p, hz) / (0.5 / std::numbers::sqrt2), c.rms, c.tol);
    }
    // Six stages move the first notch: 6 x 30 deg.
    const double six = frequency_at_lag(a, std::numbers::pi / 6, rate);
    auto p = phaser({ { Phaser::depth, 0 },
                      { Phaser::feedback, 0 },
                      { Phaser::mix, 100 },
                      { Phaser::stages, 1 },
                      { Phaser::low, static_cast<float>(low) } });
    EXPECT_LT(steady_rms(*p, six) / (0.5 / std::numbers::sqrt2), 0.01);
}

TEST(Phaser, BoundsInEitherOrderAndTheTopHeldBelowNyquist) {
    const auto input = noise(20000, 0.5, 7);
    struct Case {
        std::uint32_t rate;
        float low_a, high_a, low_b, high_b;
    };
    // Swapped bounds must act like ordered ones. The limit of 0.45 x 22050 is 9922.5 Hz, so 12000
    // and 11000 become the same top there, while at 48000 Hz it is 21600 Hz.
    constexpr Case cases[] = {
        { 48000, 3000, 1000, 1000, 3000 },
        { 22050, 200, 12000, 200, 11000 }, // both held at 0.45 x 22050
        { 48000, 2000, 500, 500, 2000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        auto a = phaser(
            { { Phaser::low, c.low_a }, { Phaser::high, c.high_a }, { Phaser::rate, 3 } }, c.rate);
        auto b = phaser(
            { { Phaser::low, c.low_b }, { Phaser::high, c.high_b }, { Phaser::rate, 3 } }, c.rate);
        auto x = input, y = input, u = input, v = input;
        a->process(x, y);
        b->process(u, v);
        EXPECT_EQ(x, u);
        EXPECT_EQ(y, v);
    }
    // At 48000 Hz 12000 is below the limit and differs from 11000.
    auto a = phaser({ { Phaser::high, 12000 }, { Phaser::rate, 3 } });
    auto b = phaser({ { Phaser::high, 11000 }, { Phaser::rate, 3 } });
    auto x = input, y = input, u = input, v = input;
    a->process(x, y);
    b->process(u, v);
    EXPECT_NE(x, u);
}

TEST(Phaser, StrongFeedbackStaysBoundedAndMixZeroIsTheInput) {
    // Both signs are tried because the sign of the feedback decides which frequencies the loop
    // reinforces.
    for (const float fb : { 90.0f, -90.0f }) {
        SCOPED_TRACE(fb);
        auto p = phaser({ { Phaser::feedback, fb },
                          { Phaser::mix, 100 },
                          { Phaser::stages, 3 },
                          { Phaser::depth, 100 },
                          { Phaser::rate, 8 } });
        auto l = noise(96000, 1.0, 1), r = noise(96000, 1.0, 2);
        p->process(l, r);
        for (const float x : l) {
            ASSERT_TRUE(std::isfinite(x));
            ASSERT_LE(std::fabs(x), 8.0f);
        }
    }
    const auto input = noise(4000, 0.5, 3);
    auto p = phaser({ { Phaser::mix, 0 }, { Phaser::feedback, 90 } });
    auto l = input, r = input;
    p->process(l, r);
    EXPECT_EQ(l, input);
}

TEST(Phaser, FewerStagesKeepTheUpperSectionsForLater) {
    // Without feedback the lower four sections see the same signal whether
    // twelve or four ran before; only the upper eight remember the first
    // block, and they come back when twelve stages return.
    const auto a = noise(3000, 0.5, 4);
    const auto b = noise(3000, 0.5, 5);
    const auto run = [&](float first_count) {
        auto p = phaser({ { Phaser::feedback, 0 }, { Phaser::mix, 100 }, { Phaser::depth, 0 } });
        std::vector<std::vector<float>> out;
        // The last block is silence, so whatever it puts out comes from values the sections stored
        // earlier. That makes the state of the upper eight visible.
        for (const auto& [count, input] : { std::pair{ first_count, a }, std::pair{ 0.0f, b },
                                            std::pair{ 3.0f, std::vector<float>(3000) } }) {
            p->set_param(Phaser::stages, count);
            auto l = input, r = input;
            p->process(l, r);
            out.push_back(l);
        }
        return out;
    };
    const auto kept = run(3);
    const auto fresh = run(0);
    EXPECT_EQ(kept[1], fresh[1]);
    EXPECT_NE(kept[2], fresh[2]);
}

} // namespace
} // namespace orvella::dsp
