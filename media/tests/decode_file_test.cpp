/*
 * Runs decode_file on real files in a temporary directory and compares the result by exact sample,
 * by level or by error text. Fixtures come from WavWriter, where the samples are known, or from
 * the ffmpeg program, which re-encodes them or makes noise and video. Tests on the DecodeFile
 * fixture are skipped where ffmpeg is absent, while the plain TEST cases need only the writer.
 * Lossless results are expected as the integer code divided by half the code range, so 16-bit
 * values are divided by 32768. The read-error test swaps a process-wide read function and steers
 * it through g_bad_from, so it has to put the old function back.
 */
#include <orvella/media/decode_file.hpp>
#include <orvella/media/wav_writer.hpp>
#include <orvella/testing/log_capture.hpp>

#include "decode_read.hpp"
#include "support/media_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace orvella::media {
namespace {

using testing::TempDir;

constexpr std::uint32_t k_rate = 44100;
// Half a second at k_rate. The frame limits in FileCutShortKeepsWhatWasDecoded rest on this too:
// its noise is made with d=0.5 at 44100 Hz, which is the same 22050 frames.
constexpr std::uint64_t k_frames = 22050;

// A 16-bit PCM file with known integers, written by our own writer, so the
// decoded values can be checked exactly.
std::vector<std::vector<std::int16_t>> write_pcm16(const std::filesystem::path& path,
                                                   std::uint16_t channels, std::uint64_t frames,
                                                   std::uint32_t rate = k_rate) {
    std::vector<std::vector<std::int16_t>> values(channels, std::vector<std::int16_t>(frames));
    auto writer = WavWriter::create(path, channels, rate, k_wav_format_pcm, 16);
    // EXPECT, not ASSERT, here and below: an ASSERT returns without a value, which does not
    // compile in a function that has a result.
    EXPECT_TRUE(writer.ok());
    for (std::uint64_t i = 0; i < frames; ++i) {
        for (std::uint16_t c = 0; c < channels; ++c) {
            // At 44100 Hz the 441 Hz tone repeats every 100 frames. Adding c radians shifts each
            // channel against the others, so swapped channels would show up in an exact
            // comparison.
            const double phase = 2.0 * M_PI * 441.0 * static_cast<double>(i) / rate + c;
            // The peak of 16000 is about 0.49 of full scale, so the cast never overflows and the
            // tone's level is about 0.35 as an RMS value.
            values[c][i] = static_cast<std::int16_t>(std::lround(16000.0 * std::sin(phase)));
            EXPECT_TRUE(writer->write_int_sample(values[c][i]).ok());
        }
        writer->end_frame();
    }
    // finish takes the writer as an rvalue, so this is its last use; callers read the file only
    // after it.
    EXPECT_TRUE(std::move(*writer).finish().ok());
    return values;
}

// Runs ffmpeg without reading the terminal (-nostdin) and overwriting the target (-y). True means
// that it exited with 0.
bool convert(const std::filesystem::path& from, const std::filesystem::path& to,
             const std::vector<std::string>& codec) {
    std::vector<std::string> args{ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel",
                                   "error",  "-y",       "-i",           from.string() };
    // The codec options must stand between input and output: ffmpeg applies options to the next
    // file named, so before "-i" they would describe the input instead.
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(to.string());
    return testing::run_quietly(args) == 0;
}

// Root mean square, summed in double so that thousands of small squares do not lose precision. An
// empty channel gives 0 instead of a division by zero.
double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float x : samples)
        sum += double{ x } * x;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

