/*
 * Checks the de-esser's filters, gain reduction, lookahead, listening modes and meters. Parameters
 * are set first, prepare then fixes the sample rate and largest block, and audio follows through
 * run or process. Expected output is either the input itself, delayed, or is rebuilt sample by
 * sample from the filters that the de-esser hands out. The meters are read after processing: index
 * 0 is the gain in dB, index 1 the detector level.
 */
#include <orvella/dsp/deesser.hpp>
#include <orvella/dsp/effect_latency.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using enum Deesser::Param;

const double q_gain_db = 20.0 * std::log10(1.2); // a cookbook high-pass peaks at Q

TEST(DeesserFilters, DetectorShapeAndSplitFrequency) {
    struct Case {
        std::string name;
        std::vector<float> params;
        double rate;
        double probe_hz;
        double expect_db; ///< the detector's gain at probe_hz
    };
    // The sixth value chooses the detector shape, 0 for high pass and 1 for band pass; without it
    // the high pass is used. The last row asks for 12 kHz, above the 11025 Hz half rate, and the
    // filter sits at 0.49 x 22050 = 10804.5 Hz instead.
    const std::vector<Case> cases{
        { "high pass, Q 1.2", { 6500, -30, 10, 0, 0, 0 }, 48000, 6500, q_gain_db },
        { "band pass, unity at the frequency", { 6500, -30, 10, 0, 0, 1 }, 48000, 6500, 0.0 },
        { "band pass rejects a decade below", { 6500, -30, 10, 0, 0, 1 }, 48000, 650, -23.41 },
        { "five values give the high pass", { 5000, -30, 10, 0, 0 }, 48000, 5000, q_gain_db },
        { "no values: high pass at 6500 Hz", {}, 48000, 6500, q_gain_db },
        { "12 kHz at 22050 Hz held at 0.49 r", { 12000, -30, 10, 0, 0, 0 }, 22050,
          0.49 * 22050, q_gain_db },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Biquad d = Deesser::detector_filter(c.params, c.rate);
        EXPECT_NEAR(Biquad::magnitude_db(d, c.probe_hz, c.rate), c.expect_db, 0.05);
    }

    // The split sits at 0.7 x frequency, -3 dB for each Butterworth section.
    struct Split {
        float frequency_hz;
        std::uint32_t rate;
        double split_hz;
    };
    // The second split follows the frequency as set, 0.7 x 12000 = 8400 Hz, not the 10804.5 Hz at
    // which the detector is held, which would give about 7563 Hz.
    for (const auto& s : { Split{ 6500, 48000, 4550 }, Split{ 12000, 22050, 8400 } }) {
        SCOPED_TRACE(s.split_hz);
        Deesser d;
        d.set_param(frequency, s.frequency_hz);
        d.prepare(s.rate, 256);
        EXPECT_NEAR(Biquad::magnitude_db(d.split_low_pass(), s.split_hz, s.rate), -3.0103, 1e-3);
        EXPECT_NEAR(Biquad::magnitude_db(d.split_high_pass(), s.split_hz, s.rate), -3.0103, 1e-3);
    }
}

using test_signals::run;
using test_signals::Stereo;

// Samples before `from` are left out so that the attack does not count. `from` must be below the
// size, or there is nothing to average.
float rms(const std::vector<float>& x, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) {
        sum += double(x[i]) * x[i];
    }
    return static_cast<float>(std::sqrt(sum / double(x.size() - from)));
}

