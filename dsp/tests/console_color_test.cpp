/*
 * Checks the console colour stage from whole-signal behaviour down to single building blocks,
 * against values worked out in the tests. The signal tests build a fresh stage, call configure,
 * push audio through run, then read the output or the stage's gains. The lower tests call the
 * tolerance, noise, clip and tanh code directly and recompute the arithmetic beside it. Many
 * comparisons are exact, so a changed order of random draws or float operations fails here even if
 * the sound barely changes.
 */
#include <orvella/dsp/console_color.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using test_signals::run;
using test_signals::Stereo;

// The two sides get different noise, so a stage that swapped or mixed them could not pass an exact
// comparison.
Stereo program(std::size_t frames = 9600, double amplitude = 0.5) {
    return { noise(frames, amplitude, 1), noise(frames, amplitude, 2) };
}

TEST(ConsoleColor, OffSettingsLeaveAudioBitIdentical) {
    struct Case {
        std::uint64_t model;
        float amount;
    };
    // Models 0, 5 and 99 lie outside the coloured range 1 to 4; the last two rows name a real
    // model but give it a zero or negative amount.
    const Case cases[] = { { 0, 50 }, { 5, 50 }, { 99, 100 }, { 1, 0 }, { 3, -5 } };
    const Stereo in = program();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << ", amount " << c.amount);
        for (const bool bus : { false, true }) {
            ConsoleColor stage;
            // Noise is on and a seed is set, so a bypass that still added hiss or applied
            // tolerances would break the exact match.
            stage.configure(c.model, bus, true, 7, c.amount);
            const Stereo out = run(stage, in);
            EXPECT_EQ(out.left, in.left);
            EXPECT_EQ(out.right, in.right);
        }
    }
}

// Loud noise first fills the filters and followers, and reset must clear them all. Noise stays off
// because hiss would hide a leftover, while seed 99 keeps the component tolerances in play.
TEST(ConsoleColor, SilenceAfterResetStaysSilent) {
    for (std::uint64_t model = 1; model <= 4; ++model) {
        for (const bool bus : { false, true }) {
            SCOPED_TRACE(testing::Message() << "model " << model << (bus ? " bus" : " channel"));
            ConsoleColor stage(44100.0);
            stage.configure(model, bus, false, 99, 80.0f);
            run(stage, program(4096, 0.9));
            stage.reset();
            const Stereo out = run(stage, { std::vector<float>(4096), std::vector<float>(4096) });
            EXPECT_EQ(out.left, std::vector<float>(4096));
            EXPECT_EQ(out.right, std::vector<float>(4096));
        }
    }
}

TEST(ConsoleColor, DriveAndToneByAmount) {
    struct Case {
        std::uint64_t model;
        bool bus;
        float amount;
        double drive_db;
    };
    // The first term is -12 + 0.48 x amount up to 50: amount 25 gives 0 dB, 10 gives -7.2 dB. It
    // reaches 18 dB at 100. In the bus rows a positive first term is halved, so 37.5 gives 6 / 2 =
    // 3. The second term reaches full size at amount 50: 37.5 is three quarters of that, hence 5 x
    // 0.75 = 3.75, while model 1 on the bus has 13 at both 50 and 100.
    const Case cases[] = {
        { 1, false, 50, 12 },      { 1, true, 50, 6 + 13 },
        { 1, false, 25, 0 },       { 1, false, 0.001f, -11.99952 },
        { 1, true, 100, 9 + 13 },  { 3, true, 37.5, 3 + 3.75 },
        { 3, false, 100, 18 + 5 }, { 4, true, 10, -7.2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "model " << c.model << (c.bus ? " bus " : " channel ") << c.amount);
        ConsoleColor stage;
        stage.configure(c.model, c.bus, false, std::nullopt, c.amount);
        EXPECT_NEAR(20.0 * std::log10(stage.drive_target()), c.drive_db, 1e-4);
        EXPECT_EQ(stage.drive_gain(0), stage.drive_target()); // a full configure snaps
    }

    // Tone gain does not follow the amount linearly: 50 gives the spec's own gain, 25 a quarter of
    // it and 100 three times it.
    for (std::uint64_t model = 1; model <= 4; ++model) {
        SCOPED_TRACE(model);
        ConsoleColor half, full, quarter;
        half.configure(model, false, false, std::nullopt, 50.0f);
        full.configure(model, false, false, std::nullopt, 100.0f);
        quarter.configure(model, false, false, std::nullopt, 25.0f);
        const auto spec = *console_model_spec(model, false);
        for (std::size_t b = 0; b < 3; ++b) {
            EXPECT_NEAR(half.tone_gain_db(b), spec.tone[b].gain_db, 1e-12);
            EXPECT_NEAR(full.tone_gain_db(b), 3.0 * half.tone_gain_db(b), 1e-12);
            EXPECT_NEAR(quarter.tone_gain_db(b), 0.25 * half.tone_gain_db(b), 1e-12);
        }
    }
    // An absolute value pins the spec table too, since the loop above only compares ratios: -1.35
    // dB at full amount means -0.45 dB at amount 50.
    ConsoleColor velvet;
    velvet.configure(4, false, false, std::nullopt, 100.0f);
    EXPECT_NEAR(velvet.tone_gain_db(2), -1.35, 1e-12);
}