class DecodeFile : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the bodies need no check of their
    // own.
    void SetUp() override {
        if (!testing::have_program("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is needed to make fixtures";
    }
    TempDir dir;
};

bool codec_library_loaded() {
    // The callback sees every loaded shared object in turn. Its first non-zero result ends the
    // walk and becomes the result of dl_iterate_phdr; 0 means that no name matched.
    return dl_iterate_phdr(
               [](dl_phdr_info* info, std::size_t, void*) {
                   return info->dlpi_name && std::strstr(info->dlpi_name, "libavcodec.so") ? 1 : 0;
               },
               nullptr) != 0;
}

// A program that never decodes (a render of WAV files, the measure tool)
// must not pay for loading the decoding libraries at its start. Checked in
// a process of its own: another test in this one may have decoded already.
TEST(DecodeLibraries, AreLoadedByTheFirstDecodingAndNotBefore) {
    // The variable tells the two runs apart. Without it, the test starts its own binary again with
    // the variable set and judges only the exit code; the child finds it set and does the real
    // checks. If the child did not see it, each process would start another.
    if (!std::getenv("ORVELLA_FRESH_DECODE_PROCESS")) {
        // The link is resolved here because /proc/self/exe, handed over as it is, would mean the
        // env program by the time env opens it. The filter has to follow the test's name when that
        // changes, since a filter that matches nothing runs no test.
        EXPECT_EQ(testing::run_quietly({ "env", "ORVELLA_FRESH_DECODE_PROCESS=1",
                                         std::filesystem::read_symlink("/proc/self/exe").string(),
                                         "--gtest_filter=DecodeLibraries.AreLoadedByTheFirstDecodingAndNotBefore" }),
                  0);
        return;
    }
    EXPECT_FALSE(codec_library_loaded());
    TempDir dir;
    write_pcm16(dir / "tone.wav", 1, 100);
    auto audio = decode_file(dir / "tone.wav");
    ASSERT_TRUE(audio.ok()) << audio.error().text();
    EXPECT_EQ(audio->frames, 100u);
    EXPECT_TRUE(codec_library_loaded());
}

TEST_F(DecodeFile, MonoPcm16GivesExactValuesAndRate) {
    // A rate other than k_rate, so that a decoder that assumed 44100 would be caught.
    const auto values = write_pcm16(dir / "mono.wav", 1, 1000, 22050);
    auto audio = decode_file(dir / "mono.wav");
    ASSERT_TRUE(audio.ok()) << audio.error().text();
    ASSERT_EQ(audio->channel_count(), 1u);
    EXPECT_EQ(audio->frames, 1000u);
    EXPECT_EQ(audio->sample_rate, 22050u);
    // Exact equality is right here: a 16-bit integer fits a float's 24-bit significand, and
    // dividing by a power of two changes only the exponent.
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(audio->channels[0][i], values[0][i] / 32768.0f) << i;
}

// Every container and codec a musician is likely to drop in, made from one
// 16-bit stereo source. Lossless ones must give the source exactly; lossy ones
// the right shape and level.
TEST_F(DecodeFile, ContainersAndCodecs) {
    struct Case {
        const char* file;
        std::vector<std::string> codec;
        // Whether the codec keeps every 16-bit code. The 8-bit, A-law and mu-law files are not
        // lossless for this source although their frame count is exact.
        bool exact;
        std::uint32_t rate;
        double tolerance_frames; // lossy codecs may keep priming or padding
    };
    // A tolerance of 0 demands the exact frame count. The Opus rows expect 48000 because Opus
    // decodes at that rate whatever the source had.
    const Case cases[] = {
        { "s24.wav", { "-c:a", "pcm_s24le" }, true, k_rate, 0 },
        { "s32.wav", { "-c:a", "pcm_s32le" }, true, k_rate, 0 },
        { "f32.wav", { "-c:a", "pcm_f32le" }, true, k_rate, 0 },
        { "f64.wav", { "-c:a", "pcm_f64le" }, true, k_rate, 0 },
        { "u8.wav", { "-c:a", "pcm_u8" }, false, k_rate, 0 },
        { "alaw.wav", { "-c:a", "pcm_alaw" }, false, k_rate, 0 },
        { "mulaw.wav", { "-c:a", "pcm_mulaw" }, false, k_rate, 0 },
        { "msadpcm.wav", { "-c:a", "adpcm_ms" }, false, k_rate, 1024 },
        { "imaadpcm.wav", { "-c:a", "adpcm_ima_wav" }, false, k_rate, 1024 },
        { "be.aiff", { "-c:a", "pcm_s16be" }, true, k_rate, 0 },
        { "float.aifc", { "-c:a", "pcm_f32be" }, true, k_rate, 0 },
        { "le.caf", { "-c:a", "pcm_s16le" }, true, k_rate, 0 },
        { "lossless.flac", { "-c:a", "flac" }, true, k_rate, 0 },
        { "apple.m4a", { "-c:a", "alac" }, true, k_rate, 0 },
        { "pcm.mka", { "-c:a", "pcm_s16le" }, true, k_rate, 0 },
        { "lossy.mp3", { "-c:a", "libmp3lame", "-b:a", "192k" }, false, k_rate, 1152 },
        { "layer2.mp2", { "-c:a", "mp2", "-b:a", "192k" }, false, k_rate, 1152 },
        { "vorbis.ogg", { "-c:a", "libvorbis" }, false, k_rate, 1024 },
        { "voice.opus", { "-c:a", "libopus" }, false, 48000, 1024 },
        { "aac.m4a", { "-c:a", "aac" }, false, k_rate, 2048 },
        { "stream.aac", { "-c:a", "aac", "-f", "adts" }, false, k_rate, 2048 },
        { "opus.webm", { "-c:a", "libopus" }, false, 48000, 1024 },
    };
    const auto source = write_pcm16(dir / "source.wav", 2, k_frames);
    std::vector<float> source_left(k_frames);
    for (std::size_t i = 0; i < k_frames; ++i)
        source_left[i] = source[0][i] / 32768.0f;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = dir / c.file;
        ASSERT_TRUE(convert(dir / "source.wav", path, c.codec));
        auto audio = decode_file(path);
        ASSERT_TRUE(audio.ok()) << audio.error().text();
        EXPECT_EQ(audio->channel_count(), 2u);
        EXPECT_EQ(audio->sample_rate, c.rate);
        // The length is scaled to the decoded rate: for Opus, 22050 * 48000 / 44100 = 24000
        // frames.
        const double expected_frames = static_cast<double>(k_frames) * c.rate / k_rate;
        EXPECT_NEAR(static_cast<double>(audio->frames), expected_frames, c.tolerance_frames);
        if (c.exact) {
            for (std::uint16_t ch = 0; ch < 2; ++ch) {
                for (std::size_t i = 0; i < k_frames; ++i)
                    ASSERT_EQ(audio->channels[ch][i], source[ch][i] / 32768.0f)
                        << "channel " << ch << " frame " << i;
            }
        } else {
            // Lossy samples cannot be compared one by one, as the codec may also shift them in
            // time, so only the left channel's level is checked, to within 5 percent.
            EXPECT_NEAR(rms(audio->channels[0]), rms(source_left), 0.05 * rms(source_left));
        }
    }
}

