/*
 * Checks the equaliser from two sides: the static functions update and response_db, which turn a
 * parameter array into filter sections or a gain in dB, and the processor itself, fed with noise
 * and sines. Comparing the measured gain of process with response_db ties the two together. Tests
 * that set parameters before prepare look at the settled sound, while the glide test sets output
 * after prepare to watch it move. Audio comes out 24 frames late, which the gain measurement has
 * to allow for.
 */
#include <orvella/dsp/vintage_eq.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using enum VintageEq::Param;

// Indexed by the VintageEq::Param values. It has to match the processor's own defaults, because
// update with a count of 0 is compared against it.
constexpr std::array<float, 10> defaults{ 2, 3, 2, 4, 2, 5, 2, 0, 25, 0 };

using test_signals::run;
using test_signals::Stereo;

// Doubling a float changes just its exponent, so a linear path must return exactly twice the
// output and == can be used instead of a tolerance.
TEST(VintageEq, WithoutWarmthThePathIsLinearAndLate) {
    const Stereo in{ noise(2048, 0.4, 1), noise(2048, 0.4, 2) };
    Stereo twice = in;
    for (auto* ch : { &twice.left, &twice.right }) {
        for (auto& x : *ch) {
            x *= 2.0f;
        }
    }
    for (const float w : { 0.0f, 25.0f }) {
        SCOPED_TRACE(w);
        VintageEq a, b;
        a.set_param(warmth, w);
        b.set_param(warmth, w);
        a.prepare(48000, 256);
        b.prepare(48000, 256);
        EXPECT_EQ(a.latency(), 24u);
        const Stereo ya = run(a, in), yb = run(b, twice);
        std::size_t linear = 0;
        for (std::size_t n = 0; n < in.left.size(); ++n) {
            linear += yb.left[n] == 2.0f * ya.left[n];
        }
        if (w == 0.0f) {
            EXPECT_EQ(linear, in.left.size()) << "warmth 0 bypasses the saturation exactly";
        } else {
            // Some samples may still double exactly after rounding, so the test asks for fewer
            // than half, not for none.
            EXPECT_LT(linear, in.left.size() / 2);
        }
    }
}

TEST(VintageEq, ZeroAmountsAreFlatAndTheCurveIsWhatPlays) {
    std::array<float, 10> flat = defaults;
    flat[low_boost] = flat[low_cut] = flat[high_boost] = flat[high_cut] = 0.0f;
    for (const float hz : { 20.0f, 100.0f, 1000.0f, 10000.0f, 20000.0f }) {
        EXPECT_NEAR(VintageEq::response_db(flat, 10, 48000.0f, hz), 0.0f, 1e-6f) << hz;
    }
    // The curve matches a sine's gain through the processor (no warmth):
    // the oversampling filters and the DC blocker are flat in between.
    for (const auto& settings :
         { defaults, std::array<float, 10>{ 3, 10, 4, 0, 8, 2, 0, 6, 0, 0 } }) {
        // The measured half, 4800 frames, holds whole cycles of these tones (10 at 100 Hz, 800 at
        // 8 kHz), so the power ratio does not depend on phase.
        for (const double hz : { 100.0, 1000.0, 3000.0, 8000.0 }) {
            VintageEq eq;
            for (std::size_t i = 0; i < settings.size(); ++i) {
                eq.set_param(i, settings[i]);
            }
            // Replaces the warmth in settings, since saturation would add level that the linear
            // curve does not include.
            eq.set_param(warmth, 0.0f);
            eq.prepare(48000, 256);
            const auto in = sine(hz, 48000, 9600, 0.1);
            const Stereo out = run(eq, { in, in });
            double pin = 0.0, pout = 0.0;
            // Skips the first 4800 frames to let the filters settle. Reading the input at n - 24
            // lines it up with the delayed output.
            for (std::size_t n = 4800; n < in.size(); ++n) {
                pin += double(in[n - 24]) * in[n - 24];
                pout += double(out.left[n]) * out.left[n];
            }
            const double measured = 10.0 * std::log10(pout / pin);
            EXPECT_NEAR(measured, VintageEq::response_db(settings, 10, 48000.0f, float(hz)), 0.02)
                << hz;
        }
    }
}

