#include "orvella/dsp/prepare_analysis.hpp"

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::dsp {
namespace {

namespace sig = test_signals;

constexpr std::uint32_t k_rate = 48000;
constexpr std::size_t k_window = 480; // 10 ms

/** A mono signal built from 10 ms pieces; sines keep their phase across pieces. */
struct Builder {
    std::vector<float> x;
    Builder& tone(double hz, double amplitude, std::size_t windows, std::uint32_t rate = k_rate) {
        const std::size_t start = x.size(), frames = windows * std::max<std::size_t>(rate / 100, 1);
        for (std::size_t i = start; i < start + frames; ++i)
            x.push_back(static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate)));
        return *this;
    }
    Builder& silence(std::size_t windows, std::uint32_t rate = k_rate) {
        x.resize(x.size() + windows * std::max<std::size_t>(rate / 100, 1), 0.0f);
        return *this;
    }
};

TrackAnalysis analyze_mono(const std::vector<float>& x, std::uint32_t rate = k_rate) {
    return analyze_for_preparation(x, x, rate);
}

TEST(PrepareAnalysis, EmptyInputMeasuresNothing) {
    const std::vector<float> none;
    const TrackAnalysis a = analyze_mono(none);
    EXPECT_TRUE(a.levels_400ms.empty());
    EXPECT_TRUE(a.resonance_dynamics.empty());
    EXPECT_FALSE(a.has_level_stats);
    EXPECT_FALSE(a.has_sibilance);
    EXPECT_FALSE(a.has_plosives);
    EXPECT_FALSE(a.has_pitch);
    EXPECT_EQ(a.silent_fraction, 1.0f);
    EXPECT_EQ(a.peak_db, -120.0f);
    ASSERT_TRUE(a.excerpt);
    EXPECT_TRUE(a.excerpt->empty());
    EXPECT_EQ(a.sample_rate, k_rate);
}

TEST(PrepareAnalysis, SilenceIsSilentAndShorterChannelBounds) {
    const std::vector<float> left(k_rate, 0.0f), right(k_rate / 2, 0.0f);
    const TrackAnalysis a = analyze_for_preparation(left, right, k_rate);
    EXPECT_EQ(a.silent_fraction, 1.0f);
    EXPECT_FALSE(a.has_level_stats);
    EXPECT_EQ(a.peak_db, -180.0f);
    // Half a second holds one 400 ms window (the next would end at 600 ms).
    EXPECT_EQ(a.levels_400ms.size(), 1u);
    ASSERT_TRUE(a.excerpt);
    EXPECT_EQ(a.excerpt->size(), k_rate / 2);
}

