/*
 * Checks the compressor's static curve by itself and then the whole Compressor against it, against
 * a plain rescan of the peak window, or against a second instance with other settings. prepared()
 * sets the parameters and prepares for 48 kHz; run() then pushes two channels through in blocks,
 * overwriting them in place. Gain and levels are read back through read_meters() or
 * gain_reduction_db() after processing. Several tests demand equality to the bit, so even a
 * harmless-looking reordering of the arithmetic can make them fail.
 */
#include <orvella/dsp/compressor.hpp>
#include <orvella/dsp/effect_latency.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;
// Given as a type value it must select character 0, and as a range it must mean no limit.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The positions are the parameter indices passed to set_param(), so the order must match the
// processor's. listen is 16, which makes 17 the first index past the end.
enum : std::size_t {
    type = 0, threshold, ratio, attack, release, auto_release, knee, makeup, color, sc_hpf, mix,
    lookahead, hold, range, auto_gain, link, listen
};

// Both channels must have the same length and block must be above 0, or the loop never advances.
// The last block may be shorter.
void run(Processor& p, std::vector<float>& l, std::vector<float>& r, std::size_t block) {
    for (std::size_t at = 0; at < l.size(); at += block) {
        const std::size_t n = std::min(block, l.size() - at);
        p.process(std::span(l).subspan(at, n), std::span(r).subspan(at, n));
    }
}

// Parameters go in before prepare(), so the preparation already sees settings such as the
// look-ahead. Tests that set one afterwards exercise a change on a running compressor.
Compressor prepared(std::initializer_list<std::pair<std::size_t, float>> values) {
    Compressor c;
    for (const auto& [i, v] : values) {
        c.set_param(i, v);
    }
    c.prepare(48000, 512);
    return c;
}

