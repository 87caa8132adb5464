/*
 * Checks the drive stage from its parts up to its sound: first the short oversampling filter
 * alone, then the gains and filter corners that configure() derives from a voicing and the knobs,
 * and last the level of a processed sine. The middle test reads the stage's fields directly and
 * runs no audio, so configure() is all it needs.
 */
#include <orvella/dsp/drive_stage.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::sine;

TEST(DriveStage, ShortOversamplingDesign) {
    Oversampler o;
    o.design_short();
    EXPECT_EQ(o.tap_count, 32u);
    double sum = 0.0;
    for (std::size_t k = 0; k < 32; ++k) {
        // A sum of 1 gives unity gain for a constant signal, and mirrored taps delay all
        // frequencies by the same time, so one fixed lag can line up input and output below.
        sum += o.taps[k];
        EXPECT_EQ(o.taps[k], o.taps[31 - k]) << k;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // A 1 kHz sine through up and down comes back 7 samples late.
    const auto in = sine(1000, 48000, 4800, 0.5);
    double err = 0.0, power = 0.0;
    for (std::size_t n = 0; n < in.size(); ++n) {
        const float y = o.downsample_short(o.upsample_short(in[n]));
        // Skips the filter's start-up, and also keeps n - 7 from going below zero.
        if (n >= 100) {
            err += std::pow(double(y) - in[n - 7], 2.0);
            power += double(in[n - 7]) * in[n - 7];
        }
    }
    // The error must hold less than a ten-thousandth of the sine's power.
    EXPECT_LT(10.0 * std::log10(err / power), -40.0);
}

TEST(DriveStage, VoicingsByKnob) {
    struct Case {
        std::uint32_t kind;
        float drive, tone;
        const char* check;
    };
    {
        // Treble Boost at drive 0, level 0.5.
        DriveStage s;
        s.configure(*drive_stage_voicing(18), 0.0f, 0.5f, 0.5f, 48000);
        const float g = std::pow(10.0f, 6.0f / 20.0f);
        EXPECT_EQ(s.drive_gain, g);
        // Scales the curve's answer to a 0.3 input up to 0.4. With g = 1.995 the tanh terms are
        // 0.690 and 0.245, so the gain is 0.4 / (0.445 + 0.045), about 0.816. Subtracting
        // tanh(0.25) removes the offset that the bias adds.
        EXPECT_NEAR(s.output_gain,
                    0.4f / (std::fabs(std::tanh(0.3f * g + 0.25f) - std::tanh(0.25f)) + 0.045f),
                    1e-6f);
    }
    // The tone knob fades between two filter branches: at 0 the first has it all, at 1 the second.
    // Each is checked at its corner, where half the power, -3.01 dB, is left.
    for (const auto& [tone, low_share] : { std::pair{ 0.0f, 1.0f }, std::pair{ 1.0f, 0.0f } }) {
        DriveStage s;
        s.configure(*drive_stage_voicing(16), 0.5f, tone, 0.5f, 48000);
        EXPECT_TRUE(s.blend_mode);
        EXPECT_EQ(1.0f - s.tone_blend, low_share);
        EXPECT_NEAR(Biquad::magnitude_db(s.tone1, 500, 48000), -3.01, 0.01);
        EXPECT_NEAR(Biquad::magnitude_db(s.tone2, 1200, 48000), -3.01, 0.01);
    }
    for (const auto& [kind, hz] : { std::pair{ 2u, 6000.0 }, std::pair{ 15u, 3500.0 } }) {
        DriveStage s;
        s.configure(*drive_stage_voicing(kind), 1.0f, 0.5f, 0.5f, 48000);
        // Measured at four times the sample rate, because this filter belongs to the oversampled
        // part. Full drive lowers its corner to the voicing's own value, and zero drive opens it
        // to 20 kHz.
        EXPECT_NEAR(Biquad::magnitude_db(s.top_cut, hz, 192000), -3.01, 0.01) << kind;
        s.configure(*drive_stage_voicing(kind), 0.0f, 0.5f, 0.5f, 48000);
        EXPECT_NEAR(Biquad::magnitude_db(s.top_cut, 20000, 192000), -3.01, 0.01) << kind;
    }
    // A voicing frequency above 0.49 × rate is held there.
    DriveStage low_rate;
    low_rate.configure(*drive_stage_voicing(15), 0.5f, 1.0f, 0.5f, 22050);
    EXPECT_NEAR(Biquad::magnitude_db(low_rate.tone1, 0.49 * 22050, 22050), -3.01, 0.01);
    EXPECT_FALSE(drive_stage_voicing(5).has_value());
}

TEST(DriveStage, LevelFiveLeavesNearPointFour) {
    for (const std::uint32_t kind : { 2u, 3u, 4u, 13u, 14u, 15u, 16u, 17u, 18u, 21u }) {
        DriveStage s;
        s.configure(*drive_stage_voicing(kind), 0.0f, 0.5f, 0.5f, 48000);
        auto x = sine(1000, 48000, 9600, 0.3);
        s.process(x);
        float peak = 0.0f;
        // Takes the peak over the second 100 ms, after the filters have settled.
        for (std::size_t n = 4800; n < x.size(); ++n) {
            peak = std::max(peak, std::fabs(x[n]));
        }
        // The normalisation aims at 0.4 for the bare curve; the tone circuit
        // (Orange Dist's blend dips between its branches) and asymmetric
        // curves move the peak by a few dB either way.
        EXPECT_GT(peak, 0.4f / 3.2f) << kind;
        EXPECT_LT(peak, 0.4f * 2.0f) << kind;
    }
}

} // namespace
} // namespace orvella::dsp
