/*
 * Runs the modulator on noise or constant signals and checks its timing, its five modes and its
 * handling of odd parameter values. The modulator() helper builds one at 48000 Hz with the tempo
 * and parameters of the case, and run() feeds it copies of the input block by block. With a
 * constant input the output shows the gain directly, so several tests read single frames at known
 * points of the cycle. Unless a test sets the timing, a cycle lasts 0.25 s, or 12000 frames.
 */
#include <orvella/dsp/modulator.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;

// Parameters are set in the order given, and the reset comes last so that the processor starts
// from the state of the chosen mode.
std::unique_ptr<Modulator> modulator(std::initializer_list<std::pair<std::size_t, float>> params,
                                     double bpm = 120.0) {
    auto p = std::make_unique<Modulator>();
    p->prepare(48000, 512);
    p->set_tempo(bpm);
    for (const auto& [index, value] : params) {
        p->set_param(index, value);
    }
    p->reset(); // the rest state follows the mode
    return p;
}

struct Stereo {
    std::vector<float> left, right;
};

Stereo run(Modulator& p, const std::vector<float>& l, const std::vector<float>& r,
           std::size_t block = 512) {
    // process works in place, so the inputs are copied and stay usable for comparison. Both sides
    // need the same length, because the loop takes its range from the left one.
    Stereo s{ l, r };
    for (std::size_t at = 0; at < l.size(); at += block) {
        // The last block may be shorter than the rest.
        const std::size_t n = std::min(block, l.size() - at);
        p.process(std::span<float>(s.left).subspan(at, n),
                  std::span<float>(s.right).subspan(at, n));
    }
    return s;
}

TEST(Modulator, CycleLengthFromItsOwnNoteList) {
    struct Case {
        float sync, note, rate;
        double bpm, seconds;
    };
    // With sync on, the note and tempo set the length and the rate is ignored; with it off, the
    // rate alone does. An eighth at 120 bpm is half a beat of 0.5 s, or 0.25 s, and a bar at 1 bpm
    // is 4 * 60 = 240 s.
    constexpr Case cases[] = {
        { 1, 5, 4, 120, 0.25 },     // "1/8"
        { 1, 13, 4, 120, 8 },       // "4 bars"
        { 1, 12, 4, 120, 4 },       // "2 bars" (not "1/2 T" as in the shared list)
        { 1, 20, 4, 120, 8 },       // past the list: the last note
        { 1, 1, 4, 60, 1.0 / 6.0 }, // "1/16T"
        { 1, 11, 4, 0, 240 },       // tempo 0 counts as 1 bpm
        { 0, 5, 4, 120, 0.25 },     { 0, 5, 0, 120, 100 }, // rates below 0.01 Hz count as 0.01
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.note << " at " << c.bpm);
        auto p = modulator({ { Modulator::sync, c.sync },
                             { Modulator::note, c.note },
                             { Modulator::rate, c.rate } },
                           c.bpm);
        // The tolerance is relative, as the lengths run from a sixth of a second to 240 s.
        EXPECT_NEAR(p->cycle_seconds(), c.seconds, 1e-9 * c.seconds);
    }

    // "1/8" at 120 bpm: the step moves on after 12000 frames (the phase
    // adds up in single precision, so give it a few frames either side).
    auto p = modulator({ { Modulator::mode, 2 } });
    std::vector<float> meters(3);
    std::vector<float> block(12000), other(12000);
    // Stops 10 frames short of the step's end, and the 20 frames after that end 10 past it. Meter
    // 1 is the step and meter 2 the position within it.
    p->process(std::span<float>(block).first(11990), std::span<float>(other).first(11990));
    p->read_meters(meters);
    EXPECT_EQ(meters[1], 0.0f);
    EXPECT_NEAR(meters[2], 11990.0f / 12000.0f, 1e-3f);
    p->process(std::span<float>(block).first(20), std::span<float>(other).first(20));
    p->read_meters(meters);
    EXPECT_EQ(meters[1], 1.0f);
    EXPECT_NEAR(meters[2], 10.0f / 12000.0f, 1e-3f);
}

TEST(Modulator, DepthZeroChangesNothingInEveryMode) {
    const auto l = noise(6000, 0.5, 1);
    const auto r = noise(6000, 0.5, 2);
    for (float mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        auto p = modulator({ { Modulator::mode, mode },
                             { Modulator::depth, 0 },
                             { Modulator::sync, 0 },
                             { Modulator::rate, 7 } });
        const auto out = run(*p, l, r);
        // Mode 3 still delays at depth 0. A distance of 120 counted after the write gives frame i
        // the input of frame i - 119, so the check starts once the line has filled that far.
        if (mode == 3) {
            // Vibrato: a fixed delay at distance 120 read after the write.
            for (std::size_t i = 119; i < l.size(); ++i) {
                ASSERT_NEAR(out.left[i], l[i - 119], 1e-5f) << i;
            }
        } else {
            for (std::size_t i = 0; i < l.size(); ++i) {
                ASSERT_NEAR(out.left[i], l[i], 1e-6f) << i;
                ASSERT_NEAR(out.right[i], r[i], 1e-6f) << i;
            }
        }
    }
}

TEST(Modulator, MixZeroIsTheDryTimesTheOutputGain) {
    const auto l = noise(4000, 0.5, 3);
    for (float mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        auto p = modulator({ { Modulator::mode, mode },
                             { Modulator::mix, 0 },
                             { Modulator::output, 6 },
                             { Modulator::depth, 100 } });
        const auto out = run(*p, l, l);
        const float g = std::pow(10.0f, 6.0f / 20.0f);
        for (std::size_t i = 0; i < l.size(); ++i) {
            // Compared exactly: at mix 0 nothing of the wet path may leak in, even from vibrato,
            // whose dry signal is not delayed. 6 dB is a factor of about 1.995.
            ASSERT_EQ(out.left[i], l[i] * g) << i;
        }
    }
}

