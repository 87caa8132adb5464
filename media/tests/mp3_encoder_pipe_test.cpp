/*
 * Runs encode_mp3 on generated sines and checks what a child program receives and what the caller
 * gets back. Most tests replace the encoder with shell scripts written into the fixture's
 * temporary folder; the recording script stores its first argument and its standard input beside
 * itself, and the tests read both back once encode_mp3 has returned. Failures are compared by
 * kind, exact text and the state of the output file. The last test runs the program named by
 * ORVELLA_MP3_PROGRAM and decodes its result.
 */
#include <orvella/media/decode_file.hpp>
#include <orvella/media/export_encoding.hpp>

#include "export_encoders.hpp"
#include "mp3_encoder_pipe.hpp"
#include "support/media_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::media {
namespace {

using testing::TempDir;

class Mp3Pipe : public ::testing::Test {
protected:
    // A stand-in encoder that records what crosses the pipe.
    std::filesystem::path script(const std::string& name, const std::string& body) {
        const auto path = dir / name;
        // The temporary stream closes the file at the end of this statement. A script still open
        // for writing could be refused as busy when it is started.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::filesystem::path recorder() {
        // The rate is stored without a newline, so tests can compare it exactly. All input is
        // consumed before the output is printed, so the writer never meets a closed pipe.
        return script("recorder",
                      "d=$(dirname \"$0\")\nprintf '%s' \"$1\" > \"$d/rate\"\ncat > \"$d/input\"\n"
                      "printf 'MP3DATA'");
    }
    std::string read_text(const std::string& name) {
        const auto bytes = testing::read_bytes(dir / name);
        return { bytes.begin(), bytes.end() };
    }
    std::vector<std::int16_t> read_pcm() {
        const auto bytes = testing::read_bytes(dir / "input");
        std::vector<std::int16_t> samples(bytes.size() / 2);
        // Samples are read low byte first: FF 7F gives 32767, and 00 80 gives 0x8000, which the
        // cast turns into -32768.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return samples;
    }
    TempDir dir;
};

TEST_F(Mp3Pipe, ChildReceivesRateAndStereoPcm) {
    struct Case {
        std::uint32_t channels, rate;
        std::uint64_t frames;
        bool dither;
        const char* expect_rate;
        std::uint64_t expect_frames;
    };
    const Case cases[] = {
        { 2, 44100, 1000, false, "44100", 1000 },
        { 2, 32000, 1000, true, "32000", 1000 },
        { 2, 96000, 9600, false, "48000", 4800 }, // brought to 48 kHz first
        { 1, 48000, 1000, false, "48000", 1000 }, // mono: both sides
        { 1, 48000, 1000, true, "48000", 1000 },
        { 6, 48000, 1000, false, "48000", 1000 }, // channels 0 and 1 only
        { 0, 48000, 0, false, "48000", 0 },       // nothing to send
        { 2, 44100, 0, false, "44100", 0 },
    };
    const auto program = recorder();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.channels << " channels at " << c.rate << (c.dither ? " dithered" : ""));
        const auto audio = testing::sine(c.channels, c.rate, c.frames, 440.0, 0.8);
        // Each case starts with fresh noise. The comparison below relies on a second
        // default-constructed DitherNoise giving the same sequence.
        DitherNoise noise;
        auto encoded = encode_mp3(dir / "out.mp3", audio, c.dither ? &noise : nullptr, program);
        ASSERT_TRUE(encoded.ok()) << encoded.error().text();
        EXPECT_EQ(read_text("rate"), c.expect_rate);
        EXPECT_EQ(read_text("out.mp3"), "MP3DATA");
        const auto pcm = read_pcm();
        // Two interleaved samples are expected per frame whatever the source's channel count: 1000
        // mono frames arrive as 2000 samples.
        ASSERT_EQ(pcm.size(), c.expect_frames * 2);
        // After conversion from 96 kHz the sent samples no longer line up with the source, so that
        // case ends with its rate and length.
        if (c.rate != 44100 && c.rate != 48000 && c.rate != 32000)
            continue;
        DitherNoise replay;
        // The draw order is part of what is checked: one dither value per side, left before right.
        // Mono also uses two draws per frame, so its sides may differ when dithered.
        for (std::uint64_t i = 0; i < c.expect_frames; ++i) {
            for (int side = 0; side < 2; ++side) {
                const auto& channel = audio.channels[c.channels == 1 ? 0 : side];
                const float d = c.dither ? replay.next_dither() : 0.0f;
                ASSERT_EQ(pcm[2 * i + side], quantize_sample(channel[i], 16, d)) << "frame " << i;
            }
        }
    }
}