// Interleaved files of every width our writer makes, with a different ramp
// in every channel: each channel gets exactly its own samples, however many
// channels share a frame.
TEST(DecodePacked, EveryChannelGetsItsOwnSamples) {
    struct Case {
        std::uint16_t channels, tag, bits;
    };
    const Case cases[] = {
        { 1, k_wav_format_pcm, 16 },   { 2, k_wav_format_pcm, 16 },  { 3, k_wav_format_pcm, 16 },
        { 6, k_wav_format_pcm, 16 },   { 2, k_wav_format_pcm, 24 },  { 5, k_wav_format_pcm, 24 },
        { 2, k_wav_format_pcm, 32 },   { 1, k_wav_format_pcm, 8 },   { 2, k_wav_format_pcm, 8 },
        { 1, k_wav_format_float, 32 }, { 2, k_wav_format_float, 32 }, { 4, k_wav_format_float, 32 },
    };
    constexpr std::size_t k_count = 10'007; // several decoder buffers and a short last one
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.bits << " bits, tag " << c.tag);
        // Integer codes of the file's width, never the same in two channels
        // of one frame, and what each decodes to.
        const std::int64_t span = std::int64_t{ 1 } << std::min<int>(c.bits, 24);
        // Steps through the codes of the width with a fixed offset between channels. For 16 bits,
        // frame 0 of channel 1 gives 104729 % 65536 = 39193, less 32768 = 6425. 8-bit codes stay
        // in 0..255 because WAV stores that width unsigned; the wider ones are centred on zero.
        auto code = [&](std::size_t i, std::size_t ch) {
            const auto v = static_cast<std::int64_t>((i * 7919 + ch * 104729) % static_cast<std::uint64_t>(span));
            return c.bits == 8 ? v : v - span / 2;
        };
        // The value that a code must decode to. Codes never have more than 24 significant bits, so
        // a float holds each result exactly and the comparison at the end can demand equality.
        auto expect = [&](std::int64_t v) -> float {
            if (c.tag == k_wav_format_float)
                return static_cast<float>(v) / static_cast<float>(span);
            // Unsigned 8-bit has its zero at 128: code 0 gives -1, 128 gives 0 and 255 gives
            // 127/128.
            if (c.bits == 8)
                return static_cast<float>(v) / 128.0f - 1.0f;
            // Wider codes sit in the top bits of the sample, as a file's full scale.
            const int shift = c.bits - std::min<int>(c.bits, 24);
            // For 32 bits the shift is 8, so v * 256 / 2^31 is v / 2^23, the same value that a
            // 24-bit file gives. Multiplying instead of shifting keeps negative codes well
            // defined.
            return static_cast<float>(static_cast<double>(v * (std::int64_t{ 1 } << shift)) /
                                      std::ldexp(1.0, c.bits - 1));
        };
        const auto path = dir / "packed.wav";
        auto writer = WavWriter::create(path, c.channels, k_rate, c.tag, c.bits);
        ASSERT_TRUE(writer.ok());
        for (std::size_t i = 0; i < k_count; ++i) {
            for (std::size_t ch = 0; ch < c.channels; ++ch) {
                const std::int64_t v = code(i, ch);
                const int shift = c.bits - std::min<int>(c.bits, 24);
                // Float files take the expected value itself; integer files take the code moved up
                // by the same shift that expect uses. The two shifts must stay equal or the 32-bit
                // case fails.
                ASSERT_TRUE((c.tag == k_wav_format_float
                                 ? writer->write_float_sample(expect(v))
                                 : writer->write_int_sample(static_cast<std::int32_t>(v * (std::int64_t{ 1 } << shift))))
                                .ok());
            }
            writer->end_frame();
        }
        ASSERT_TRUE(std::move(*writer).finish().ok());

        // All cases share one path, so each file has to be decoded before the next case overwrites
        // it.
        auto audio = decode_file(path);
        ASSERT_TRUE(audio.ok()) << audio.error().text();
        ASSERT_EQ(audio->channel_count(), c.channels);
        ASSERT_EQ(audio->frames, k_count);
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            for (std::size_t i = 0; i < k_count; ++i)
                ASSERT_EQ(audio->channels[ch][i], expect(code(i, ch))) << "channel " << ch << " frame " << i;
    }
}

