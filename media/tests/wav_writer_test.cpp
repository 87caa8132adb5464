/*
 * Exercises the WAV code through real files, a pipe and a device, and compares the resulting
 * bytes, header fields and errors. Most tests write a file into a fresh TempDir, read it back
 * whole and check it against known numbers or against the same audio written by another route. Two
 * things recur: the 44-byte header that read_header takes apart, and the sizes in it, which are
 * filled in at the end of a take, given up front for a pipe, or mended by repair_recording_wav
 * after a writer is dropped. Several tests end a writer's scope on purpose before looking at the
 * file, because what is on disk then is the thing under test.
 */
#include <orvella/media/decode_file.hpp>
#include <orvella/media/wav_writer.hpp>

#include "support/media_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::media {
namespace {

using testing::u16_le;
using testing::u32_le;

// The fields stand in the order they have in the file, and read_header fills them by position in a
// braced list, so reordering them here means reordering the reads there.
struct Header {
    std::uint32_t riff_size, format_size;
    std::uint16_t format_tag, channels;
    std::uint32_t rate, byte_rate;
    std::uint16_t block_align, bits;
    std::uint32_t data_size;
};

// Needs at least 44 bytes. The checks are EXPECT because gtest's ASSERT cannot be used in a
// function that returns a value, so a mismatch is recorded and the reads still go on.
Header read_header(const std::vector<std::uint8_t>& bytes) {
    EXPECT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
    return { u32_le(bytes, 4),  u32_le(bytes, 16), u16_le(bytes, 20),
             u16_le(bytes, 22), u32_le(bytes, 24), u32_le(bytes, 28),
             u16_le(bytes, 32), u16_le(bytes, 34), u32_le(bytes, 40) };
}

TEST(WavWriter, HeaderAndSamplesFollowTheOneLayout) {
    // Block align is channels times bits over 8, and the data size is that times the frames:
    // stereo at 24 bits gives 6 bytes a frame, so 3 frames make 18. The mono float case has no
    // frames and must leave a file of just the header.
    struct Case {
        std::uint16_t channels, tag, bits;
        std::uint64_t frames;
        std::uint16_t expect_block_align;
        std::size_t expect_data;
    };
    const Case cases[] = {
        { 2, k_wav_format_pcm, 16, 3, 4, 12 },
        { 2, k_wav_format_pcm, 24, 3, 6, 18 },
        { 1, k_wav_format_float, 32, 0, 4, 0 },
        // No channels: block align 0 and no data, whatever the frame count.
        { 0, k_wav_format_float, 32, 5, 0, 0 },
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.bits << " bits");
        // Shared by the file and the pipe so both get the same calls. An ASSERT in here leaves
        // only the lambda, not the test. Samples are -2 on the first channel and -3 on the second,
        // so swapped channels would show.
        const auto write_all = [&](WavWriter& writer) {
            for (std::uint64_t f = 0; f < c.frames; ++f) {
                for (std::uint16_t ch = 0; ch < c.channels; ++ch) {
                    if (c.tag == k_wav_format_pcm)
                        ASSERT_TRUE(writer.write_int_sample(-2 - ch).ok());
                    else
                        ASSERT_TRUE(writer.write_float_sample(0.5f).ok());
                }
                // Frames are counted by this call and not by samples: the case without channels
                // writes no sample, yet finish() must still report 5.
                writer.end_frame();
            }
            auto frames = std::move(writer).finish();
            ASSERT_TRUE(frames.ok()) << frames.error().message;
            EXPECT_EQ(*frames, c.frames);
        };
        auto writer = WavWriter::create(dir / "out.wav", c.channels, 48000, c.tag, c.bits);
        ASSERT_TRUE(writer.ok());
        write_all(*writer);
        const auto bytes = testing::read_bytes(dir / "out.wav");

        // A pipe cannot go back to the header, so it is told the sizes first:
        // the same bytes as the file, whose sizes came at its end.
        int ends[2];
        // Everything is written before anything is read, on one thread. That works because the
        // largest case is 62 bytes, which a pipe holds; a much larger case would block in the
        // write.
        ASSERT_EQ(::pipe(ends), 0);
        // The writer takes over the write end: the test does not close it, and the read loop below
        // meets end of file only once finish() has closed it.
        auto streamed = WavWriter::on_device(ends[1], c.channels, 48000, c.tag, c.bits, c.frames);
        ASSERT_TRUE(streamed.ok()) << streamed.error().message;
        write_all(*streamed);
        // The spare byte lets a stream that is one byte too long show up as a difference, and
        // keeps the last read from asking for zero bytes when the lengths match.
        std::vector<std::uint8_t> piped(bytes.size() + 1);
        std::size_t got = 0;
        for (ssize_t n; (n = ::read(ends[0], piped.data() + got, piped.size() - got)) > 0;)
            got += static_cast<std::size_t>(n);
        ::close(ends[0]);
        piped.resize(got);
        EXPECT_EQ(piped, bytes);

        // An ASSERT, since the header reads and the slice of bytes 44 to 50 below depend on this
        // size.
        ASSERT_EQ(bytes.size(), 44 + c.expect_data);
        const Header h = read_header(bytes);
        // The RIFF size leaves out its own tag and size field, 8 bytes, so 44 becomes 36: with 18
        // bytes of data the file has 62 and the field says 54.
        EXPECT_EQ(h.riff_size, 36 + c.expect_data);
        EXPECT_EQ(h.format_size, 16u);
        EXPECT_EQ(h.format_tag, c.tag);
        EXPECT_EQ(h.channels, c.channels);
        EXPECT_EQ(h.rate, 48000u);
        EXPECT_EQ(h.block_align, c.expect_block_align);
        EXPECT_EQ(h.byte_rate, 48000u * c.expect_block_align);
        EXPECT_EQ(h.bits, c.bits);
        EXPECT_EQ(h.data_size, c.expect_data);
        if (c.bits == 24 && c.frames > 0) {
            // -2 as three little-endian bytes, then -3.
            const std::vector<std::uint8_t> first_frame(bytes.begin() + 44, bytes.begin() + 50);
            EXPECT_EQ(first_frame,
                      (std::vector<std::uint8_t>{ 0xFE, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF }));
        }
    }
}

