/*
 * Checks PedalCompressor against gains worked out by hand, by closed formulas or by a brute-force
 * search. Test signals go through process or process_sidechain, which overwrite the buffers in
 * place, so the tests divide output by a kept input to recover the gain of a frame. Most cases
 * start from instant(), where smoothing is off and the output shows the detector and gain computer
 * directly; attack and release have a test of their own. Detector window and gain state carry over
 * from one block to the next, so several tests split a signal into uneven blocks and expect no
 * seam.
 */
#include <orvella/dsp/pedal_compressor.hpp>

#include "support/signals.hpp"

#include <orvella/core/realtime_alloc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

// The divisor 20 makes this an amplitude ratio, not a power ratio: -20 dB gives 0.1 and -100 dB
// gives 1e-5.
float db_to_gain(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

/** Prepared at `rate`, with instant attack and release so that the gain
    state equals the gain computer's target on every frame. */
PedalCompressor instant(float threshold_db, std::uint32_t rate = 48000) {
    // Ratio, knee, makeup and mix stay at their defaults. Expected values further down depend on a
    // default ratio of 4 and a 6 dB knee, so changing those defaults breaks tests that never set
    // them.
    PedalCompressor c;
    c.prepare(rate, 256);
    c.set_param(PedalCompressor::threshold, threshold_db);
    c.set_param(PedalCompressor::attack, 0.0f);
    c.set_param(PedalCompressor::release, 0.0f);
    return c;
}

std::array<float, 3> meters(const PedalCompressor& c) {
    // Slots are gain reduction, detector level and output level, all in dB. Starting from 1.0
    // makes a slot that read_meters leaves unwritten stand out from a true reading of 0 dB.
    std::array<float, 3> m{ 1.0f, 1.0f, 1.0f };
    c.read_meters(m);
    return m;
}

TEST(PedalCompressor, GainComputerFollowsTheSoftKnee) {
    // With slope 1 - 1/ratio, the reduction inside the knee is slope * (level + knee/2)^2 / (2 *
    // knee), and above it slope * level. For ratio 4, knee 6 and level -1.5 that is 0.75 * 1.5^2 /
    // 12 = 0.140625. At level 3, the knee's upper edge, both forms give 2.25. Ratios of 1 or less,
    // 0 included, must give no reduction.
    struct Case {
        float ratio, knee_db, level_db, expect_db;
    };
    // Threshold 0 dB: the level is the distance to it.
    const Case cases[] = {
        { 4, 6, -10, 0 },        { 4, 6, -3, 0 },      { 4, 6, -1.5f, -0.140625f },
        { 4, 6, 0, -0.5625f },   { 4, 6, 3, -2.25f },  { 4, 6, 6, -4.5f },
        { 4, 6, 12, -9 },        { 4, 0, 0, 0 },       { 4, 0, 3, -2.25f },
        { 2, 6, 10, -5 },        { 1, 6, 10, 0 },      { 0.5f, 6, 10, 0 },
        { 0, 6, 10, 0 },         { 4, 12, 0, -1.125f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.knee_db << " " << c.level_db);
        PedalCompressor comp = instant(0.0f);
        comp.set_param(PedalCompressor::ratio, c.ratio);
        comp.set_param(PedalCompressor::knee, c.knee_db);
        const float a = db_to_gain(c.level_db);
        // Opposite signs at equal size show that the detector works on magnitudes and that both
        // channels get one gain, hence the exact comparison of the last frame.
        std::vector<float> left(64, a), right(64, -a);
        comp.process(left, right);
        const auto m = meters(comp);
        EXPECT_NEAR(m[0], c.expect_db, 1e-4);
        EXPECT_NEAR(m[1], c.level_db, 1e-4);
        EXPECT_NEAR(m[2], c.level_db + c.expect_db, 1e-4);
        EXPECT_NEAR(left[63], a * db_to_gain(c.expect_db), 1e-5 * a);
        EXPECT_EQ(left[63], -right[63]);
    }
}

TEST(PedalCompressor, MakeupAndMixShapeTheAppliedGain) {
    struct Case {
        float makeup_db, mix, expect_gain;
    };
    // A 0 dB signal at a 0 dB threshold sits mid-knee, so the reduction is 0.75 * 3^2 / 12 =
    // 0.5625 dB.
    const float reduced = db_to_gain(-0.5625);
    const Case cases[] = {
        { 0, 100, reduced },
        { 6, 100, reduced * db_to_gain(6) },
        { 6, 50, reduced * db_to_gain(6) * 0.5f + 0.5f },
        { 12, 0, 1.0f },
    };
    // Mix blends the dry signal with the wet one after makeup, so at 50 the gain is half the wet
    // gain plus 0.5, and at 0 even 12 dB of makeup has no effect.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.makeup_db << " " << c.mix);
        PedalCompressor comp = instant(0.0f);
        comp.set_param(PedalCompressor::makeup, c.makeup_db);
        comp.set_param(PedalCompressor::mix, c.mix);
        // The right channel is 12 dB quieter but must get the same gain, since the louder channel
        // drives the detector.
        std::vector<float> left(32, 1.0f), right(32, 0.25f);
        comp.process(left, right);
        EXPECT_NEAR(left[31], c.expect_gain, 1e-5);
        EXPECT_NEAR(right[31], 0.25f * c.expect_gain, 1e-5);
    }
}