// A WAV header that calls its data 16-bit PCM while the data is MP3: the
// reader's look at the first packets still finds the MP3 and decodes it,
// instead of playing the compressed bytes as noise.
TEST_F(DecodeFile, Mp3DataUnderAPcmWavHeaderIsDecodedAsMp3) {
    const auto source = write_pcm16(dir / "source.wav", 2, k_frames);
    ASSERT_TRUE(convert(dir / "source.wav", dir / "inner.mp3", { "-c:a", "libmp3lame", "-b:a", "192k" }));
    const auto mp3 = testing::read_bytes(dir / "inner.mp3");
    // The header, then the MP3 bytes as its data.
    std::vector<std::uint8_t> wav(44 + mp3.size());
    // Stores a 32-bit value with its low byte first, as RIFF requires.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    std::memcpy(wav.data(), "RIFF", 4);
    // The RIFF size counts all that follows this field: the 44-byte header less its first 8 bytes,
    // plus the data.
    put32(4, static_cast<std::uint32_t>(36 + mp3.size()));
    std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    // Two 16-bit fields in one call: the low half lands first, so the bytes are 01 00 02 00. The
    // write at offset 32 uses the same packing.
    put32(20, 1 | (2u << 16));    // PCM, two channels
    put32(24, k_rate);
    // Bytes per second: the rate times the 4 bytes of a stereo 16-bit frame.
    put32(28, k_rate * 4);
    put32(32, 4 | (16u << 16));   // block align 4, 16 bits
    std::memcpy(wav.data() + 36, "data", 4);
    put32(40, static_cast<std::uint32_t>(mp3.size()));
    std::copy(mp3.begin(), mp3.end(), wav.begin() + 44);
    testing::write_bytes(dir / "disguised.wav", wav);

    // Half a second at 192 kbit/s is about 12000 bytes, or only some 3000 frames if taken as PCM,
    // far from the 22050 expected below.
    auto audio = decode_file(dir / "disguised.wav");
    ASSERT_TRUE(audio.ok()) << audio.error().text();
    EXPECT_EQ(audio->channel_count(), 2u);
    // As PCM the bytes would give a quarter of their count in frames.
    EXPECT_NEAR(static_cast<double>(audio->frames), static_cast<double>(k_frames), 2 * 1152.0);
    // The level of the tone, give or take the codec's loss and padding;
    // the compressed bytes read as PCM would be noise far louder.
    std::vector<float> source_left(k_frames);
    for (std::size_t i = 0; i < k_frames; ++i)
        source_left[i] = source[0][i] / 32768.0f;
    // The margin is wider than for plain MP3 files because padding counts into the level: 2304
    // silent frames after 22050 would lower it by about 5 percent.
    EXPECT_NEAR(rms(audio->channels[0]), rms(source_left), 0.15 * rms(source_left));
}

