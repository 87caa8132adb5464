#include <orvella/dsp/limiter_core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

struct Run {
    std::vector<float> gains;
    std::vector<float> audio;
};

/** Feeds targets (the same on both channels) with audio 1, 2, 3, ... and
    returns the left gains and the left delayed audio. */
Run feed(LimiterCore& core, const std::vector<float>& targets, const ReleaseSettings& release) {
    Run run;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const float x = static_cast<float>(i + 1);
        const auto f = core.process(x, -x, targets[i], targets[i], release);
        EXPECT_EQ(f.gain_left, f.gain_right) << i;
        EXPECT_EQ(f.right, -f.left) << i;
        run.gains.push_back(f.gain_left);
        run.audio.push_back(f.left);
    }
    return run;
}

TEST(LimiterCore, WindowDelayAndRamp) {
    const ReleaseSettings release{ 0.9f, 0.99f, 0.0f };
    struct Case {
        std::string name;
        std::uint64_t window, extra;
        std::vector<float> targets;
        std::vector<float> gains; ///< expected gain per sample (exact)
        std::uint64_t delay;
    };
    const std::vector<float> ones(20, 1.0f);
    std::vector<float> dip(20, 1.0f);
    dip[5] = 0.5f;
    const std::vector<Case> cases{
        // No delay: the gain follows a falling target at once.
        { "window 1 follows at once", 1, 0, { 1.0f, 0.5f, 0.25f, 0.125f },
          { 1.0f, 0.5f, 0.25f, 0.125f }, 0 },
        { "unity targets, window 8", 8, 0, ones, ones, 7 },
        { "unity targets, window 8 with true-peak delay", 8, 6, ones, ones, 13 },
        // Eight equal steps of 1/16, the first at the target's own sample,
        // reaching 0.5 as that sample leaves the line (5 + 7 = 12).
        { "one dip ramps down in e steps", 8, 0, dip,
          { 1, 1, 1, 1, 1, 0.9375f, 0.875f, 0.8125f, 0.75f, 0.6875f, 0.625f, 0.5625f, 0.5f },
          7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LimiterCore core(16);
        core.configure(c.window, c.extra);
        EXPECT_EQ(core.delay(), c.delay);
        const auto run = feed(core, c.targets, release);
        for (std::size_t i = 0; i < c.gains.size(); ++i) {
            EXPECT_EQ(run.gains[i], c.gains[i]) << i;
        }
        // The audio comes out exactly `delay` samples late, untouched.
        for (std::size_t i = 0; i < run.audio.size(); ++i) {
            const float expect = i < c.delay ? 0.0f : static_cast<float>(i + 1 - c.delay);
            EXPECT_EQ(run.audio[i], expect) << i;
        }
    }
}

TEST(LimiterCore, RecoversThroughTheFollowersAfterTheDip) {
    std::vector<float> dip(60, 1.0f);
    dip[5] = 0.5f;
    LimiterCore core(8);
    core.configure(8, 0);
    const auto run = feed(core, dip, { 0.9f, 0.99f, 0.0f });
    ASSERT_EQ(run.gains[12], 0.5f);
    // Rising back, but slower than the window mean: the fast follower lags.
    for (std::size_t i = 13; i < run.gains.size(); ++i) {
        EXPECT_GT(run.gains[i], run.gains[i - 1]) << i;
        EXPECT_LT(run.gains[i], 1.0f) << i;
    }
    EXPECT_LT(run.gains[13], 0.5625f); // the mean alone would be back at 1 - 7/16
}

TEST(LimiterCore, BlendChoosesBetweenTheFollowers) {
    std::vector<float> targets(80, 1.0f);
    targets[3] = 0.2f;
    targets[30] = 0.6f;
    const auto gains = [&](float fast, float slow, float blend) {
        LimiterCore core(8);
        core.configure(4, 0);
        return feed(core, targets, { fast, slow, blend }).gains;
    };
    // Blend 0: the slow coefficient changes nothing; blend 1: the fast one
    // changes nothing.
    EXPECT_EQ(gains(0.5f, 0.999f, 0.0f), gains(0.5f, 0.0f, 0.0f));
    // (F + (S - F) can differ from S in the last place.)
    const auto slow_only = gains(0.5f, 0.999f, 1.0f);
    const auto other_fast = gains(0.0f, 0.999f, 1.0f);
    for (std::size_t i = 0; i < slow_only.size(); ++i) {
        EXPECT_NEAR(slow_only[i], other_fast[i], 1e-6f) << i;
    }
    // Long after the second dip only the slow follower still holds the gain down.
    EXPECT_LT(slow_only[60], gains(0.5f, 0.999f, 0.0f)[60] - 0.1f);
}

TEST(LimiterCore, BlocksOfAnyLengthCarryOnAsSampleBySample) {
    // Targets that fall and recover across block ends, on both channels
    // differently, so a window, follower or position not carried over shows.
    const std::size_t n = 700;
    std::vector<float> tl(n), tr(n), al(n), ar(n);
    for (std::size_t i = 0; i < n; ++i) {
        tl[i] = i % 97 == 13 ? 0.3f : (i % 41 == 7 ? 0.7f : 1.0f);
        tr[i] = i % 53 == 29 ? 0.45f : 1.0f;
        al[i] = static_cast<float>(i + 1);
        ar[i] = -static_cast<float>(2 * i + 1);
    }
    const ReleaseSettings release{ 0.95f, 0.999f, 0.5f };
    LimiterCore frames(24);
    frames.configure(19, 6);
    std::vector<LimiterFrame> expected;
    for (std::size_t i = 0; i < n; ++i) {
        expected.push_back(frames.process(al[i], ar[i], tl[i], tr[i], release));
    }
    for (const std::size_t length : { 1, 5, 19, 64, 256, 700 }) {
        SCOPED_TRACE(length);
        LimiterCore blocks(24);
        blocks.configure(19, 6);
        std::vector<float> l = al, r = ar, gl = tl, gr = tr;
        for (std::size_t at = 0; at < n; at += length) {
            const std::size_t m = std::min(length, n - at);
            blocks.process_block(&l[at], &r[at], &gl[at], &gr[at], m, release);
        }
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(l[i], expected[i].left) << i;
            ASSERT_EQ(r[i], expected[i].right) << i;
            ASSERT_EQ(gl[i], expected[i].gain_left) << i;
            ASSERT_EQ(gr[i], expected[i].gain_right) << i;
        }
    }
}

