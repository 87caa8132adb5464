/*
 * Checks resampling by length, alignment and error reporting. Generated sines are converted with
 * resample and held against resampled_length or against a sine made directly at the target rate.
 * The last test takes the path through a file, where load_audio_file decodes a WAV and converts it
 * in one call.
 */
#include <orvella/media/resample.hpp>
#include <orvella/media/wav_writer.hpp>

#include "support/media_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::media {
namespace {

TEST(Resample, LengthFollowsTheSegmentRatio) {
    struct Case {
        std::uint64_t frames;
        std::uint32_t from_hz, to_hz;
        std::uint64_t expect;
    };
    // Lengths round up: 1000 · 48000 / 44100 is about 1088.4 and gives 1089, while whole results
    // such as 2000 and 24 gain nothing.
    const Case cases[] = {
        { 44100, 44100, 48000, 48001 }, // the double ratio lands a hair above 48000
        { 48000, 48000, 44100, 44100 }, { 1000, 44100, 48000, 1089 }, { 1000, 48000, 96000, 2000 },
        { 96000, 96000, 48000, 48000 }, { 1, 8000, 192000, 24 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.frames << " frames " << c.from_hz << " -> " << c.to_hz);
        EXPECT_EQ(resampled_length(c.frames, c.from_hz, c.to_hz), c.expect);
        const auto audio = testing::sine(2, c.from_hz, c.frames, 100.0);
        auto converted = resample(audio, c.to_hz);
        ASSERT_TRUE(converted.ok()) << converted.error().text();
        EXPECT_EQ(converted->frames, c.expect);
        EXPECT_EQ(converted->sample_rate, c.to_hz);
        EXPECT_EQ(converted->channel_count(), 2u);
    }
}

// Output frame 0 must be input frame 0: a clip that starts on a beat must
// still start on it after conversion. A sine converted and a sine generated
// at the target rate must agree sample by sample, from the start.
TEST(Resample, OutputIsAlignedAtFrameZero) {
    for (const auto& [from_hz, to_hz] :
         { std::pair{ 44100u, 48000u }, std::pair{ 48000u, 44100u }, std::pair{ 96000u, 44100u },
           std::pair{ 22050u, 48000u } }) {
        SCOPED_TRACE(::testing::Message() << from_hz << " -> " << to_hz);
        const auto audio = testing::sine(1, from_hz, from_hz, 997.0);
        auto converted = resample(audio, to_hz);
        ASSERT_TRUE(converted.ok());
        // The reference takes its length from the converted record, so both can be indexed
        // together to the end.
        const auto reference = testing::sine(1, to_hz, converted->frames, 997.0);
        double worst = 0;
        // Skip the filter's start-up ripple, but only a few frames of it.
        for (std::uint64_t i = 64; i + 64 < converted->frames; ++i)
            worst = std::max(
                worst, std::abs(double{ converted->channels[0][i] } - reference.channels[0][i]));
        // The limit is tight enough to catch a shift of one frame: at 48 kHz the tone moves 0.13
        // radians per frame, which at amplitude 0.5 gives differences up to about 0.065.
        EXPECT_LT(worst, 1e-3);
    }
}

TEST(Resample, SameRateAndEmptyRecordsAreCopied) {
    const auto audio = testing::sine(2, 44100, 500, 440.0);
    auto same = resample(audio, 44100);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(*same, audio);

    const auto empty = AudioData::create({ {}, {} }, 44100);
    auto moved = resample(empty, 96000);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->frames, 0u);
    EXPECT_EQ(moved->channel_count(), 2u);
    // Even with no frames to convert, the record must carry the new rate.
    EXPECT_EQ(moved->sample_rate, 96000u);
}

TEST(Resample, ZeroRateIsAResampleError) {
    for (const auto& [from_hz, to_hz] : { std::pair{ 44100u, 0u }, std::pair{ 0u, 48000u } }) {
        auto audio = testing::sine(1, 44100, 100, 440.0);
        // The rate is overwritten after the sine is made, because generating it at a rate of 0
        // would divide by zero.
        audio.sample_rate = from_hz;
        auto converted = resample(audio, to_hz);
        ASSERT_FALSE(converted.ok());
        EXPECT_EQ(converted.error().kind, MediaErrorKind::Resample);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(converted.error().text().rfind("resampling failed: ", 0), 0u);
    }
}

TEST(Resample, LoadAudioFileDecodesThenConverts) {
    testing::TempDir dir;
    ASSERT_TRUE(write_wav_f32(dir / "tone.wav", testing::sine(2, 44100, 44100, 440.0)).ok());
    auto loaded = load_audio_file(dir / "tone.wav", 48000);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    // The length matches the first case of the length test, so loading follows the same rounding
    // as resample.
    EXPECT_EQ(loaded->frames, 48001u);
    EXPECT_EQ(loaded->sample_rate, 48000u);

    auto missing = load_audio_file(dir / "missing.wav", 48000);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, MediaErrorKind::Io);
}

} // namespace
} // namespace orvella::media
