/*
 * Feeds impulses and noise through the flanger and checks where the echoes land and how loud they
 * are. Setting the LFO rate to 0 parks the sweep, so that echo positions can be stated as exact
 * frames. The flanger helper prepares a processor first and then sets its values. Distances are in
 * frames, 48 to the millisecond at 48 kHz, and through-zero mode adds a 5 ms reference delay that
 * shows up as latency.
 */
#include <orvella/dsp/effect_latency.hpp>
#include <orvella/dsp/flanger.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;

std::unique_ptr<Flanger> flanger(std::initializer_list<std::pair<Flanger::Param, float>> params,
                                 std::uint32_t rate = 48000) {
    auto p = std::make_unique<Flanger>();
    // No audio runs between here and a test's own process call, yet the tests expect the set
    // values in full from the first frame on. A glide from the defaults would spoil the exact
    // comparisons.
    p->prepare(rate, 256);
    for (const auto& [index, value] : params) {
        p->set_param(index, value);
    }
    return p;
}

TEST(Flanger, SweepRanges) {
    struct Case {
        float manual_ms, depth, through_zero, lowest, highest;
    };
    // The plain sweep starts at the manual delay and stops at 10 ms, so 8 ms can rise by 2 ms and
    // 12 ms not at all. Through zero, the manual delay plays no part: full depth swings 230.4
    // frames to either side of 240, giving 9.6 and 470.4.
    constexpr Case cases[] = {
        { 1, 70, 0, 48, 232.8f },    // 1 ms to 4.85 ms
        { 8, 100, 0, 384, 480 },     // 8 ms to 10 ms
        { 12, 100, 0, 576, 576 },    // nothing left to sweep
        { 1, 100, 1, 9.6f, 470.4f }, // around the 5 ms reference
        { 1, 0, 1, 240, 240 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.manual_ms << " ms " << c.depth << " % tz " << c.through_zero);
        auto p = flanger({ { Flanger::delay, c.manual_ms },
                           { Flanger::depth, c.depth },
                           { Flanger::through_zero, c.through_zero } });
        EXPECT_NEAR(p->sweep().lowest, c.lowest, 1e-3f);
        EXPECT_NEAR(p->sweep().highest, c.highest, 1e-3f);
    }
}

TEST(Flanger, TriangleEndsAndStereoOffsetPlaceTheEcho) {
    // The LFO stopped at phase 0: the left echo sits at the lowest distance,
    // the right one (half a cycle on) at the highest.
    auto p = flanger({ { Flanger::rate, 0 },
                       { Flanger::delay, 1 },
                       { Flanger::depth, 70 },
                       { Flanger::feedback, 0 },
                       { Flanger::mix, 100 },
                       { Flanger::stereo, 180 } });
    // 600 frames leave room for both echoes, the later of which ends at frame 233.
    std::vector<float> l(600), r(600);
    l[0] = 1.0f;
    r[0] = 1.0f;
    p->process(l, r);
    EXPECT_FLOAT_EQ(l[48], 1.0f); // (w + y) / 1 at mix 100
    double right_echo = 0.0;
    // Starts at 1 to leave out the dry impulse at frame 0, so the sum covers the echo alone.
    for (std::size_t i = 1; i < r.size(); ++i) {
        if (i != 232 && i != 233) {
            EXPECT_EQ(r[i], 0.0f) << i;
        }
        right_echo += r[i];
    }
    // Linear interpolation splits the echo at 232.8 into 0.2 on frame 232 and 0.8 on frame 233.
    // Together they must keep the full height of 1.
    EXPECT_NEAR(r[232], 0.2f, 1e-4f); // 232.8 between 232 and 233
    EXPECT_NEAR(right_echo, 1.0, 1e-5);
}

