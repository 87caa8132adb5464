/*
 * Tests table building from audio, the 2048-point transform and the built-in tables, mostly by
 * measuring stored frames instead of comparing them with saved data. Tables come from from_audio
 * on samples synthesised in the test or from the shared built-in list, and are read back by level
 * and frame index. Two helpers reduce a frame to its harmonic magnitudes or its largest absolute
 * sample, and the tests set bounds on those. Apart from the built-in list the tests share no
 * state, so their order does not matter.
 */
#include <orvella/dsp/wavetable.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

namespace orvella::dsp {
namespace {

constexpr double pi = std::numbers::pi;

/** Harmonic magnitudes of one stored frame, through our own analysis. */
FrameSpectrum analyse(std::span<const float> frame) {
    // The length of the incoming span is dropped here, so the caller must pass a frame of at least
    // k_wavetable_frame samples.
    return frame_spectrum(
        std::span<const float, k_wavetable_frame>(frame.data(), k_wavetable_frame));
}

// An empty span gives 0. A NaN is passed over, because std::max keeps its first argument when the
// comparison is false, so the result says nothing about whether the samples are finite.
float peak(std::span<const float> x) {
    float p = 0.0f;
    for (float v : x)
        p = std::max(p, std::abs(v));
    return p;
}

TEST(Wavetable, FrameCountsFromAudioLength) {
    const auto short_audio = Wavetable::from_audio(std::vector<float>(2047, 0.5f));
    ASSERT_FALSE(short_audio.ok());
    EXPECT_EQ(short_audio.error().message, "a wavetable needs at least one frame of 2048 samples");

    struct Case {
        std::size_t samples, frames;
    };
    // Only whole frames count, up to a cap: 6000 / 2048 is 2.9 and gives 2, while 600000 samples
    // hold 292 whole frames and give 256.
    for (const Case c : { Case{ 2048, 1 }, Case{ 6000, 2 }, Case{ 600000, 256 } }) {
        SCOPED_TRACE(c.samples);
        std::vector<float> audio(c.samples);
        for (std::size_t n = 0; n < audio.size(); ++n)
            audio[n] =
                static_cast<float>(std::sin(2.0 * pi * 3.0 * static_cast<double>(n) / 2048.0));
        const auto table = Wavetable::from_audio(audio);
        ASSERT_TRUE(table.ok());
        EXPECT_EQ(table->frames(), c.frames);
    }
}

TEST(Wavetable, HostileSamples) {
    // One NaN loaded as a table that played silence.
    std::vector<float> one_nan(4096, 0.5f);
    // Sample 2050 lies in the second frame, so the index in the message must count from the start
    // of the audio, not of the frame.
    one_nan[2050] = std::numeric_limits<float>::quiet_NaN();
    const auto refused = Wavetable::from_audio(one_nan);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "the wavetable holds a sample that is not a finite number (at sample 2050)");
    std::vector<float> infinite(2048, 0.0f);
    infinite[0] = -std::numeric_limits<float>::infinity();
    EXPECT_FALSE(Wavetable::from_audio(infinite).ok());
    // Past the frames a table keeps, a bad sample is ignored like the rest.
    std::vector<float> tail(2048 + 100, 0.25f);
    // Of 2148 samples only the first 2048 form a frame; the NaN at index 2147 sits in the dropped
    // remainder.
    tail.back() = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Wavetable::from_audio(tail).ok());

    // Samples near the float limit play as loud as any other table.
    std::vector<float> loud(2048);
    // The sum peaks near 3.3e38, just under the float maximum of about 3.4e38. Adding two such
    // samples in float would already overflow, so any float sum on the way to the table shows up
    // as a non-finite value below.
    for (std::size_t n = 0; n < loud.size(); ++n)
        loud[n] = 3e38f * static_cast<float>(std::sin(2.0 * pi * static_cast<double>(n) / 2048.0)) +
                  (n % 2 == 0 ? 3e38f : -3e38f) * 0.1f;
    const auto table = Wavetable::from_audio(loud);
    ASSERT_TRUE(table.ok());
    for (std::size_t level = 0; level < k_wavetable_levels; ++level)
        for (const float x : table->frame(level, 0))
            ASSERT_TRUE(std::isfinite(x)) << level;
    EXPECT_NEAR(peak(table->frame(0, 0)), 1.0f, 1e-5f);
}

TEST(Wavetable, TransformMatchesTheDirectSum) {
    std::vector<double> re(2048), im(2048);
    std::uint32_t state = 5;
    for (std::size_t n = 0; n < 2048; ++n) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run. The top
        // 24 bits then give values from -0.5 up to, but not including, 0.5.
        state = state * 1664525u + 1013904223u;
        re[n] = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
        im[n] = std::cos(0.3 * static_cast<double>(n));
    }
    // The transform overwrites its arguments, so the input is copied first for the direct sum and
    // the round trip.
    const auto x_re = re, x_im = im;
    fft2048(std::span<double, 2048>(re.data(), 2048), std::span<double, 2048>(im.data(), 2048),
            false);
    for (std::size_t k : { 0u, 1u, 7u, 511u, 1024u, 2047u }) {
        std::complex<double> sum;
        // Reducing k * n modulo 2048 leaves the angle within one turn and the reference accurate:
        // 2047 * 2047 becomes 1 instead of an angle of some two thousand turns.
        for (std::size_t n = 0; n < 2048; ++n)
            sum += std::complex<double>(x_re[n], x_im[n]) *
                   std::polar(1.0, -2.0 * pi * static_cast<double>(k * n % 2048) / 2048.0);
        EXPECT_NEAR(re[k], sum.real(), 1e-9) << k;
        EXPECT_NEAR(im[k], sum.imag(), 1e-9) << k;
    }
    // The inverse without scaling brings back 2048 times the input.
    fft2048(std::span<double, 2048>(re.data(), 2048), std::span<double, 2048>(im.data(), 2048),
            true);
    for (std::size_t n : { 0u, 3u, 1000u, 2047u }) {
        EXPECT_NEAR(re[n] / 2048.0, x_re[n], 1e-12);
        EXPECT_NEAR(im[n] / 2048.0, x_im[n], 1e-12);
    }
}