TEST(CompressorCurve, EachCharacterShapesItsKnee) {
    struct Case {
        const char* what;
        std::uint32_t character;
        float ratio, knee, level, range, expect;
    };
    // Above the knee the reduction is (level - threshold) x (1 / ratio - 1), so 4:1 at -10 dB
    // gives 8 x -0.75 = -6. Inside the knee it is the squared distance from the knee's bottom,
    // times the slope, over twice the width. At -15 dB that is 36 x -0.75 / 12 = -2.25, the same
    // as 3 x -0.75, so the two parts meet without a step. FET at 20:1 goes 0.95 dB beyond the
    // straight line's -9.5.
    const Case cases[] = {
        { "Clean below the knee", 0, 4, 6, -30, 60, 0 },
        // Knee 6 dB around the threshold of -18 dB: soft from -21 to -15 dB.
        { "Clean just below the knee", 0, 4, 6, -21.5f, 60, 0 },
        { "Clean at the bottom of the knee", 0, 4, 6, -21, 60, 0 },
        { "Clean inside the knee, low", 0, 4, 6, -19.5f, 60, 2.25f * -0.75f / 12 },
        { "Clean at the threshold, inside the knee", 0, 4, 6, -18, 60, 9 * -0.75f / 12 },
        { "Clean inside the knee, high", 0, 4, 6, -16.5f, 60, 20.25f * -0.75f / 12 },
        { "Clean at the top of the knee", 0, 4, 6, -15, 60, -2.25f },
        { "Clean just above the knee", 0, 4, 6, -14.5f, 60, 3.5f * -0.75f },
        { "Clean above", 0, 4, 6, -10, 60, -6 },
        { "Clean hard knee at the threshold", 0, 4, 0, -18, 60, 0 },
        { "Clean hard knee just above", 0, 4, 0, -17, 60, -0.75f },
        { "ratio 1 never reduces (Clean)", 0, 1, 6, 0, 60, 0 },
        { "ratio 1 never reduces (Bus)", 1, 1, 6, 0, 60, 0 },
        { "ratio 1 never reduces (Opto)", 2, 1, 6, 0, 60, 0 },
        { "ratio 1 never reduces (FET)", 3, 1, 6, 0, 60, 0 },
        { "Bus knee of 2 dB ignores the knee setting", 1, 4, 24, -17.5f, 60,
          1.5f * 1.5f * -0.75f * 0.25f },
        { "Opto limits its ratio to 10", 2, 20, 6, -8, 60, -9 },
        { "Opto knee of 12 dB", 2, 4, 0, -18, 60, 36 * -0.75f / 24 },
        { "FET knee of 4 dB", 3, 4, 0, -17, 60, 9 * -0.75f * 0.125f },
        { "FET at 20:1 overshoots", 3, 20, 6, -8, 60, -10.2f - 0.25f },
        { "FET at 19.5:1 below the threshold", 3, 19.5f, 6, -20, 60, 0 },
        { "range limits", 0, 20, 6, 0, 4, -4 },
        { "NaN range does not limit", 0, 20, 6, 0, nan, -18 * 0.95f },
        { "character 7 is FET", 7, 20, 6, -8, 60, -10.45f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CompressorCurveSettings s{ -18, c.ratio, c.knee };
        EXPECT_NEAR(compressor_curve(c.character, s, c.level, c.range), c.expect, 1e-5);
    }
    struct TypeCase {
        float value;
        std::uint32_t character;
    };
    // Values are rounded to the nearest character and held to 0..3: 3.7 would round to 4 and
    // becomes 3, and -0.4 becomes 0. Halves round up, as 1.5 and 2.5 show.
    constexpr TypeCase types[] = { { 2.5f, 3 }, { 3.7f, 3 }, { 12, 3 }, { -0.4f, 0 },
                                   { nan, 0 },  { 1.49f, 1 }, { 1.5f, 2 } };
    for (const auto& t : types) {
        EXPECT_EQ(compressor_character(t.value), t.character) << t.value;
    }
}

TEST(Compressor, SteadySinesSettleOnTheCurvePlusMakeUp) {
    struct Case {
        double level_db;
        float range;
    };
    // The levels fall below the knee, at its middle and above it: -30 gives no reduction, -18
    // gives -0.5625 dB, -12 gives -4.5 and -3 gives -11.25. The last case cuts that to -4 through
    // the range.
    constexpr Case cases[] = { { -30, 60 }, { -18, 60 }, { -12, 60 }, { -3, 60 }, { -3, 4 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level_db << " range " << c.range);
        auto comp = prepared({ { makeup, 3 }, { range, c.range } });
        const double amplitude = std::pow(10.0, c.level_db / 20);
        auto l = sine(1000, 48000, 96000, amplitude), r = l;
        const auto in = l;
        run(comp, l, r, 256);
        double out_peak = 0;
        // The last 480 samples are ten full cycles of the 1 kHz tone, taken almost two seconds in,
        // when the envelopes have settled.
        for (std::size_t i = l.size() - 480; i < l.size(); ++i) {
            out_peak = std::max(out_peak, std::fabs(double(l[i])));
        }
        const float expect =
            compressor_curve(0, { -18, 4, 6 }, static_cast<float>(c.level_db), c.range) + 3;
        EXPECT_NEAR(20 * std::log10(out_peak / amplitude), expect, 0.05);
        std::vector<float> meters(3);
        comp.read_meters(meters);
        // The first meter is the reduction without the make-up gain, hence the 3 dB taken off
        // again; the third is the output level and includes it.
        EXPECT_NEAR(meters[0], expect - 3, 0.05);
        EXPECT_NEAR(meters[1], c.level_db, 0.01);
        EXPECT_NEAR(meters[2], c.level_db + expect, 0.06);
    }
}

/** The applied gain (dB) after each sample of a loud stretch and silence. */
std::vector<float> gain_trace(float hold_ms, float type_value) {
    auto comp = prepared({ { hold, hold_ms }, { type, type_value }, { attack, 1 } });
    std::vector<float> trace;
    std::vector<float> meters(1);
    for (int i = 0; i < 4000; ++i) {
        float l = i < 2000 ? 0.5f : 0.0f, r = l;
        // Blocks of a single sample make the meter readable after each one; in a longer block the
        // course of the gain would be lost.
        comp.process(std::span(&l, 1), std::span(&r, 1));
        comp.read_meters(meters);
        trace.push_back(meters[0]);
    }
    return trace;
}

// With instant attack and release the gain is the curve's at the detector's
// level, so the output shows the peak over the last 10 ms sample by sample:
// against a plain rescan of the window, at window lengths and block sizes
// that cut the input at different places, through the first window (which
// sees only the samples since the reset) and the pieces a long block is
// worked in.
TEST(Compressor, GainFollowsThePeakOfTheLastTenMilliseconds) {
    struct Case {
        std::uint32_t rate;
        std::size_t block;
    };
    for (const Case c : { Case{ 48000, 512 }, Case{ 48000, 1 }, Case{ 44100, 100 },
                          Case{ 8000, 4096 }, Case{ 22050, 257 } }) {
        Compressor comp;
        for (const auto& [i, v] : { std::pair<std::size_t, float>{ threshold, -20.0f },
                                    { ratio, 8.0f }, { knee, 0.0f }, { attack, 0.0f },
                                    { release, 0.0f }, { auto_release, 0.0f } }) {
            comp.set_param(i, v);
        }
        comp.prepare(c.rate, c.block);
        // Whole-number division: 22050 Hz gives a window of 220 samples, 44100 Hz gives 441.
        const std::size_t window = c.rate / 100;
        // Quiet noise, loud bursts and lone clicks, louder and softer ones
        // inside one window.
        auto l = noise(6000, 0.05, 7);
        // Lifts the noise from a peak of about 0.05 to about 0.6, far over the threshold of -20
        // dB, which is 0.1.
        for (std::size_t i = 1500; i < 1800; ++i) {
            l[i] *= 12.0f;
        }
        // Each click tests one way a running maximum can go wrong. The one at 0 comes before a
        // window is full. The 0.4 must stay hidden behind the 0.8 and take over once that has
        // left. The 0.7 arrives on the last sample at which the 0.6 still counts.
        for (const auto& [at, v] : { std::pair<std::size_t, float>{ 0, 0.9f }, { 2500, 0.8f },
                                     { 2500 + window / 3, 0.4f }, { 4000, 0.6f },
                                     { 4000 + window - 1, 0.7f } }) {
            l[at] = v;
        }
        const auto in = l;
        auto r = l;
        run(comp, l, r, c.block);
        const CompressorCurveSettings curve{ -20.0f, 8.0f, 0.0f };
        for (std::size_t i = 0; i < in.size(); ++i) {
            float peak = 0.0f;
            // Covers sample i and the window - 1 before it. The comparison comes before the
            // subtraction because the indices are unsigned and would wrap at the start.
            for (std::size_t k = i + 1 > window ? i + 1 - window : 0; k <= i; ++k) {
                peak = std::max(peak, std::fabs(in[k]));
            }
            // The floor of 1e-10, or -200 dB, keeps the logarithm finite for a silent window.
            const float level_db = 20.0f * std::log10(std::max(peak, 1e-10f));
            const float gain = std::pow(10.0f, compressor_curve(0, curve, level_db, 60.0f) / 20.0f);
            ASSERT_NEAR(l[i], in[i] * gain, 1e-6f) << c.rate << " " << c.block << " " << i;
        }
    }
}

TEST(Compressor, HoldFreezesBothEnvelopes) {
    const auto free = gain_trace(0, 0);
    const auto held = gain_trace(1, 0); // 48 samples
    // The release starts where the plain trace first rises.
    std::size_t t0 = 2000;
    // The input falls silent at 2000, but the gain stays down while the 10 ms peak window still
    // holds loud samples, so the first rise has to be searched for.
    while (t0 + 1 < free.size() && !(free[t0] > free[t0 - 1])) {
        ++t0;
    }
    // Also keeps the later indices inside the 4000 samples: t0 + 48 + 499 stays below 3600.
    ASSERT_LT(t0, 3000u);
    ASSERT_LT(free[t0 - 1], -3.0f);
    for (std::size_t k = 0; k < t0; ++k) {
        ASSERT_EQ(held[k], free[k]) << k;
    }
    // 1 ms at 48 kHz is 48 samples, during which the gain must stay exactly at its last value
    // before the release.
    for (std::size_t k = 0; k < 48; ++k) {
        EXPECT_EQ(held[t0 + k], free[t0 - 1]) << k;
    }
    // After the hold the release runs as in the plain trace, 48 samples later and to the bit, so
    // nothing may creep on inside the envelopes while they are frozen.
    for (std::size_t k = 0; k < 500; ++k) {
        EXPECT_EQ(held[t0 + 48 + k], free[t0 + k]) << k;
    }
}

TEST(Compressor, WhatEachCharacterIgnores) {
    struct Case {
        const char* what;
        float type_value;
        std::size_t param;
        float a, b;
        bool same;
    };
    const Case cases[] = {
        { "Opto ignores attack", 2, attack, 0.05f, 100, true },
        { "Opto ignores release", 2, release, 10, 1200, true },
        { "Opto always releases in two speeds", 2, auto_release, 0, 1, true },
        { "FET never releases in two speeds", 3, auto_release, 0, 1, true },
        { "Clean follows the auto release switch", 0, auto_release, 0, 1, false },
        { "Bus ignores the knee", 1, knee, 0, 24, true },
        { "Clean follows the knee", 0, knee, 0, 24, false },
        { "index 17 is ignored", 0, 17, 0, 50, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The two compressors differ in nothing but the parameter under test. A ratio of 8 and a
        // threshold of -30 dB make both work hard, so an ignored setting is not mistaken for an
        // idle compressor.
        auto x = prepared({ { type, c.type_value }, { ratio, 8 }, { threshold, -30 } });
        auto y = prepared({ { type, c.type_value }, { ratio, 8 }, { threshold, -30 } });
        x.set_param(c.param, c.a);
        y.set_param(c.param, c.b);
        auto l1 = noise(24000, 0.5, 1);
        // The factor 0.05 is a drop of 26 dB.
        for (std::size_t i = 12000; i < 24000; ++i) {
            l1[i] *= 0.05f; // a drop, so that the release matters
        }
        auto r1 = l1, l2 = l1, r2 = l1;
        run(x, l1, r1, 256);
        run(y, l2, r2, 256);
        EXPECT_EQ(l1 == l2, c.same);
    }
}

TEST(Compressor, ACharacterChangeClearsTheStateAndAThresholdChangeDoesNot) {
    struct Case {
        std::size_t param;
        float value;
        bool cleared;
    };
    // 0.4 rounds to character 0, the one already in use, so writing the type without changing the
    // character must keep the state.
    constexpr Case cases[] = { { type, 1, true }, { threshold, -17.9f, false },
                               { type, 0.4f, false }, { type, 3, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.param << " " << c.value);
        // With the slowest release used here and no second speed, the gain hardly recovers within
        // one sample. A reading above -1 dB after that sample can then come only from a cleared
        // state.
        auto comp = prepared({ { threshold, -40 }, { release, 1200 }, { auto_release, 0 } });
        auto l = std::vector<float>(4800, 0.5f), r = l;
        run(comp, l, r, 480);
        ASSERT_LT(comp.gain_reduction_db(), -10.0f);
        comp.set_param(c.param, c.value);
        float x = 0, y = 0;
        comp.process(std::span(&x, 1), std::span(&y, 1));
        EXPECT_EQ(comp.gain_reduction_db() > -1.0f, c.cleared);
    }
}

TEST(Compressor, LatencyAndLookAhead) {
    struct Case {
        float type_value, lookahead_ms;
        std::uint32_t rate, expect;
    };
    // Characters other than 0 add 24 samples to the look-ahead: 5 ms at 48 kHz is 240, plus 24
    // makes 264. At 44.1 kHz 5 ms is 220.5 samples, rounded to 221. A look-ahead of 25 ms is held
    // at 20 ms, which is 960 samples.
    constexpr Case cases[] = {
        { 0, 0, 48000, 0 },     { 1, 0, 48000, 24 },   { 2, 0, 48000, 24 },
        { 3, 5, 48000, 264 },   { 0, 5, 44100, 221 },  { 0, 25, 48000, 960 },
        { 0.4f, 0, 48000, 0 },  { 0.5f, 0, 48000, 24 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type_value << " " << c.lookahead_ms);
        Compressor comp;
        comp.set_param(type, c.type_value);
        comp.set_param(lookahead, c.lookahead_ms);
        comp.prepare(c.rate, 256);
        EXPECT_EQ(comp.latency(), c.expect);
        std::vector<float> values(17);
        for (std::size_t i = 0; i < 17; ++i) {
            values[i] = comp.param(i);
        }
        // The latency worked out from bare parameter values must agree with the one the processor
        // reports, so both have to change together.
        EXPECT_EQ(effect_latency("compressor", values, c.rate), c.expect);
    }

    // Clean at mix 0 is the input delayed by the look-ahead, to the bit, even
    // before prepare (the lines are made for 48 kHz at construction).
    for (const bool before_prepare : { true, false }) {
        SCOPED_TRACE(before_prepare);
        Compressor comp;
        comp.set_param(mix, 0);
        comp.set_param(lookahead, 20);
        // Forces a deep reduction, so that the slightest share of the compressed signal at mix 0
        // would break the exact comparison.
        comp.set_param(threshold, -60);
        if (!before_prepare) {
            comp.prepare(48000, 512);
        }
        auto l = noise(4000, 0.5, 3), r = noise(4000, 0.5, 4);
        const auto in_l = l, in_r = r;
        // 333 does not divide 960, so the delayed signal crosses block borders at changing places.
        run(comp, l, r, 333);
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(l[i], i < 960 ? 0.0f : in_l[i - 960]) << i;
            ASSERT_EQ(r[i], i < 960 ? 0.0f : in_r[i - 960]) << i;
        }
    }
}

TEST(Compressor, LinkAndSidechain) {
    // Loud left, quiet right.
    for (const float link_value : { 0.0f, 100.0f }) {
        SCOPED_TRACE(link_value);
        // The right channel peaks at -40 dB, under the threshold and its knee, so alone it gets no
        // reduction. Linked at 100 it follows the left one, which peaks at -6 dB.
        auto comp = prepared({ { link, link_value }, { threshold, -30 } });
        auto l = sine(1000, 48000, 9600, 0.5), r = sine(1000, 48000, 9600, 0.01);
        const auto in_r = r;
        run(comp, l, r, 256);
        const bool right_untouched = std::fabs(r.back() - in_r.back()) < 1e-7f;
        EXPECT_EQ(right_untouched, link_value == 0.0f);
    }
    // A sidechain shorter than the block feeds silence past its end: a key
    // of 10 frames leaves the rest of a long block uncompressed.
    auto keyed = prepared({ { threshold, -30 }, { attack, 0.05f }, { release, 10 },
                            { auto_release, 0 } });
    auto l = std::vector<float>(4800, 0.1f), r = l;
    const std::vector<float> key(10, 0.9f);
    // The block of 4800 frames is longer than the 512 it was prepared for and goes in as one call.
    keyed.process_sidechain(l, r, key, key);
    // The reading stays below -10 dB although the last sample is back at its input level, so it
    // does not describe the end of the block.
    EXPECT_LT(keyed.gain_reduction_db(), -10.0f);
    EXPECT_NEAR(l.back(), 0.1f, 1e-4f);
}

} // namespace
} // namespace orvella::dsp