TEST(WavWriter, FloatFileDecodesBackExactly) {
    testing::TempDir dir;
    // A stereo mix is interleaved apart from other widths; the channels'
    // phases differ, so a swapped or repeated side shows.
    for (const std::uint32_t channels : { 1u, 2u, 3u }) {
        SCOPED_TRACE(channels);
        auto audio = testing::sine(channels, 96000, 100'000, 1234.0, 1.5); // beyond full scale is kept
        ASSERT_TRUE(write_wav_f32(dir / "render.wav", audio).ok());
        auto decoded = decode_file(dir / "render.wav");
        ASSERT_TRUE(decoded.ok()) << decoded.error().text();
        // Compared with no tolerance: 32-bit float samples are stored as they are, so nothing may
        // be rounded or clipped on the way.
        EXPECT_EQ(*decoded, audio);
    }
}

// A file written as its audio is made is the file written whole, however
// the frames arrive; until it is committed its name keeps what it held and
// nothing else is left beside it.
TEST(FloatWavFile, PiecesMakeTheWholeFileAndAnUncommittedOneLeavesTheOldName) {
    testing::TempDir dir;
    const std::uint64_t frames = 70'001; // past the writer's buffer and the stretches
    const AudioData audio = testing::sine(2, 48000, frames, 440.0, 0.5);
    ASSERT_TRUE(write_wav_f32(dir / "whole.wav", audio).ok());
    const auto whole = testing::read_bytes(dir / "whole.wav");
    // One pointer per channel, into storage that audio owns. FloatWavFile takes channels apart
    // like this, while write_float_frames on WavWriter takes them interleaved.
    const float* channels[2] = { audio.channels[0].floats().span().data(), audio.channels[1].floats().span().data() };
    // Sorted because directory iteration has no set order, and the lists from before and after are
    // compared directly.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    // The second list adds up to 4096, 8193 and 56193 frames before its last piece of 13808
    // completes the 70001. The zero-length pieces in the last list must succeed and add nothing.
    const std::vector<std::vector<std::size_t>> arrivals = {
        { frames }, { 1, 4095, 4097, 48000, frames - 56193 }, { 48000, frames - 48000 }, { 0, frames, 0 },
    };
    for (const auto& pieces : arrivals) {
        SCOPED_TRACE(pieces.size());
        for (const bool commit : { true, false }) {
            SCOPED_TRACE(commit);
            const auto path = dir / "mix.wav";
            // Put back on each round, as a committed round replaces it. It also means the listing
            // taken next already holds mix.wav, so any extra name afterwards is a leftover.
            testing::write_bytes(path, { 'o', 'l', 'd' });
            const auto before = names();
            {
                // The inner scope destroys the file object before the checks, so the uncommitted
                // round tests what its destructor leaves behind.
                auto file = FloatWavFile::create(path, 2, 48000, frames);
                ASSERT_TRUE(file.ok()) << file.error().message;
                std::size_t at = 0;
                for (const std::size_t n : pieces) {
                    const float* from[2] = { channels[0] + at, channels[1] + at };
                    ASSERT_TRUE(file->write(from, n).ok());
                    at += n;
                }
                if (commit) {
                    ASSERT_TRUE(file->commit().ok());
                }
            }
            EXPECT_EQ(names(), before);
            const auto now = testing::read_bytes(path);
            const std::vector<std::uint8_t> old{ 'o', 'l', 'd' };
            // A plain truth check with the size as its message, so a failure does not print two
            // files of 560052 bytes.
            EXPECT_TRUE(commit ? now == whole : now == old) << now.size();
        }
    }
}

// Whole stretches of frames land byte for byte where sample-at-a-time
// writing puts them, across the writer's buffer boundary (the sample sizes
// and frame sizes do not divide it), whatever the width.
TEST(WavWriter, FramesInStretchesMatchSamplesOneAtATime) {
    struct Case {
        std::uint16_t channels, tag, bits;
    };
    const Case cases[] = {
        { 1, k_wav_format_pcm, 8 },   { 3, k_wav_format_pcm, 16 },  { 3, k_wav_format_pcm, 24 },
        { 2, k_wav_format_pcm, 32 },  { 5, k_wav_format_pcm, 24 },  { 3, k_wav_format_float, 32 },
        { 1, k_wav_format_float, 32 },
    };
    constexpr std::size_t k_total = 30'001; // several buffers for every case
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.bits << " bits, tag " << c.tag);
        // The integers cover the 32-bit range even where samples are 8, 16 or 24 bits wide, so
        // both ways of writing must narrow them alike.
        std::vector<std::int32_t> ints(k_total * c.channels);
        std::vector<float> floats(ints.size());
        // The product is taken unsigned so that it wraps instead of overflowing a signed type. The
        // float version scales by 2 to the -31, which maps the 32-bit range onto -1 to 1.
        for (std::size_t i = 0; i < ints.size(); ++i) {
            // Every byte of every sample differs from its neighbours'.
            ints[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2654435761u);
            floats[i] = static_cast<float>(ints[i]) * 0x1p-31f;
        }
        auto one = WavWriter::create(dir / "one.wav", c.channels, 44100, c.tag, c.bits);
        ASSERT_TRUE(one.ok());
        for (std::size_t f = 0; f < k_total; ++f) {
            for (std::size_t ch = 0; ch < c.channels; ++ch) {
                const std::size_t i = f * c.channels + ch;
                ASSERT_TRUE((c.tag == k_wav_format_pcm ? one->write_int_sample(ints[i])
                                                        : one->write_float_sample(floats[i])).ok());
            }
            one->end_frame();
        }
        ASSERT_TRUE(std::move(*one).finish().ok());

        auto whole = WavWriter::create(dir / "whole.wav", c.channels, 44100, c.tag, c.bits);
        ASSERT_TRUE(whole.ok());
        // Uneven stretches: a single frame, a few, then long runs.
        for (std::size_t at = 0, n = 1; at < k_total; at += n, n = n * 3 + 1) {
            // Stretches run 1, 4, 13, 40 and so on up to 9841, which reaches frame 14757; the next
            // would be 29524 and is cut here to the 15244 left. The loop advances by the cut
            // length before it grows n.
            n = std::min(n, k_total - at);
            ASSERT_TRUE((c.tag == k_wav_format_pcm ? whole->write_int_frames(ints.data() + at * c.channels, n)
                                                    : whole->write_float_frames(floats.data() + at * c.channels, n))
                            .ok());
        }
        EXPECT_EQ(whole->frames_written(), k_total);
        auto frames = std::move(*whole).finish();
        ASSERT_TRUE(frames.ok());
        EXPECT_EQ(*frames, k_total);

        const auto expect = testing::read_bytes(dir / "one.wav");
        // No padding follows the data: mono at 8 bits gives an odd 30001 bytes and a file of
        // exactly 30045.
        ASSERT_EQ(expect.size(), 44 + k_total * c.channels * (c.bits / 8));
        EXPECT_TRUE(testing::read_bytes(dir / "whole.wav") == expect);
    }
}

