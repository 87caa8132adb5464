/*
 * Checks the encoder through its public functions alone: rate text parsing, refusal of settings,
 * and the bytes of the stream it returns. The stream tests pass their rate through
 * `program_config` and encode generated samples. `frames_of` then reads the result header by
 * header, using each computed frame length to find the next header. A wrong length, stray bytes or
 * a cut last frame therefore shows up as a failed expectation.
 */
#include "mp3_encoder.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::mp3 {
namespace {

TEST(RateArgument, AcceptsPlainDecimalOnly) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> expect;
    };
    // The pair 4294967295 and 4294967296 sits on either side of the 32-bit limit, so a value that
    // wrapped round to 0 would be caught. Leading zeros do not change the value.
    const Case cases[] = {
        { "44100", 44100u },           { "+44100", 44100u },        { "0", 0u },
        { "4294967295", 4294967295u }, { "00048000", 48000u },      { "4294967296", std::nullopt },
        { "-44100", std::nullopt },    { "44100Hz", std::nullopt }, { "", std::nullopt },
        { "+", std::nullopt },         { " 44100", std::nullopt },  { "44100 ", std::nullopt },
        { "++1", std::nullopt },       { "4.41e4", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_rate_argument(c.text), c.expect);
    }
}

// Only the three MPEG-1 rates have a 320 kbit/s mode. The refusals fall into two kinds: rates MPEG
// audio does not know (0, 96000), and known lower rates whose version stops at a smaller bit rate.
TEST(Mp3Encoder, RefusesRatesWithoutA320kbitMode) {
    struct Case {
        std::uint32_t rate;
        const char* text; // nullptr: accepted
    };
    const Case cases[] = {
        { 44100, nullptr },
        { 48000, nullptr },
        { 32000, nullptr },
        { 0, "Configuration error: Unsupported sample rate: 0 Hz" },
        { 96000, "Configuration error: Unsupported sample rate: 96000 Hz" },
        { 22050, "Configuration error: Incompatible sample rate (22050 Hz) and bitrate (320 kbps) "
                 "combination: "
                 "MPEG-2 (22050Hz) only supports bitrates up to 160 kbps" },
        { 16000, "Configuration error: Incompatible sample rate (16000 Hz) and bitrate (320 kbps) "
                 "combination: "
                 "MPEG-2 (16000Hz) only supports bitrates up to 160 kbps" },
        { 11025, "Configuration error: Incompatible sample rate (11025 Hz) and bitrate (320 kbps) "
                 "combination: "
                 "MPEG-2.5 (11025Hz) only supports bitrates up to 64 kbps" },
    };
    // Exactly one full frame for two channels, so a refusal here can come from the settings only
    // and not from missing input.
    const std::vector<std::int16_t> pcm(2 * 1152, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        auto stream = encode_mp3_stream(program_config(c.rate), pcm);
        if (!c.text) {
            EXPECT_TRUE(stream.ok());
        } else {
            ASSERT_FALSE(stream.ok());
            EXPECT_EQ(stream.error(), c.text);
        }
    }
    // Settings are checked before the input.
    auto both = encode_mp3_stream(program_config(96000), {});
    ASSERT_FALSE(both.ok());
    EXPECT_EQ(both.error(), "Configuration error: Unsupported sample rate: 96000 Hz");
    // With a valid rate the same empty input gets past the settings check and reaches the input
    // check.
    auto empty = encode_mp3_stream(program_config(44100), {});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "Input data error: Empty input data provided");
}

// The fields of one four-byte frame header as raw codes, not as decoded values, plus the frame's
// whole length in bytes, header included.
struct FrameHeader {
    int version_bits, layer_bits, bitrate_index, rate_index, mode, copyright, original, emphasis;
    std::size_t length;
};

