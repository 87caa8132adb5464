/*
 * Feeds a quiet-to-loud noise burst, decays and plain steps through the Transient shaper and
 * checks its gain, its peak guard and its five meters. The expected numbers come from closed
 * formulas, such as a cap of e^2.5 on each shaping term and an exponential recovery of the
 * limiter. Parameters are set before prepare, then audio runs through, and the meters are read
 * last because they describe the latest block.
 */
#include <orvella/dsp/transient.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using enum Transient::Param;

using test_signals::run;
using test_signals::Stereo;

/** Quiet noise, then a loud burst: a strong transient. */
Stereo hit(std::size_t frames = 9600) {
    // The burst starts at frame 4800, 0.1 s at 48 kHz, and is 50 times louder, a jump of about 34
    // dB. With 4800 frames or fewer there is no burst at all.
    Stereo s{ noise(frames, 0.01, 1), noise(frames, 0.01, 2) };
    for (std::size_t i = 4800; i < frames; ++i) {
        s.left[i] *= 50.0f;
        s.right[i] *= 50.0f;
    }
    return s;
}

// Gives 0 for an empty range. A NaN sample is passed over, since std::max keeps its first argument
// when the comparison fails.
float peak(const std::vector<float>& x, std::size_t from = 0) {
    float p = 0.0f;
    for (std::size_t i = from; i < x.size(); ++i) {
        p = std::max(p, std::fabs(x[i]));
    }
    return p;
}

// The shaping terms are exponents held at ±2.5, so the largest gain is e^2.5, about 12.2 times.
const float e25_db = 20.0f * std::log10(std::exp(2.5f)); // about 21.7 dB

TEST(Transient, NeutralShapingIsTheOutputGainAlone) {
    for (float out_db : { 0.0f, 6.0f, -12.0f }) {
        SCOPED_TRACE(out_db);
        Transient t;
        t.set_param(attack, 0.0f);
        t.set_param(sustain, 0.0f);
        t.set_param(output, out_db);
        // The guard has to be off for an exact comparison: at +6 dB a burst peak of 0.5 becomes
        // about 0.998, which is above the guard's 0.989 ceiling.
        t.set_param(clip, 0.0f);
        t.prepare(48000, 256);
        const auto in = hit();
        const auto out = run(t, in);
        const float g = std::pow(10.0f, out_db / 20.0f);
        for (std::size_t i = 0; i < in.left.size(); ++i) {
            ASSERT_EQ(out.left[i], in.left[i] * g) << i;
            ASSERT_EQ(out.right[i], in.right[i] * g) << i;
        }
    }
}

TEST(Transient, TermsAreBoundedAndQuietPassagesReturnToUnity) {
    struct Case {
        std::string name;
        float attack_percent, sustain_percent;
        float attack_meter_db, sustain_meter_db;
    };
    const std::vector<Case> cases{
        { "attack boost capped", 100, 0, e25_db, 0 },
        { "attack cut capped", -100, 0, -e25_db, 0 },
        { "sustain beyond its range capped", 0, 300, 0, e25_db },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transient t;
        t.set_param(attack, c.attack_percent);
        t.set_param(sustain, c.sustain_percent);
        t.set_param(clip, 0.0f);
        // The first block below has 48000 frames, five times the size announced here, so process
        // must also cope with blocks longer than prepared.
        t.prepare(48000, 9600);
        // A hit and its decay in one block, so the meters show the extremes.
        Stereo s = hit(48000);
        // From frame 9600 the burst fades with a time constant of 4800 frames, leaving about 37 %
        // at frame 14400. That falling part drives the sustain term, as the rise drives the attack
        // term.
        for (std::size_t i = 4800 + 4800; i < s.left.size(); ++i) {
            s.left[i] *= std::exp(-float(i - 9600) / 4800.0f);
            s.right[i] = s.left[i];
        }
        Stereo block{ { s.left.begin(), s.left.end() }, { s.right.begin(), s.right.end() } };
        t.process(block.left, block.right);
        std::vector<float> m(5);
        t.read_meters(m);
        EXPECT_NEAR(m[0], c.attack_meter_db, 1e-4f);
        EXPECT_NEAR(m[1], c.sustain_meter_db, 1e-4f);

        // Far below -70 dBFS the gate closes and the gain goes back to 1,
        // once the long follower (250 ms release) has come down.
        Stereo quiet{ noise(48000 * 3, 1e-4, 5), noise(48000 * 3, 1e-4, 6) };
        // Three seconds are twelve release times of 250 ms, so next to nothing of the old level is
        // left at the end.
        const auto out = run(t, quiet);
        t.read_meters(m);
        EXPECT_NEAR(m[2], 0.0f, 1e-3f);
        EXPECT_NEAR(out.left.back(), quiet.left.back(), 1e-4f * std::fabs(quiet.left.back()));
    }
}

