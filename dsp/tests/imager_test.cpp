/*
 * Checks a three-band stereo width processor by feeding it impulses and noise and splitting the
 * output into mid, half the sum of left and right, and side, half their difference. Frequency
 * claims come from impulse responses measured at single frequencies; claims about delay, meters
 * and mono come from comparing samples. Tests mostly start from a neutral imager, change a
 * parameter or two and then call prepare, which makes the widths take effect at once. Parameters
 * set after prepare glide instead, which the last test relies on.
 */
#include <orvella/dsp/imager.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;

using enum Imager::Param;

using test_signals::run;
using test_signals::Stereo;

/** |DFT| of a decayed impulse response at one frequency. */
double magnitude_at(const std::vector<float>& h, double hz, double rate) {
    std::complex<double> sum;
    for (std::size_t n = 0; n < h.size(); ++n) {
        sum += static_cast<double>(h[n]) *
               std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate);
    }
    return std::abs(sum);
}

double db(double x) {
    return 20.0 * std::log10(x);
}

/** An imager at 48 kHz with every width at 100 %, no stereoize and the lows
    left stereo: the neutral setting. */
Imager neutral() {
    // The imager is returned unprepared, so callers can set more parameters before they call
    // prepare.
    Imager im;
    for (auto p : { low_width, mid_width, high_width }) {
        im.set_param(p, 100.0f);
    }
    // The flatness test needs the bass filter out of the path at this value: a 20 Hz split with
    // the slope checked further down would still take about 1.6 dB off the side at 30 Hz.
    im.set_param(mono_bass, 20.0f);
    return im;
}