TEST(Deesser, ALoudSibilantLosesThreeQuartersOfItsExcessUpToTheRange) {
    const Stereo ess{ sine(9000, 48000, 24000, 0.5), sine(9000, 48000, 24000, 0.5) };
    // The detector level of this tone, read from the meter.
    Deesser probe;
    // Only the level meter matters here. The thresholds below are set relative to its reading, so
    // the test does not depend on the detector's gain at 9 kHz.
    probe.set_param(threshold, 0.0f);
    probe.set_param(release, 500.0f);
    probe.prepare(48000, 256);
    (void)run(probe, ess);
    std::vector<float> meters(2);
    probe.read_meters(meters);
    const float level_db = meters[1];

    struct Case {
        float over_db, range_db, expect_loss_db;
    };
    // The loss is 0.75 x the excess, capped by the range: 40 dB over gives 30, cut to 24 by a
    // range of 24; 8 dB over gives 6; below the threshold nothing is lost.
    for (const auto& c : { Case{ 40, 24, 24 }, Case{ 40, 40, 30 }, Case{ 8, 24, 6 },
                           Case{ 40, 0, 0 }, Case{ -5, 24, 0 } }) {
        SCOPED_TRACE(::testing::Message() << c.over_db << " dB over, range " << c.range_db);
        Deesser d;
        d.set_param(mode, 1.0f); // Wide: the whole tone is reduced
        d.set_param(threshold, level_db - c.over_db);
        d.set_param(range, c.range_db);
        d.set_param(release, 500.0f);
        d.prepare(48000, 256);
        const auto out = run(d, ess);
        // Measuring starts at sample 12000, a quarter of a second in, when the reduction has
        // settled.
        const float loss = 20.0f * std::log10(rms(ess.left, 12000) / rms(out.left, 12000));
        EXPECT_NEAR(loss, c.expect_loss_db, 0.1f);
        d.read_meters(meters);
        // The meter shows gain, not loss, so a 24 dB reduction reads -24.
        EXPECT_NEAR(meters[0], -c.expect_loss_db, 0.1f);
    }
}

TEST(Deesser, LookaheadDelaysTheAudioByItsLatency) {
    struct Case {
        float ms;
        std::uint32_t rate, latency;
    };
    // 15 ms at 48 kHz is 720 samples, and 20 ms is held to the same 720. 1.5 ms at 44.1 kHz is
    // 66.15 samples, giving 66, and 0.01 ms is 0.48, giving 0.
    for (const auto& c : { Case{ 15, 48000, 720 }, Case{ 20, 48000, 720 }, Case{ 1.5f, 44100, 66 },
                           Case{ 0.01f, 48000, 0 }, Case{ 2, 96000, 192 } }) {
        SCOPED_TRACE(::testing::Message() << c.ms << " ms at " << c.rate);
        Deesser d;
        d.set_param(lookahead, c.ms);
        // Wide mode keeps the split filters out of the path; their phase shift would rule out an
        // exact comparison with the delayed input.
        d.set_param(mode, 1.0f);
        d.prepare(c.rate, 256);
        EXPECT_EQ(d.latency(), c.latency);
        std::vector<float> values(10);
        values = { 6500, -30, 10, 1, 0, 0, 0, 0.5f, 60, c.ms };
        // effect_latency works from the plain parameter list, and it has to agree with what a
        // prepared de-esser reports.
        EXPECT_EQ(effect_latency("deesser", values, c.rate), d.latency());
        // Far below the threshold the gain is exactly 1.
        const Stereo in{ noise(3000, 0.001, 1), noise(3000, 0.001, 2) };
        const auto out = run(d, in);
        for (std::size_t i = 0; i < in.left.size(); ++i) {
            ASSERT_EQ(out.left[i], i < c.latency ? 0.0f : in.left[i - c.latency]) << i;
            ASSERT_EQ(out.right[i], i < c.latency ? 0.0f : in.right[i - c.latency]) << i;
        }
    }
    // Before prepare there are no lines: no delay whatever the setting.
    Deesser unprepared;
    unprepared.set_param(lookahead, 15.0f);
    unprepared.set_param(mode, 1.0f);
    const Stereo in{ noise(300, 0.001, 3), noise(300, 0.001, 4) };
    EXPECT_EQ(run(unprepared, in).left, in.left);
}