TEST(Transient, GuardsKeepBoostedPeaksInCheck) {
    const auto in = hit();
    // Builds a new processor for each guard setting, so no follower or limiter state carries over
    // between the measurements.
    const auto peak_with = [&](float guard) {
        Transient t;
        t.set_param(attack, 100.0f);
        t.set_param(output, 12.0f);
        t.set_param(clip, guard);
        t.prepare(48000, 256);
        return peak(run(t, in).left);
    };
    EXPECT_GT(peak_with(0.0f), 1.0f);                             // off
    EXPECT_GT(peak_with(std::numeric_limits<float>::quiet_NaN()), 1.0f); // NaN reads off
    EXPECT_LE(peak_with(1.0f), 0.989f);                           // clip
    // The lower bound shows that the peaks really reach the ceiling, and that the check above does
    // not pass just because the output is quiet.
    EXPECT_GT(peak_with(1.0f), 0.95f);
    EXPECT_LE(peak_with(2.0f), 0.989f + 1e-6f);                   // limit
}

TEST(Transient, LimitRecoversOverFiftyMilliseconds) {
    Transient t;
    t.set_param(attack, 0.0f);
    t.set_param(sustain, 0.0f);
    t.set_param(clip, 2.0f);
    t.prepare(48000, 256);
    // 100 frames at 2.0, then a steady 0.5.
    Stereo s{ std::vector<float>(100 + 4800, 0.5f), std::vector<float>(100 + 4800, 0.5f) };
    std::fill(s.left.begin(), s.left.begin() + 100, 2.0f);
    std::fill(s.right.begin(), s.right.begin() + 100, 2.0f);
    const auto out = run(t, s);
    // Frame 99 is the last loud one, where the gain must be 0.989 / 2 = 0.4945.
    EXPECT_NEAR(out.left[99], 0.989f, 1e-6f);
    // One time constant after the peak, 1/e of the reduction is left.
    const float reduced = 0.989f / 2.0f;
    // The missing gain of 0.5055 shrinks to 0.186 after 2400 frames, giving a gain of 0.814, and
    // after 4800 frames the gain is 0.932. Dividing the output by the steady 0.5 gives that gain
    // directly.
    const float expect = 1.0f - (1.0f - reduced) * std::exp(-1.0f);
    EXPECT_NEAR(out.left[99 + 2400] / 0.5f, expect, 1e-3f);
    EXPECT_NEAR(out.left[99 + 4800] / 0.5f, 1.0f - (1.0f - reduced) * std::exp(-2.0f), 1e-3f);
}

TEST(Transient, MetersOfAnEmptyBlockAndIgnoredIndices) {
    Transient t;
    t.prepare(48000, 256);
    (void)run(t, hit());
    // One slot more than there are meters: the 7 in it must survive, which shows that read_meters
    // writes only the first five.
    std::vector<float> m(6, 7.0f);
    t.read_meters(m);
    EXPECT_GT(m[3], -20.0f);
    EXPECT_EQ(m[5], 7.0f);
    // An empty block resets the readings instead of keeping old ones: gains go to 0 dB and levels
    // to the -200 dB floor.
    t.process({}, {});
    t.read_meters(m);
    EXPECT_EQ(m, (std::vector<float>{ 0.0f, 0.0f, 0.0f, -200.0f, -200.0f, 7.0f }));

    Transient plain, poked;
    // The count is the first index past the last parameter. Indices from there on must be ignored,
    // so both processors sound identical.
    poked.set_param(Transient::param_count, 100.0f);
    poked.set_param(1000, 100.0f);
    plain.prepare(48000, 256);
    poked.prepare(48000, 256);
    EXPECT_EQ(run(plain, hit()).left, run(poked, hit()).left);
}

TEST(Transient, ANotANumberDoesNotBlindTheDetector) {
    const auto settle = [](bool with_nan) {
        Transient t;
        t.set_param(attack, 100.0f);
        t.prepare(48000, 256);
        Stereo s = hit();
        if (with_nan) {
            // The NaN arrives long before the burst at frame 4800. If it got into a level
            // follower, each later value would be computed from it and the attack would never be
            // seen.
            s.left[100] = std::numeric_limits<float>::quiet_NaN();
        }
        auto out = run(t, s);
        std::vector<float> m(5);
        t.read_meters(m);
        return m[0];
    };
    // This also fails if the meter itself is NaN, because any ordering comparison with NaN is
    // false.
    EXPECT_GT(settle(true), 3.0f);
    EXPECT_NEAR(settle(true), settle(false), 0.5f);
}

} // namespace
} // namespace orvella::dsp
