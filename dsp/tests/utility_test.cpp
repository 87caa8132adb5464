#include <orvella/dsp/utility.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using enum Utility::Param;

using test_signals::run;
using test_signals::Stereo;

TEST(Utility, DefaultsAreBitExact) {
    Utility u;
    u.prepare(44100, 256);
    const Stereo in{ noise(3000, 0.9, 1), noise(3000, 0.9, 2) };
    const Stereo out = run(u, in, 77);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

TEST(Utility, GainMatrix) {
    struct Setting {
        std::size_t index;
        float value;
    };
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        float ll, lr, rl, rr; // out left = ll·L + lr·R, out right = rl·L + rr·R
    };
    const float g6 = std::pow(10.0f, 6.0f / 20.0f);
    const std::vector<Case> cases = {
        { "width 0", { { width, 0 } }, 0.5f, 0.5f, 0.5f, 0.5f },
        { "mono at width 150, +6 dB",
          { { mono, 1 }, { width, 150 }, { gain, 6 } },
          0.5f * g6,
          0.5f * g6,
          0.5f * g6,
          0.5f * g6 },
        { "width 200", { { width, 200 } }, 1.5f, -0.5f, -0.5f, 1.5f },
        { "balance -100", { { balance, -100 } }, 1, 0, 0, 0 },
        { "balance +50", { { balance, 50 } }, 0.5f, 0, 0, 1 },
        { "swap", { { swap, 1 } }, 0, 1, 1, 0 },
        { "swap, invert left, balance -50",
          { { swap, 1 }, { invert_left, 1 }, { balance, -50 } },
          0,
          -1,
          0.5f,
          0 },
        { "invert right, width 0",
          { { invert_right, 1 }, { width, 0 } },
          0.5f,
          0.5f,
          -0.5f,
          -0.5f },
    };
    const Stereo in{ noise(512, 0.8, 3), noise(512, 0.8, 4) };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utility u;
        for (const auto& s : c.settings) {
            u.set_param(s.index, s.value);
        }
        u.prepare(48000, 256);
        const Stereo out = run(u, in);
        for (std::size_t n = 0; n < in.left.size(); ++n) {
            ASSERT_NEAR(out.left[n], c.ll * in.left[n] + c.lr * in.right[n], 2e-6f) << n;
            ASSERT_NEAR(out.right[n], c.rl * in.left[n] + c.rr * in.right[n], 2e-6f) << n;
        }
    }
}

TEST(Utility, MatrixChangeRampsOverTheNextBlockOnly) {
    const float g = std::pow(10.0f, 6.0f / 20.0f);
    const std::size_t n = 100;
    Utility u;
    u.prepare(48000, 256);
    Stereo ones{ std::vector<float>(n, 1.0f), std::vector<float>(n, 0.0f) };
    run(u, ones, n);
    u.set_param(gain, 6.0f);
    u.reset(); // a ramp pending across a reset still runs
    const Stereo ramp = run(u, ones, n);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_NEAR(ramp.left[i], 1.0f + (g - 1.0f) * float(i + 1) / float(n), 1e-6f) << i;
    }
    EXPECT_EQ(ramp.left[n - 1], g);
    const Stereo held = run(u, ones, n);
    EXPECT_EQ(held.left, std::vector<float>(n, g));

    // After prepare the new matrix applies from the first frame.
    u.set_param(gain, -6.0f);
    u.prepare(48000, 256);
    const Stereo fresh = run(u, ones, n);
    EXPECT_EQ(fresh.left, std::vector<float>(n, std::pow(10.0f, -6.0f / 20.0f)));
}

/** A ramp input n = 0, 1, 2 ... reads back as n − delay through a linear
    interpolating line, so the output shows the delay frame by frame. */
