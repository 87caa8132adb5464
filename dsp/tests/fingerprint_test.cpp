/*
 * Runs measure_fingerprint on small processors whose right answers are known in advance: a plain
 * delay, a mono sum, silence and a hard clip. Each is passed as a StereoProcess callback that
 * works in place on left and right spans, and the resulting Fingerprint is compared field by
 * field. A level of -200 dB is the floor that stands for no signal. expect_clean holds the values
 * for a processor that adds nothing of its own.
 */
#include "orvella/dsp/fingerprint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace orvella::dsp {
namespace {

// A pass-through, or a delay of both channels by `delay` samples, scaled.
struct Delay {
    explicit Delay(std::size_t samples = 0, float scale = 1.0f) : delay(samples), gain(scale) {}
    std::size_t delay;
    float gain;
    std::deque<float> left, right;

    // Refills both queues with silence, so one Delay can be measured again from a fresh start. The
    // returned function points back to this object, which must therefore outlive it.
    StereoProcess process() {
        left.assign(delay, 0.0f);
        right.assign(delay, 0.0f);
        return [this](std::span<float> l, std::span<float> r) {
            for (std::size_t i = 0; i < l.size(); ++i) {
                // Pushing before reading makes a delay of 0 return the current sample. One push
                // and one pop per frame keep the queue at delay samples between frames.
                left.push_back(l[i]);
                right.push_back(r[i]);
                l[i] = gain * left.front();
                r[i] = gain * right.front();
                left.pop_front();
                right.pop_front();
            }
        };
    }
};

void expect_clean(const Fingerprint& fp) {
    // The 63 tones are nine frequencies at seven levels, with the frequency changing fastest.
    ASSERT_EQ(fp.tones.size(), 63u);
    for (const auto& t : fp.tones) {
        SCOPED_TRACE(testing::Message() << t.freq << " Hz at " << t.level);
        EXPECT_NEAR(t.gain_db, 0.0f, 0.01f);
        EXPECT_LT(t.thd_db, -100.0f);
        // A harmonic without a value counts as -200 dB here and so passes.
        // HarmonicsAboveTheBandAreAbsent checks which ones must have a value.
        for (const auto& h : t.harmonics)
            EXPECT_LT(h.value_or(-200.0f), -100.0f);
    }
    ASSERT_EQ(fp.imd.size(), 5u);
    for (const auto& im : fp.imd) {
        EXPECT_LT(im.smpte_db, -100.0f);
        EXPECT_LT(im.ccif_d2_db, -100.0f);
        EXPECT_LT(im.ccif_d3_db, -100.0f);
    }
    EXPECT_NEAR(fp.memory.gain_after_db, 0.0f, 0.01f);
    EXPECT_NEAR(fp.memory.gain_settled_db, 0.0f, 0.01f);
    EXPECT_LT(fp.memory.h2_settled_db, -100.0f);
    EXPECT_EQ(fp.memory.recovery_ms, 0.0f);
    // Silence in gives exact zeros out, so the noise and crosstalk levels must sit exactly on the
    // floor. The tone figures above get a margin instead, because rounding leaves a small residue.
    EXPECT_EQ(fp.noise.rms_db, -200.0f);
    EXPECT_EQ(fp.noise.hum_db, -200.0f);
    ASSERT_EQ(fp.noise.bands.size(), 10u);
    for (const auto& [hz, level] : fp.noise.bands)
        EXPECT_EQ(level, -200.0f) << hz;
    ASSERT_EQ(fp.crosstalk.size(), 3u);
    for (const auto& [hz, level] : fp.crosstalk)
        EXPECT_EQ(level, -200.0f) << hz;
    EXPECT_NEAR(fp.balance_db, 0.0f, 1e-4f);
}

TEST(Fingerprint, PassThroughAndDelay) {
    struct Case { std::size_t delay; std::uint64_t given; std::uint64_t expect; };
    // The measured delay wins over the given one: a claim of 55 for a direct path comes out as 0,
    // and a claim of 0 for a delay of 100 comes out as 100.
    const Case cases[] = { { 0, 0, 0 }, { 0, 55, 0 }, { 100, 0, 100 }, { 100, 100, 100 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " given " << c.given);
        Delay d(c.delay);
        const Fingerprint fp = measure_fingerprint("test", d.process(), c.given);
        EXPECT_EQ(fp.name, "test");
        EXPECT_EQ(fp.rate, 48000u);
        EXPECT_EQ(fp.latency, c.expect);
        expect_clean(fp);
    }
}

TEST(Fingerprint, QuietProcessorKeepsTheGivenLatency) {
    // A scale of 1e-4 is 20 * log10(1e-4) = -80 dB, too quiet for the latency to be measured, so
    // the given 7 must be kept.
    Delay d(0, 1e-4f);
    const Fingerprint fp = measure_fingerprint("attenuator", d.process(), 7);
    EXPECT_EQ(fp.latency, 7u);
    EXPECT_NEAR(fp.tones[5].gain_db, -80.0f, 0.5f); // windows shifted by 7 still see the steady tone
}

TEST(Fingerprint, MonoSumShowsCrosstalk) {
    const StereoProcess mono = [](std::span<float> l, std::span<float> r) {
        for (std::size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = 0.5f * (l[i] + r[i]);
    };
    // With one channel driven, the sum puts half of it into both outputs, and 20 * log10(0.5) is
    // -6.02 dB. The two outputs are equally loud, so comparing them with each other would give 0
    // dB instead.
    const Fingerprint fp = measure_fingerprint("mono", mono, 0);
    for (const auto& [hz, level] : fp.crosstalk)
        EXPECT_NEAR(level, -6.02f, 0.01f) << hz;
    EXPECT_NEAR(fp.balance_db, 0.0f, 1e-4f);
}

TEST(Fingerprint, HarmonicsAboveTheBandAreAbsent) {
    Delay d;
    const Fingerprint fp = measure_fingerprint("x", d.process(), 0);
    for (const auto& t : fp.tones) {
        SCOPED_TRACE(t.freq);
        // Entry k - 2 belongs to harmonic k, since the list starts at the second. A harmonic has a
        // value only below 22800 Hz, a little under half the sample rate.
        for (int k = 2; k <= 5; ++k)
            EXPECT_EQ(t.harmonics[static_cast<std::size_t>(k - 2)].has_value(), k * t.freq < 22800.0f) << k;
    }
    // The fourth harmonic of 5 kHz is 20 kHz and is present; the fifth would be 25 kHz and is
    // absent.
    const auto& five_k = fp.tones[7];
    ASSERT_EQ(five_k.freq, 5000.0f);
    EXPECT_TRUE(five_k.harmonics[2]);
    EXPECT_FALSE(five_k.harmonics[3]);
}

TEST(Fingerprint, SilentAndClippingProcessors) {
    const StereoProcess silent = [](std::span<float> l, std::span<float> r) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
    };
    // Silence offers nothing to time, so the given latency of 3 stays.
    const Fingerprint fp = measure_fingerprint("silent", silent, 3);
    EXPECT_EQ(fp.latency, 3u);
    for (const auto& t : fp.tones)
        EXPECT_EQ(t.gain_db, -200.0f);
    EXPECT_EQ(fp.memory.recovery_ms, 0.0f);
    // The balance must drop to the floor here, because 0 dB would read as two matched channels.
    EXPECT_EQ(fp.balance_db, -200.0f);

    // A hard clip at -12 dBFS: loud tones gain harmonics, quiet ones none.
    const StereoProcess clip = [](std::span<float> l, std::span<float> r) {
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] = std::clamp(l[i], -0.25f, 0.25f);
            r[i] = std::clamp(r[i], -0.25f, 0.25f);
        }
    };
    const Fingerprint clipped = measure_fingerprint("clip", clip, 0);
    const auto& quiet = clipped.tones[5];  // 1 kHz at -36
    // Six levels above the quiet tone at the same frequency: 5 + 6 * 9 = 59. Its peak is cut to a
    // quarter, which leaves nearly a square wave with a strong third harmonic, entry 1 in the
    // list.
    const auto& loud = clipped.tones[59];  // 1 kHz at 0
    ASSERT_EQ(loud.level, 0.0f);
    EXPECT_LT(quiet.thd_db, -100.0f);
    EXPECT_GT(loud.thd_db, -20.0f);
    EXPECT_GT(*loud.harmonics[1], -20.0f); // odd harmonics from a symmetric clip
    EXPECT_LT(clipped.imd[0].smpte_db, -100.0f); // -24 dBFS stays under the clip
    EXPECT_GT(clipped.imd[4].smpte_db, -40.0f);
}

} // namespace
} // namespace orvella::dsp
