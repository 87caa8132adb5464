/*
 * Checks that uneven channels come out of AudioData::create as equally long ones, and that each
 * kind of MediaError gives its expected wording.
 */
#include <orvella/media/audio_data.hpp>
#include <orvella/media/media_error.hpp>

#include <gtest/gtest.h>

namespace orvella::media {
namespace {

TEST(AudioData, ShorterChannelsArePaddedWithSilence) {
    const auto audio = AudioData::create({ { 1, 2, 3 }, { 1, 2, 3, 4, 5 } }, 48000);
    EXPECT_EQ(audio.frames, 5u);
    EXPECT_EQ(audio.channels[0], (std::vector<float>{ 1, 2, 3, 0, 0 }));
    for (const auto& channel : audio.channels)
        EXPECT_EQ(channel.size(), audio.frames);

    // With no channels there is no longest one to measure, so frames is 0, yet the given rate is
    // kept.
    const auto empty = AudioData::create({}, 44100);
    EXPECT_EQ(empty.frames, 0u);
    EXPECT_EQ(empty.sample_rate, 44100u);
}

TEST(MediaError, TextCarriesTheKindPrefix) {
    struct Case {
        MediaError error;
        const char* text;
    };
    // An I/O error shows the system's message alone, without a prefix; the other three kinds put
    // theirs before the detail.
    const Case cases[] = {
        { MediaError::io(IoError::from_errno(ENOENT)), "No such file or directory" },
        { MediaError::unsupported("no audio track"), "unsupported file: no audio track" },
        { MediaError::decode("no audio decoded"), "decoding failed: no audio decoded" },
        { MediaError::resample("resampling panicked"), "resampling failed: resampling panicked" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.text(), c.text);
}

} // namespace
} // namespace orvella::media