template <typename BeforeBlock>
std::vector<float> delays_seen(Utility& u, std::size_t frames, BeforeBlock before_block) {
    std::vector<float> seen(frames);
    const std::size_t block = 64;
    for (std::size_t at = 0; at < frames; at += block) {
        before_block(at);
        std::vector<float> l(block), r(block);
        for (std::size_t i = 0; i < block; ++i) {
            l[i] = r[i] = static_cast<float>(at + i + 20000);
        }
        u.process(l, r);
        for (std::size_t i = 0; i < block && at + i < frames; ++i) {
            seen[at + i] = static_cast<float>(at + i + 20000) - l[i];
        }
    }
    return seen;
}

TEST(Utility, DelayIsExactAndFollowsTheRate) {
    struct Case {
        std::uint32_t rate;
        float ms;
        float samples;
    };
    const Case cases[] = {
        { 48000, 20, 960 }, { 96000, 10, 960 }, { 44100, 20, 882 }, { 48000, 0.5f, 24 }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.ms << " ms");
        Utility u;
        u.set_param(delay_left, c.ms);
        u.prepare(c.rate, 256);
        std::vector<float> impulse(2048);
        impulse[0] = 1.0f;
        const Stereo out = run(u, { impulse, impulse });
        const auto at = static_cast<std::size_t>(c.samples);
        EXPECT_EQ(out.left[at], 1.0f);
        EXPECT_EQ(std::count(out.left.begin(), out.left.end(), 0.0f), 2047);
        EXPECT_EQ(out.right, impulse);
    }
}

TEST(Utility, DelayChangeGlidesThenSnaps) {
    Utility u;
    u.set_param(delay_left, 1.0f);
    u.prepare(48000, 256);
    // 20 ms later: 9600 frames of 48 samples' delay, then the glide to 960.
    const auto seen = delays_seen(u, 9600 + 12000, [&](std::size_t frame) {
        if (frame == 9600) {
            u.set_param(delay_left, 20.0f);
        }
    });
    EXPECT_EQ(seen[9599], 48.0f);
    EXPECT_NEAR(seen[9600 + 10], 48.0f + 912.0f * (1.0f - std::pow(0.998f, 11.0f)), 0.02f);
    for (std::size_t i = 9601; i < seen.size(); ++i) {
        ASSERT_GE(seen[i], seen[i - 1]) << i;
    }
    // The f32 step stops moving about 0.015 samples short (912 · 0.998^n
    // near frame 5500); the glide must arrive there, not stall off target.
    EXPECT_NE(seen[9600 + 4000], 960.0f);
    EXPECT_EQ(seen[9600 + 7500], 960.0f);
    EXPECT_EQ(seen.back(), 960.0f);
}

/** Phase of a steady sine at `hz` in the output, relative to the input, in degrees. */
double phase_shift_deg(Utility& u, double hz) {
    const double rate = 48000;
    const std::size_t frames = 48000;
    const auto in = sine(hz, rate, frames);
    const Stereo out = run(u, { in, in });
    double re = 0.0, im = 0.0;
    for (std::size_t n = frames / 2; n < frames; ++n) {
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate;
        re += out.left[n] * std::sin(w);
        im += out.left[n] * std::cos(w);
    }
    return std::atan2(im, re) * 180.0 / std::numbers::pi;
}

TEST(Utility, PhaseRotation) {
    struct Case {
        float degrees, at_hz;
        double expect_deg; // the all-pass lags
    };
    // At 179° and 100 Hz the corner would fall to 0.87 Hz; held at 5 Hz it
    // turns the phase by 2·atan(100/5) only.
    const Case cases[] = { { 90, 100, -90 },
                           { 90, 1000, -90 },
                           { 45, 300, -45 },
                           { 179, 1000, -179 },
                           { 179, 100, -174.2894 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << "° at " << c.at_hz);
        Utility u;
        u.set_param(rotation, c.degrees);
        u.set_param(rotation_freq, c.at_hz);
        u.prepare(48000, 256);
        EXPECT_NEAR(phase_shift_deg(u, c.at_hz), c.expect_deg, 0.2);
    }
    // 180° would put the corner at 0 Hz: it acts as 179°.
    Utility a, b;
    a.set_param(rotation, 180.0f);
    b.set_param(rotation, 179.0f);
    const Stereo in{ noise(1024, 0.5, 5), noise(1024, 0.5, 6) };
    EXPECT_EQ(run(a, in).left, run(b, in).left);
}

