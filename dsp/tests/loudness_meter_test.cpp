#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/dsp/loudness_range.hpp"
#include "orvella/dsp/true_peak.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "support/signals.hpp"
#include "support/textbook_loudness.hpp"
#include "true_peak_lanes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

struct Stereo {
    std::vector<float> left, right;
};

Stereo concat(const std::vector<Stereo>& parts) {
    Stereo out;
    for (const auto& p : parts) {
        out.left.insert(out.left.end(), p.left.begin(), p.left.end());
        out.right.insert(out.right.end(), p.right.begin(), p.right.end());
    }
    return out;
}

float lufs_of(const Stereo& s, std::uint32_t rate) {
    LoudnessMeter m(rate);
    m.push_block(s.left, s.right);
    return m.integrated();
}

// -------------------------------------------------------------------------
// Fixed points of the standard.

TEST(LoudnessMeter, NewMeterReadsSilence) {
    const LoudnessMeter m(48000);
    EXPECT_EQ(m.momentary(), -120.0f);
    EXPECT_EQ(m.short_term(), -120.0f);
    EXPECT_EQ(m.integrated(), -120.0f);
    EXPECT_EQ(m.sample_peak_db(0), -200.0f);
    EXPECT_EQ(m.sample_peak_db(1), -200.0f);
    EXPECT_EQ(m.true_peak_db(), -200.0f);
}

TEST(LoudnessMeter, FullScale997HzSineReadsZeroLufsOnBothChannels) {
    enum class Feed { Both, Left, Right };
    struct Case {
        std::uint32_t rate;
        Feed feed;
        float expect;
    };
    constexpr Case cases[] = {
        { 48000, Feed::Both, 0.0f },     { 48000, Feed::Left, -3.01f },
        { 48000, Feed::Right, -3.01f },  { 44100, Feed::Both, 0.0f },
        { 44100, Feed::Right, -3.01f },  { 96000, Feed::Both, 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " feed " + std::to_string(static_cast<int>(c.feed)));
        const auto s = sine(997.0, c.rate, c.rate * 5);
        const std::vector<float> silent(s.size(), 0.0f);
        LoudnessMeter m(c.rate);
        m.push_block(c.feed == Feed::Right ? silent : s, c.feed == Feed::Left ? silent : s);
        EXPECT_NEAR(m.integrated(), c.expect, 0.02);
        EXPECT_NEAR(m.short_term(), c.expect, 0.02);
        EXPECT_NEAR(m.momentary(), c.expect, 0.02);
        // Peaks are taken per channel: a silent channel reads the floor.
        const bool left = c.feed != Feed::Right;
        const bool right = c.feed != Feed::Left;
        EXPECT_NEAR(m.sample_peak_db(0), left ? 0.0 : -200.0, 0.01);
        EXPECT_NEAR(m.sample_peak_db(1), right ? 0.0 : -200.0, 0.01);
        EXPECT_NEAR(m.true_peak_db(), 0.0, 0.05);
    }
}

TEST(LoudnessMeter, OneNonFiniteSampleDoesNotSilenceTheMeter) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float left, right;
    };
    const Case cases[] = {
        { "NaN left", nan, 0.0f },  { "NaN right", 0.0f, nan },   { "NaN both", nan, nan },
        { "+inf left", inf, 0.0f }, { "-inf right", 0.0f, -inf }, { "inf and NaN", inf, nan },
    };
    const auto tone = sine(997.0, 48000, 48000 * 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoudnessMeter m(48000);
        m.push(c.left, c.right);
        m.push_block(tone, tone);
        EXPECT_NEAR(m.momentary(), 0.0, 0.05);
        EXPECT_NEAR(m.short_term(), 0.0, 0.05);
        EXPECT_NEAR(m.integrated(), 0.0, 0.05);
        EXPECT_NEAR(m.sample_peak_db(0), 0.0, 0.01);
        EXPECT_NEAR(m.sample_peak_db(1), 0.0, 0.01);
        EXPECT_NEAR(m.true_peak_db(), 0.0, 0.05);
    }
}

TEST(LoudnessMeter, PartialResetKeepsOnlyTheHeldPeaks) {
    // 48 kHz: 1920-frame peak windows. Left peaks at 0.5 and right at 0.25 in
    // the first window, which completes; the second window is running at 0.1
    // and 0.05 when the meter is reset.
    LoudnessMeter m(48000);
    m.push(0.5f, -0.25f);
    for (int i = 1; i < 1920; ++i)
        m.push(0.0f, 0.0f);
    for (int i = 0; i < 100; ++i)
        m.push(0.1f, 0.05f);
    m.reset_keeping_held_peaks();
    EXPECT_NEAR(m.sample_peak_db(0), -6.0206, 1e-3);
    EXPECT_NEAR(m.sample_peak_db(1), -12.0412, 1e-3);
    EXPECT_EQ(m.momentary(), -120.0f);
    EXPECT_EQ(m.short_term(), -120.0f);
    EXPECT_EQ(m.integrated(), -120.0f);
    EXPECT_EQ(m.true_peak_db(), -200.0f);
    // The window counters restarted: the held values last one whole window.
    for (int i = 0; i < 1919; ++i)
        m.push(0.0f, 0.0f);
    EXPECT_NEAR(m.sample_peak_db(0), -6.0206, 1e-3);
    m.push(0.0f, 0.0f);
    EXPECT_EQ(m.sample_peak_db(0), -200.0f);
    EXPECT_EQ(m.sample_peak_db(1), -200.0f);
    // And the filters start from silence: after a reset in the middle of a
    // tone, the tone reads exactly what a new meter reads.
    const auto tone = sine(997.0, 48000, 48000, 1.0);
    LoudnessMeter reference(48000);
    reference.push_block(tone, tone);
    m.push_block(std::span(tone).first(1000), std::span(tone).first(1000));
    m.reset_keeping_held_peaks();
    m.push_block(tone, tone);
    EXPECT_EQ(m.short_term(), reference.short_term());
    EXPECT_EQ(m.integrated(), reference.integrated());
}