TEST(Flanger, FeedbackSignAndWetNormaliser) {
    struct Case {
        float feedback;
        float normaliser;
    };
    // The normaliser is 1 plus half the size of the feedback, without its sign: 95 % gives 1 +
    // 0.475 and 50 % gives 1.25. The second echo keeps the sign, so -95 gives -0.95 / 1.475, about
    // -0.644, at frame 96.
    for (const auto& c :
         { Case{ 0, 1 }, Case{ 95, 1.475f }, Case{ -95, 1.475f }, Case{ 50, 1.25f } }) {
        SCOPED_TRACE(c.feedback);
        auto p = flanger({ { Flanger::rate, 0 },
                           { Flanger::delay, 1 },
                           { Flanger::depth, 0 },
                           { Flanger::feedback, c.feedback },
                           { Flanger::mix, 100 } });
        std::vector<float> l(200), r(200);
        l[0] = 1.0f;
        p->process(l, r);
        EXPECT_FLOAT_EQ(l[0], 1.0f / c.normaliser);                 // the dry through the wet path
        EXPECT_FLOAT_EQ(l[48], 1.0f / c.normaliser);                // first pass
        EXPECT_FLOAT_EQ(l[96], c.feedback / 100.0f / c.normaliser); // fed back, with its sign
    }
    // Strong feedback stays bounded.
    for (const float fb : { 95.0f, -95.0f }) {
        auto p =
            flanger({ { Flanger::feedback, fb }, { Flanger::mix, 100 }, { Flanger::rate, 5 } });
        auto l = noise(48000, 1.0, 3), r = noise(48000, 1.0, 4);
        p->process(l, r);
        for (const float x : l) {
            // A loop that returns 0.95 of itself can add up to 20 times a steady input, so one
            // second of full-scale noise is given time to build up before the limit of 4 is
            // checked.
            ASSERT_LE(std::fabs(x), 4.0f);
        }
    }
}

TEST(Flanger, MixZeroIsTheInputTimesTheOutputGainDelayedByTheLatency) {
    struct Case {
        std::uint32_t rate;
        float through_zero;
        std::uint32_t latency;
    };
    // The latency is 5 ms rounded to the nearest frame: 220.5 becomes 221 at 44.1 kHz and 110.25
    // becomes 110 at 22.05 kHz. Without through zero it is 0.
    constexpr Case cases[] = {
        { 48000, 0, 0 }, { 48000, 1, 240 }, { 44100, 1, 221 }, { 96000, 1, 480 }, { 22050, 1, 110 },
    };
    const auto input = noise(4000, 0.5, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " tz " << c.through_zero);
        auto p = flanger({ { Flanger::mix, 0 },
                           { Flanger::output, -12 },
                           { Flanger::through_zero, c.through_zero } },
                         c.rate);
        ASSERT_EQ(p->latency(), c.latency);
        // effect_latency takes a full list of values, so the defaults are filled in first and the
        // one that matters here is replaced.
        std::vector<float> values(Flanger::param_count);
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = find_descriptor("flanger")->params[i].default_value;
        }
        values[Flanger::through_zero] = c.through_zero;
        // The figure worked out from the values alone must agree with what the processor itself
        // reports, although mix and output differ between the two.
        EXPECT_EQ(effect_latency("flanger", values, c.rate), c.latency);

        auto l = input, r = input;
        p->process(l, r);
        const float gain = std::pow(10.0f, -12.0f / 20.0f);
        for (std::size_t i = 0; i < input.size(); ++i) {
            // The first frames are silent while the delay fills. The test on i also keeps the
            // unsigned subtraction from wrapping round.
            const float expect = i >= c.latency ? input[i - c.latency] * gain : 0.0f;
            ASSERT_EQ(l[i], expect) << i;
        }
    }
}

TEST(Flanger, ThroughZeroCancelsAtTheReference) {
    // With the swept tap parked on the reference and no feedback, the wet
    // and the delayed dry are the same samples: full mix doubles them.
    auto p = flanger({ { Flanger::rate, 0 },
                       { Flanger::depth, 0 },
                       { Flanger::feedback, 0 },
                       { Flanger::mix, 100 },
                       { Flanger::through_zero, 1 } });
    const auto input = noise(2000, 0.5, 2);
    auto l = input, r = input;
    p->process(l, r);
    // Starts once the 240 frames of latency have passed, where input[i - 240] first exists.
    for (std::size_t i = 240; i < input.size(); ++i) {
        ASSERT_FLOAT_EQ(l[i], 2.0f * input[i - 240]) << i;
    }
}

} // namespace
} // namespace orvella::dsp
