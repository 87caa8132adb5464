/*
 * Checks key detection and the functions that turn audio into picture data, from profile scores on
 * hand-made chroma up to whole synthesized chords. The scoring tests come first, and their numbers
 * explain the confidence expected from the key finder built on twelve pitch classes. The picture
 * tests then pin grid layout, level floors and the results for empty, too short or NaN input.
 */
#include "orvella/dsp/analysis_pictures.hpp"
#include "orvella/dsp/key_detection.hpp"
#include "orvella/dsp/measure.hpp"

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

constexpr std::uint32_t rate = 48000;
// Weights by semitones above the tonic: index 0 is the tonic, index 7 the fifth.
constexpr std::array<float, 12> major{ 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
constexpr std::array<float, 12> minor{ 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

TEST(ProfileCorrelation, Scores) {
    // Pitch classes 0, 4 and 7 are C, E and G. E minor, tonic 4, shares E and G and so scores
    // close behind C major.
    const std::array<float, 12> ceg{ 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 };
    struct Case { std::array<float, 12> profile; std::size_t tonic; float expect; };
    const Case cases[] = { { major, 0, 0.834f }, { minor, 4, 0.760f } };
    for (const Case& c : cases)
        EXPECT_NEAR(profile_correlation(ceg, c.profile, c.tonic), c.expect, 0.001f);
    std::array<float, 12> rotated{};
    // Moves the profile to tonic 7: the tonic weight 6.35 lands at index 7, the fifth's 5.19 at (7
    // + 7) % 12 = 2. Scoring at tonic 7 must undo exactly this.
    for (std::size_t j = 0; j < 12; ++j)
        rotated[(7 + j) % 12] = major[j];
    EXPECT_NEAR(profile_correlation(rotated, major, 7), 1.0f, 1e-6f);
    // Equal values have no variance, so the correlation would be 0/0; the expected answer is 0,
    // not NaN.
    EXPECT_EQ(profile_correlation(std::array<float, 12>{ 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 }, major, 3), 0.0f);
}

TEST(ToneHarmonics, SineAndSilence) {
    // A 100 Hz period is 480 samples, so 4800 hold ten whole periods and nothing leaks into the
    // harmonics. Amplitude 0.25 against the reference 0.5 gives a ratio of 0.5, -6.02 dB.
    const auto x = test_signals::sine(100, 48000, 9600, 0.25);
    const auto h = tone_harmonics(x, 480, 4800, 0.5f);
    EXPECT_NEAR(h[0], 20 * std::log10(0.5), 1e-4);
    EXPECT_LT(h[1], -120.0f);
    EXPECT_LT(h[2], -120.0f);
    const std::vector<float> silence(4800, 0.0f);
    EXPECT_EQ(tone_harmonics(silence, 0, 4800, 1.0f), (std::array<float, 3>{ -200.0f, -200.0f, -200.0f }));
}

TEST(KeyDetection, ChromaAndAudio) {
    const auto key = key_from_chroma({ 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 });
    ASSERT_TRUE(key);
    EXPECT_EQ(key->name, "C major");
    // This is the gap between the two scores checked above, 0.834 for C major and 0.760 for E
    // minor.
    EXPECT_NEAR(key->confidence, 0.074f, 0.002f);
    // Equal scores everywhere: the first candidate with no confidence.
    const auto flat = key_from_chroma({ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 });
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->name, "C major");
    EXPECT_EQ(flat->confidence, 0.0f);
    // An all-zero chroma yields no key, unlike the flat one, which still names a candidate.
    EXPECT_FALSE(key_from_chroma({}));

    struct Case { std::vector<double> notes; const char* expect; };
    // Triads with the root doubled an octave below.
    const Case cases[] = { { { 60, 72, 76, 79 }, "C major" },
                           { { 57, 69, 72, 76 }, "A minor" },
                           { { 63, 75, 79, 82 }, "Eb major" } };
    for (const Case& c : cases) {
        // Four notes of amplitude 0.2 add up to 0.8 at most, below full scale.
        std::vector<float> x(4 * rate, 0.0f);
        for (double note : c.notes) {
            const auto s = test_signals::sine(test_signals::note_hz(note), rate, x.size(), 0.2);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] += s[i];
        }
        const auto found = detect_key(x, x, rate);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, c.expect);
    }
    const std::vector<float> silence(rate, 0.0f);
    EXPECT_FALSE(detect_key(silence, silence, rate));
}