// -------------------------------------------------------------------------
// Agreement with a textbook meter in double precision on generated signals.

struct Reference {
    double integrated, short_term, momentary, range, true_peak_db;
};

Reference reference(const Stereo& s, std::uint32_t rate) {
    test_signals::TextbookMeter m(rate);
    m.add(s.left, s.right);
    return { m.integrated(), m.short_term(), m.momentary(), m.range(), m.true_peak_db() };
}

// A 10 ms raised-cosine fade-in: an abrupt start would overshoot between
// samples and measure the step instead of the tone.
void fade_in(std::vector<float>& x, std::uint32_t rate) {
    const std::size_t n = std::min<std::size_t>(x.size(), rate / 100);
    for (std::size_t i = 0; i < n; ++i)
        x[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / n));
}

Stereo sines(double hz_l, double hz_r, double amp, std::uint32_t rate, double seconds) {
    const auto n = static_cast<std::size_t>(rate * seconds);
    Stereo s { sine(hz_l, rate, n, amp, 0.3), sine(hz_r, rate, n, amp, 1.1) };
    fade_in(s.left, rate);
    fade_in(s.right, rate);
    return s;
}

// Several tones below 10 kHz on each channel, beating against each other.
Stereo chord(double amp, std::uint32_t rate, double seconds) {
    const auto n = static_cast<std::size_t>(rate * seconds);
    Stereo s { std::vector<float>(n), std::vector<float>(n) };
    const double hz[] = { 220, 1234, 3456.7, 7890, 9500 };
    for (int k = 0; k < 5; ++k) {
        const auto l = sine(hz[k], rate, n, amp / 5, 0.7 * k);
        const auto r = sine(hz[k] * 1.01, rate, n, amp / 5, 1.3 * k);
        for (std::size_t i = 0; i < n; ++i) {
            s.left[i] += l[i];
            s.right[i] += r[i];
        }
    }
    fade_in(s.left, rate);
    fade_in(s.right, rate);
    return s;
}

Stereo noises(double amp, std::uint32_t rate, double seconds, std::uint32_t seed) {
    const auto n = static_cast<std::size_t>(rate * seconds);
    return { noise(n, amp, seed), noise(n, amp, seed + 7) };
}