// 16384 frames are about 340 ms at 48 kHz, room for the low crossovers to ring out. Left 1 and
// right 0 excite mid and side equally; 1 and -1 excite the side alone, 1 and 1 the mid alone.
Stereo impulse(float left, float right, std::size_t frames = 16384) {
    Stereo s{ std::vector<float>(frames), std::vector<float>(frames) };
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

TEST(Imager, NeutralSettingIsFlatForAnySplits) {
    struct Case {
        float low, high;
    };
    // 1000/1000 pulls the first split down to 800 Hz: the two crossovers
    // sit close together, where a band without its matching all-pass dips.
    const Case cases[] = { { 250, 4000 }, { 1000, 1000 }, { 60, 12000 }, { 500, 1000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << "/" << c.high);
        Imager im = neutral();
        im.set_param(low_split, c.low);
        im.set_param(high_split, c.high);
        im.prepare(48000, 256);
        const Stereo out = run(im, impulse(1.0f, 0.0f));
        for (double hz : { 30.0, 120.0, 400.0, 800.0, 860.0, 1000.0, 2500.0, 6000.0, 15000.0 }) {
            EXPECT_NEAR(db(magnitude_at(out.left, hz, 48000)), 0.0, 0.01) << hz << " Hz";
            // Right is mid minus side, so it cancels only if both paths have the same gain and
            // phase in each band. This catches a phase mismatch that the level of the left channel
            // could hide.
            EXPECT_LT(magnitude_at(out.right, hz, 48000), 1e-6) << hz << " Hz";
        }
    }
}

TEST(Imager, ZeroWidthsGiveMono) {
    Imager im;
    for (auto p : { low_width, mid_width, high_width }) {
        im.set_param(p, 0.0f);
    }
    im.prepare(48000, 256);
    const Stereo out = run(im, { noise(4096, 0.5, 1), noise(4096, 0.5, 2) });
    // Exact equality holds because a side of zero leaves both outputs as the same mid value.
    EXPECT_EQ(out.left, out.right);
}

TEST(Imager, MonoBassRollsTheSideOffBelowItsSplit) {
    Imager im = neutral();
    im.set_param(mono_bass, 120.0f);
    im.prepare(48000, 256);
    const Stereo side = run(im, impulse(1.0f, -1.0f));
    // Clears the filter tails of the side run, which would otherwise leak into the mid response.
    im.reset();
    const Stereo mid = run(im, impulse(1.0f, 1.0f));
    struct Case {
        double hz, side_db, tol;
    };
    // Two Butterworth high passes: 1/(1 + (fc/f)^4) in power.
    const Case cases[] = { { 15, -72.2, 0.5 },  { 30, -48.2, 0.3 },   { 60, -24.6, 0.2 },
                           { 120, -6.02, 0.1 }, { 480, -0.03, 0.05 }, { 4000, 0.0, 0.01 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_NEAR(db(magnitude_at(side.left, c.hz, 48000)), c.side_db, c.tol);
        EXPECT_NEAR(db(magnitude_at(mid.left, c.hz, 48000)), 0.0, 0.01);
    }
}

TEST(Imager, StereoizeAddsTheDelayedMidToTheSide) {
    Imager im = neutral();
    im.set_param(stereoize, 100.0f);
    im.set_param(stereoize_time, 12.0f);
    im.prepare(48000, 256);
    const auto mono = noise(4096, 0.5, 3);
    const Stereo out = run(im, { mono, mono });
    const std::size_t d = 576; // 12 ms
    for (std::size_t n = 0; n < out.left.size(); ++n) {
        const float m = (out.left[n] + out.right[n]) * 0.5f;
        const float s = (out.left[n] - out.right[n]) * 0.5f;
        // Mono input has no side of its own, so the whole side must be the mid of 576 frames
        // earlier, scaled by 0.7 at 100 %. Before frame 576 the ring is still empty and the side
        // must be zero.
        const float delayed_mid = n >= d ? (out.left[n - d] + out.right[n - d]) * 0.5f : 0.0f;
        ASSERT_NEAR(s, 0.7f * delayed_mid, 1e-5f) << n;
        (void)m;
    }
}

// Without prepare and with the default time, the delay must already be 576 frames: no difference
// between the channels before that frame, a clear one after it. The finite check covers reads from
// a ring that has not been written yet.
TEST(Imager, StereoizeBeforePrepareUsesThe48kRing) {
    Imager im = neutral();
    im.set_param(stereoize, 100.0f);
    const auto mono = noise(2048, 0.5, 4);
    const Stereo out = run(im, { mono, mono });
    double early = 0.0, late = 0.0;
    for (std::size_t n = 0; n < out.left.size(); ++n) {
        ASSERT_TRUE(std::isfinite(out.left[n]) && std::isfinite(out.right[n]));
        const double s = std::fabs(out.left[n] - out.right[n]);
        (n < 576 ? early : late) += s;
    }
    EXPECT_EQ(early, 0.0);
    EXPECT_GT(late, 1.0);
}

TEST(Imager, CorrelationAndWidthMeters) {
    struct Case {
        const char* name;
        float right_scale; // right = scale × left; NaN: silence
        float correlation;
    };
    // Silence has no energy to correlate and must read as mono: correlation 1, width 0. Width is
    // expected to be 1 minus correlation, so out-of-phase input gives 2.
    const Case cases[] = { { "silence", std::nanf(""), 1.0f },
                           { "out of phase", -1.0f, -1.0f },
                           { "mono", 1.0f, 1.0f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Imager im = neutral();
        im.prepare(48000, 256);
        auto left = noise(9600, 0.5, 5);
        std::vector<float> right(left.size());
        for (std::size_t n = 0; n < left.size(); ++n) {
            if (std::isnan(c.right_scale)) {
                left[n] = 0.0f;
            } else {
                right[n] = c.right_scale * left[n];
            }
        }
        run(im, { left, right });
        // The 9s are values neither meter can give here, so a meter left unwritten shows. A span
        // of two asks for the first meters without the goniometer points.
        float meters[2] = { 9.0f, 9.0f };
        im.read_meters(meters);
        EXPECT_NEAR(meters[0], c.correlation, 1e-5f);
        EXPECT_NEAR(meters[1], 1.0f - c.correlation, 1e-5f);
    }
}

TEST(Imager, GoniometerKeepsEveryStepthPointOldestFirst) {
    struct Case {
        std::uint32_t rate;
        std::size_t step;
    };
    // The step follows the rate to keep the points about a third of a millisecond apart: 16 frames
    // at 48000 and 32 at 96000 are the same time.
    for (const Case c : { Case{ 48000, 16 }, Case{ 44100, 14 }, Case{ 96000, 32 } }) {
        SCOPED_TRACE(c.rate);
        Imager im;
        im.prepare(c.rate, 512);
        // More than 64 points, so the ring has wrapped.
        const std::size_t frames = c.step * 100;
        // Blocks of 97 frames are no multiple of a step, so points fall at shifting places in a
        // block and the count must carry across calls.
        const Stereo out = run(im, { noise(frames, 0.5, 6), noise(frames, 0.5, 7) }, 97);
        std::vector<float> meters(Imager::meter_count);
        im.read_meters(meters);
        for (std::size_t j = 0; j < 64; ++j) {
            // A point is taken on the last frame of each step. At step 16 the oldest kept point, j
            // = 0, is frame 37 x 16 - 1 = 591, and j = 63 is frame 1599, the last one.
            const std::size_t n = (100 - 64 + j + 1) * c.step - 1;
            EXPECT_EQ(meters[2 + 2 * j], (out.left[n] + out.right[n]) * 0.5f) << j;
            EXPECT_EQ(meters[3 + 2 * j], (out.left[n] - out.right[n]) * 0.5f) << j;
        }
        im.reset();
        std::vector<float> after(Imager::meter_count);
        im.read_meters(after);
        // Reset leaves the drawn points standing; only the correlation goes back to its reading
        // for silence.
        EXPECT_TRUE(std::equal(meters.begin() + 2, meters.end(), after.begin() + 2));
        EXPECT_EQ(after[0], 1.0f); // the sums were cleared
    }
}

TEST(Imager, WidthChangeGlidesAndPrepareJumps) {
    Imager im = neutral();
    // Prepare comes before the width changes here, so the widths start at 100 % and the new values
    // are only targets to glide to.
    im.prepare(48000, 256);
    im.set_param(mid_width, 0.0f);
    im.set_param(low_width, 0.0f);
    im.set_param(high_width, 0.0f);
    const Stereo glide = run(im, { noise(9600, 0.5, 8), noise(9600, 0.5, 9) });
    // Just after the change the side is still nearly full; 200 ms later
    // (13 time constants) it is gone.
    EXPECT_GT(std::fabs(glide.left[10] - glide.right[10]), 1e-3f);
    EXPECT_LT(std::fabs(glide.left[9599] - glide.right[9599]), 1e-5f);
    // Low and high widths are still 0, so any difference between the channels comes from the mid
    // band. 64 frames are 1.3 ms, short against the glide.
    im.set_param(mid_width, 200.0f);
    im.prepare(48000, 256);
    const Stereo jump = run(im, { noise(64, 0.5, 8), std::vector<float>(64) });
    // A left-only input at mid width 2 already gives a wide side.
    EXPECT_NE(jump.left, jump.right);
}

} // namespace
} // namespace orvella::dsp
