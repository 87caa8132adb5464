/*
 * Checks the drive effect at three levels: the pure curve function, the filter sections that
 * drive_voicing() works out from a parameter array, and the whole processor run on noise and
 * sines. Filters are mostly judged through drive_response_db(), so one test first compares that
 * prediction with the power of real sines. The processor tests depend on state that outlives a
 * run() call, such as the automatic gain, the filter memories and the meters, and use reset()
 * where a clean start matters.
 */
#include <orvella/dsp/drive.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using enum Drive::Param;

using test_signals::run;
using test_signals::Stereo;

TEST(Drive, DefaultsAndInputGain) {
    Drive d;
    // With the default settings no section filters anything; each equals the identity filter.
    for (const auto& s : d.filters().sections) {
        EXPECT_EQ(s, Biquad{});
    }
    EXPECT_EQ(d.input_gain(), 1.1481537f);
    struct Case {
        float mode, drive, db;
    };
    // The drive knob spans -24 to 48 dB, 0.72 dB a step, so 35 gives 25.2 - 24 = 1.2 dB, the
    // factor 1.148 above. Mode 2 takes another 11.5 dB off. Values outside 0 to 100 are held at
    // the ends: 150 acts as 100, and -5 as 0.
    const Case cases[] = {
        { 2, 35, 1.2f - 11.5f }, { 0, 100, 48 }, { 0, 0, -24 }, { 6, 150, 48 }, { 2, -5, -35.5f }
    };
    for (const auto& c : cases) {
        Drive e;
        e.set_param(mode, c.mode);
        e.set_param(drive, c.drive);
        EXPECT_NEAR(20.0f * std::log10(e.input_gain_target()), c.db, 1e-4f)
            << c.mode << " " << c.drive;
    }
}

TEST(Drive, CurvesPassZeroWhateverTheBias) {
    for (std::uint32_t m = 0; m <= 8; ++m) {
        for (const float b : { 0.0f, 37.0f, 100.0f }) {
            // A bias shifts the working point on the curve, and the offset this causes has to be
            // taken out again, or silence would come out as a constant level.
            EXPECT_EQ(drive_shape(m, b, 0.0f), 0.0f) << m << " " << b;
        }
    }
    // The rectifier is even-heavy, the tape curve odd.
    EXPECT_GT(drive_shape(6, 0, -0.5f), 0.0f);
    EXPECT_EQ(drive_shape(4, 0, -0.5f), -drive_shape(4, 0, 0.5f));
    // A mode past the last one, 8, uses the curve of mode 6.
    EXPECT_EQ(drive_shape(9, 0, 0.7f), drive_shape(6, 0, 0.7f));
}

TEST(Drive, DryAndWetPathsAre24SamplesLate) {
    Drive dry;
    dry.set_param(mix, 0.0f);
    dry.set_param(drive, 90.0f);
    dry.prepare(48000, 256);
    EXPECT_EQ(dry.latency(), 24u);
    const Stereo in{ noise(1000, 0.9, 1), noise(1000, 0.9, 2) };
    // Blocks of 61 do not divide 1000, so the 24 delayed samples have to carry over from block to
    // block, including a short last one.
    const Stereo out = run(dry, in, 61);
    for (std::size_t n = 0; n < in.left.size(); ++n) {
        // Exact equality: the dry path is a plain delay, untouched by the high drive setting, and
        // the first 24 outputs are zero.
        ASSERT_EQ(out.left[n], n >= 24 ? in.left[n - 24] : 0.0f) << n;
        ASSERT_EQ(out.right[n], n >= 24 ? in.right[n - 24] : 0.0f) << n;
    }

    // Nearly linear at drive 0: the wet path's best match is 24 late too.
    Drive wet;
    wet.set_param(drive, 0.0f);
    wet.prepare(48000, 256);
    const Stereo quiet{ noise(8000, 0.05, 3), noise(8000, 0.05, 4) };
    const Stereo w = run(wet, quiet);
    std::size_t best = 0;
    double best_sum = -1e30;
    // Correlates the output with the input at each lag from 0 to 40 and keeps the strongest.
    // Starting at sample 2000 skips the settling and keeps n - lag in range.
    for (std::size_t lag = 0; lag <= 40; ++lag) {
        double sum = 0.0;
        for (std::size_t n = 2000; n < quiet.left.size(); ++n) {
            sum += double(w.left[n]) * quiet.left[n - lag];
        }
        if (sum > best_sum) {
            best_sum = sum;
            best = lag;
        }
    }
    EXPECT_EQ(best, 24u);
}