// Walks the stream frame by frame; every byte must belong to a frame.
std::vector<FrameHeader> frames_of(const std::vector<std::uint8_t>& stream, std::uint32_t rate) {
    std::vector<FrameHeader> frames;
    std::size_t at = 0;
    // A tail of one to three bytes cannot hold a header; it ends the loop and is caught by the
    // size comparison below.
    while (at + 4 <= stream.size()) {
        const std::uint8_t* h = stream.data() + at;
        EXPECT_EQ(h[0], 0xFF) << "at " << at;
        EXPECT_EQ(h[1] & 0xE0, 0xE0) << "at " << at;
        // The expectations above do not stop the walk, and without the sync byte the length would
        // be meaningless.
        if (h[0] != 0xFF)
            break;
        // The second byte 0xFB, for example, gives version bits 3 and layer bits 1.
        FrameHeader f{ (h[1] >> 3) & 3, (h[1] >> 1) & 3, h[2] >> 4,
                       (h[2] >> 2) & 3, h[3] >> 6,       (h[3] >> 3) & 1,
                       (h[3] >> 2) & 1, h[3] & 3,        0 };
        const int padding = (h[2] >> 1) & 1;
        // 1152 samples are 144 bytes per bit of rate ratio. At 44100 Hz the division gives 1044,
        // and the padding bit makes some frames 1045; 48000 Hz gives 960 and 32000 Hz gives 1440.
        f.length = 144 * 320000 / rate + static_cast<std::size_t>(padding);
        frames.push_back(f);
        at += f.length;
    }
    // A last frame cut short makes `at` overshoot the size, so this catches missing bytes as well
    // as extra ones.
    EXPECT_EQ(at, stream.size());
    return frames;
}

TEST(Mp3Encoder, FramesAre320kbitPlainStereoMpeg1) {
    for (const std::uint32_t rate : { 32000u, 44100u, 48000u }) {
        SCOPED_TRACE(rate);
        // Half a second: `rate` values in all, shared by two channels.
        std::vector<std::int16_t> pcm(2 * rate / 2);
        // `i / 2` is the position in time and `i % 2` the channel. The right channel runs at 1.3
        // times the left one's frequency, so the two differ.
        for (std::size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<std::int16_t>(
                8000 * std::sin(0.01 * static_cast<double>(i / 2) * (i % 2 ? 1.3 : 1.0)));
        auto stream = encode_mp3_stream(program_config(rate), pcm);
        ASSERT_TRUE(stream.ok()) << stream.error();
        const auto frames = frames_of(*stream, rate);
        ASSERT_FALSE(frames.empty());
        // The MPEG-1 header codes for the rates are not in ascending order: 0 is 44100, 1 is 48000
        // and 2 is 32000.
        const int rate_index = rate == 44100 ? 0 : rate == 48000 ? 1 : 2;
        for (const auto& f : frames) {
            EXPECT_EQ(f.version_bits, 3);   // MPEG-1
            EXPECT_EQ(f.layer_bits, 1);     // layer III
            EXPECT_EQ(f.bitrate_index, 14); // 320 kbit/s
            EXPECT_EQ(f.rate_index, rate_index);
            EXPECT_EQ(f.mode, 0); // stereo, not joint
            EXPECT_EQ(f.copyright, 0);
            EXPECT_EQ(f.original, 1);
            EXPECT_EQ(f.emphasis, 0);
        }
    }
}

TEST(Mp3Encoder, ShortInputsAreCompletedWithSilence) {
    // One stereo sample, and one lone left sample: a frame or two (the
    // encoder's start-up delay), never an error.
    for (const std::vector<std::int16_t>& pcm :
         { std::vector<std::int16_t>{ 1000, -1000 }, std::vector<std::int16_t>{ 1000 } }) {
        auto stream = encode_mp3_stream(program_config(44100), pcm);
        ASSERT_TRUE(stream.ok());
        const auto frames = frames_of(*stream, 44100);
        EXPECT_GE(frames.size(), 1u);
        EXPECT_LE(frames.size(), 2u);
    }
    // The low byte comes first: 0x01, 0x80 is 0x8001, which is -32767 as a signed sample. The lone
    // 0xFF makes no sample.
    EXPECT_EQ(samples_from_bytes(std::vector<std::uint8_t>{ 0x01, 0x80, 0xFF }),
              (std::vector<std::int16_t>{ -32767 }));
}

} // namespace
} // namespace orvella::mp3