TEST(LoudnessMeter, AgreesWithTheTextbookMeterOnGeneratedSignals) {
    struct Case {
        const char* name;
        std::uint32_t rate;
        Stereo signal;
        bool band_limited; // true peak is compared only below 10 kHz
        bool lra;          // the range is compared only where it is well defined
    };
    const std::vector<Case> cases = {
        { "1 kHz -20 dBFS", 48000, sines(1000, 1000, 0.1, 48000, 10), true, false },
        { "100 Hz / 5 kHz", 48000, sines(100, 5000, 0.5, 48000, 8), true, false },
        { "9 kHz near full scale", 48000, sines(9000, 9000, 0.9, 48000, 6), true, false },
        { "tones 44.1 kHz", 44100, chord(0.9, 44100, 6), true, false },
        { "tones 96 kHz", 96000, chord(0.9, 96000, 4), true, false },
        { "997 Hz 192 kHz", 192000, sines(997, 997, 1.0, 192000, 4), true, false },
        { "noise 44.1 kHz", 44100, noises(0.3, 44100, 12, 1), false, false },
        { "noise 96 kHz", 96000, noises(0.2, 96000, 6, 2), false, false },
        { "loud then quiet (relative gate)", 48000,
          concat({ noises(0.5, 48000, 10, 3), noises(0.01, 48000, 10, 4),
                   noises(0.5, 48000, 10, 5) }),
          false, false },
        { "under the absolute gate in the middle", 48000,
          concat({ sines(440, 440, 0.2, 48000, 6), sines(440, 440, 1e-4, 48000, 6),
                   sines(440, 440, 0.2, 48000, 6) }),
          true, false },
        { "level steps for the range", 48000,
          concat({ noises(0.3, 48000, 15, 6), noises(0.1, 48000, 15, 7), noises(0.05, 48000, 15, 8),
                   noises(0.2, 48000, 15, 9) }),
          false, true },
        { "louder than +9.9 LUFS", 48000, sines(997, 997, 8.0, 48000, 5), true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reference ref = reference(c.signal, c.rate);
        LoudnessMeter m(c.rate);
        std::vector<float> series;
        const std::size_t n = c.signal.left.size();
        for (std::size_t i = 0; i < n; ++i) {
            m.push(c.signal.left[i], c.signal.right[i]);
            if (i + 1 >= 3 * c.rate && (i + 1) % m.block_frames() == 0)
                series.push_back(m.short_term());
        }
        ASSERT_EQ(n % m.block_frames(), 0u) << "signals end on a block boundary";
        EXPECT_NEAR(m.integrated(), ref.integrated, 0.1);
        EXPECT_NEAR(m.short_term(), ref.short_term, 0.05);
        EXPECT_NEAR(m.momentary(), ref.momentary, 0.05);
        if (c.band_limited) {
            EXPECT_NEAR(m.true_peak_db(), ref.true_peak_db, 0.1);
        }
        if (c.lra) {
            const auto range = loudness_range_lu(series);
            ASSERT_TRUE(range.has_value());
            EXPECT_NEAR(*range, ref.range, 0.5);
        }
    }
}

// Readings known by arithmetic: a steady sine's K-weighted power is half its
// squared amplitude times the filters' power gain at its frequency.

TEST(LoudnessMeter, ReadsSinesAtLevelsKnownByArithmetic) {
    struct Case {
        double amp_left, hz_left, amp_right, hz_right;
        std::uint32_t rate;
        double lufs;
    };
    constexpr Case cases[] = {
        { 0.1, 1000, 0.1, 1000, 48000, -19.9933 },  { 0.5, 1000, 0.0, 1000, 44100, -9.0214 },
        { 0.5, 100, 0.25, 5000, 96000, -8.2830 },   { 0.3, 40, 0.3, 40, 48000, -16.7155 },
        { 0.2, 10000, 0.05, 440, 48000, -13.5329 }, { 1.0, 997, 1.0, 997, 48000, 0.0000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.amp_left << " at " << c.hz_left << " Hz, " << c.amp_right << " at "
                                          << c.hz_right << " Hz, " << c.rate << " Hz");
        ASSERT_NEAR(test_signals::sine_lufs(c.amp_left, c.hz_left, c.amp_right, c.hz_right, c.rate), c.lufs, 1e-4);
        const std::size_t n = c.rate * 5;
        LoudnessMeter m(c.rate);
        m.push_block(sine(c.hz_left, c.rate, n, c.amp_left), sine(c.hz_right, c.rate, n, c.amp_right, 0.5));
        EXPECT_NEAR(m.integrated(), c.lufs, 0.02);
        EXPECT_NEAR(m.short_term(), c.lufs, 0.02);
        EXPECT_NEAR(m.momentary(), c.lufs, 0.02);
    }
}

TEST(LoudnessMeter, GatesAndWindowsReadWhatTheirBlocksAdd) {
    // 5 s of a 1 kHz sine at 0.5 (-6.0139 LUFS) then 5 s at 1e-4 (-79.9933).
    // The quiet blocks fall under the absolute gate; of the 50 gating blocks
    // that are left, 47 are wholly loud and three hold 3, 2 and 1 loud
    // tenths of a second of four: the mean is 48.5 / 50 of the loud energy.
    const std::size_t n = 48000 * 5;
    const auto loud = sine(1000, 48000, n, 0.5);
    const auto quiet = sine(1000, 48000, n, 1e-4);
    LoudnessMeter m(48000);
    m.push_block(loud, loud);
    EXPECT_NEAR(m.integrated(), -6.0139, 0.02);
    m.push_block(quiet, quiet);
    EXPECT_NEAR(m.integrated(), -6.0139 + 10 * std::log10(48.5 / 50), 0.02);
    EXPECT_NEAR(m.short_term(), -79.9933, 0.02);
    EXPECT_NEAR(m.momentary(), -79.9933, 0.02);
    // Halfway through the short-term window after the step: half the loud energy.
    LoudnessMeter half(48000);
    half.push_block(loud, loud);
    half.push_block(std::span(quiet).first(48000 * 3 / 2), std::span(quiet).first(48000 * 3 / 2));
    EXPECT_NEAR(half.short_term(), -6.0139 + 10 * std::log10(0.5 + 0.5 * std::pow(10, -73.9794 / 10)), 0.02);
    EXPECT_NEAR(half.momentary(), -79.9933, 0.02);
}

TEST(LoudnessRange, TwoLevelsSixDecibelsApartReadSix) {
    // 15 s at 0.5 then 15 s at 0.25, the short-term loudness read every
    // 100 ms from 3 s on: 121 values wholly loud, 29 across the step and 121
    // wholly quiet, so the 10th percentile is quiet and the 95th loud.
    const Stereo s = concat({ { sine(1000, 48000, 48000 * 15, 0.5), sine(1000, 48000, 48000 * 15, 0.5) },
                              { sine(1000, 48000, 48000 * 15, 0.25), sine(1000, 48000, 48000 * 15, 0.25) } });
    LoudnessMeter m(48000);
    std::vector<float> series;
    for (std::size_t at = 0; at < s.left.size(); at += m.block_frames()) {
        m.push_block(std::span(s.left).subspan(at, m.block_frames()), std::span(s.right).subspan(at, m.block_frames()));
        if (at + m.block_frames() >= 3 * 48000)
            series.push_back(m.short_term());
    }
    ASSERT_EQ(series.size(), 271u);
    const auto range = loudness_range_lu(series);
    ASSERT_TRUE(range.has_value());
    EXPECT_NEAR(*range, 20 * std::log10(2.0), 0.02);
}

TEST(TruePeak, ReadsPeaksKnownByArithmetic) {
    // A sine at a quarter of the rate, 45 degrees off its crest, has every
    // sample at 0.707 of its amplitude and its crest halfway between two.
    // The tones fade in: an abrupt start would ring between samples. The
    // interpolator's passband ripple reads up to 0.12 dB high near a quarter
    // of the rate, so the tolerance there is wider.
    struct Case {
        const char* name;
        double hz, amplitude, phase;
        float sample_peak_db, true_peak_db;
        float tolerance;
    };
    const Case cases[] = {
        { "997 Hz at 0.5", 997, 0.5, 0.0, -6.0206f, -6.0206f, 0.02f },
        { "quarter rate off its crest", 12000, 1.0, std::numbers::pi / 4, -3.0103f, 0.0f, 0.15f },
        { "quarter rate off its crest, -12 dB", 12000, 0.25, std::numbers::pi / 4, -15.0515f, -12.0412f,
          0.15f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = sine(c.hz, 48000, 4800, c.amplitude, c.phase);
        fade_in(s, 48000);
        LoudnessMeter m(48000);
        m.push_block(s, s);
        EXPECT_NEAR(m.sample_peak_db(0), c.sample_peak_db, 0.01);
        EXPECT_NEAR(m.true_peak_db(), c.true_peak_db, c.tolerance);
    }
}

TEST(LoudnessMeter, WithoutTheTruePeakEverythingElseReadsTheSame) {
    // Crests between samples, so a true peak kept by mistake shows above the floor.
    auto s = sine(12000, 48000, 48000 * 4, 0.8, std::numbers::pi / 4);
    fade_in(s, 48000);
    const auto quiet = sine(997, 48000, s.size(), 0.1);
    LoudnessMeter kept(48000);
    LoudnessMeter block(48000, LoudnessMeter::TruePeakReading::not_kept);
    LoudnessMeter frames(48000, LoudnessMeter::TruePeakReading::not_kept);
    kept.push_block(s, quiet);
    block.push_block(s, quiet);
    for (std::size_t i = 0; i < s.size(); ++i)
        frames.push(s[i], quiet[i]);
    ASSERT_GT(kept.true_peak_db(), kept.sample_peak_db(0) + 2.0f);
    for (const LoudnessMeter* m : { &block, &frames }) {
        EXPECT_EQ(m->true_peak_db(), LoudnessMeter::silence_db);
        EXPECT_EQ(m->momentary(), kept.momentary());
        EXPECT_EQ(m->short_term(), kept.short_term());
        EXPECT_EQ(m->integrated(), kept.integrated());
        EXPECT_EQ(m->sample_peak_db(0), kept.sample_peak_db(0));
        EXPECT_EQ(m->sample_peak_db(1), kept.sample_peak_db(1));
    }
}

// -------------------------------------------------------------------------
// Gating and windows.

TEST(LoudnessMeter, FirstGatingBlockComesWithTheFourthClosedBlock) {
    LoudnessMeter m(48000);
    const auto tone = sine(997, 48000, 4800 * 4, 1.0);
    m.push_block(std::span(tone).first(4800 * 3), std::span(tone).first(4800 * 3));
    EXPECT_EQ(m.integrated(), -120.0f);
    EXPECT_GT(m.short_term(), -1.0f);
    m.push_block(std::span(tone).subspan(4800 * 3, 4799), std::span(tone).subspan(4800 * 3, 4799));
    EXPECT_EQ(m.integrated(), -120.0f) << "the fourth block is not closed yet";
    m.push(tone.back(), tone.back());
    EXPECT_NEAR(m.integrated(), 0.0, 0.05);
}

TEST(LoudnessMeter, AbsoluteGateDropsBlocksAtOrBelowMinus70) {
    struct Case {
        double amplitude;
        bool counted;
    };
    // A 997 Hz sine of amplitude a reads 20 log10(a) LUFS on both channels.
    const Case cases[] = { { 1e-4, false }, { std::pow(10.0, -70.5 / 20), false },
                               { std::pow(10.0, -69.5 / 20), true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amplitude);
        const auto s = sine(997, 48000, 48000 * 2, c.amplitude);
        LoudnessMeter m(48000);
        m.push_block(s, s);
        if (c.counted)
            EXPECT_NEAR(m.integrated(), 20 * std::log10(c.amplitude), 0.05);
        else
            EXPECT_EQ(m.integrated(), -120.0f);
        EXPECT_NEAR(m.short_term(), 20 * std::log10(c.amplitude), 0.05) << "short-term has no gate";
    }
}

TEST(LoudnessMeter, RelativeGateKeepsTheWholeBinOfTheThreshold) {
    // 10 s at L and 10 s at L - 9.97: the quiet blocks lie just below the
    // exact relative gate but in its 0.1 LU bin, so they count.
    const Stereo loud = noises(0.5, 48000, 10, 11);
    const float loud_lufs = lufs_of(loud, 48000);
    const double threshold = loud_lufs + 10 * std::log10(0.5 * (1 + std::pow(10, -0.997))) - 10;
    // Pick a quiet level just under the threshold yet in the same bin.
    const double bin_floor = std::floor((threshold + 70) * 10) / 10 - 70;
    const double quiet_lufs = bin_floor + 0.02;
    ASSERT_LT(quiet_lufs, threshold);
    // Scale the loud noise so the quiet part reads quiet_lufs.
    const double gain = std::pow(10.0, (quiet_lufs - loud_lufs) / 20);
    Stereo quiet = loud;
    for (auto* ch : { &quiet.left, &quiet.right })
        for (auto& x : *ch)
            x = static_cast<float>(x * gain);
    const float both = lufs_of(concat({ loud, quiet }), 48000);
    const double with_quiet =
        10 * std::log10(0.5 * (std::pow(10, loud_lufs / 10) + std::pow(10, quiet_lufs / 10)));
    EXPECT_NEAR(both, with_quiet, 0.1);
    EXPECT_LT(both, loud_lufs - 2.0) << "the quiet half was gated away";
}

TEST(LoudnessMeter, ShortTermIsNotDilutedBeforeThreeSeconds) {
    const auto s = sine(997, 48000, 4800 * 10, 0.5);
    LoudnessMeter m(48000);
    m.push_block(s, s);
    EXPECT_NEAR(m.short_term(), 20 * std::log10(0.5), 0.02);
}

TEST(LoudnessMeter, LowRatesKeepBlocksAndHoldsOfAtLeastOneFrame) {
    struct Case {
        std::uint32_t rate, block;
    };
    constexpr Case cases[] = { { 5, 1 }, { 19, 1 }, { 20, 2 }, { 48000, 4800 } };
    for (const auto& c : cases)
        EXPECT_EQ(LoudnessMeter(c.rate).block_frames(), c.block) << c.rate;
    // Below 50 Hz the hold period is one frame: the peak is the newest sample.
    LoudnessMeter m(10);
    m.push(1.0f, 1.0f);
    m.push(0.5f, 0.25f);
    EXPECT_NEAR(m.sample_peak_db(0), -6.0206, 1e-3);
    EXPECT_NEAR(m.sample_peak_db(1), -12.0412, 1e-3);
}

// -------------------------------------------------------------------------
// Peaks.

TEST(LoudnessMeter, SamplePeakIsHeldForTheRestOfItsPeriodAndTheNext) {
    LoudnessMeter m(48000); // hold period 1920 frames
    const int peak_at = 1000;
    for (int i = 0; i < 1920 * 3; ++i) {
        const float x = i == peak_at ? -0.5f : 0.01f;
        m.push(x, 0.0f);
        if (i >= peak_at && i < 1920 * 2 - 1) {
            ASSERT_NEAR(m.sample_peak_db(0), -6.0206, 1e-3) << i;
        } else if (i >= 1920 * 2 - 1) {
            ASSERT_NEAR(m.sample_peak_db(0), -40.0, 1e-3) << i;
        }
    }
    EXPECT_EQ(m.sample_peak_db(2), -200.0f);
}

TEST(LoudnessMeter, NanNeverWinsAPeak) {
    LoudnessMeter m(48000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m.push(0.25f, 0.5f);
    for (int i = 0; i < 20; ++i)
        m.push(nan, nan);
    EXPECT_NEAR(m.sample_peak_db(0), -12.0412, 1e-3);
    EXPECT_NEAR(m.sample_peak_db(1), -6.0206, 1e-3);
    EXPECT_TRUE(std::isfinite(m.true_peak_db()));
}

TEST(TruePeak, UnitImpulseComesOutSixFramesLaterThroughPhaseZero) {
    TruePeak tp;
    for (const auto& phase : tp.taps()) {
        float sum = 0;
        for (float t : phase)
            sum += t;
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
    for (int i = 0; i < 16; ++i) {
        const StereoPeak p = tp.push(i == 0 ? 1.0f : 0.0f, i == 0 ? -0.5f : 0.0f);
        EXPECT_LE(p.left, 1.0f + 1e-6f) << i;
        if (i == 6) {
            EXPECT_NEAR(p.left, 1.0f, 1e-6f);
            EXPECT_NEAR(p.right, 0.5f, 1e-6f);
        }
        if (i >= 12) {
            EXPECT_EQ(p.left, 0.0f) << "the impulse has left the 12-tap history";
        }
    }
}

TEST(TruePeak, FindsThePeakBetweenSamplesOnEitherChannel) {
    // A sine at rate/4 sampled 45 degrees off its crest: every sample reads
    // 0.707 of the amplitude, the true peak is the amplitude. The other
    // channel carries a quieter tone that must not be what is read.
    const auto s = sine(12000, 48000, 512, 1.0, std::numbers::pi / 4);
    const auto quiet = sine(1000, 48000, 512, 0.1);
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        LoudnessMeter m(48000);
        m.push_block(channel == 0 ? s : quiet, channel == 0 ? quiet : s);
        EXPECT_NEAR(m.sample_peak_db(channel), -3.01, 0.01);
        EXPECT_NEAR(m.sample_peak_db(1 - channel), -20.0, 0.05);
        EXPECT_GT(m.true_peak_db(), -0.75);
    }
}

TEST(TruePeak, ChannelsAreKeptApart) {
    struct Case {
        float left, right;
    };
    constexpr Case cases[] = { { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 0.25f, -0.75f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
        TruePeak tp;
        StereoPeak at_delay;
        for (int i = 0; i < 7; ++i)
            at_delay = tp.push(i == 0 ? c.left : 0.0f, i == 0 ? c.right : 0.0f);
        EXPECT_NEAR(at_delay.left, std::fabs(c.left), 1e-6f);
        EXPECT_NEAR(at_delay.right, std::fabs(c.right), 1e-6f);
        tp.reset();
        const StereoPeak after = tp.push(0.0f, 0.0f);
        EXPECT_EQ(after.left, 0.0f);
        EXPECT_EQ(after.right, 0.0f);
    }
}

// -------------------------------------------------------------------------

TEST(LoudnessMeter, PushAllocatesNothing) {
    const Stereo s = noises(0.5, 48000, 4, 21);
    LoudnessMeter m(48000);
    const auto before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope scope;
        m.push_block(s.left, s.right);
        m.push(0.1f, 0.2f);
        volatile float sink = m.integrated() + m.short_term() + m.momentary() + m.true_peak_db() +
                              m.sample_peak_db(0);
        (void)sink;
        LoudnessMeter replaced(44100); // restart by value
        m = replaced;
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
}

TEST(LoudnessRange, PercentilesAfterBothGates) {
    auto series = [](std::initializer_list<std::pair<int, float>> runs) {
        std::vector<float> v;
        for (auto [count, lufs] : runs)
            v.insert(v.end(), count, lufs);
        return v;
    };
    struct Case {
        const char* name;
        std::vector<float> values;
        std::optional<float> expect;
    };
    const Case cases[] = {
        // Sorted [-30, -30, -20 x 8]: low = value[round(0.9)] = -30, high = value[round(8.55)].
        { "10th and 95th percentiles", series({ { 8, -20.0f }, { 2, -30.0f } }), 10.0f },
        { "nine values", series({ { 9, -20.0f } }), std::nullopt },
        { "absolute gate", series({ { 9, -20.0f }, { 5, -70.0f } }), std::nullopt },
        { "relative gate 20 LU down", series({ { 9, -20.0f }, { 1, -45.0f } }), std::nullopt },
        { "inside the relative gate", series({ { 9, -20.0f }, { 1, -39.0f } }), 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = loudness_range_lu(c.values);
        ASSERT_EQ(r.has_value(), c.expect.has_value());
        if (r) {
            EXPECT_FLOAT_EQ(*r, *c.expect);
        }
    }
}

} // namespace
} // namespace orvella::dsp

// -------------------------------------------------------------------------
// The block form against the frame form: every reading bit for bit, with
// blocks that cut energy blocks and hold windows anywhere.

namespace orvella::dsp {
namespace {

// The block forms at four lanes for the scope, whatever the processor allows.
struct LanesNarrowed {
    explicit LanesNarrowed(bool narrow) { detail::narrow_lanes(narrow); }
    ~LanesNarrowed() { detail::narrow_lanes(false); }
    LanesNarrowed(const LanesNarrowed&) = delete;
    LanesNarrowed& operator=(const LanesNarrowed&) = delete;
};

void expect_same_readings(const LoudnessMeter& a, const LoudnessMeter& b) {
    EXPECT_EQ(a.momentary(), b.momentary());
    EXPECT_EQ(a.short_term(), b.short_term());
    EXPECT_EQ(a.integrated(), b.integrated());
    EXPECT_EQ(a.sample_peak_db(0), b.sample_peak_db(0));
    EXPECT_EQ(a.sample_peak_db(1), b.sample_peak_db(1));
    EXPECT_EQ(a.true_peak_db(), b.true_peak_db());
}

TEST(LoudnessMeter, BlocksReadExactlyAsSingleFrames) {
    struct Case {
        std::uint32_t rate;
        std::size_t frames;
        std::vector<std::size_t> sizes; // cycled
    };
    const std::vector<Case> cases = {
        { 48000, 48000 * 5, { 512 } },
        { 48000, 48000 * 5 + 333, { 1, 7, 4799, 256, 257, 10000 } },
        { 44100, 44100 * 4, { 4096 } },
        { 96000, 96000 * 2, { 13, 1024 } },
        { 10, 200, { 3, 1, 40 } },  // energy blocks and hold windows of one frame
        { 700, 7000, { 29, 70 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // Left and right differ: a tone with a loud burst, and noise with
        // non-finite samples that both forms must treat as silence.
        std::vector<float> left = sine(997.0 * c.rate / 48000.0, c.rate, c.frames, 0.5, 0.2);
        std::vector<float> right = noise(c.frames, 0.3, 11);
        for (std::size_t i = c.frames / 3; i < c.frames / 3 + c.frames / 50 + 1; ++i)
            left[i] *= 3.0f;
        right[c.frames / 2] = std::numeric_limits<float>::quiet_NaN();
        right[c.frames / 2 + 5] = std::numeric_limits<float>::infinity();
        LoudnessMeter frames(c.rate);
        for (std::size_t i = 0; i < c.frames; ++i)
            frames.push(left[i], right[i]);
        for (const bool narrow : { false, true }) {
            SCOPED_TRACE(narrow ? "four lanes" : "widest lanes");
            const LanesNarrowed lanes(narrow);
            LoudnessMeter blocks(c.rate);
            std::size_t at = 0;
            for (std::size_t k = 0; at < c.frames; ++k) {
                const std::size_t n = std::min(c.sizes[k % c.sizes.size()], c.frames - at);
                blocks.push_block(std::span(left).subspan(at, n), std::span(right).subspan(at, n));
                at += n;
            }
            expect_same_readings(frames, blocks);
        }
        EXPECT_GT(frames.integrated(), LoudnessMeter::silence_lufs);
    }
}

TEST(LoudnessMeter, QuieterSamplesLaterCanStillRaiseTheTruePeak) {
    // After a lone full-scale sample, passes whose samples stay lower can
    // still peak higher between them: a quarter-rate tone at 0.8 peaks near
    // 1.13. The block form may pass over what cannot reach the largest true
    // peak so far, never over this.
    struct Case {
        std::string name;
        float level; ///< of the quarter-rate tone
        bool raises; ///< whether it lifts the true peak above the first one
    };
    const std::vector<Case> cases = {
        { "tone at 0.8 peaks above 1", 0.8f, true },
        { "tone at 0.6 stays below", 0.6f, false },
        { "tone at 0.3 stays below", 0.3f, false },
    };
    for (const auto& c : cases) {
        std::vector<float> left(48000, 0.0f), right(48000, 0.0f);
        left[100] = 1.0f;
        for (std::size_t i = 24000; i < left.size(); ++i)
            right[i] = (i / 2) % 2 == 0 ? c.level : -c.level;
        LoudnessMeter frames(48000);
        for (std::size_t i = 0; i < left.size(); ++i)
            frames.push(left[i], right[i]);
        EXPECT_EQ(frames.true_peak_db() > 0.5f, c.raises) << c.name;
        for (const bool narrow : { false, true }) {
            SCOPED_TRACE(c.name + (narrow ? ", four lanes" : ", widest lanes"));
            const LanesNarrowed lanes(narrow);
            LoudnessMeter blocks(48000);
            for (std::size_t at = 0; at < left.size(); at += 512) {
                const std::size_t n = std::min<std::size_t>(512, left.size() - at);
                blocks.push_block(std::span(left).subspan(at, n), std::span(right).subspan(at, n));
            }
            EXPECT_EQ(blocks.true_peak_db(), frames.true_peak_db());
        }
    }
}

TEST(TruePeak, BlockGivesTheLargestOfSingleFramesAndTheSameHistory) {
    for (const bool narrow : { false, true }) {
        for (const std::size_t n : { std::size_t { 1 }, std::size_t { 5 }, std::size_t { 12 }, std::size_t { 13 },
                                     std::size_t { 256 }, std::size_t { 700 } }) {
            SCOPED_TRACE(std::to_string(n) + (narrow ? " frames, four lanes" : " frames, widest lanes"));
            const LanesNarrowed lanes(narrow);
            const std::vector<float> left = noise(n + 40, 0.8, 3);
            const std::vector<float> right = sine(15000.0, 48000, n + 40, 0.9, 0.4);
            TruePeak single, block;
            // Some history first, so that the block must pick it up.
            for (std::size_t i = 0; i < 17; ++i) {
                single.push(right[i], left[i]);
                block.push(right[i], left[i]);
            }
            float largest = 0.0f;
            for (std::size_t i = 0; i < n; ++i) {
                const StereoPeak p = single.push(left[i], right[i]);
                largest = std::max({ largest, p.left, p.right });
            }
            EXPECT_EQ(block.push_block(left.data(), right.data(), n), largest);
            for (std::size_t i = n; i < n + 40; ++i) {
                const StereoPeak a = single.push(left[i], right[i]);
                const StereoPeak b = block.push(left[i], right[i]);
                ASSERT_EQ(a.left, b.left) << i;
                ASSERT_EQ(a.right, b.right) << i;
            }
        }
    }
}

} // namespace
} // namespace orvella::dsp

// -------------------------------------------------------------------------
// Fixed readings: the meter's arithmetic may be rearranged for speed, but
// every reading stays bit for bit what it was, whatever the block size.

namespace orvella::dsp {
namespace {

struct Readings {
    float momentary, short_term, integrated, peak_left, peak_right, true_peak;
};

Readings readings_of(const LoudnessMeter& m) {
    return { m.momentary(),      m.short_term(),      m.integrated(),
             m.sample_peak_db(0), m.sample_peak_db(1), m.true_peak_db() };
}

// Left: a tone that swells and falls with a little noise; right: noise that
// drops by 31 dB every half second, so the relative gate has work to do.
test_signals::Stereo gated_pair(std::uint32_t rate, double seconds) {
    const auto n = static_cast<std::size_t>(rate * seconds);
    test_signals::Stereo s { sine(1234.5, rate, n, 0.4, 0.3), noise(n, 0.7, 17) };
    const std::vector<float> hiss = noise(n, 0.05, 29);
    for (std::size_t i = 0; i < n; ++i) {
        const double swell = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * 0.37 * static_cast<double>(i) / rate);
        s.left[i] = static_cast<float>(s.left[i] * swell) + hiss[i];
        if ((i / (rate / 2)) % 2 == 1)
            s.right[i] *= 0.028f;
    }
    return s;
}

TEST(LoudnessMeter, ReadingsAreFixedForEveryBlockSize) {
    struct Case {
        std::uint32_t rate;
        double seconds;
        Readings expect;
    };
    const Case cases[] = {
        { 44100, 6.3, { -4.70401955f, -6.80108881f, -6.53281212f, -7.26804543f, -3.09860468f, 1.70481539f } },
        { 48000, 7.05, { -16.5129967f, -6.93588972f, -6.50737333f, -17.0882988f, -3.10118246f, 1.62838483f } },
        { 96000, 3.5, { -3.66190267f, -6.71785021f, -6.22473335f, -7.01977825f, -3.09986496f, 1.62668061f } },
    };
    for (const auto& c : cases) {
        const auto s = gated_pair(c.rate, c.seconds);
        for (const bool narrow : { false, true }) {
            for (const std::size_t block : { std::size_t { 1 }, std::size_t { 7 }, std::size_t { 512 },
                                             std::size_t { 4096 } }) {
                SCOPED_TRACE(std::to_string(c.rate) + " Hz, blocks of " + std::to_string(block) +
                             (narrow ? ", four lanes" : ", widest lanes"));
                const LanesNarrowed lanes(narrow);
                LoudnessMeter m(c.rate);
                for (std::size_t at = 0; at < s.left.size(); at += block) {
                    const std::size_t k = std::min(block, s.left.size() - at);
                    m.push_block(std::span(s.left).subspan(at, k), std::span(s.right).subspan(at, k));
                }
                const Readings r = readings_of(m);
                EXPECT_EQ(r.momentary, c.expect.momentary);
                EXPECT_EQ(r.short_term, c.expect.short_term);
                EXPECT_EQ(r.integrated, c.expect.integrated);
                EXPECT_EQ(r.peak_left, c.expect.peak_left);
                EXPECT_EQ(r.peak_right, c.expect.peak_right);
                EXPECT_EQ(r.true_peak, c.expect.true_peak);
            }
        }
    }
}

TEST(LoudnessMeter, TwoMetersFedTogetherReadAsEachAlone) {
    // The second meter starts a block and a peak window behind the first,
    // so passes must end where either meter's block ends.
    const auto a = sine(12000, 48000, 48000 * 4, 0.8, std::numbers::pi / 4);
    const auto b = noise(48000 * 4, 0.3, 5);
    auto c = sine(440, 48000, 48000 * 4, 0.5);
    c[777] = std::numeric_limits<float>::infinity();
    for (const bool narrow : { false, true }) {
        SCOPED_TRACE(narrow ? "narrow lanes" : "wide lanes");
        const LanesNarrowed lanes(narrow);
        LoudnessMeter first(48000), second(48000, LoudnessMeter::TruePeakReading::not_kept);
        LoudnessMeter first_alone(48000), second_alone(48000, LoudnessMeter::TruePeakReading::not_kept);
        const std::span<const float> lead(b.data(), 1234);
        second.push_block(lead, lead);
        second_alone.push_block(lead, lead);
        for (std::size_t at = 0; at + 1234 < a.size(); at += 3001) {
            const std::size_t m = std::min<std::size_t>(3001, a.size() - 1234 - at);
            const std::span<const float> al(a.data() + at, m), ar(c.data() + at, m);
            const std::span<const float> bl(b.data() + 1234 + at, m), br(c.data() + 1234 + at, m);
            LoudnessMeter::push_blocks(first, al, ar, second, bl, br);
            first_alone.push_block(al, ar);
            second_alone.push_block(bl, br);
        }
        for (const auto& [together, alone] :
             { std::pair{ &first, &first_alone }, std::pair{ &second, &second_alone } }) {
            EXPECT_EQ(together->momentary(), alone->momentary());
            EXPECT_EQ(together->short_term(), alone->short_term());
            EXPECT_EQ(together->integrated(), alone->integrated());
            EXPECT_EQ(together->sample_peak_db(0), alone->sample_peak_db(0));
            EXPECT_EQ(together->sample_peak_db(1), alone->sample_peak_db(1));
            EXPECT_EQ(together->true_peak_db(), alone->true_peak_db());
        }
        EXPECT_GT(first.true_peak_db(), first.sample_peak_db(0) + 2.0f);
    }
}

} // namespace
} // namespace orvella::dsp