TEST(VintageEq, ChoicesAndBandwidth) {
    struct Case {
        std::size_t index;
        float value, same_as;
    };
    // Choices round to the nearest index, with 2.5 going up to 3, and are then held in range: 99
    // becomes 6 and -1 becomes 0. NaN must give 0 too, and it needs care because comparisons with
    // NaN are false.
    const Case cases[] = { { low_freq, 3.6f, 3 },          { low_freq, -1, 0 },
                           { low_freq, std::nanf(""), 0 }, { high_freq, 99, 6 },
                           { high_freq, 2.5f, 3 },         { cut_freq, 1.49f, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        auto a = defaults, b = defaults;
        a[c.index] = c.value;
        b[c.index] = c.same_as;
        EXPECT_EQ(VintageEq::update(a, 10, 48000), VintageEq::update(b, 10, 48000));
    }
    // The bandwidth knob runs opposite to Q: 0 is the sharpest at 2.8 and 10 the broadest at 0.3.
    for (const auto& [bw, q] : { std::pair{ 10.0f, 0.3 }, std::pair{ 0.0f, 2.8 } }) {
        auto p = defaults;
        p[bandwidth] = bw;
        const auto sections = VintageEq::update(p, 10, 48000);
        EXPECT_EQ(sections[2], Biquad::design_matched(FilterKind::peak, 10000, q, 2 * 1.8, 48000))
            << bw;
    }
    // Values past the count take their defaults.
    const std::array<float, 10> loud{ 0, 10, 10, 0, 10, 0, 0, 10, 100, 12 };
    // Every entry of loud differs from its default, so it cannot match by sharing a value.
    EXPECT_EQ(VintageEq::update(loud, 0, 48000), VintageEq::update(defaults, 10, 48000));
}

TEST(VintageEq, OutputGlidesPerSubBlockAndSnaps) {
    const double per_frame = std::exp(-1.0 / (0.025 * 48000));
    // Share of the remaining distance covered in n frames with a 25 ms time constant, which is
    // 1200 frames here: k(32) is about 0.0263.
    const auto k = [&](std::size_t n) { return 1.0 - std::pow(per_frame, double(n)); };
    VintageEq eq;
    eq.prepare(48000, 256);
    eq.set_param(output, 6.0f);
    eq.set_param(10, 5.0f); // ignored
    std::vector<float> l(70), r(70);
    eq.process(l, r);
    // 70 frames are three sub-blocks: 32, 32 and 6.
    const double expect = 6.0 * (1.0 - (1.0 - k(32)) * (1.0 - k(32)) * (1.0 - k(6)));
    // The three remainders multiply to exp(-70 / 1200), so output has moved about 0.34 of the 6
    // dB.
    EXPECT_NEAR(eq.current(output), expect, 1e-5);
    std::size_t blocks = 0;
    // The limit of 10000 ends the loop if the glide never reaches its target exactly.
    while (eq.current(output) != 6.0f && blocks < 10000) {
        const float before = eq.current(output);
        eq.process(std::span(l).first(32), std::span(r).first(32));
        ++blocks;
        if (eq.current(output) != 6.0f) {
            ASSERT_NEAR(eq.current(output), before + k(32) * (6.0 - before), 1e-5);
        } else {
            // Bounds what an ordinary step would have left over, so a jump from further away
            // fails.
            EXPECT_LE(6.0f - before - float(k(32)) * (6.0f - before), 0.0024f)
                << "snaps only when close";
        }
    }
    // ln(6 / 0.0024) × 25 ms ≈ 196 ms ≈ 294 sub-blocks.
    EXPECT_NEAR(double(blocks + 3), 294.0, 3.0);
}

TEST(VintageEq, UnequalSlicesProcessTheCommonLength) {
    VintageEq eq;
    eq.prepare(48000, 256);
    auto l = noise(100, 0.5, 3);
    auto r = noise(60, 0.5, 4);
    // process overwrites its input, so a copy is kept to show that frames 60 to 99 of the longer
    // channel stay untouched.
    const auto l0 = l;
    eq.process(l, r);
    EXPECT_TRUE(std::equal(l.begin() + 60, l.end(), l0.begin() + 60));
    EXPECT_FALSE(std::equal(l.begin(), l.begin() + 60, l0.begin()));
}

} // namespace
} // namespace orvella::dsp