TEST(Modulator, CutterFollowsTheStepsInUse) {
    // Steps s1..s4 on, the rest off: with "4" steps the gate never closes at
    // 100 % length; with "16" the fifth step closes it.
    const std::vector<float> ones(60000, 0.5f);
    struct Case {
        float steps, gate;
        bool closes;
    };
    // The steps value is a choice, not a count: 0 stands for 4 steps and 2 for 16. The 60000
    // frames cover five steps of 12000, just enough to reach the fifth, which is off. A gate of 50
    // closes halfway through each step, even when the step is on.
    for (const auto& c : { Case{ 0, 100, false }, Case{ 2, 100, true }, Case{ 0, 50, true } }) {
        SCOPED_TRACE(testing::Message() << c.steps << " " << c.gate);
        auto p = modulator({ { Modulator::mode, 2 },
                             { Modulator::depth, 100 },
                             { Modulator::steps, c.steps },
                             { Modulator::gate, c.gate },
                             { Modulator::smooth, 0 } });
        for (std::size_t s = 0; s < 16; ++s) {
            // Relies on the sixteen step parameters having consecutive indices.
            p->set_param(Modulator::step_1 + s, s < 4 ? 1.0f : 0.0f);
        }
        const auto out = run(*p, ones, ones);
        const float lowest = *std::min_element(out.left.begin(), out.left.end());
        if (c.closes) {
            EXPECT_LT(lowest, 0.01f);
        } else {
            EXPECT_EQ(lowest, 0.5f);
        }
    }
}

TEST(Modulator, AutoPanIsEqualPower) {
    struct Case {
        float shape, depth, left_gain, right_gain;
    };
    // Square at phase 0 holds the LFO at +1 for the first half cycle.
    constexpr Case cases[] = {
        { 4, 100, 0.0f, std::numbers::sqrt2_v<float> },
        { 4, 0, 1.0f, 1.0f },
        { 4, 50, 0.5411961f, 1.3065629f }, // angle 3 pi / 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        auto p = modulator({ { Modulator::mode, 1 },
                             { Modulator::shape, c.shape },
                             { Modulator::depth, c.depth },
                             { Modulator::smooth, 0 } });
        const std::vector<float> ones(4000, 1.0f);
        const auto out = run(*p, ones, ones);
        // Frame 3000 is the middle of the first half cycle, which ends at 6000, and the gain has
        // settled by then.
        EXPECT_NEAR(out.left[3000], c.left_gain, 1e-4f);
        EXPECT_NEAR(out.right[3000], c.right_gain, 1e-4f);
    }
}

TEST(Modulator, RandomChangesOnlyAtCycleStartsAndPerSide) {
    auto p = modulator({ { Modulator::mode, 0 },
                         { Modulator::shape, 5 },
                         { Modulator::depth, 100 },
                         { Modulator::smooth, 0 } });
    const std::vector<float> ones(12000 * 6, 1.0f);
    const auto out = run(*p, ones, ones);
    for (std::size_t i = 1; i < ones.size(); ++i) {
        // The 0.3 ms smoothing settles well within 400 frames of a change.
        if (i % 12000 > 400 && i % 12000 < 11990) {
            ASSERT_NEAR(out.left[i], out.left[i - 1], 1e-6f) << i;
            ASSERT_NEAR(out.right[i], out.right[i - 1], 1e-6f) << i;
        }
    }
    // Starts at 1 because each cycle is compared with the one before, halfway through, far from
    // the smoothed changes.
    for (std::size_t cycle = 1; cycle < 6; ++cycle) {
        SCOPED_TRACE(cycle);
        const std::size_t mid = cycle * 12000 + 6000;
        EXPECT_NE(out.left[mid], out.right[mid]);
        EXPECT_NE(out.left[mid], out.left[mid - 12000]);
        EXPECT_NE(out.right[mid], out.right[mid - 12000]);
    }
}

TEST(Modulator, ShapesAndOddValues) {
    const auto l = noise(24000, 0.5, 9);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Variant {
        std::size_t index;
        float value, twin_value;
    };
    // Each value has to sound exactly like its twin. NaN counts as 0, a shape past the list falls
    // back to the first, and a mode past the list becomes the last, 4.
    for (const auto& v : { Variant{ Modulator::shape, 9, 0 }, Variant{ Modulator::shape, nan, 0 },
                           Variant{ Modulator::mode, nan, 0 }, Variant{ Modulator::mode, 8, 4 },
                           Variant{ Modulator::note, nan, 0 }, Variant{ 29, 1, nan } }) {
        SCOPED_TRACE(v.index);
        auto a = modulator({ { Modulator::depth, 80 } });
        auto b = modulator({ { Modulator::depth, 80 } });
        a->set_param(v.index, v.value);
        // An index at or past param_count has no twin to set: the untouched processor shows that
        // the call had no effect on the sound.
        if (v.index < Modulator::param_count) {
            b->set_param(v.index, v.twin_value);
        }
        // NaN never equals itself, so an output with NaN in it would fail here too.
        EXPECT_EQ(run(*a, l, l).left, run(*b, l, l).left);
    }

    // One slot more than the processor has meters; the 99 in it must survive the read.
    std::vector<float> meters(4, 99.0f);
    auto p = modulator({});
    run(*p, l, l);
    p->read_meters(meters);
    EXPECT_GT(meters[0], 0.39f); // the tremolo gain, 1 - 0.6 at its lowest
    EXPECT_LE(meters[0], 1.0f);
    EXPECT_EQ(meters[3], 99.0f);
}

} // namespace
} // namespace orvella::dsp