TEST(PedalCompressor, SpikeHoldsTheDetectorForTenMilliseconds) {
    struct Case {
        std::uint32_t rate;
        std::uint64_t hold;
        std::size_t block;
    };
    // The hold is rate / 100 frames. Block sizes fall below, near and above it, and 4096 takes all
    // 3000 frames in one call, more than the 256 given to prepare.
    const Case cases[] = { { 48000, 480, 64 }, { 44100, 441, 100 }, { 8000, 80, 7 },
                           { 96000, 960, 4096 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        PedalCompressor comp = instant(-20.0f, c.rate);
        EXPECT_EQ(comp.window_length(), c.hold);
        const std::size_t frames = 3000;
        const std::size_t spike = 700;
        std::vector<float> in_left(frames, 0.01f), in_right(frames, -0.004f);
        in_left[spike] = 1.0f; // 0 dB: 20 dB over, target -15 dB
        auto left = in_left;
        auto right = in_right;
        for (std::size_t at = 0; at < frames; at += c.block) {
            const std::size_t n = std::min(c.block, frames - at);
            comp.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n));
        }
        for (std::size_t i = 0; i < frames; ++i) {
            // The spike frame itself counts towards the hold: at 48000 Hz frames 700 to 1179 are
            // reduced and frame 1180 is back at unity.
            const bool held = i >= spike && i < spike + c.hold;
            const float expect = held ? db_to_gain(-15.0) : 1.0f;
            ASSERT_NEAR(left[i] / in_left[i], expect, 1e-4) << i;
            ASSERT_NEAR(right[i] / in_right[i], expect, 1e-4) << i;
        }
    }
}

TEST(PedalCompressor, SlidingMaximumMatchesABruteForceSearch) {
    // With ratio 1e9 and no knee the gain is 1e-5 / peak above -100 dB, so
    // every output frame reveals the detector's peak.
    PedalCompressor comp = instant(-100.0f, 16000); // W = 160
    comp.set_param(PedalCompressor::ratio, 1e9f);
    comp.set_param(PedalCompressor::knee, 0.0f);
    const std::size_t frames = 6000;
    auto in_left = noise(frames, 0.5, 11);
    auto in_right = noise(frames, 0.5, 12);
    for (std::size_t i = 2000; i < 2600; ++i) { // a falling ramp keeps every entry
        in_left[i] = 0.9f - 0.001f * static_cast<float>(i - 2000);
        in_right[i] = 0.0f;
    }
    in_right[4000] = -0.99f;
    auto left = in_left;
    auto right = in_right;
    // One frame, less than a window, exactly a window, one more, and several windows: the cases
    // where expiry of old peaks could go wrong at a block edge.
    const std::size_t blocks[] = { 1, 37, 160, 161, 500 };
    std::size_t at = 0;
    for (std::size_t b = 0; at < frames; b = (b + 1) % std::size(blocks)) {
        const std::size_t n = std::min(blocks[b], frames - at);
        comp.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n));
        at += n;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        float peak = 0.0f;
        // The window is the current frame and the 159 before it, cut short at the start of the
        // signal.
        for (std::size_t j = i >= 159 ? i - 159 : 0; j <= i; ++j) {
            peak = std::max({ peak, std::fabs(in_left[j]), std::fabs(in_right[j]) });
        }
        // The tolerance is relative, one part in a thousand, because the expected gain varies with
        // the peak.
        ASSERT_NEAR(left[i] / in_left[i], 1e-5f / peak, 1e-3 * 1e-5 / peak) << i;
    }
}