namespace orvella::dsp {
namespace {

// Compares bytes, which is stricter than ==: 0.0 and -0.0 count as different, and a NaN matches
// itself. The sizes are compared first so that memcmp stays within both spans.
bool same_bits(std::span<const float> a, std::span<const float> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(Compressor, AMonoBlockIsBothChannelsWorkedToTheBitAndStereoGoesOnFromIt) {
    // A mono track works one channel; whatever the settings, its samples,
    // meters and state must be those of both channels worked, and a stereo
    // signal after it must go on as if both had been worked all along.
    const std::vector<std::vector<std::pair<std::size_t, float>>> settings{
        {},
        { { threshold, -30 }, { ratio, 4 }, { knee, 0 }, { auto_release, 0 } },
        { { type, 1 }, { color, 80 }, { threshold, -24 } },
        { { type, 2 }, { ratio, 12 }, { threshold, -30 } },
        { { type, 3 }, { ratio, 20 }, { threshold, -20 }, { color, 50 } },
        { { lookahead, 5 }, { hold, 50 }, { threshold, -26 } },
        { { sc_hpf, 200 }, { link, 50 }, { threshold, -28 } },
        { { listen, 1 }, { sc_hpf, 120 } },
        { { mix, 40 }, { auto_gain, 1 }, { makeup, 6 }, { type, 1 } },
        { { range, 6 }, { attack, 0.05f }, { release, 10 }, { threshold, -40 } },
    };
    constexpr std::size_t mono_frames = 72000, stereo_frames = 24000;
    std::vector<float> mono = noise(mono_frames, 0.3, 11);
    const std::vector<float> tone = sine(220, 48000, mono_frames, 0.6);
    for (std::size_t i = 0; i < mono_frames; ++i) {
        // Loud and quiet stretches of 4500 samples take turns, about 30 dB apart, so attack, hold
        // and release all get their share.
        mono[i] = (mono[i] + tone[i]) * (i % 9000 < 4500 ? 1.0f : 0.03f);
    }
    const std::vector<float> left = noise(stereo_frames, 0.9, 12),
                             right = sine(330, 48000, stereo_frames, 0.8);
    for (std::size_t c = 0; c < settings.size(); ++c) {
        SCOPED_TRACE(c);
        Compressor both, once;
        for (const auto& [i, v] : settings[c]) {
            both.set_param(i, v);
            once.set_param(i, v);
        }
        both.prepare(48000, 1024);
        once.prepare(48000, 1024);
        std::array<float, 3> meters_both{}, meters_once{};
        std::size_t block = 1;
        for (std::size_t at = 0; at < mono_frames; at += block) {
            // Varying sizes from 1 to 1000, within the prepared 1024: the first block has 1 frame,
            // the next 1 + 7919 % 1000 = 920. The loop then steps by the size chosen here, so the
            // blocks follow each other without gaps.
            block = std::min<std::size_t>(1 + (at * 7919) % 1000, mono_frames - at);
            std::vector<float> l(mono.begin() + at, mono.begin() + at + block), r = l, m = l;
            both.process(l, r);
            // The mono call must accept the block, since both channels have had the same input so
            // far. It works on m in place.
            ASSERT_TRUE(once.process_mono(m));
            ASSERT_TRUE(same_bits(l, m) && same_bits(r, m)) << "at " << at;
            both.read_meters(meters_both);
            once.read_meters(meters_once);
            ASSERT_TRUE(same_bits(meters_both, meters_once)) << "at " << at;
        }
        for (std::size_t at = 0; at < stereo_frames; at += block) {
            block = std::min<std::size_t>(1 + (at * 104729) % 700, stereo_frames - at);
            std::vector<float> l1(left.begin() + at, left.begin() + at + block), l2 = l1;
            std::vector<float> r1(right.begin() + at, right.begin() + at + block), r2 = r1;
            // Left and right differ from here on. Any state the mono path had failed to carry over
            // to the second channel would show in these blocks.
            both.process(l1, r1);
            once.process(l2, r2);
            ASSERT_TRUE(same_bits(l1, l2) && same_bits(r1, r2)) << "at " << at;
        }
        // The channels' states now differ: mono is declined, untouched,
        // until a reset makes them the same again.
        std::vector<float> m(mono.begin(), mono.begin() + 256);
        const std::vector<float> kept = m;
        EXPECT_FALSE(once.process_mono(m));
        EXPECT_TRUE(same_bits(m, kept));
        once.reset();
        EXPECT_TRUE(once.process_mono(m));
    }
}

} // namespace
} // namespace orvella::dsp