TEST_F(DecodeFile, ContentDecidesOverExtension) {
    write_pcm16(dir / "source.wav", 2, k_frames);
    ASSERT_TRUE(convert(dir / "source.wav", dir / "real.flac", { "-c:a", "flac" }));
    // A misleading extension, none, a name that is only a leading dot and a word, and one whose
    // bytes are not valid UTF-8. The names must differ, since copy_file throws when its target
    // exists.
    for (const char* name : { "named.wav", "no_extension", ".hidden", "odd.\xff\xfe" }) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(dir / "real.flac", dir / name);
        auto audio = decode_file(dir / name);
        ASSERT_TRUE(audio.ok()) << audio.error().text();
        EXPECT_EQ(audio->frames, k_frames);
    }
}

TEST_F(DecodeFile, FilesThatCannotBeReadGiveTheirKindOfError) {
    testing::write_bytes(dir / "empty.wav", {});
    testing::write_bytes(dir / "noise.bin", std::vector<std::uint8_t>(4096, 0x5a));
    // A playlist must never be followed, even to a file that exists.
    write_pcm16(dir / "target.wav", 1, 100);
    // Both lists point to a real WAV by its full path, so a decoder that followed them would
    // succeed and fail the test.
    const std::string playlist = "#EXTM3U\n#EXTINF:1,\n" + (dir / "target.wav").string() + "\n";
    testing::write_bytes(dir / "list.m3u8", { playlist.begin(), playlist.end() });
    const std::string concat =
        "ffconcat version 1.0\nfile '" + (dir / "target.wav").string() + "'\n";
    testing::write_bytes(dir / "list.ffconcat", { concat.begin(), concat.end() });

    struct Case {
        std::filesystem::path path;
        MediaErrorKind kind;
        std::string text_start;
    };
    // The string with the NUL is built with its length of 12; taken as a plain literal it would
    // end at "bad" and test something else.
    const Case cases[] = {
        { dir / "missing.wav", MediaErrorKind::Io, "No such file or directory" },
        { dir / "empty.wav", MediaErrorKind::Unsupported, "unsupported file: " },
        { dir / "noise.bin", MediaErrorKind::Unsupported, "unsupported file: " },
        { dir / "list.m3u8", MediaErrorKind::Unsupported, "unsupported file: " },
        { dir / "list.ffconcat", MediaErrorKind::Unsupported, "unsupported file: " },
        { std::filesystem::path(std::string("bad\0name.wav", 12)), MediaErrorKind::Io,
          "file name contained an unexpected NUL byte" },
        { dir.path(), MediaErrorKind::Io, "not a regular file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto audio = decode_file(c.path);
        ASSERT_FALSE(audio.ok());
        EXPECT_EQ(audio.error().kind, c.kind);
        // rfind with position 0 can match only at the start, so this reads as "the text starts
        // with text_start".
        EXPECT_EQ(audio.error().text().rfind(c.text_start, 0), 0u) << audio.error().text();
        // The bare prefix has 18 characters, so an unsupported file must also give a reason after
        // it. The directory's "not a regular file" is 18 long as well and must be followed by
        // more.
        EXPECT_GT(audio.error().text().size(), std::string("unsupported file: ").size());
    }
}

TEST_F(DecodeFile, VideoFilesGiveTheirAudioTrackOrSayThereIsNone) {
    const auto video_only = dir / "video.mkv";
    ASSERT_EQ(testing::run_quietly({ "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi",
                                     "-i", "testsrc=size=32x32:rate=5", "-t", "1", "-c:v", "mpeg4",
                                     video_only.string() }),
              0);
    // The container itself is readable, so the refusal has to come from finding no audio in it,
    // with exactly this text.
    auto none = decode_file(video_only);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(), "unsupported file: no audio track");

    const auto with_audio = dir / "clip.mp4";
    ASSERT_EQ(testing::run_quietly({ "ffmpeg",
                                     "-nostdin",
                                     "-loglevel",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=32x32:rate=5",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=300:sample_rate=32000",
                                     "-t",
                                     "1",
                                     "-c:v",
                                     "mpeg4",
                                     "-c:a",
                                     "alac",
                                     "-ac",
                                     "1",
                                     with_audio.string() }),
              0);
    // ALAC is lossless and the clip lasts one second, so its length is exactly 32000 frames; the
    // video track beside it must not get in the way.
    auto audio = decode_file(with_audio);
    ASSERT_TRUE(audio.ok()) << audio.error().text();
    EXPECT_EQ(audio->channel_count(), 1u);
    EXPECT_EQ(audio->sample_rate, 32000u);
    EXPECT_EQ(audio->frames, 32000u);
}