TEST(Deesser, ListenModesAndTheSplitSum) {
    const Stereo in{ noise(4800, 0.5, 5), noise(4800, 0.5, 6) };
    {
        SCOPED_TRACE("range 0 makes Delta silent");
        for (float m : { 0.0f, 1.0f }) {
            Deesser d;
            d.set_param(range, 0.0f);
            d.set_param(listen, 2.0f);
            d.set_param(mode, m);
            // The noise is far above this threshold, so the silence comes from the zero range and
            // not from an idle detector.
            d.set_param(threshold, -60.0f);
            d.prepare(48000, 256);
            const auto out = run(d, in);
            for (float x : out.left) {
                // Delta is what the de-esser takes away; with a gain of 1 that has to be exactly
                // 0, in Split mode as well.
                ASSERT_EQ(x, 0.0f);
            }
        }
    }
    {
        SCOPED_TRACE("Trigger plays the undelayed detector on both channels");
        Deesser d;
        d.set_param(listen, 1.0f);
        // 10 ms would delay the normal output by 480 samples, yet the reference below uses the
        // current input sample.
        d.set_param(lookahead, 10.0f);
        d.set_param(detector, 1.0f);
        d.prepare(48000, 256);
        const auto out = run(d, in);
        const Biquad detector = d.detection_biquad();
        BiquadState state;
        for (std::size_t i = 0; i < in.left.size(); ++i) {
            // The detector hears the average of both channels, so one reduction applies to both
            // and the stereo image does not shift.
            const float mid = (in.left[i] + in.right[i]) * 0.5f;
            const auto y = static_cast<float>(detector.step(state, mid));
            ASSERT_EQ(out.left[i], y) << i;
            ASSERT_EQ(out.right[i], y) << i;
        }
    }
    {
        SCOPED_TRACE("below the threshold Split is the sum of its bands");
        Deesser d;
        d.set_param(threshold, 0.0f);
        d.prepare(48000, 256);
        const auto out = run(d, in);
        const Biquad low = d.split_low_pass();
        const Biquad high = d.split_high_pass();
        std::array<BiquadState, 4> s{};
        for (std::size_t i = 0; i < in.left.size(); ++i) {
            const double x = in.left[i];
            // Each band runs through its section twice, with a separate state for each pass. At
            // the split frequency this puts both bands at about -6 dB, and their sum keeps its
            // level but not its phase, so the reference is this sum and not the input.
            const double sum = low.step(s[1], low.step(s[0], x)) + high.step(s[3], high.step(s[2], x));
            ASSERT_EQ(out.left[i], static_cast<float>(sum)) << i;
        }
    }
}

TEST(Deesser, MetersHoldTheBlocksDeepestGainAndHighestLevel) {
    // A burst of sibilance that ends within the block.
    Stereo in{ sine(8000, 48000, 4096, 0.5), sine(8000, 48000, 4096, 0.5) };
    // Only the first 300 samples, 6.25 ms, sound. The remaining 79 ms let the gain recover within
    // the same block.
    for (std::size_t i = 300; i < in.left.size(); ++i) {
        in.left[i] = in.right[i] = 0.0f;
    }
    const auto configure = [](Deesser& d) {
        d.set_param(threshold, -40.0f);
        d.set_param(release, 10.0f);
        d.prepare(48000, 4096);
    };
    Deesser whole, framewise;
    configure(whole);
    configure(framewise);
    (void)run(whole, in, 4096);
    // The search starts from the values an empty block reports, so it can only move towards deeper
    // gain and higher level.
    float deepest = 0.0f, highest = -120.0f;
    std::vector<float> m(2);
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        float l = in.left[i], r = in.right[i];
        // With one frame per call, each meter reading covers a single sample, and the extremes
        // over all calls must equal the single reading of the whole block.
        framewise.process(std::span(&l, 1), std::span(&r, 1));
        framewise.read_meters(m);
        deepest = std::min(deepest, m[0]);
        highest = std::max(highest, m[1]);
    }
    whole.read_meters(m);
    EXPECT_EQ(m[0], deepest);
    EXPECT_EQ(m[1], highest);
    // Without a clear reduction the equality above could hold for meters that had not moved.
    EXPECT_LT(m[0], -5.0f);
    framewise.read_meters(m);
    EXPECT_GT(m[0], deepest); // the last frame alone has recovered

    // An empty block: 0 dB and -120 dB.
    whole.process({}, {});
    whole.read_meters(m);
    EXPECT_EQ(m[0], 0.0f);
    EXPECT_EQ(m[1], -120.0f);
}

TEST(Deesser, RelativeMeasuresAgainstTheWholeSignal) {
    // A quiet but bright voice reads like a loud one.
    const auto level = [](float amplitude) {
        Deesser d;
        d.set_param(relative, 1.0f);
        d.prepare(48000, 256);
        const Stereo in{ sine(9000, 48000, 9600, amplitude), sine(9000, 48000, 9600, amplitude) };
        (void)run(d, in);
        std::vector<float> m(2);
        d.read_meters(m);
        return m[1];
    };
    // The amplitudes are 20 dB apart, but the level is taken relative to the whole signal, so the
    // difference cancels.
    EXPECT_NEAR(level(0.5f), level(0.05f), 0.01f);
}

} // namespace
} // namespace orvella::dsp
