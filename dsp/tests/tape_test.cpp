/*
 * Checks the Tape processor against values worked out independently of it: a delayed copy of the
 * input, filter gains in decibels, a replayed random sequence and known meter levels. Most cases
 * set parameters first, then call prepare, push a stereo signal through the shared run helper and
 * compare the result. The 26-frame latency links the first two tests: the dry path must show it
 * exactly, and the wet path must line up with it so that a partial mix does not comb.
 */
#include <orvella/dsp/tape.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using enum Tape::Param;

using test_signals::run;
using test_signals::Stereo;

TEST(Tape, DryPathIsTheInput26SamplesLate) {
    for (const std::uint32_t rate : { 44100u, 48000u, 96000u }) {
        SCOPED_TRACE(rate);
        Tape t;
        t.set_param(mix, 0.0f);
        // Drive, output and wow are set well away from zero on purpose: with mix at 0 none of them
        // may touch the signal, so the comparison below can be exact.
        t.set_param(drive, 12.0f);
        t.set_param(output, -6.0f);
        t.set_param(wow, 80.0f);
        t.prepare(rate, 256);
        EXPECT_EQ(t.latency(), 26u);
        const Stereo in{ noise(1000, 0.9, 1), noise(1000, 0.9, 2) };
        const Stereo out = run(t, in, 77);
        for (std::size_t n = 0; n < in.left.size(); ++n) {
            // The delay line starts empty, so frames 0 to 25 are exact zeros, and frame 26 carries
            // input frame 0.
            ASSERT_EQ(out.left[n], n >= 26 ? in.left[n - 26] : 0.0f) << n;
            ASSERT_EQ(out.right[n], n >= 26 ? in.right[n - 26] : 0.0f) << n;
        }
    }
}

/** The lag (0..40) at which the output best matches the input. */
std::size_t best_lag(const std::vector<float>& in, const std::vector<float>& out) {
    std::size_t best = 0;
    double best_sum = -1e30;
    for (std::size_t lag = 0; lag <= 40; ++lag) {
        double sum = 0.0;
        // Starting at frame 2000 leaves out the start-up of the filters and keeps n - lag from
        // wrapping below zero, as lag goes no higher than 40. An input of 2000 frames or fewer
        // gives a sum of 0 for every lag, and so a result of 0.
        for (std::size_t n = 2000; n < in.size(); ++n) {
            sum += double(out[n]) * in[n - lag];
        }
        // The strict comparison keeps the smallest lag on a tie. The very low starting value lets
        // lag 0 win the first round even if its sum is negative.
        if (sum > best_sum) {
            best_sum = sum;
            best = lag;
        }
    }
    return best;
}

TEST(Tape, WetPathLinesUpWithTheDryOne) {
    // Machines whose playback loss sits near the top of the band, so the
    // filters add next to no delay of their own.
    for (const float m : { 0.0f, 1.0f }) {
        SCOPED_TRACE(m);
        Tape t;
        t.set_param(machine, m);
        t.set_param(speed, 2.0f);
        t.set_param(bump, 0.0f);
        t.prepare(48000, 256);
        const Stereo in{ noise(8000, 0.01, 3), noise(8000, 0.01, 4) };
        const Stereo out = run(t, in);
        EXPECT_EQ(best_lag(in.left, out.left), 26u);
        EXPECT_EQ(best_lag(in.right, out.right), 26u);
    }
}

TEST(Tape, MachineAndSpeedPlaceBumpAndLoss) {
    struct Case {
        float machine, speed;
        double rate, bump_hz, bump_scale, loss_hz;
    };
    // The last row holds the loss corner at the same ceiling as the first: 0.45 × 44100 is 19845.
    const Case cases[] = {
        { 0, 2, 48000, 100, 1.0, 21600 }, // 22000 Hz held at 0.45 × rate
        { 3, 0, 48000, 70, 0.8, 7000 },
        { 2, 1, 44100, 70, 1.25, 12500 },
        { 1, 2, 44100, 80, 0.7, 19845 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.machine << " at speed " << c.speed << ", " << c.rate);
        Tape t;
        t.set_param(machine, c.machine);
        t.set_param(speed, c.speed);
        t.set_param(bump, 4.0f);
        t.prepare(static_cast<std::uint32_t>(c.rate), 256);
        const auto& f = t.filters();
        // A peaking section reaches its gain at its centre; the 0.6-Q low
        // pass is 20·log10(0.6) down at its corner.
        EXPECT_NEAR(Biquad::magnitude_db(f[0], c.bump_hz, c.rate), 4.0 * c.bump_scale, 1e-9);
        // The second section is a dip below the bump, 0.6 times as deep and centred at 0.45 of its
        // frequency. For machine 2 at speed 1, a 4 dB bump becomes 4 × 1.25 = 5 dB at 70 Hz, with
        // -3 dB at 31.5 Hz.
        EXPECT_NEAR(Biquad::magnitude_db(f[1], 0.45 * c.bump_hz, c.rate), -0.6 * 4.0 * c.bump_scale,
                    1e-9);
        EXPECT_NEAR(Biquad::magnitude_db(f[2], c.loss_hz, c.rate), 20.0 * std::log10(0.6), 1e-9);
        // Emphasis and de-emphasis undo each other.
        for (double hz : { 100.0, 3000.0, 12000.0 }) {
            EXPECT_NEAR(Biquad::magnitude_db(f[3], hz, c.rate) +
                            Biquad::magnitude_db(f[4], hz, c.rate),
                        0.0, 1e-9);
        }
    }
}