TEST_F(DecodeFile, FileCutShortKeepsWhatWasDecoded) {
    // Noise, so that the compressed files are mostly audio, not headers.
    ASSERT_EQ(testing::run_quietly({ "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi",
                                     "-i", "anoisesrc=d=0.5:c=pink:r=44100:a=0.5", "-ac", "2",
                                     "-c:a", "pcm_s16le", (dir / "source.wav").string() }),
              0);
    ASSERT_TRUE(convert(dir / "source.wav", dir / "whole.flac", { "-c:a", "flac" }));
    ASSERT_TRUE(convert(dir / "source.wav", dir / "whole.mp3", { "-c:a", "libmp3lame" }));
    for (const char* name : { "source.wav", "whole.flac", "whole.mp3" }) {
        SCOPED_TRACE(name);
        auto bytes = testing::read_bytes(dir / name);
        bytes.resize(bytes.size() * 3 / 4 + 1); // mid-frame, mid-packet
        testing::write_bytes(dir / "cut", bytes);
        auto audio = decode_file(dir / "cut");
        ASSERT_TRUE(audio.ok()) << audio.error().text();
        // The cut keeps about three quarters, some 16500 of 22050 frames. The limits are 5512 and
        // 19293: low enough for a decoder that drops the damaged end, and below the full length,
        // to show that the cut took effect.
        EXPECT_GT(audio->frames, k_frames / 4);
        EXPECT_LT(audio->frames, k_frames * 7 / 8);
    }
}