TEST(PrepareAnalysis, LevelStatisticsNeedMoreThanFiftyAudibleWindows) {
    // A tone at -43 dB RMS: with statistics the pitch frames are loud enough
    // (reference = its own level); without them the -20 dB fallback makes the
    // frames too quiet, so no pitch is measured either.
    struct Case { std::size_t windows; bool stats, pitch; };
    const Case cases[] = { { 50, false, false }, { 51, true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        Builder b;
        b.tone(220.0, 0.01, c.windows).silence(30);
        const TrackAnalysis a = analyze_mono(b.x);
        EXPECT_EQ(a.has_level_stats, c.stats);
        EXPECT_EQ(a.has_pitch, c.pitch);
        EXPECT_NEAR(a.silent_fraction, 30.0 / double(c.windows + 30), 1e-6);
        if (c.stats) {
            // 220 Hz does not fill 10 ms windows with whole periods: +-0.3 dB.
            EXPECT_NEAR(a.loud_db, -43.01, 0.3);
            EXPECT_NEAR(a.quiet_db, -43.01, 0.3);
            EXPECT_NEAR(a.peak_db, -40.0, 0.1);
        }
    }
    // Loud enough for the fallback reference, the same 50 windows have a pitch.
    Builder loud;
    loud.tone(220.0, 0.3, 50).silence(30);
    EXPECT_TRUE(analyze_mono(loud.x).has_pitch);
}

TEST(PrepareAnalysis, PitchOfAHarmonicTone) {
    struct Case { double hz; std::uint32_t rate; };
    const Case cases[] = { { 220.0, 48000 }, { 110.0, 44100 }, { 880.0, 48000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        std::vector<float> x(c.rate * 2);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = 2.0 * std::numbers::pi * c.hz * double(i) / c.rate;
            x[i] = static_cast<float>(0.4 * std::sin(t) + 0.2 * std::sin(2 * t) + 0.1 * std::sin(3 * t));
        }
        const TrackAnalysis a = analyze_mono(x, c.rate);
        ASSERT_TRUE(a.has_pitch);
        EXPECT_NEAR(a.pitch_hz, c.hz, c.hz * 0.005);
    }
}

TEST(PrepareAnalysis, PitchNeedsFourThousandNinetySixSamples) {
    for (const std::size_t frames : { std::size_t { 4095 }, std::size_t { 4096 } }) {
        const auto x = sig::sine(220.0, k_rate, frames, 0.5);
        EXPECT_EQ(analyze_mono(x).has_pitch, frames == 4096) << frames;
    }
    const auto noise = sig::noise(k_rate, 0.5, 7);
    EXPECT_FALSE(analyze_mono(noise).has_pitch);
}

TEST(PrepareAnalysis, SibilanceNeedsFiveHissingWindows) {
    // A low voice-like tone with single 10 ms windows of 8 kHz hiss among it.
    for (const std::size_t hisses : { std::size_t { 4 }, std::size_t { 5 } }) {
        SCOPED_TRACE(hisses);
        Builder b;
        b.tone(200.0, 0.1, 20);
        for (std::size_t i = 0; i < hisses; ++i)
            b.tone(8000.0, 0.1, 1).tone(200.0, 0.1, 10);
        const TrackAnalysis a = analyze_mono(b.x);
        ASSERT_TRUE(a.has_level_stats);
        ASSERT_EQ(a.has_sibilance, hisses == 5);
        if (a.has_sibilance) {
            const std::size_t windows = b.x.size() / k_window;
            EXPECT_NEAR(a.sibilance_fraction, 5.0 / double(windows), 1e-6);
            EXPECT_NEAR(a.sibilance_db, 0.0, 1.5);
            EXPECT_NEAR(a.sibilance_hz, 8000.0, 8000.0 * 0.06); // two points of the curve
        }
    }
}

TEST(PrepareAnalysis, PlosiveBurstsCloserThanAHundredMillisecondsCountOnce) {
    // A steady mid tone with a faint low hum, and short low thumps.
    const auto track = [](std::initializer_list<std::size_t> gaps) {
        Builder b;
        const auto body = [&](std::size_t windows) {
            const std::size_t start = b.x.size();
            b.tone(1000.0, 0.1, windows);
            for (std::size_t i = start; i < b.x.size(); ++i)
                b.x[i] += static_cast<float>(0.01 * std::sin(2.0 * std::numbers::pi * 60.0 * double(i) / k_rate));
        };
        body(100);
        for (const std::size_t gap : gaps) {
            const std::size_t start = b.x.size();
            body(3);
            for (std::size_t i = start; i < b.x.size(); ++i)
                b.x[i] += static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 60.0 * double(i - start) / k_rate));
            body(gap);
        }
        return analyze_mono(b.x);
    };
    const TrackAnalysis apart = track({ 100, 100, 100 });
    EXPECT_TRUE(apart.has_plosives);
    EXPECT_LT(apart.plosive_threshold_db, -20.0f);
    EXPECT_GT(apart.plosive_threshold_db, -60.0f);
    EXPECT_FALSE(track({ 100, 100 }).has_plosives);
    // Two of the three thumps follow each other within 100 ms: one burst.
    EXPECT_FALSE(track({ 5, 100, 100 }).has_plosives);
}

TEST(PrepareAnalysis, ExcerptSpreadsOverLoudSections) {
    // 25 equally loud 2 s sections (400 ms levels every 200 ms, ten per
    // section), each a slightly different constant so that it can be told apart.
    constexpr std::uint32_t rate = 8000;
    constexpr std::size_t h = 1600, section = 10 * h;
    std::vector<float> x(251 * h);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.1f + 0.001f * static_cast<float>(std::min<std::size_t>(i / section, 24));
    const TrackAnalysis a = analyze_mono(x, rate);
    ASSERT_EQ(a.levels_400ms.size(), 250u);
    ASSERT_TRUE(a.excerpt);
    ASSERT_EQ(a.excerpt->size(), 10 * section);
    const std::size_t expect[] = { 0, 2, 5, 7, 10, 12, 15, 17, 20, 22 };
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_EQ((*a.excerpt)[k * section], x[expect[k] * section]) << k;
}

