/*
 * Checks analyze_audio_report against signals whose readings can be worked out by hand: silence,
 * sines, white noise and a few hand-set samples. The AudioReport tests build left and right
 * channels and compare the fields of the report. Readings with no meaning for a signal come back
 * as empty optionals, while plain levels fall to a fixed floor. The last two tests call
 * average_spectrum and band_energy directly.
 */
#include "orvella/dsp/audio_report.hpp"

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

constexpr std::uint32_t rate = 48000;

TEST(AudioReport, EmptyInputReadsTheFloors) {
    const AudioReport r = analyze_audio_report({}, {}, rate);
    EXPECT_EQ(r.seconds, 0.0);
    EXPECT_EQ(r.clipped_samples, 0u);
    EXPECT_EQ(r.sample_peak_dbfs, -200.0f);
    EXPECT_EQ(r.true_peak_dbtp, -200.0f);
    EXPECT_EQ(r.rms_dbfs, -200.0f);
    EXPECT_EQ(r.crest_db, 0.0f);
    EXPECT_EQ(r.left_minus_right_db, 0.0f);
    EXPECT_FALSE(r.integrated_lufs);
    EXPECT_FALSE(r.tempo_bpm);
    EXPECT_EQ(r.onsets_per_second, 0.0f);
    // Even without frames the curve holds one point, with its own floor of -120 instead of -200.
    ASSERT_EQ(r.loudness_curve.size(), 1u);
    EXPECT_EQ(r.loudness_curve[0], (std::pair<double, float>{ 0.0, -120.0f }));
}

// Near 1 kHz a full-scale sine in one channel reads about -3.01 LUFS; the same sine in both
// doubles the power and gives 0. Its peak lies 20 log10(sqrt 2) = 3.01 dB above its RMS, hence the
// crest.
TEST(AudioReport, FullScaleSineReadsAboutZero) {
    const auto x = test_signals::sine(997, rate, 10 * rate);
    const AudioReport r = analyze_audio_report(x, x, rate);
    ASSERT_TRUE(r.integrated_lufs);
    EXPECT_NEAR(*r.integrated_lufs, 0.0f, 0.1f);
    EXPECT_NEAR(r.sample_peak_dbfs, 0.0f, 0.01f);
    EXPECT_NEAR(r.crest_db, 3.01f, 0.01f);
    EXPECT_EQ(r.correlation, 1.0f);
    EXPECT_EQ(r.side_to_mid_db, -200.0f);
    ASSERT_TRUE(r.short_term_max_lufs);
    EXPECT_NEAR(*r.short_term_max_lufs, 0.0f, 0.1f);
    EXPECT_EQ(r.loudness_curve.size(), 24u);
    EXPECT_EQ(r.loudness_curve[0].first, 3.0);
    // Almost all energy in the mids band (500..2000 Hz).
    EXPECT_NEAR(r.bands_db_of_total[3], 0.0f, 0.01f);
    EXPECT_LT(r.bands_db_of_total[0], -60.0f);
}

TEST(AudioReport, ShortSilentAndOneSidedSignals) {
    // Multiplied before dividing: 48000 * 5 / 2 = 120000 frames, or 2.5 s. That is less than a 3 s
    // short-term window, so the curve shrinks to one point at the signal's end.
    const auto tone = test_signals::sine(440, rate, rate * 5 / 2, 0.5);
    const std::vector<float> silence(10 * rate, 0.0f);
    const std::vector<float> quiet(tone.size(), 0.0f);

    const AudioReport short_one = analyze_audio_report(tone, tone, rate);
    ASSERT_EQ(short_one.loudness_curve.size(), 1u);
    EXPECT_EQ(short_one.loudness_curve[0].first, 2.5);
    EXPECT_FALSE(short_one.range_lu);

    // Ten seconds fill the loudness windows, so the values are absent because of the silence, not
    // the length.
    const AudioReport silent = analyze_audio_report(silence, silence, rate);
    EXPECT_FALSE(silent.integrated_lufs);
    EXPECT_FALSE(silent.short_term_max_lufs);
    EXPECT_FALSE(silent.correlation);
    EXPECT_FALSE(silent.side_to_mid_db);
    EXPECT_FALSE(silent.tempo_bpm);

    const AudioReport left_only = analyze_audio_report(tone, quiet, rate);
    EXPECT_FALSE(left_only.correlation);
    double energy = 0.0;
    for (float v : tone)
        energy += static_cast<double>(v) * v;
    // The silent side counts as an energy of 1e-20, which keeps the ratio finite. The energies are
    // sums, not means: 120000 samples with a mean square of 0.125 give 15000, so about 241.8 dB.
    EXPECT_NEAR(left_only.left_minus_right_db, 10.0 * std::log10(energy / 1e-20), 1e-3);
    // Shorter channels set the length.
    EXPECT_EQ(analyze_audio_report(tone, std::span(tone).first(rate), rate).seconds, 1.0);
}