// A disk that fills up fails the write that meets it and counts no frames.
TEST(WavWriter, FullDiskFailsTheWriteAndCountsNothing) {
    // On Linux, writes to this device fail with ENOSPC, which stands in for a full disk. Systems
    // without it skip the test.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    // 40000 stereo frames come to 240000 bytes at 24 bits and 320000 as float, enough that the
    // call itself has to reach the device instead of only filling the buffer.
    const std::vector<std::int32_t> ints(2 * 40'000, 7);
    const std::vector<float> floats(2 * 40'000, 0.5f);
    for (const std::uint16_t tag : { k_wav_format_pcm, k_wav_format_float }) {
        SCOPED_TRACE(tag);
        auto writer = WavWriter::create("/dev/full", 2, 48000, tag, tag == k_wav_format_pcm ? 24 : 32,
                                        WavWriter::Existing::Device);
        // Creating the writer must succeed even here; the error belongs to the write that follows.
        ASSERT_TRUE(writer.ok());
        auto written = tag == k_wav_format_pcm ? writer->write_int_frames(ints.data(), 40'000)
                                               : writer->write_float_frames(floats.data(), 40'000);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().os_error, ENOSPC);
        EXPECT_EQ(writer->frames_written(), 0u);
    }
    const AudioData audio = testing::sine(2, 48000, 40'000, 440.0, 0.5);
    const auto f32 = write_wav_f32("/dev/full", audio, Devices::Allowed);
    ASSERT_FALSE(f32.ok());
    EXPECT_EQ(f32.error().os_error, ENOSPC);
}

TEST(WavWriter, DroppedWriterLeavesPlaceholderSizesThatRepairMends) {
    testing::TempDir dir;
    const auto path = dir / "take.wav";
    {
        auto writer = WavWriter::create(path, 2, 44100, k_wav_format_float, 32);
        ASSERT_TRUE(writer.ok());
        for (int f = 0; f < 70'000; ++f) { // more than one buffer's worth
            ASSERT_TRUE(writer->write_float_sample(0.25f).ok());
            ASSERT_TRUE(writer->write_float_sample(-0.25f).ok());
            writer->end_frame();
        }
    } // the program "crashed" before finishing
    auto bytes = testing::read_bytes(path);
    // All 70000 frames of 8 bytes must be there though finish() was not called, so dropping the
    // writer still has to flush its buffer. Only the sizes in the header stay at those of an empty
    // take.
    ASSERT_EQ(bytes.size(), 44u + 70'000 * 8);
    EXPECT_EQ(read_header(bytes).riff_size, 36u);
    EXPECT_EQ(read_header(bytes).data_size, 0u);

    // Three bytes are less than one 8-byte frame, so the repair must cut them off and come back to
    // 560044 bytes in total.
    bytes.insert(bytes.end(), { 1, 2, 3 }); // a torn last frame
    testing::write_bytes(path, bytes);
    auto frames = repair_recording_wav(path);
    ASSERT_TRUE(frames.ok()) << frames.error().message;
    EXPECT_EQ(*frames, 70'000u);
    const auto repaired = testing::read_bytes(path);
    EXPECT_EQ(repaired.size(), 44u + 70'000 * 8);
    EXPECT_EQ(read_header(repaired).riff_size, 36u + 70'000 * 8);
    EXPECT_EQ(read_header(repaired).data_size, 70'000u * 8);

    // Repairing again changes nothing, and the take decodes in full.
    ASSERT_TRUE(repair_recording_wav(path).ok());
    // The second run meets a header that is already right and a whole number of frames, so it has
    // nothing to cut or restate.
    EXPECT_EQ(testing::read_bytes(path), repaired);
    auto decoded = decode_file(path);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->frames, 70'000u);
}

TEST(WavRepair, RefusesWhatIsNotOurOwnTake) {
    testing::TempDir dir;
    // The least that the repair accepts: the tags in their places and a block align of 4 in byte
    // 32. Rate, channels and bits stay zero, and the empty take at the end must still be accepted
    // with them.
    auto ours = [] {
        std::vector<std::uint8_t> h(44, 0);
        std::memcpy(h.data(), "RIFF", 4);
        std::memcpy(h.data() + 8, "WAVEfmt ", 8);
        std::memcpy(h.data() + 36, "data", 4);
        h[32] = 4;
        return h;
    };
    // Each variant spoils a single tag of the accepted header, so a refusal can only come from
    // that tag.
    auto with_list = ours();
    std::memcpy(with_list.data() + 36, "LIST", 4);
    auto rf64 = ours();
    std::memcpy(rf64.data(), "RF64", 4);
    auto extensible = ours();
    std::memcpy(extensible.data() + 12, "JUNK", 4);

    // The short case is one byte under the header's 44 and must be reported as a failed read, not
    // as a foreign file.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        { "list.wav", with_list, "not a WAV file from a recording" },
        { "rf64.wav", rf64, "not a WAV file from a recording" },
        { "junk.wav", extensible, "not a WAV file from a recording" },
        { "short.wav", std::vector<std::uint8_t>(43, 0), "failed to fill whole buffer" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_bytes(dir / c.name, c.bytes);
        auto repaired = repair_recording_wav(dir / c.name);
        ASSERT_FALSE(repaired.ok());
        EXPECT_EQ(repaired.error().message, c.error);
        // A refusal must come before any write: the file keeps every byte.
        EXPECT_EQ(testing::read_bytes(dir / c.name), c.bytes);
    }

    auto missing = repair_recording_wav(dir / "missing.wav");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().os_error, ENOENT);
    // Repair must open only what exists, and not create a file under a mistyped name.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.wav"));

    testing::write_bytes(dir / "empty_take.wav", ours());
    auto empty = repair_recording_wav(dir / "empty_take.wav");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, 0u);
    const auto bytes = testing::read_bytes(dir / "empty_take.wav");
    // The header went in with a RIFF size of 0, so finding 36 shows that the repair writes the
    // sizes even when there are no frames.
    EXPECT_EQ(read_header(bytes).riff_size, 36u);
    EXPECT_EQ(read_header(bytes).data_size, 0u);
}

// A take longer than the 32-bit size fields can state keeps every whole frame:
// the fields are capped, the audio is not cut. The file is sparse, so the test
// needs no real 4 GiB of disk.
TEST(WavRepair, TakeBeyondFourGibibytesKeepsItsAudio) {
    testing::TempDir dir;
    const auto path = dir / "long.wav";
    {
        // Dropped at once, this leaves just a header, which truncate then extends with a hole that
        // reads as zeros.
        auto writer = WavWriter::create(path, 2, 48000, k_wav_format_float, 32);
        ASSERT_TRUE(writer.ok());
    }
    const std::uint64_t frames = 600'000'000; // 4.8 GB of stereo float
    // The 5 extra bytes are a torn frame, so the repair has to cut 4800000049 bytes down to
    // 4800000044 with 64-bit arithmetic.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(44 + frames * 8 + 5)), 0);
    auto repaired = repair_recording_wav(path);
    ASSERT_TRUE(repaired.ok()) << repaired.error().message;
    EXPECT_EQ(*repaired, frames);
    EXPECT_EQ(std::filesystem::file_size(path), 44 + frames * 8);
    // Only the header is read, since loading the file whole would take 4.8 GB of memory.
    std::vector<std::uint8_t> header(44);
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(header.data(), 1, 44, f), 44u);
        std::fclose(f);
    }
    // 36 plus 4800000000 does not fit in 32 bits, so the field holds the largest value it can and
    // not the sum's low bits.
    EXPECT_EQ(u32_le(header, 4), 0xFFFF'FFFFu);
    EXPECT_EQ(u32_le(header, 40), k_wav_max_data_bytes);
}

TEST(WavWriter, PathsThatCannotBeCreatedFail) {
    testing::TempDir dir;
    // The explicit length of 7 keeps the zero byte inside the string; without it the name would
    // end after its first letter.
    auto nul =
        WavWriter::create(std::filesystem::path(std::string("a\0b.wav", 7)), 1, 48000, 1, 16);
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error().message, "file name contained an unexpected NUL byte");
    // The parent folder does not exist, and create must report that instead of making it.
    auto no_folder = WavWriter::create(dir / "missing" / "x.wav", 1, 48000, 1, 16);
    ASSERT_FALSE(no_folder.ok());
    EXPECT_EQ(no_folder.error().os_error, ENOENT);
}

} // namespace
} // namespace orvella::media