TEST(ConsoleColor, LevelMatchStaysWithinThreeDb) {
    for (std::uint64_t model = 1; model <= 4; ++model) {
        for (const bool bus : { false, true }) {
            for (const double level : { 0.01, 0.95 }) {
                SCOPED_TRACE(testing::Message() << model << (bus ? " bus " : " channel ") << level);
                ConsoleColor stage;
                stage.configure(model, bus, false, 3, 100.0f);
                // One stage lives through all 40 blocks, 48000 frames in total, so the level match
                // has time to settle and any slow drift would leave the range.
                for (int block = 0; block < 40; ++block) {
                    run(stage, program(1200, level));
                    // 0.71 and 1.41 are about -3 dB and +3 dB; the 1e-6 only absorbs float
                    // rounding at the limits.
                    ASSERT_GE(stage.level_gain(), 0.71f - 1e-6f);
                    ASSERT_LE(stage.level_gain(), 1.41f + 1e-6f);
                }
            }
        }
    }
}

/** splitmix64 as published, for the golden values. */
std::uint64_t mix(std::uint64_t& s) {
    // The state is a reference, so each call moves the caller's sequence on by one; the unsigned
    // addition wraps, as the algorithm needs.
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

TEST(ConsoleColor, TolerancesFollowTheSeed) {
    for (const std::uint64_t seed : { 0ULL, 1ULL, 0x0123456789abcdefULL }) {
        for (std::uint32_t channel = 0; channel < 2; ++channel) {
            const float spread = 1.3f;
            // Channel 0 uses the seed as it is and channel 1 a changed one, so the two sides draw
            // unrelated tolerances from one seed.
            std::uint64_t s = seed ^ (channel * 0x9e3779b97f4a7c15ULL);
            double d[5];
            for (auto& di : d) {
                // Shifting by 40 keeps the top 24 bits, and dividing by 2^24 gives a value from 0
                // up to but not including 1.
                const double u1 = double(mix(s) >> 40) / 16777216.0;
                const double u2 = double(mix(s) >> 40) / 16777216.0;
                const double u3 = double(mix(s) >> 40) / 16777216.0;
                // Three uniform draws add up to a bell-like spread from -3 to 3. Draws of 0.75
                // each give 2 x (2.25 - 1.5) = 1.5.
                di = 2.0 * (u1 + u2 + u3 - 1.5);
            }
            // The first tolerance is an offset around 0, the other four are factors around 1. The
            // sums stay in double and are rounded to float once, as the exact comparison below
            // requires.
            const float expect[5] = { float(0.1 * spread * d[0]), float(1 + 0.03 * spread * d[1]),
                                      float(1 + 0.1 * spread * d[2]),
                                      float(1 + 0.05 * spread * d[3]),
                                      float(1 + 0.03 * spread * d[4]) };
            const auto t = component_tolerances(seed, channel, spread);
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(t[i], expect[i]) << seed << " " << channel << " " << i;
            }
        }
    }
    // With a spread of 0 the seed has no effect, which leaves the neutral set: offset 0, factors
    // 1.
    const auto identity = component_tolerances(5, 0, 0.0f);
    EXPECT_EQ(identity, (std::array<float, 5>{ 0, 1, 1, 1, 1 }));
    EXPECT_NE(component_tolerances(5, 0, 1.0f), component_tolerances(5, 1, 1.0f));
}