TEST(Drive, SectionsSwitchOnAtTheirThresholds) {
    struct Case {
        std::size_t index;
        float value;
        std::size_t section;
        bool identity;
        double probe_hz, probe_db;
    };
    const Case cases[] = {
        { low_cut, 21, 0, true, 0, 0 },   { low_cut, 22, 0, false, 22, -3.0103 },
        { tone, 19500, 5, true, 0, 0 },   { tone, 19499, 5, false, 19499, -3.0103 },
        { bass, 0.01f, 6, true, 0, 0 },   { bass, 6, 6, false, 10, 6 },
        { focus, 0.005f, 1, true, 0, 0 }, { focus, 4, 1, false, 1000, 4 },
        { mid, -5, 7, false, 800, -5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        // A base setting in which the sections under test stay neutral, in parameter order, so
        // each case's index replaces exactly one value.
        std::array<float, 13> p{ 0, 35, 20000, 0, 100, 20, 0, 0, 0, 0, 0, 1000, 800 };
        p[c.index] = c.value;
        // Values sit on both sides of each switching point: a low cut of 21 is still off and 22 is
        // on, a tone of 19500 is off and 19499 is on. A neutral section must equal the identity
        // filter exactly.
        const auto f = drive_voicing(48000, p);
        EXPECT_EQ(f.sections[c.section] == Biquad{}, c.identity);
        if (!c.identity) {
            // The response function takes three sections and adds their decibels. Naming one
            // section three times therefore gives three times its gain, for instance -9.03 dB at a
            // cut's corner.
            EXPECT_NEAR(
                drive_response_db(c.probe_hz, f, 48000, { c.section, c.section, c.section }),
                3 * c.probe_db, 0.03);
        }
    }
    // The mode shelves undo each other around the curve.
    std::array<float, 13> tape{ 4, 35, 20000, 0, 100, 20, 0, 0, 0, 0, 0, 1000, 800 };
    const auto f = drive_voicing(48000, tape);
    // Section 2 lifts 10 kHz by about 8 dB ahead of the curve. Together with sections 3 and 4 the
    // sum is zero, so the mode's shelves change what the curve sees and not the overall balance.
    EXPECT_NEAR(drive_response_db(10000, f, 48000, { 2, 2, 2 }), 3 * 8.0, 0.2);
    EXPECT_NEAR(drive_response_db(10000, f, 48000, { 2, 3, 4 }), 0.0, 1e-9);
}

TEST(Drive, ResponseIsWhatASineMeets) {
    std::array<float, 13> p{ 0, 35, 3000, 0, 100, 150, 0, 5, -4, 0, 6, 2500, 700 };
    const auto f = drive_voicing(48000, p);
    for (const double hz : { 60.0, 700.0, 2500.0, 9000.0 }) {
        for (const auto& group :
             { std::array<std::size_t, 3>{ 0, 1, 2 }, std::array<std::size_t, 3>{ 5, 6, 7 } }) {
            std::array<BiquadState, 3> states{};
            const auto s = sine(hz, 48000, 48000);
            double pin = 0.0, pout = 0.0;
            for (std::size_t n = 0; n < s.size(); ++n) {
                double y = s[n];
                for (std::size_t k = 0; k < 3; ++k) {
                    // Runs the three sections in series, each with its own state; sharing one
                    // state would mix up their histories.
                    y = f.sections[group[k]].step(states[k], y);
                }
                // Drops the first half second, when the filters still ring from the sine's start,
                // and measures power over the rest.
                if (n >= 24000) {
                    pin += double(s[n]) * s[n];
                    pout += y * y;
                }
            }
            EXPECT_NEAR(10.0 * std::log10(pout / pin), drive_response_db(hz, f, 48000, group), 0.01)
                << hz;
        }
    }
}

TEST(Drive, AutoGainHoldsOnSilence) {
    const Stereo silence{ std::vector<float>(48000), std::vector<float>(48000) };
    Drive d;
    d.set_param(auto_gain, 1.0f);
    d.set_param(drive, 80.0f);
    d.prepare(48000, 256);
    // Silence from a fresh start offers no levels to compare, so the factor has to stay at exactly
    // 1.
    run(d, silence);
    EXPECT_EQ(d.auto_gain_factor(), 1.0f) << "nothing to measure";
    run(d, { noise(48000, 0.3, 5), noise(48000, 0.3, 6) });
    EXPECT_LT(d.auto_gain_factor(), 0.9f);
    // Once the powers have decayed below their floors the factor stays.
    for (int second = 0; second < 6; ++second) {
        run(d, silence);
    }
    const float g = d.auto_gain_factor();
    run(d, silence);
    // A further second of silence leaves the factor exactly where it was. If it kept following the
    // vanishing powers, the next sound would start at the wrong level.
    EXPECT_EQ(d.auto_gain_factor(), g);
    EXPECT_LT(g, 0.9f);
    d.set_param(auto_gain, 0.0f);
    // After switching off, 16 frames are enough to bring the factor back to exactly 1.
    run(d, { std::vector<float>(16), std::vector<float>(16) });
    EXPECT_EQ(d.auto_gain_factor(), 1.0f);
}

TEST(Drive, ResetRecoversFromANonFiniteSample) {
    Drive d;
    d.set_param(low_cut, 100.0f);
    d.set_param(tone, 5000.0f);
    d.prepare(48000, 256);
    Stereo bad{ noise(256, 0.5, 7), noise(256, 0.5, 8) };
    // A recursive filter feeds its output back, so a single NaN stays in its state for good. Both
    // cuts are switched on to have such states, and reset() has to clear them.
    bad.left[10] = std::numeric_limits<float>::quiet_NaN();
    run(d, bad);
    d.reset();
    const Stereo out = run(d, { noise(4096, 0.5, 9), noise(4096, 0.5, 10) });
    EXPECT_TRUE(
        std::all_of(out.left.begin(), out.left.end(), [](float x) { return std::isfinite(x); }));
    // Finite output could also be all zeros, so some sound has to come through at the end.
    EXPECT_GT(std::fabs(out.left.back()) + std::fabs(out.left[4000]), 0.0f);
}

TEST(Drive, MetersWriteOnlyWhatFits) {
    Drive d;
    d.prepare(48000, 256);
    run(d, { sine(1000, 48000, 8192, 0.5), sine(1000, 48000, 8192, 0.5) });
    std::vector<float> meters(101, 7.0f);
    // The span is one shorter than the vector, so the value at index 100 shows whether anything is
    // written past the span's end.
    d.read_meters(std::span(meters).first(100));
    EXPECT_EQ(meters[100], 7.0f);
    EXPECT_GT(*std::max_element(meters.begin(), meters.begin() + 100), -20.0f);
    d.reset();
    d.read_meters(std::span(meters).first(100));
    // After a reset the meters rest at their floor, -120 dB, and nothing of the sine remains.
    EXPECT_EQ(*std::max_element(meters.begin(), meters.begin() + 100), -120.0f);
}

} // namespace
} // namespace orvella::dsp