TEST_F(Mp3Pipe, FailuresNameTheirCauseAndLeaveNoFile) {
    std::vector<std::uint8_t> old_file{ 'o', 'l', 'd' };
    // An earlier export already sits at the destination; each failure below must leave its three
    // bytes as they were.
    testing::write_bytes(dir / "out.mp3", old_file);
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::filesystem::path program;
        // The quitter's 480,000 frames make 1,920,000 bytes of 16-bit stereo, far more than a pipe
        // normally buffers, so writing must run into the closed end.
        std::uint64_t frames;
        MediaErrorKind kind;
        std::string text;
    };
    // The first script sends a byte that is not valid UTF-8, with blanks and newlines around its
    // message. The expected text has U+FFFD in its place and the surrounding space trimmed.
    const Case cases[] = {
        { script(
              "complains",
              "cat > /dev/null\nprintf '  Configuration error: no \\377 good\\n\\n' >&2\nexit 1"),
          100, MediaErrorKind::Unsupported,
          "unsupported file: MP3 encoding failed: Configuration error: no \xEF\xBF\xBD good" },
        { script("silent", "cat > /dev/null\nexit 4"), 100, MediaErrorKind::Unsupported,
          "unsupported file: MP3 encoding failed: " },
        // Quits before reading a megabyte of input: the broken pipe is what
        // the export reports, not the child's own message.
        { script("quitter", "echo 'gone' >&2\nexit 1"), 480'000, MediaErrorKind::Io,
          "Broken pipe" },
        { script("killed", "cat > /dev/null\nkill -9 $$"), 100, MediaErrorKind::Unsupported,
          "unsupported file: MP3 encoding failed: " },
        { dir / "missing" / "orvella-mp3", 100, MediaErrorKind::Unsupported,
          "unsupported file: MP3 encoding failed: " + (dir / "missing" / "orvella-mp3").string() +
              ": No such file or directory" },
        { "orvella-mp3", 100, MediaErrorKind::Unsupported,
          "unsupported file: MP3 encoding failed: orvella-mp3: No such file or directory" },
        { dir / "folder", 100, MediaErrorKind::Unsupported,
          "unsupported file: MP3 encoding failed: " + (dir / "folder").string() +
              ": Permission denied" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.string());
        const auto audio = testing::sine(2, 48000, c.frames, 440.0);
        auto encoded = encode_mp3(dir / "out.mp3", audio, nullptr, c.program);
        ASSERT_FALSE(encoded.ok());
        EXPECT_EQ(encoded.error().kind, c.kind);
        EXPECT_EQ(encoded.error().text(), c.text);
        EXPECT_EQ(testing::read_bytes(dir / "out.mp3"), old_file);
    }
}

// Only a regular file beside the running program is started, never one found
// on the search path; without it the export names the bare program.
TEST_F(Mp3Pipe, EncoderIsLookedForBesideTheProgramOnly) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error);
    if (std::filesystem::exists(self.parent_path() / "orvella-mp3"))
        GTEST_SKIP() << "an encoder sits beside the test program";
    EXPECT_EQ(find_mp3_encoder(), std::filesystem::path("orvella-mp3"));

    std::filesystem::create_directory(dir / "bin");
    std::ofstream(dir / "bin" / "orvella-mp3")
        << "#!/bin/sh\ncat > /dev/null\nprintf 'FROM PATH'\n";
    ::chmod((dir / "bin" / "orvella-mp3").c_str(), 0755);
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir / "bin").c_str(), 1);
    auto encoded = encode_export(dir / "mix.mp3", testing::sine(2, 44100, 100, 440.0),
                                 ExportFormat::Mp3, false);
    ::setenv("PATH", old_path.c_str(), 1);
    // PATH is already restored here: a failed ASSERT returns at once and would otherwise leave the
    // changed value to later tests.
    ASSERT_FALSE(encoded.ok());
    EXPECT_EQ(encoded.error().text(),
              "unsupported file: MP3 encoding failed: orvella-mp3: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir / "mix.mp3"));
}

TEST_F(Mp3Pipe, RealEncoderMakesPlayableStereoMp3) {
    const std::filesystem::path program = ORVELLA_MP3_PROGRAM;
    const auto audio = testing::sine(2, 44100, 44100, 440.0, 0.5);
    DitherNoise noise;
    ASSERT_TRUE(encode_mp3(dir / "mix.mp3", audio, &noise, program).ok());
    const auto bytes = testing::read_bytes(dir / "mix.mp3");
    // This must stop the test on a short file, since the next lines index the first two bytes.
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    // The mask drops the lowest bit, which only tells whether a checksum follows, so both 0xFA and
    // 0xFB pass.
    EXPECT_EQ(bytes[1] & 0xFE, 0xFA); // MPEG-1 layer III
    auto decoded = decode_file(dir / "mix.mp3");
    ASSERT_TRUE(decoded.ok()) << decoded.error().text();
    EXPECT_EQ(decoded->channel_count(), 2u);
    EXPECT_EQ(decoded->sample_rate, 44100u);
    // The encoder adds its own start-up delay and pads the last frame.
    EXPECT_GE(decoded->frames, 44100u);
    // An MPEG-1 layer III frame holds 1152 samples, so delay and padding may add up to 3456
    // frames, 47556 in all.
    EXPECT_LE(decoded->frames, 44100u + 3 * 1152);
}

} // namespace
} // namespace orvella::media