TEST(PrepareAnalysis, ExcerptSkipsQuietSectionsAndFallsBackToTheStart) {
    constexpr std::uint32_t rate = 8000;
    constexpr std::size_t h = 1600, section = 10 * h;
    // Loud, near silent, loud: the quiet middle is not part of the excerpt.
    // (Its last 400 ms window reaches into the loud end, so it stays quiet a
    // little longer than its section.)
    std::vector<float> x(3 * section + h, 0.5f);
    std::fill(x.begin() + section, x.begin() + 2 * section + 2 * h, 0.001f);
    const TrackAnalysis a = analyze_mono(x, rate);
    ASSERT_EQ(a.excerpt->size(), 2 * section);
    EXPECT_EQ((*a.excerpt)[section / 2], 0.5f);
    EXPECT_EQ((*a.excerpt)[section + section / 2], 0.5f);

    // Under ten history values: the first 20 s (here all of it).
    const std::vector<float> short_x(5 * h, 0.5f);
    EXPECT_EQ(analyze_mono(short_x, rate).excerpt->size(), short_x.size());
}

TEST(PrepareAnalysis, WindowLevels) {
    const auto x = sig::sine(1000.0, k_rate, 4800, 1.0);
    struct Case { std::size_t window, step, count; };
    const Case cases[] = { { 480, 480, 10 }, { 960, 480, 9 }, { 4800, 1, 1 }, { 4801, 1, 0 } };
    for (const Case& c : cases) {
        const auto lv = window_levels_db(x, c.window, c.step);
        ASSERT_EQ(lv.size(), c.count) << c.window;
        for (const float v : lv)
            EXPECT_NEAR(v, -3.0103, 0.01);
    }
    const std::vector<float> zeros(100, 0.0f);
    EXPECT_EQ(window_levels_db(zeros, 10, 10).front(), -180.0f);
}

TEST(PrepareAnalysis, BandEnvelopeFollowsTheBand) {
    // A band-pass at 1 kHz passes a 1 kHz tone at its peak level and keeps a
    // 100 Hz one far down; one value per 10 ms.
    const double w = 2.0 * std::numbers::pi * 1000.0 / k_rate, alpha = std::sin(w) / 10.0;
    const Biquad band { -2.0 * std::cos(w) / (1.0 + alpha), (1.0 - alpha) / (1.0 + alpha), alpha / (1.0 + alpha), 0.0,
                        -alpha / (1.0 + alpha) };
    const auto in_band = band_envelope_db(sig::sine(1000.0, k_rate, 48100, 0.5), k_rate, band);
    ASSERT_EQ(in_band.size(), 100u);
    EXPECT_NEAR(in_band.back(), -6.02, 1.0); // the 5 ms attack does not quite reach each peak
    const auto out_of_band = band_envelope_db(sig::sine(100.0, k_rate, 48000, 0.5), k_rate, band);
    EXPECT_LT(out_of_band.back(), -30.0f);
}

TEST(PrepareAnalysis, DetrendRemovesTheCentredMean) {
    std::vector<std::pair<float, float>> ramp;
    for (int i = 0; i < 60; ++i)
        ramp.emplace_back(20.0f * std::pow(2.0f, i / 24.0f), -0.5f * static_cast<float>(i));
    const auto flat = detrend_spectrum(ramp);
    ASSERT_EQ(flat.size(), ramp.size());
    EXPECT_NEAR(flat[30], 0.0f, 1e-4); // full 25-point window around a straight line
    EXPECT_NEAR(flat[0], 3.0f, 1e-4);  // mean of points 0..12 is -3
    EXPECT_NEAR(flat[59], -3.0f, 1e-4);

    std::vector<std::pair<float, float>> spike(40, { 1000.0f, -10.0f });
    spike[20].second = 15.0f;
    EXPECT_NEAR(detrend_spectrum(spike)[20], 24.0f, 1e-4);
}

TEST(PrepareAnalysis, PercentileRoundsItsIndexHalfAway) {
    const float v[] = { 1, 2, 3, 4 };
    struct Case { double p; float expect; };
    const Case cases[] = { { 0.5, 3 }, { 0.2, 2 }, { 0.97, 4 }, { 0.0, 1 }, { 0.1, 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(preparation_percentile(v, c.p), c.expect) << c.p;
}

} // namespace
} // namespace orvella::dsp