TEST(ConsoleColor, NoiseFollowsTheSeed) {
    const auto spec = *console_model_spec(2, true);
    const std::uint32_t seed = 0x12345678u ^ 0x9e3779b9u;
    NoiseSource n = NoiseSource::design(spec, seed, 48000.0);
    // Hiss −84 dB against −18 dBFS, as a uniform variable's peak.
    EXPECT_NEAR(double(n.white), std::pow(10.0, -84.0 / 20) * 0.12589253 * 1.7320508, 1e-12);
    // A second copy of the generator, a 32-bit xorshift, runs in step with the source. Its result
    // maps to about -1 to 1: 0x80000000 gives 0.
    std::uint32_t z = seed;
    const auto advance = [&z] {
        z ^= z << 13;
        z ^= z >> 17;
        z ^= z << 5;
        return float(double(z) / 4294967296.0 * 2.0 - 1.0);
    };
    float p0 = 0, p1 = 0, p2 = 0, s = 0, c = 1;
    const float ss = float(std::sin(2 * std::numbers::pi * 50 / 48000)),
                cs = float(std::cos(2 * std::numbers::pi * 50 / 48000));
    for (int i = 0; i < 64; ++i) {
        // Two draws are used per sample, white first and then the input of the pink filters.
        // Swapping them would change every later value.
        const float white = advance() * n.white;
        const float v = advance();
        p0 = 0.99765f * p0 + 0.099046f * v;
        p1 = 0.963f * p1 + 0.2965164f * v;
        p2 = 0.57f * p2 + 1.0526913f * v;
        // The hum oscillator turns the pair (s, c) by the angle of 50 Hz per sample, so no sine is
        // computed inside the loop.
        const float s1 = s * cs + c * ss, c1 = c * cs - s * ss;
        // Rounding would slowly change the length of the pair, and this factor pulls it back to 1.
        // A squared length of 1.002 gives r = 0.999, which brings the length back to almost
        // exactly 1.
        const float r = 1.5f - 0.5f * (s1 * s1 + c1 * c1);
        s = s1 * r;
        c = c1 * r;
        // 2sc and 3s - 4s^3 are the sines of the double and triple angle, so the hum has 100 Hz at
        // half and 150 Hz at a quarter of the 50 Hz level.
        const float hum = n.hum * (s + 0.5f * (2 * s * c) + 0.25f * (3 * s - 4 * s * s * s));
        ASSERT_EQ(n.next(), white + n.pink * (p0 + p1 + p2 + 0.1848f * v) + hum) << i;
    }
    EXPECT_EQ(NoiseSource::design(spec, 0, 48000.0).state, 1u); // a zero state never moves
}

TEST(ConsoleColor, SeedsNoiseAndCrosstalk) {
    const auto mono = noise(4800, 0.3, 5);
    // Both sides carry the same signal, so any difference in the output comes from the stage
    // itself.
    const Stereo in{ mono, mono };
    const auto render = [&](std::optional<std::uint64_t> seed, bool noise_on, bool bus = false) {
        ConsoleColor stage;
        stage.configure(1, bus, noise_on, seed, 60.0f);
        return run(stage, in);
    };
    const Stereo a = render(42, true), b = render(42, true);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_NE(a.left, a.right); // tolerances and noise differ by channel
    EXPECT_NE(render(43, true).left, a.left);

    const Stereo quiet = render(std::nullopt, false);
    EXPECT_EQ(quiet.left, quiet.right); // without seed or noise the channels match
    const Stereo noisy = render(std::nullopt, true);
    EXPECT_NE(noisy.left, noisy.right);

    const Stereo silent{ std::vector<float>(4800), std::vector<float>(4800) };
    for (const bool noise_on : { false, true }) {
        ConsoleColor stage;
        stage.configure(3, true, noise_on, 1, 50.0f);
        const Stereo out = run(stage, silent);
        const bool any =
            std::any_of(out.left.begin(), out.left.end(), [](float x) { return x != 0.0f; });
        EXPECT_EQ(any, noise_on) << "hiss and hum only with noise on";
    }
    struct Case {
        bool bus, noise;
        float level;
    };
    // Crosstalk needs both the bus setting and noise; either one alone leaves it at 0.
    for (const Case c :
         { Case{ true, true, 0.001f }, Case{ true, false, 0 }, Case{ false, true, 0 } }) {
        ConsoleColor stage;
        stage.configure(4, c.bus, c.noise, 1, 50.0f);
        EXPECT_EQ(stage.crosstalk_level(), c.level) << c.bus << c.noise;
    }
}

TEST(ConsoleColor, AmountChangeGlidesModelChangeClears) {
    ConsoleColor stage;
    stage.configure(1, false, false, 9, 50.0f);
    run(stage, program(4800, 0.8));
    const float before = stage.drive_gain(0);
    const double follower = stage.channel(0).input.follower;
    // A follower still at zero would make the later checks for kept and cleared state pass without
    // proving anything.
    ASSERT_NE(follower, 0.0);
    stage.configure(1, false, false, 9, 80.0f);
    // With the model unchanged, configure moves only the target; the gain in use and the follower
    // carry on, which avoids a jump in the sound.
    EXPECT_EQ(stage.drive_gain(0), before);
    EXPECT_EQ(stage.channel(0).input.follower, follower);
    // The glide has a time constant of 1/50 s, or 960 samples at 48 kHz, so a single frame covers
    // about 0.1 % of the distance.
    const float k = float(1.0 - std::exp(-50.0 / 48000.0));
    float l = 0.1f, r = 0.1f;
    stage.process(std::span(&l, 1), std::span(&r, 1));
    EXPECT_NEAR(stage.drive_gain(0), before + (stage.drive_target() - before) * k, 1e-6f);

    stage.configure(3, false, false, 9, 80.0f);
    EXPECT_EQ(stage.drive_gain(0), stage.drive_target());
    EXPECT_EQ(stage.channel(0).output.follower, 0.0);
    EXPECT_EQ(stage.channel(1).saturation.envelope, 0.0);
}