TEST(Wavetable, EachLevelHoldsOnlyItsHarmonics) {
    // "Basic shapes" frame 10 is a saw: every harmonic present at level 0.
    const auto& saw = *builtin_wavetables()[0];
    for (std::size_t level = 0; level < k_wavetable_levels; ++level) {
        SCOPED_TRACE(level);
        // The harmonic limit halves with each level: 1024 at level 0, 512 at level 1, 128 at level
        // 3.
        const std::size_t h = 1024 >> level;
        const auto s = analyse(saw.frame(level, 10));
        // A sine at 1024 cycles per frame samples to zeros: test the one below.
        EXPECT_GT(s.magnitude[h == 1024 ? 1023 : h], 1e-4f);
        EXPECT_GT(s.magnitude[1], 0.3f);
        float above = 0.0f;
        // The checks above fail if a level is cut too low, this one if it is cut too high. At
        // level 0 the loop has nothing to visit and above stays 0.
        for (std::size_t k = h + 1; k <= 1024; ++k)
            above = std::max(above, s.magnitude[k]);
        EXPECT_LT(above, 1e-5f);
    }
}

TEST(Wavetable, EveryBuiltInFramePeaksAtOne) {
    const auto& tables = builtin_wavetables();
    ASSERT_EQ(tables.size(), 8u);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        // Other tests index tables up to 7 and frames up to 15 without checking, so they rely on
        // these exact sizes.
        ASSERT_EQ(tables[t]->frames(), 16u);
        for (std::size_t f = 0; f < 16; ++f) {
            EXPECT_NEAR(peak(tables[t]->frame(0, f)), 1.0f, 1e-6f) << t << " frame " << f;
        }
    }
}

TEST(Wavetable, OrganDrawbarsAndPureSines) {
    const auto& organ = *builtin_wavetables()[7];
    const auto last = analyse(organ.frame(0, 15));
    // Frames are scaled to a peak of one, so absolute magnitudes depend on the whole mix; ratios
    // to the fundamental do not.
    const float fundamental = last.magnitude[1];
    ASSERT_GT(fundamental, 0.0f);
    for (std::size_t k = 1; k <= 20; ++k) {
        SCOPED_TRACE(k);
        const bool drawbar =
            k == 2 || k == 3 || k == 4 || k == 6 || k == 8 || k == 10 || k == 12 || k == 16;
        const float expected = k == 1 ? 1.0f : drawbar ? 0.8f : 0.0f;
        EXPECT_NEAR(last.magnitude[k] / fundamental, expected, 1e-4f);
    }

    // Organ frame 0 and "Basic shapes" frame 0 are sines; so is a one-cycle
    // sine file, in every level.
    std::vector<float> cycle(2048);
    // The amplitude of 0.3 must come back as 1, since the loop below compares with a full-scale
    // sine. A single harmonic fits under every level's limit, so all levels must agree.
    for (std::size_t n = 0; n < cycle.size(); ++n)
        cycle[n] = 0.3f * static_cast<float>(std::sin(2.0 * pi * static_cast<double>(n) / 2048.0));
    const auto file = Wavetable::from_audio(cycle);
    ASSERT_TRUE(file.ok());
    for (const Wavetable* t : { &organ, builtin_wavetables()[0].get(), &file.value() }) {
        for (std::size_t level = 0; level < k_wavetable_levels; ++level) {
            const auto frame = t->frame(level, 0);
            // A step of 97 shares no factor with 2048, so the 22 points fall on varied phases of
            // the sine.
            for (std::size_t n = 0; n < 2048; n += 97) {
                EXPECT_NEAR(frame[n], std::sin(2.0 * pi * static_cast<double>(n) / 2048.0), 1e-5)
                    << "level " << level << " sample " << n;
            }
        }
    }

    // Silence stays silent instead of being blown up by the normalisation.
    const auto zero = Wavetable::from_audio(std::vector<float>(2048, 0.0f));
    ASSERT_TRUE(zero.ok());
    EXPECT_EQ(peak(zero->frame(8, 0)), 0.0f);
}

TEST(Wavetable, BuiltInListIsBuiltOnceForConcurrentCallers) {
    // Sized before the threads start, so the elements never move and each thread writes its own
    // without a lock. The joins make those writes visible to the comparison.
    std::vector<const void*> seen(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = builtin_wavetables()[3].get(); });
    for (auto& t : threads)
        t.join();
    // Equal addresses mean one shared table; a list built per caller would hold separate objects.
    for (const void* p : seen)
        EXPECT_EQ(p, seen[0]);
}

} // namespace
} // namespace orvella::dsp