TEST(AudioReport, ClippedSamplesAndShortSpectra) {
    std::vector<float> left(4000, 0.5f), right(4000, 0.5f);
    left[10] = 0.999f;
    left[11] = -0.999f;
    right[10] = 0.9989f;
    right[12] = 1.5f;
    // A sample counts from a magnitude of 0.999 up, in either channel: 0.999, -0.999 and 1.5 make
    // three, and 0.9989 is left out.
    const AudioReport r = analyze_audio_report(left, right, rate);
    EXPECT_EQ(r.clipped_samples, 3u);
    // Under 8192 frames the spectrum is empty: every share at the floor.
    for (float share : r.bands_db_of_total)
        EXPECT_EQ(share, -200.0f);
    for (const auto& [hz, db] : r.spectrum_curve)
        EXPECT_EQ(db, -200.0f) << hz;
    EXPECT_FALSE(r.tilt_db_per_octave);
    EXPECT_TRUE(r.resonances.empty());
}

TEST(AudioReport, LowRateAndSpectrumShape) {
    const auto noise = test_signals::noise(10 * 8000, 0.5, 21);
    const AudioReport low = analyze_audio_report(noise, noise, 8000);
    EXPECT_EQ(low.bands_db_of_total[6], -200.0f); // air runs from 6000 down to 4000 Hz
    ASSERT_FALSE(low.third_octaves.empty());
    // The factor is 2^(1/6), from a third-octave centre to its upper edge, which must stay below
    // Nyquist: 3175 Hz ends at 3564 and fits, 4000 would end at 4490.
    EXPECT_LT(low.third_octaves.back().first * 1.122462f, 4000.0f);

    // White noise rises 3 dB per octave in third-octave bands.
    const auto white = test_signals::noise(20 * rate, 0.5, 5);
    // A second seed makes the channels independent, so sum and difference carry equal power.
    const auto w2 = test_signals::noise(20 * rate, 0.5, 6);
    const AudioReport r = analyze_audio_report(white, w2, rate);
    ASSERT_TRUE(r.tilt_db_per_octave);
    EXPECT_NEAR(*r.tilt_db_per_octave, 3.0f, 0.3f);
    EXPECT_NEAR(*r.correlation, 0.0f, 0.01f);
    EXPECT_NEAR(*r.side_to_mid_db, 0.0f, 0.1f);
    EXPECT_EQ(r.third_octaves.front().first, 1000.0f * std::exp2(-16.0f / 3.0f));
    EXPECT_EQ(r.third_octaves.back().first, 16000.0f);

    // A tone over noise stands out as a resonance.
    std::vector<float> mixed = test_signals::noise(10 * rate, 0.05, 9);
    const auto ring = test_signals::sine(1500, rate, mixed.size(), 0.2);
    for (std::size_t i = 0; i < mixed.size(); ++i)
        mixed[i] += ring[i];
    const AudioReport res = analyze_audio_report(mixed, mixed, rate);
    ASSERT_FALSE(res.resonances.empty());
    EXPECT_NEAR(std::log2(res.resonances[0].first / 1500.0f), 0.0f, 1.0f / 24.0f);
    EXPECT_GT(res.resonances[0].second, 6.0f);
}

TEST(AverageSpectrum, ShorterRightChannelIsNotReadPastItsEnd) {
    const auto left = test_signals::noise(30000, 0.5, 1);
    const auto right = test_signals::noise(20000, 0.5, 2);
    EXPECT_EQ(average_spectrum(left, right), average_spectrum(std::span(left).first(20000), right));
    const std::vector<double> zeros(4097, 0.0);
    // One frame short of a block leaves all 8192 / 2 + 1 = 4097 bins at zero.
    EXPECT_EQ(average_spectrum(left, std::span(right).first(8191)), zeros);
    // A full-scale sine on a bin centre: about 2048^2 in its bin.
    const auto tone = test_signals::sine(1000.0 * 48000.0 / 8192.0 / 1000.0 * 100.0, rate, 8192);
    EXPECT_NEAR(average_spectrum(tone, tone)[100] / (2048.0 * 2048.0), 1.0, 1e-3);
}

TEST(AverageSpectrum, BandEnergy) {
    // With 1.0 in each bin the result is the band's width in bins. Bins on either edge count, so
    // 5.859375 to 11.71875 Hz gives 2, but DC does not. A reversed range gives a negative energy.
    std::vector<double> p(4097, 1.0);
    struct Case { float lo, hi; double expect; };
    const Case cases[] = {
        { 0.0f, 58.59375f, 10.0 },           // bins 1..10 at 5.859375 Hz each
        { 5.859375f, 11.71875f, 2.0 },
        { 100.0f, 101.0f, 1.0f / 5.859375f }, // narrower than a bin: its share
        { 6000.0f, 4000.0f, -2000.0 / 5.859375 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(band_energy(p, rate, c.lo, c.hi), c.expect, 1e-3) << c.lo << ".." << c.hi;
}

} // namespace
} // namespace orvella::dsp