// Reads that reach `g_bad_from` bytes into the file fail with EIO, as a bad
// sector or a vanished network share would.
std::int64_t g_bad_from = 0;

// Stands in for read during decoding. It takes the position from the descriptor itself, so seeks
// by the decoder need no tracking. With g_bad_from at 1000, a read of 4096 bytes at 900 returns
// 100, and the next one fails.
ssize_t read_failing_past_offset(int fd, void* buffer, std::size_t size) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // A descriptor without a position counts as failing too. Past this check the difference below
    // is positive, so a result of 0 still means the real end of the file.
    if (at < 0 || at >= g_bad_from) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, buffer, std::min<std::size_t>(size, static_cast<std::size_t>(g_bad_from - at)));
}

TEST_F(DecodeFile, ReadErrorInTheMiddleFailsAndGivesNoAudio) {
    ASSERT_EQ(testing::run_quietly({ "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi",
                                     "-i", "anoisesrc=d=2:c=pink:r=44100:a=0.5", "-ac", "2",
                                     "-c:a", "pcm_s16le", (dir / "source.wav").string() }),
              0);
    ASSERT_TRUE(convert(dir / "source.wav", dir / "whole.flac", { "-c:a", "flac" }));
    ASSERT_TRUE(convert(dir / "source.wav", dir / "whole.mp3", { "-c:a", "libmp3lame" }));
    struct Case {
        const char* name;
        double bad_from; ///< where the bad bytes start, as a share of the file
    };
    const Case cases[] = {
        { "source.wav", 0.5 }, { "source.wav", 0.9 }, { "whole.flac", 0.5 },
        { "whole.mp3", 0.5 },  { "whole.mp3", 0.9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " bad from " + std::to_string(c.bad_from));
        // The whole file decodes when nothing fails.
        const auto size = static_cast<double>(std::filesystem::file_size(dir / c.name));
        // With this limit the replacement never fails, so the first decoding proves that the file
        // and the replacement work and that only the lowered limit causes the error.
        g_bad_from = INT64_MAX;
        const auto old = detail::exchange_decode_read(read_failing_past_offset);
        auto whole = decode_file(dir / c.name);
        g_bad_from = static_cast<std::int64_t>(size * c.bad_from);
        auto audio = decode_file(dir / c.name);
        // Put back before the first ASSERT: a failing one leaves the test at once, and the later
        // tests would then decode through the failing reader.
        detail::exchange_decode_read(old);
        ASSERT_TRUE(whole.ok()) << whole.error().text();
        // Unlike a file that simply ends early, which keeps its audio, a read error must give
        // none. The message reads audio->frames only when the check fails, that is, when there is
        // audio.
        ASSERT_FALSE(audio.ok()) << "a clip of " << audio->frames << " frames instead of "
                                 << whole->frames;
        EXPECT_EQ(audio.error().kind, MediaErrorKind::Decode) << audio.error().text();
    }
}