TEST(PedalCompressor, SidePairKeysTheMainPairAndIsSilentPastItsEnd) {
    PedalCompressor comp = instant(-20.0f);
    const std::size_t frames = 2000;
    const auto in_left = sine(440.0, 48000.0, frames, 0.05);
    const auto in_right = noise(frames, 0.05, 3);
    auto left = in_left;
    auto right = in_right;
    const std::vector<float> side_left(500, 1.0f); // 0 dB for 500 frames
    const std::vector<float> side_right(300, -0.5f);
    comp.process_sidechain(left, right, side_left, side_right);
    for (std::size_t i = 0; i < frames; ++i) {
        // The last loud side frame (499) stays in the window for 480 frames.
        const float expect = i < 499 + 480 ? db_to_gain(-15.0) : 1.0f;
        // A sine can contain exact zeros, where the ratio would be 0/0.
        if (in_left[i] != 0.0f) {
            ASSERT_NEAR(left[i] / in_left[i], expect, 1e-4) << i;
        }
        ASSERT_NEAR(right[i] / in_right[i], expect, 1e-4) << i;
    }
    const auto m = meters(comp);
    // Reduction ended at frame 979 of this block, yet the meter reads -15 dB: it reports the
    // deepest reduction in the block, not the last.
    EXPECT_NEAR(m[0], -15.0f, 1e-4);
    EXPECT_NEAR(m[1], 0.0f, 1e-4); // the side pair's level
    EXPECT_LT(m[2], -20.0f);

    // The same main pair without a side signal passes untouched.
    PedalCompressor plain = instant(-20.0f);
    auto l2 = in_left;
    auto r2 = in_right;
    plain.process(l2, r2);
    // Exact equality holds because 0.05 is about -26 dB, below the knee's start at -23 dB, so the
    // gain is exactly 1.
    EXPECT_EQ(l2, in_left);
    EXPECT_EQ(r2, in_right);
}

TEST(PedalCompressor, AttackDeepensAndReleaseRecovers) {
    PedalCompressor comp;
    comp.prepare(48000, 256);
    comp.set_param(PedalCompressor::threshold, -20.0f); // attack 10 ms, release 120 ms
    const std::vector<float> loud(4800, 1.0f);
    auto l = loud;
    auto r = loud;
    comp.process(l, r);
    // 10 ms at 48000 Hz is 480 frames, the time constant. Frame n has already taken n + 1
    // smoothing steps, so frame 479 has reached 1 - 1/e of the way, about -9.5 dB.
    const double attack = std::exp(-1.0 / 480.0);
    for (const std::size_t n : { std::size_t{ 0 }, std::size_t{ 100 }, std::size_t{ 479 },
                                 std::size_t{ 2000 } }) {
        SCOPED_TRACE(n);
        const double expect = -15.0 * (1.0 - std::pow(attack, static_cast<double>(n + 1)));
        EXPECT_NEAR(20.0 * std::log10(l[n]), expect, 2e-3);
    }
    // Quiet again: the last loud frame holds the detector for 479 more
    // frames, then the reduction shrinks with the release coefficient.
    const std::vector<float> quiet(20000, 1e-3f);
    auto ql = quiet;
    auto qr = quiet;
    // After 4800 loud frames, ten time constants, the state is within 0.001 dB of -15, so the
    // release can be computed from -15 itself.
    comp.process(ql, qr);
    EXPECT_NEAR(20.0 * std::log10(ql[478] / 1e-3), -15.0, 2e-3);
    const double release = std::exp(-1.0 / (0.12 * 48000.0));
    for (const std::size_t m : { std::size_t{ 0 }, std::size_t{ 5760 }, std::size_t{ 15000 } }) {
        SCOPED_TRACE(m);
        const double expect = -15.0 * std::pow(release, static_cast<double>(m + 1));
        EXPECT_NEAR(20.0 * std::log10(ql[479 + m] / 1e-3), expect, 5e-3);
    }
}