TEST(LimiterCore, ConfigureLimitsWindowAndDelayAndClears) {
    LimiterCore core(4);
    core.configure(100, 50);
    EXPECT_EQ(core.window(), 4u);
    EXPECT_EQ(core.delay(), 10u); // the line holds size + 6 samples
    core.configure(0, 0);
    EXPECT_EQ(core.window(), 1u);
    EXPECT_EQ(core.delay(), 0u);

    core.configure(4, 2);
    for (int i = 0; i < 10; ++i) {
        (void)core.process(0.7f, 0.7f, 0.1f, 0.1f, { 0.999f, 0.999f, 0.5f });
    }
    core.clear();
    const auto f = core.process(0.3f, 0.3f, 1.0f, 1.0f, { 0.999f, 0.999f, 0.5f });
    EXPECT_EQ(f.gain_left, 1.0f);
    EXPECT_EQ(f.left, 0.0f); // the line was emptied
}

TEST(LimiterMeters, EmptyMetersAndShortSlices) {
    const LoudnessMeter silent(48000);
    std::vector<float> out(12, 7.0f);
    limiter_meters(out, silent, silent, 0.0f, 0.0f);
    const std::vector<float> expect{ 0.0f,    -200.0f, -200.0f, -200.0f, -200.0f, -200.0f,
                                     -120.0f, -120.0f, -120.0f, -200.0f, 7.0f,    7.0f };
    EXPECT_EQ(out, expect);

    // The larger reduction counts; a NaN held value falls back to the running one.
    std::vector<float> three(3, 7.0f);
    limiter_meters(three, silent, silent, 0.5f, 0.75f);
    EXPECT_FLOAT_EQ(three[0], -12.0412f);
    EXPECT_EQ(three[2], -200.0f);
    limiter_meters(std::span<float>(three).first(1), silent, silent, 0.5f,
                   std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(three[0], -6.0206f);
    EXPECT_EQ(three[1], -200.0f);
}

} // namespace
} // namespace orvella::dsp