// The bias may not leave any constant offset behind, since the comparison is with exact zeros.
// Hiss keeps its default here, so that default must add no noise either.
TEST(Tape, SilenceStaysSilentWhateverTheBias) {
    for (const float b : { -100.0f, 0.0f, 100.0f }) {
        Tape t;
        t.set_param(bias, b);
        t.set_param(wow, 50.0f);
        t.set_param(drive, 24.0f);
        t.prepare(48000, 256);
        const Stereo out = run(t, { std::vector<float>(4800), std::vector<float>(4800) });
        EXPECT_EQ(out.left, std::vector<float>(4800)) << b;
        EXPECT_EQ(out.right, std::vector<float>(4800)) << b;
    }
}

std::uint32_t advance(std::uint32_t x, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i) {
        // The xorshift step with shifts 13, 17 and 5. The order matters for matching the
        // processor's sequence, and a state of 0 would stay 0 for good.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }
    return x;
}

TEST(Tape, RandomDrawsAndTheirLifetime) {
    // With hiss off the machine still draws one number per frame, and with hiss on it draws three,
    // so 500 frames move the state by 500 or 1500 steps.
    for (const auto& [h, draws] : { std::pair{ 0.0f, 1u }, std::pair{ 20.0f, 3u } }) {
        Tape t;
        t.set_param(hiss, h);
        t.prepare(48000, 256);
        const std::uint32_t start = t.random_state();
        run(t, { std::vector<float>(500), std::vector<float>(500) });
        EXPECT_EQ(t.random_state(), advance(start, 500 * draws)) << h;
    }
    // The generator runs on across reset and prepare: a cleared machine
    // does not hiss the same again.
    Tape t;
    t.set_param(hiss, 50.0f);
    const Stereo silence{ std::vector<float>(2000), std::vector<float>(2000) };
    const Stereo first = run(t, silence);
    const std::uint32_t state = t.random_state();
    t.reset();
    t.prepare(48000, 256);
    EXPECT_EQ(t.random_state(), state);
    const Stereo second = run(t, silence);
    EXPECT_NE(first.left, second.left);
    // Without this check, a second run of pure silence would also count as different from the
    // first.
    EXPECT_TRUE(
        std::any_of(second.left.begin(), second.left.end(), [](float x) { return x != 0.0f; }));
}

TEST(Tape, MetersReadZeroAtMinus18DbfsRms) {
    Tape t;
    t.prepare(48000, 256);
    // 0.1259 is -18 dB as a factor. A sine's RMS is its peak divided by √2, so a peak of about
    // 0.178 gives that RMS.
    const double amplitude = 0.1259 * std::sqrt(2.0);
    // Three seconds: ten time constants of the meters' 0.3 s.
    const auto s = sine(1000, 48000, 144000, amplitude);
    run(t, { s, s });
    float meters[2] = {};
    t.read_meters(meters);
    EXPECT_NEAR(meters[0], 0.0f, 0.05f);
    EXPECT_NEAR(meters[1], 0.0f, 1.5f); // the machine colours the level a little
    Tape quiet;
    quiet.read_meters(meters);
    // A Tape that has neither been prepared nor run can still be read. Its level is floored at
    // 1e-6, which makes about -102 dB on this scale.
    EXPECT_NEAR(meters[0], 20.0f * std::log10(1e-6f / 0.1259f), 1e-3f);
}

} // namespace
} // namespace orvella::dsp