TEST(Utility, MonoLowsAndDcFilter) {
    Utility u;
    u.set_param(bass_mono, 200.0f);
    u.prepare(48000, 256);
    // A 40 Hz side signal is pulled to mono; a 4 kHz one stays.
    for (const double hz : { 40.0, 100.0, 200.0, 4000.0 }) {
        // Two Butterworth high passes: 1/(1 + (fc/f)^4) in amplitude.
        const double expect = 1.0 / (1.0 + std::pow(200.0 / hz, 4.0));
        const auto s = sine(hz, 48000, 9600);
        std::vector<float> neg(s.size());
        std::transform(s.begin(), s.end(), neg.begin(), [](float x) { return -x; });
        const Stereo out = run(u, { s, neg });
        float side = 0.0f;
        for (std::size_t n = 4800; n < s.size(); ++n) {
            side = std::max(side, std::fabs(out.left[n] - out.right[n]) * 0.5f);
        }
        EXPECT_NEAR(side, expect, 0.03 * expect) << hz;
    }
    for (float off : { 20.0f, 21.0f }) {
        Utility v;
        v.set_param(bass_mono, off);
        const Stereo in{ noise(256, 0.5, 7), noise(256, 0.5, 8) };
        EXPECT_EQ(run(v, in).left, in.left) << off;
    }

    Utility d;
    d.set_param(dc, 1.0f);
    d.prepare(48000, 256);
    const Stereo out =
        run(d, { std::vector<float>(48000, 0.5f), std::vector<float>(48000, -0.5f) });
    EXPECT_LT(std::fabs(out.left.back()), 1e-5f);
    EXPECT_LT(std::fabs(out.right.back()), 1e-5f);
}

TEST(Utility, Meters) {
    struct Case {
        const char* name;
        float right_scale; // NaN: silence
        float correlation, balance_db;
    };
    const Case cases[] = { { "silence", std::nanf(""), 1.0f, 0.0f },
                           { "right at half", 0.5f, 1.0f, -6.0206f },
                           { "inverted, louder", -2.0f, -1.0f, 6.0206f },
                           // One side silent, as a full balance leaves it: the
                           // sides share nothing and the heard side is the louder.
                           { "right silent", 0.0f, 0.0f, -24.0f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utility u;
        u.prepare(48000, 256);
        auto left = noise(48000, 0.5, 9);
        std::vector<float> right(left.size());
        for (std::size_t n = 0; n < left.size(); ++n) {
            if (std::isnan(c.right_scale)) {
                left[n] = 0.0f;
            } else {
                right[n] = c.right_scale * left[n];
            }
        }
        run(u, { left, right });
        float meters[3] = { 9, 9, 9 };
        u.read_meters(meters);
        EXPECT_NEAR(meters[0], c.correlation, 1e-4f);
        EXPECT_NEAR(meters[1], c.balance_db, 1e-3f);
        EXPECT_EQ(meters[2], 9.0f);
    }
}

// A full balance silences one side of a stereo signal: the readings name
// the side still heard instead of resting as they do for silence.
TEST(Utility, AFullBalanceReadsTheSideStillHeard) {
    struct Case {
        float balance_percent;
        float balance_db;
    };
    for (const Case& c : { Case{ 100.0f, 24.0f }, Case{ -100.0f, -24.0f } }) {
        SCOPED_TRACE(c.balance_percent);
        Utility u;
        u.set_param(balance, c.balance_percent);
        u.prepare(48000, 256);
        run(u, { noise(4800, 0.3, 3), noise(4800, 0.3, 4) });
        float meters[2] = { 9, 9 };
        u.read_meters(meters);
        EXPECT_EQ(meters[0], 0.0f) << "correlation";
        EXPECT_EQ(meters[1], c.balance_db) << "balance";
    }
}

} // namespace
} // namespace orvella::dsp