TEST_F(DecodeFile, CorruptPacketsAreSkippedAndLogged) {
    // Set up before any decoding; it gathers records for the whole test, so later counts include
    // the earlier ones.
    log::testing::LogCapture log("orvella_media::decode");

    write_pcm16(dir / "source.wav", 1, k_frames);
    ASSERT_TRUE(convert(dir / "source.wav", dir / "adpcm.wav", { "-c:a", "adpcm_ms" }));
    auto bytes = testing::read_bytes(dir / "adpcm.wav");
    // Walks the RIFF chunks from offset 12, after "RIFF", the size and "WAVE": each has a 4-byte
    // name, a 4-byte size and its payload. The result is where the payload of "data" starts, or 0
    // if there is none.
    const std::size_t data = [&] {
        for (std::size_t i = 12; i + 8 < bytes.size(); i += 8 + testing::u32_le(bytes, i + 4))
            if (std::equal(bytes.begin() + i, bytes.begin() + i + 4, "data"))
                return i + 8;
        return std::size_t{ 0 };
    }();
    ASSERT_GT(data, 0u);
    // Block align sits 12 bytes into the format chunk's payload: 12 + 8 + 12 = 32 when that chunk
    // comes first.
    const std::uint16_t block_align = testing::u16_le(bytes, 32);
    // Rounded up, so that a short last block counts and is damaged as well.
    const std::size_t blocks = (bytes.size() - data + block_align - 1) / block_align;

    // First only the second block is damaged, then every one: the predictor
    // index in each block header is out of range.
    auto damaged = bytes;
    // The file is mono, so a block starts with its single predictor index, and this one byte is
    // enough to spoil the block.
    damaged[data + block_align] = 0xFF;
    testing::write_bytes(dir / "one_bad.wav", damaged);
    auto partly = decode_file(dir / "one_bad.wav");
    ASSERT_TRUE(partly.ok()) << partly.error().text();
    EXPECT_GT(partly->frames, 0u);
    // One damaged block costs one record, and the audio around it is kept.
    EXPECT_EQ(log.lines().size(), 1u);

    for (std::size_t b = 0; b < blocks; ++b)
        damaged[data + b * block_align] = 0xFF;
    testing::write_bytes(dir / "all_bad.wav", damaged);
    auto none = decode_file(dir / "all_bad.wav");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(), "decoding failed: no audio decoded");
    // One record per packet; the reader hands out several blocks a packet.
    const auto records = log.lines();
    // The leading 1 is the record from one_bad.wav. The second file adds at least two and at most
    // one for each block.
    EXPECT_GE(records.size(), 1 + 2u);
    EXPECT_LE(records.size(), 1 + blocks);
    EXPECT_NE(
        records.back().find("skipping corrupt packet in " + (dir / "all_bad.wav").string() + ": "),
        std::string::npos);
}

// MPEG audio may change its channel count and rate from one frame to the
// next; raw streams glued together do exactly that.
TEST_F(DecodeFile, ChannelCountAndRateMayChangeMidStream) {
    write_pcm16(dir / "mono.wav", 1, 44100, 44100);
    write_pcm16(dir / "stereo.wav", 2, 48000, 48000);
    // Without the Xing frame and the ID3 tag the files hold nothing but audio frames, so the
    // joined bytes look like one stream that changes its format midway.
    const std::vector<std::string> raw{ "-c:a", "libmp3lame",     "-write_xing",
                                        "0",    "-id3v2_version", "0" };
    ASSERT_TRUE(convert(dir / "mono.wav", dir / "mono.mp3", raw));
    ASSERT_TRUE(convert(dir / "stereo.wav", dir / "stereo.mp3", raw));
    auto first = testing::read_bytes(dir / "mono.mp3");
    const auto second = testing::read_bytes(dir / "stereo.mp3");
    first.insert(first.end(), second.begin(), second.end());
    testing::write_bytes(dir / "glued.mp3", first);

    auto mono = decode_file(dir / "mono.mp3");
    auto glued = decode_file(dir / "glued.mp3");
    ASSERT_TRUE(mono.ok() && glued.ok());
    ASSERT_EQ(glued->channel_count(), 2u);
    EXPECT_EQ(glued->sample_rate, 48000u);
    // The second part adds 48000 frames to the first; the limit leaves 1000 of them for codec
    // delay or loss.
    EXPECT_GT(glued->frames, mono->frames + 47000);
    // The new channel starts at its own frame 0 and is padded with silence at
    // its end, where it is shorter than the first.
    const auto& right = glued->channels[1];
    // These 40000 frames lie within the stereo part's tone, whose level is about 0.35; silence put
    // in front of the channel would pull it down.
    EXPECT_GT(rms({ right.begin(), right.begin() + 40000 }), 0.1);
    // The right channel lacks as many frames as the mono part has. The first 2000 of that stretch
    // are left out as a margin, and the rest must be exact zeros, not just quiet.
    EXPECT_EQ(rms({ right.end() - static_cast<std::ptrdiff_t>(mono->frames) + 2000, right.end() }),
              0.0);
}

} // namespace
} // namespace orvella::media