TEST(PedalCompressor, MetersFillOnlyWhatTheSliceHolds) {
    PedalCompressor comp = instant(0.0f);
    std::vector<float> left(16, 1.0f), right(16, 1.0f);
    comp.process(left, right);
    std::array<float, 5> out{ 7, 7, 7, 7, 7 };
    comp.read_meters(std::span(out).first(2));
    EXPECT_NEAR(out[0], -0.5625f, 1e-4);
    EXPECT_NEAR(out[1], 0.0f, 1e-4);
    EXPECT_EQ(out[2], 7.0f);
    comp.read_meters(out);
    EXPECT_NEAR(out[2], -0.5625f, 1e-4);
    EXPECT_EQ(out[3], 7.0f);

    // An empty block reads no reduction and -200 dB at both ends.
    comp.process({}, {});
    EXPECT_EQ(meters(comp), (std::array<float, 3>{ 0.0f, -200.0f, -200.0f }));
    // Reset keeps the meters, clears the state.
    comp.process(left, right);
    comp.reset();
    EXPECT_EQ(comp.gain_state(), 0.0f);
    EXPECT_NEAR(meters(comp)[0], -0.5625f, 1e-4);
}

TEST(PedalCompressor, WindowNeverGrowsAfterPrepare) {
    struct Case {
        std::uint32_t rate;
        std::size_t capacity;
    };
    // Capacity is the window length plus one. At 50 Hz, 10 ms is half a frame, and the capacity of
    // 2 shows a window of at least one frame.
    for (const auto& c : { Case{ 48000, 481 }, Case{ 96000, 961 }, Case{ 50, 2 } }) {
        SCOPED_TRACE(c.rate);
        PedalCompressor comp;
        EXPECT_EQ(comp.window_capacity(), 481u);
        comp.prepare(c.rate, 512);
        comp.set_param(PedalCompressor::threshold, -30.0f);
        EXPECT_EQ(comp.window_capacity(), c.capacity);
        auto left = noise(20000, 1.0, 5);
        auto right = noise(20000, 1.0, 6);
        for (std::size_t i = 0; i < 3000; ++i) { // falling: every frame stays in the window
            left[5000 + i] = 1.0f - static_cast<float>(i) * 3e-4f;
            right[5000 + i] = 0.0f;
        }
        const std::vector<float> side(700, 0.3f);
        const auto before = rt::thread_allocation_violations();
        {
            // The inner braces end this scope before the assertions run, so only the audio calls,
            // set_param and reset are watched for allocations.
            rt::NoAllocScope real_time;
            for (std::size_t at = 0; at < left.size(); at += 999) {
                const std::size_t n = std::min<std::size_t>(999, left.size() - at);
                auto l = std::span(left).subspan(at, n);
                auto r = std::span(right).subspan(at, n);
                // The step of 999 is odd, so the parity of the offset alternates and the two entry
                // points take turns on one shared state. The side pair is shorter than a block and
                // has an empty right channel.
                if (at % 2 == 0)
                    comp.process(l, r);
                else
                    comp.process_sidechain(l, r, side, {});
                comp.set_param(PedalCompressor::attack, static_cast<float>(at % 50));
            }
            comp.reset();
        }
        EXPECT_EQ(rt::thread_allocation_violations(), before);
        EXPECT_EQ(comp.window_capacity(), c.capacity);
    }
}

} // namespace
} // namespace orvella::dsp
