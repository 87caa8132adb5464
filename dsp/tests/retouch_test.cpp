/*
 * Tests the building blocks of audio retouching: range and level helpers, the frame analysis with
 * its click and clipping detectors, and the edits that change samples. Ranges are half-open, in
 * samples or in frames, and the detectors return them in the same form the edits take. The signals
 * are synthetic, so the expected values can be worked out by hand. Many cases probe limits: empty
 * or overlapping ranges, ranges past the end, and regions shorter than their ramps.
 */
#include "orvella/dsp/retouch.hpp"

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella::dsp {
namespace {

using Channels = std::vector<std::vector<float>>;
constexpr std::uint32_t rate = 48000;
// Passed as max_len where a case is not about length, so that no range is dropped for being long.
constexpr auto no_limit = std::numeric_limits<std::uint64_t>::max();

TEST(RetouchHelpers, PercentileSkipsTheSilenceFloor) {
    struct Case { std::vector<float> levels; float fraction; float expect; };
    // Levels at or under -110 are left out, the rest sorted, and the index is floor(fraction *
    // (count - 1)). In the fourth case -40, -30, -20, -10 remain and floor(0.5 * 3) = 1 picks -30.
    // With nothing left the answer is -110.
    const Case cases[] = {
        { { -130, -130, -130 }, 0.5f, -110 },
        { { -130, -20, -130 }, 0.0f, -20 },
        { { -130, -20, -130 }, 1.0f, -20 },
        { { -10, -40, -30, -20, -110 }, 0.5f, -30 }, // -110 itself is not above -110
        { { -10, -40, -30, -20 }, 0.98f, -20 },      // floor(0.98 * 3) = 2
        { { -10, -40, -30, -20 }, 1.0f, -10 },
        { {}, 0.5f, -110 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels.size() << " levels at " << c.fraction);
        EXPECT_EQ(percentile_db(c.levels, c.fraction), c.expect);
    }
}

TEST(RetouchHelpers, MergeRangesJoinsNearOnesAndDropsEmptyOrLong) {
    struct Case { std::vector<SampleRange> in; std::uint64_t gap, max_len; std::vector<SampleRange> expect; };
    // Ranges may come unsorted. The gap from 10 to 12 is 2, so it is bridged at gap 2 and kept at
    // gap 1. A range inside another must not pull the end back from 30 to 10. Length 10 passes a
    // max_len of 10, length 11 does not.
    const Case cases[] = {
        { { { 12, 20 }, { 0, 10 } }, 2, no_limit, { { 0, 20 } } },
        { { { 12, 20 }, { 0, 10 } }, 1, no_limit, { { 0, 10 }, { 12, 20 } } },
        { { { 0, 30 }, { 5, 10 } }, 0, no_limit, { { 0, 30 } } },
        { { { 5, 5 }, { 40, 50 } }, 0, no_limit, { { 40, 50 } } },
        { { { 0, 10 }, { 40, 51 } }, 0, 10, { { 0, 10 } } },
        { {}, 3, 3, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(merge_ranges(c.in, c.gap, c.max_len), c.expect);
    const std::vector<std::uint8_t> flags{ 0, 1, 1, 0, 0, 3, 0, 1 };
    // Any nonzero flag counts, as the 3 shows, and a run that reaches the last flag is closed at
    // the size, 8.
    EXPECT_EQ(flag_runs(flags), (std::vector<SampleRange>{ { 1, 3 }, { 5, 6 }, { 7, 8 } }));
}

TEST(RetouchHelpers, MonoMixAveragesChannelsOfAnyLength) {
    const Channels channels{ { 1.0f, 1.0f, 1.0f }, { 0.5f } };
    // The shorter channel counts as silence past its end while the divisor stays 2: (1 + 0.5) / 2
    // = 0.75, then (1 + 0) / 2 = 0.5.
    EXPECT_EQ(mono_mix(channels), (std::vector<float>{ 0.75f, 0.5f, 0.5f }));
    EXPECT_TRUE(mono_mix(Channels{}).empty());
}

TEST(RetouchAnalysis, SilenceHasNoLevelAndNoVoice) {
    const Channels silence{ std::vector<float>(rate, 0.0f), std::vector<float>(rate, 0.0f) };
    const RetouchFrames f = analyze_retouch_frames(silence, rate);
    EXPECT_EQ(f.hop, 480u);
    EXPECT_EQ(f.length, std::uint64_t{ rate });
    // One second at a hop of 480 gives 48000 / 480 = 100 frames. This is an ASSERT because the
    // frames are indexed below.
    ASSERT_EQ(f.levels_db.size(), 100u);
    EXPECT_EQ(f.floor_db, -110.0f);
    EXPECT_EQ(f.loud_db, -110.0f);
    for (std::size_t k = 0; k < f.levels_db.size(); ++k) {
        // Silent frames carry -130, below the -110 that floor_db and loud_db fall back to when no
        // frame is above it.
        EXPECT_EQ(f.levels_db[k], -130.0f);
        EXPECT_EQ(f.periodicity[k], 0.0f);
    }
}

TEST(RetouchAnalysis, VoicedToneAgainstNoise) {
    // 200 Hz pulse-rich tone, then noise, at 48 and 44.1 kHz.
    for (std::uint32_t r : { 48000u, 44100u }) {
        SCOPED_TRACE(r);
        std::vector<float> x(r, 0.0f);
        const std::vector<float> n = test_signals::noise(r / 2, 0.3, 5);
        // Fills both halves in one pass: the tone before the half second, the noise after it.
        for (std::size_t i = 0; i < r / 2; ++i) {
            const double t = static_cast<double>(i) / r;
            x[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 200 * t) +
                                      0.15 * std::sin(2 * std::numbers::pi * 400 * t));
            x[r / 2 + i] = n[i];
        }
        const RetouchFrames f = analyze_retouch_frames(Channels{ x }, r);
        // Frames are 10 ms apart, so 20 lies at 200 ms in the tone and 80 at 800 ms in the noise,
        // both far from the change at frame 50.
        const std::size_t tone = 20, hiss = 80;
        EXPECT_GT(f.periodicity[tone], 0.9f);
        EXPECT_LT(f.periodicity[hiss], 0.3f);
        EXPECT_LT(f.flatness[tone], 0.1f);
        EXPECT_GT(f.flatness[hiss], 0.4f);
        // Weighted by power the two partials centre at 240 Hz, by amplitude at 267 Hz; the
        // tolerance admits either.
        EXPECT_NEAR(f.centroid_hz[tone], 250.0f, 60.0f);
        // White noise spreads evenly up to Nyquist, so the share above 5 kHz is (24000 - 5000) /
        // 24000 = 0.79 at 48 kHz and 0.77 at 44.1 kHz.
        EXPECT_NEAR(f.high_share[hiss], (r / 2.0f - 5000.0f) / (r / 2.0f), 0.05f);
        EXPECT_LT(f.high_share[tone], 0.01f);
        // A sine's mean square is half its squared amplitude: 0.045 + 0.01125 = 0.05625, or -12.5
        // dB.
        EXPECT_NEAR(f.levels_db[tone], 10 * std::log10(0.3 * 0.3 / 2 + 0.15 * 0.15 / 2), 0.2);
    }
}

TEST(RetouchAnalysis, SpikeInQuietMaterialIsOneClick) {
    std::vector<float> x = test_signals::noise(rate, 0.0005, 11);
    const std::size_t at = 20000;
    x[at] = 0.5f;
    const auto clicks = find_clicks(Channels{ x, x }, rate, 0.5f);
    // The range takes in 14 samples before the spike and 16 after it, as the end is exclusive. The
    // same spike in both channels yields one range, not two.
    EXPECT_EQ(clicks, (std::vector<SampleRange>{ { at - 14, at + 17 } }));
    EXPECT_TRUE(find_clipped_runs(Channels{ x }).empty());
}

TEST(RetouchAnalysis, AttackAfterSilenceIsNoClick) {
    std::vector<float> x(rate, 0.0f);
    const std::vector<float> n = test_signals::noise(rate / 2, 0.8, 2);
    std::copy(n.begin(), n.end(), x.begin() + rate / 2);
    // Clicks reported inside the loud noise are tolerated; what fails is a range that touches the
    // onset at sample 24000.
    for (const auto& r : find_clicks(Channels{ x }, rate, 0.5f))
        EXPECT_FALSE(r.start <= rate / 2 && r.end >= rate / 2) << r.start;
}

TEST(RetouchAnalysis, FullScaleSquareIsClippedNotClicky) {
    std::vector<float> x(4800);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 48) % 2 == 0 ? 1.0f : -1.0f; // 500 Hz
    EXPECT_TRUE(find_clicks(Channels{ x }, rate, 1.0f).empty());
    // Half cycles 48 samples apart are merged by the fixed 480-sample gap into one range.
    EXPECT_EQ(find_clipped_runs(Channels{ x }), (std::vector<SampleRange>{ { 0, 4800 } }));
    // The plateaus lie more than 480 samples apart, so they stay separate ranges. The last one is
    // negative, to show that polarity does not matter.
    std::vector<float> lone(48000, 0.1f);
    std::fill(lone.begin() + 1000, lone.begin() + 1004, 0.9f);
    std::fill(lone.begin() + 9000, lone.begin() + 9002, 0.9f); // two samples: not a run
    std::fill(lone.begin() + 20000, lone.begin() + 20005, -0.9f);
    EXPECT_EQ(find_clipped_runs(Channels{ lone }), (std::vector<SampleRange>{ { 1000, 1004 }, { 20000, 20005 } }));
    std::fill(lone.begin(), lone.end(), 0.4f); // held, but below -6 dBFS
    EXPECT_TRUE(find_clipped_runs(Channels{ lone }).empty());
}

TEST(RetouchAnalysis, BackgroundFramesSkipVoicedLoudAndFloor) {
    RetouchFrames f;
    // Frame 0 sits exactly at the floor and is dropped. Frames 2 and 3 share the level -20, so
    // periodicity alone decides between them: 0.9 is dropped, 0.1 stays.
    f.levels_db = { -60, -50, -20, -20, -56 };
    f.periodicity = { 0, 0, 0.9f, 0.1f, 0 };
    f.floor_db = -60;
    f.loud_db = -20;
    EXPECT_EQ(background_frames(f, 0, 5), (std::vector<float>{ -50, -20, -56 }));
    // An end beyond the last frame is cut to the frame count.
    EXPECT_EQ(background_frames(f, 3, 99), (std::vector<float>{ -20, -56 }));
}

TEST(RetouchEdits, GainRegionRampsLeaveTheEdges) {
    Channels c{ std::vector<float>(10, 1.0f) };
    // Three samples cannot hold two 240-sample ramps, so the ramps shrink: samples 2 and 4 stay at
    // unity and sample 3 alone gets the full -6 dB.
    const GainRegion three[] = { { 2, 5, -6.0f } };
    apply_gain_regions(c, rate, three, 5.0f);
    EXPECT_EQ(c[0], (std::vector<float>{ 1, 1, 1, static_cast<float>(std::pow(10.0, -6.0 / 20)), 1, 1, 1, 1, 1, 1 }));

    Channels s{ std::vector<float>(rate, 0.5f) };
    // -80 dB has to give exact zeros, not 0.5 * 0.0001. Both 5 ms ramps lie inside the region,
    // which leaves 1240 to 8760 fully muted.
    const GainRegion mute[] = { { 1000, 9000, -80.0f } };
    apply_gain_regions(s, rate, mute, 5.0f);
    EXPECT_EQ(s[0][1000], 0.5f);
    // Half the amplitude at half the ramp shows that this fade is linear in gain, not in dB.
    EXPECT_FLOAT_EQ(s[0][1120], 0.25f); // half way down the 240-sample ramp
    for (std::size_t i = 1240; i < 8760; ++i)
        ASSERT_EQ(s[0][i], 0.0f) << i;
    EXPECT_EQ(s[0][9000], 0.5f);
    // Overlaps add in dB.
    Channels o{ std::vector<float>(rate, 1.0f) };
    const GainRegion twice[] = { { 0, 4800, -3.0f }, { 0, 4800, -3.0f } };
    apply_gain_regions(o, rate, twice, 5.0f);
    EXPECT_NEAR(20 * std::log10(o[0][2400]), -6.0, 1e-4);
}

TEST(RetouchEdits, SibilantsLoseOnlyTheHighBand) {
    const auto low = test_signals::sine(300, rate, rate, 0.5);
    const auto high = test_signals::sine(16000, rate, rate, 0.5);
    // The two channels carry different signals, so one call shows both what is kept and what is
    // reduced.
    Channels c{ low, high };
    const GainRegion region[] = { { 12000, 36000, -20.0f } };
    reduce_sibilants(c, rate, region);
    double low_err = 0.0, high_peak = 0.0;
    // Starts and stops 2000 samples inside the region, clear of the transitions at its edges.
    for (std::size_t i = 14000; i < 34000; ++i) {
        low_err = std::max(low_err, std::abs(static_cast<double>(c[0][i]) - low[i]));
        high_peak = std::max(high_peak, std::abs(static_cast<double>(c[1][i])));
    }
    EXPECT_LT(low_err, 0.01);
    EXPECT_NEAR(20 * std::log10(high_peak / 0.5), -20.0, 1.5);
    // Outside the region samples must be identical, so the band split may not leave a trace there.
    EXPECT_EQ(c[0][100], low[100]);
    EXPECT_EQ(c[1][40000], high[40000]);
}

TEST(RetouchEdits, ClickRepairRedrawsBetweenNeighbours) {
    const auto ramp = [] {
        std::vector<float> x(20);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 0.05f * static_cast<float>(i);
        return x;
    };
    Channels c{ ramp() };
    // Two opposite spikes replace 0.40 and 0.45; the repair has to recover those from the samples
    // around them.
    c[0][8] = 0.9f;
    c[0][9] = -0.9f;
    const SampleRange ranges[] = { { 8, 10 } };
    remove_clicks(c, ranges);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(c[0][i], 0.05f * i, 1e-6) << i; // a straight line is redrawn exactly

    // The first four ranges leave fewer than two samples on one side, and the last is empty. Such
    // ranges are left as they are.
    for (const SampleRange r : { SampleRange{ 0, 3 }, SampleRange{ 1, 3 }, SampleRange{ 15, 19 },
                                 SampleRange{ 15, 20 }, SampleRange{ 6, 6 } }) {
        SCOPED_TRACE(testing::Message() << r.start << ".." << r.end);
        Channels d{ ramp() };
        // Damages a sample first, because redrawing an intact straight line would go unnoticed.
        d[0][r.start] = 2.0f;
        const auto before = d;
        remove_clicks(d, std::span(&r, 1));
        EXPECT_EQ(d, before);
    }
}

TEST(RetouchEdits, ClippingRepairRestoresTheTop) {
    // One cycle is 480 samples, so the positive top is at 120 and the negative one at 360. The
    // peak of 1.2 is cut to 1.0 below.
    const auto clean = test_signals::sine(100, rate, 4800, 1.2);
    std::vector<float> clipped(clean);
    for (float& v : clipped)
        v = std::clamp(v, -1.0f, 1.0f);
    Channels c{ clipped };
    const SampleRange all[] = { { 0, 4800 } };
    repair_clipping(c, all);
    // The top at sample 120 lies far above the clip level again.
    EXPECT_GT(c[0][120], 1.1f);
    EXPECT_LT(c[0][360], -1.1f);
    // Sample 10 was under the clip level, about 0.16, and has to stay exact although the range
    // covers it.
    EXPECT_EQ(c[0][10], clipped[10]);
    // Flat but quiet material is no clipping, and the range may reach past the 100 samples there
    // are.
    Channels quiet{ std::vector<float>(100, 0.4f) };
    const auto before = quiet;
    repair_clipping(quiet, all);
    EXPECT_EQ(quiet, before);
}

TEST(RetouchEdits, SpliceRangesCutsAndCrossfades) {
    std::vector<float> x(1000);
    // Each sample holds its own index, so an output value tells which source position it came
    // from.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(i);
    struct Case { std::vector<SampleRange> ranges; std::size_t length; };
    const Case cases[] = {
        { { { 100, 200 } }, 900 },
        { { { 100, 200 }, { 150, 300 } }, 900 },          // overlapping: the second is skipped
        { { { 100, 200 }, { 300, 400 } }, 800 },
        { { { 900, 5000 } }, 900 },                        // clipped to the channel
        { { { 5000, 6000 } }, 1000 },
        { { { 0, 10 } }, 990 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Channels ch{ x, x };
        // At a rate of 1000 a millisecond is one sample, which keeps the fade arithmetic readable.
        splice_ranges(ch, 1000, c.ranges, 10.0f); // 10 samples of fade
        EXPECT_EQ(ch[0].size(), c.length);
        // Channels must be cut alike, or they would drift apart in time.
        EXPECT_EQ(ch[0], ch[1]);
    }
    Channels ch{ x };
    const SampleRange cut[] = { { 100, 200 } };
    splice_ranges(ch, 1000, cut, 10.0f);
    // The fade takes the 10 samples before the cut, 90 to 99, so 89 is the last one untouched.
    EXPECT_EQ(ch[0][89], 89.0f);
    // The fade leads into the sample after the cut without a jump.
    EXPECT_FLOAT_EQ(ch[0][90], 0.95f * 90 + 0.05f * 190);
    // The weights step through (i + 0.5) / 10, from 0.05 to 0.95, and blend sample 90 + i with the
    // one 100 later. The last step is thus mostly 199, and 200 follows.
    EXPECT_FLOAT_EQ(ch[0][99], 0.05f * 99 + 0.95f * 199);
    EXPECT_EQ(ch[0][100], 200.0f);
    // A cut close to the start gets a shorter fade.
    Channels early{ x };
    const SampleRange near_start[] = { { 4, 50 } };
    splice_ranges(early, 1000, near_start, 10.0f);
    // With 4 samples before the cut the fade has 4 steps and starts at 0.5 / 4 = 0.125, mixed with
    // the sample 46 later: 5.75.
    EXPECT_FLOAT_EQ(early[0][0], 0.875f * 0 + 0.125f * 46);
    EXPECT_EQ(early[0][4], 50.0f);
}

TEST(RetouchEdits, NormalizeMeasuresPeakOrLoudness) {
    const auto tone = test_signals::sine(997, rate, 5 * rate, 0.5);
    const Channels stereo{ tone, tone };
    const Channels mono{ tone };
    // The result is the gain in dB to reach the target: a peak of 0.5 is -6.02 dB, so -1 needs
    // +5.02.
    EXPECT_NEAR(*normalize_range(stereo, rate, 0, tone.size(), NormalizeMode::Peak, -1.0f), -1.0 + 6.0206, 1e-3);
    // A full-scale 997 Hz sine on both channels reads about 0 LUFS: this one is 6 dB down.
    const float stereo_gain = *normalize_range(stereo, rate, 0, tone.size(), NormalizeMode::Loudness, -14.0f);
    EXPECT_NEAR(stereo_gain, -14.0f + 6.02f, 0.1f);
    // A single channel is measured as if it played on both sides, so mono and stereo copies of a
    // tone get the same gain.
    EXPECT_EQ(*normalize_range(mono, rate, 0, tone.size(), NormalizeMode::Loudness, -14.0f), stereo_gain);
    // Too short for a 400 ms block: the mean square stands in.
    const float short_gain = *normalize_range(stereo, rate, 0, 4800, NormalizeMode::Loudness, -14.0f);
    // 4800 samples are 100 ms. The mean square of a 0.5 sine is 0.125, or -9.03 dB; less 0.7 that
    // reads -9.73, so the gain is about -4.27.
    EXPECT_NEAR(short_gain, -14.0f - (10 * std::log10(0.125) - 0.7), 0.01f);
    const Channels silence{ std::vector<float>(rate, 0.0f) };
    // With no peak to scale, or a range that starts after the 5 second tone has ended, there is no
    // gain, and the optional comes back empty.
    EXPECT_FALSE(normalize_range(silence, rate, 0, rate, NormalizeMode::Peak, 0.0f));
    EXPECT_FALSE(normalize_range(stereo, rate, 9 * rate, 10 * rate, NormalizeMode::Peak, 0.0f));
}

} // namespace
} // namespace orvella::dsp