TEST(ConsoleColor, ClipStageHoldsCeilingAndSlew) {
    const auto spec = *console_model_spec(2, false);
    ConsoleChannel chain = ConsoleChannel::design(spec, { 0, 1, 1, 1, 1 }, 48000.0);
    // With the other sections off, the output shows the clip stage alone.
    chain.input.on = chain.output.on = chain.saturation.on = chain.harmonics.on = false;
    ASSERT_TRUE(chain.clip.on);
    // The model's slew limit (64 per sample at 48 kHz) is far above a full
    // swing; a tighter one shows the limit at work.
    EXPECT_NEAR(chain.clip.step, 64.1, 0.1);
    chain.clip.step = 0.05f;
    const float lc = chain.clip.ceiling, s = chain.clip.step;
    // The scale multiplies both ceiling and step: at 2.5 the step of 0.05 allows 0.125 per sample.
    for (const float scale : { 1.0f, 2.5f }) {
        // Reset puts the stage's last output back to 0, matching the `previous` that the first
        // difference is taken from.
        chain.reset();
        float previous = 0.0f;
        std::size_t limited = 0;
        for (int i = 0; i < 4000; ++i) {
            const float x = (i / 500) % 2 ? -40.0f : 40.0f; // big square steps
            const float y = chain.process_sample(x, scale);
            ASSERT_LE(std::fabs(y), lc * scale * 1.000001f) << i;
            ASSERT_LE(std::fabs(y - previous), s * scale * 1.0001f) << i;
            limited += std::fabs(y - previous) > 0.99f * s * scale;
            previous = y;
        }
        EXPECT_GT(limited, 20u) << "the slew limit is reached on each step";
    }
}

TEST(ConsoleColor, AdaaTanhAveragesTheCurve) {
    for (const double bias : { 0.0, 0.188 }) {
        AdaaTanh state = AdaaTanh::design(1.0, bias);
        const double t = std::tanh(bias), slope = 1 - t * t;
        // The biased curve is shifted and scaled to pass through 0 with slope 1, using the
        // derivative of tanh, 1 - tanh^2.
        const auto f = [&](double d) { return (std::tanh(bias + d) - t) / slope; };
        double previous = 0.0;
        // The second value is one float step above the first, so the average cannot be found by
        // dividing by the difference and the midpoint is used instead.
        for (const double d : { 0.1, 0.10000001, 2.0, -3.0, 0.25, 0.0 }) {
            const float out = adaa_tanh(state, float(d), 0.0f);
            // The reference starts from the rounded float that adaa_tanh receives, or the tiny
            // second step would have a different size.
            const double dd = double(float(d));
            double average;
            if (std::fabs(dd - previous) > 1e-5) {
                // Simpson's rule over the step.
                double sum = 0.0;
                const int n = 2000;
                for (int i = 0; i <= n; ++i) {
                    const double x = previous + (dd - previous) * i / n;
                    sum += f(x) * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
                }
                // Simpson's rule needs an even n; dividing by the step's width leaves 1 / (3n), so
                // this is a mean, not an area.
                average = sum / (3.0 * n);
            } else {
                average = f((previous + dd) / 2);
            }
            // Only the curve's deviation from a straight line is averaged, and the current input
            // is added undelayed. With bias 0, the step from 0.1 to 2 gives about 0.695 - 1.05 + 2
            // = 1.645.
            EXPECT_NEAR(out, average - (previous + dd) / 2 + dd, 2e-6) << bias << " " << d;
            previous = dd;
        }
    }
}

TEST(ConsoleColor, HarmonicFingerprints) {
    for (std::uint64_t model = 0; model <= 4; ++model) {
        SCOPED_TRACE(model);
        const auto a = measure_console_harmonics(model, 50.0f, -12.0f);
        const auto b = measure_console_harmonics(model, 50.0f, -12.0f);
        // Two equal runs show that the measurement keeps no state between calls.
        EXPECT_EQ(a, b);
        for (const float db : a) {
            EXPECT_TRUE(std::isfinite(db));
            EXPECT_LE(db, 0.0f);
        }
        if (model == 0) {
            EXPECT_LT(*std::max_element(a.begin(), a.end()), -120.0f);
        } else {
            // Which of the first two harmonics dominates depends on the model, so one of them
            // above the floor is enough.
            EXPECT_GT(std::max(a[0], a[1]), -120.0f) << "a coloured model adds harmonics";
        }
    }
}

} // namespace
} // namespace orvella::dsp