TEST(AnalysisPictures, Spectrogram) {
    // One sample short of 4096, no window fits and every cell stays at the -120 dB floor. With
    // exactly 4096 a single window fits, so all columns must show the same spectrum.
    const auto short_one = test_signals::noise(4095, 0.5, 3);
    const auto grid = spectrogram_grid(short_one, short_one, rate, 30, 16000, 36, 16);
    ASSERT_EQ(grid.size(), 36u * 16u);
    EXPECT_TRUE(std::all_of(grid.begin(), grid.end(), [](float v) { return v == -120.0f; }));
    EXPECT_TRUE(spectrogram_grid(short_one, short_one, rate, 30, 16000, 0, 16).empty());

    const auto exact = test_signals::noise(4096, 0.5, 3);
    const auto same = spectrogram_grid(exact, exact, rate, 30, 16000, 5, 16);
    // Cells are stored row by row: column c of row r is at c + columns x r.
    for (std::size_t r = 0; r < 16; ++r)
        for (std::size_t c = 1; c < 5; ++c)
            EXPECT_EQ(same[c + 5 * r], same[5 * r]);

    // A 1 kHz tone: its row is the loudest (0 dB), low rows far below.
    const auto tone = test_signals::sine(1000, rate, rate, 0.5);
    const auto picture = spectrogram_grid(tone, tone, rate, 30, 16000, 10, 40);
    EXPECT_EQ(*std::max_element(picture.begin(), picture.end()), 0.0f);
    // Rows are spaced evenly in log frequency: log2(33.3) / log2(533.3) x 40 = 22.3, so the tone
    // falls in row 22. Row 2 covers roughly 41 to 48 Hz.
    const std::size_t row = static_cast<std::size_t>(std::log2(1000.0 / 30.0) / std::log2(16000.0 / 30.0) * 40);
    EXPECT_GT(picture[3 + 10 * row], -3.0f);
    EXPECT_LT(picture[3 + 10 * 2], -60.0f);
}

TEST(AnalysisPictures, LoudnessPointsAndColumns) {
    // A full-scale 997 Hz sine measures about -3 LUFS in one channel, so the same tone in both
    // gives about 0.
    const auto tone = test_signals::sine(997, rate, 6 * rate, 1.0);
    const auto points = waveform_with_loudness(tone, tone, rate, 6);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_NEAR(points[5], 0.0f, 0.1f);
    const std::vector<float> few(3, 0.5f);
    const auto many = waveform_with_loudness(few, few, rate, 7);
    EXPECT_EQ(many[0], many[1]); // both report the loudness after the first frame
    EXPECT_EQ(waveform_with_loudness({}, {}, rate, 3), (std::vector<float>{ -120, -120, -120 }));
    EXPECT_TRUE(waveform_with_loudness(tone, tone, rate, 0).empty());

    const std::vector<float> constant(10, 0.25f);
    // Columns include the zero line, so a constant 0.25 spans 0 to 0.25. The extra parentheses
    // keep the macro from splitting the pair at its comma.
    for (const auto& [lo, hi] : waveform_columns(constant, constant, 4))
        EXPECT_EQ((std::pair{ lo, hi }), (std::pair{ 0.0f, 0.25f }));
    // The NaN is passed over: its column holds only 1.0 besides and reads 0 to 1.
    std::vector<float> wave{ 0.5f, -0.5f, NAN, 1.0f };
    const auto columns = waveform_columns(wave, wave, 2);
    EXPECT_EQ(columns[0], (std::pair{ -0.5f, 0.5f }));
    EXPECT_EQ(columns[1], (std::pair{ 0.0f, 1.0f }));
    EXPECT_EQ(waveform_columns({}, {}, 2), (std::vector<std::pair<float, float>>(2, { 0.0f, 0.0f })));
}

} // namespace
} // namespace orvella::dsp
