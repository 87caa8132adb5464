// WAV files read in place: exactly the files whose samples already are a
// record's are mapped, and they give the decoder's samples bit for bit; every
// other layout is left to the decoder. A file cut short while mapped reads
// as silence past its new end and says so once, and a fault in a mapping
// nobody guards still ends the process.

#include <orvella/media/decode_file.hpp>
#include <orvella/media/wav_in_place.hpp>

#include "support/media_fixtures.hpp"

#include <orvella/testing/float_wav.hpp>
#include <orvella/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvella::media {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using Bytes = std::vector<std::uint8_t>;

using orvella::testing::put_le16;
using orvella::testing::put_le32;

struct Chunk {
    std::string id;
    Bytes body;
    std::optional<std::uint32_t> stated_size;  ///< none: the body's size
};

// A format chunk; a sub-format makes it the extensible kind around it.
Chunk format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
             std::optional<std::uint16_t> sub_format = std::nullopt, bool with_extension_size = false) {
    Bytes b;
    put_le16(b, sub_format ? 0xFFFE : tag);
    put_le16(b, channels);
    put_le32(b, rate);
    put_le32(b, rate * channels * bits / 8);
    put_le16(b, static_cast<std::uint16_t>(channels * bits / 8));
    put_le16(b, bits);
    if (sub_format) {
        put_le16(b, 22);
        put_le16(b, bits);
        put_le32(b, channels == 1 ? 4 : 3);
        put_le16(b, *sub_format);
        for (std::uint8_t x : { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 })
            b.push_back(x);
    } else if (with_extension_size) {
        put_le16(b, 0);
    }
    return { "fmt ", b, std::nullopt };
}

std::vector<float> samples(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.7 * std::sin(0.01 * static_cast<double>(i)));
    // Values the decoder passes on as they are must come back as they are.
    x[1] = 1.75f;
    x[2] = -3.0f;
    x[3] = std::numeric_limits<float>::denorm_min();
    return x;
}

Chunk data(const std::vector<float>& x, std::optional<std::uint32_t> stated = std::nullopt) {
    Bytes b(x.size() * sizeof(float));
    std::memcpy(b.data(), x.data(), b.size());
    return { "data", b, stated };
}

Bytes riff(const std::vector<Chunk>& chunks) {
    Bytes body = { 'W', 'A', 'V', 'E' };
    for (const Chunk& c : chunks) {
        body.insert(body.end(), c.id.begin(), c.id.end());
        put_le32(body, c.stated_size.value_or(static_cast<std::uint32_t>(c.body.size())));
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (c.body.size() % 2 != 0)
            body.push_back(0);
    }
    Bytes file = { 'R', 'I', 'F', 'F' };
    put_le32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(WavInPlace, OnlyFilesHoldingARecordsSamplesAreMappedAndTheyMatchTheDecoder) {
    TempDir dir;
    const std::vector<float> x = samples(20000);
    const Chunk list{ "LIST", Bytes(10, 'i'), std::nullopt };
    const Chunk fact{ "fact", Bytes(4, 0), std::nullopt };
    const Chunk info{ "LIST", Bytes(26, 'i'), std::nullopt };
    // An odd size is followed by its pad byte, which the stated size leaves out.
    const Chunk odd{ "LIST", Bytes(5, 'i'), std::nullopt };
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        bool in_place;
    };
    const Case cases[] = {
        { "mono float", { format(3, 1, 48000, 32), data(x) }, true },
        { "mono float, extensible", { format(3, 1, 44100, 32, 3), data(x) }, true },
        { "a chunk before the data", { format(3, 1, 48000, 32), fact, data(x) }, true },
        { "a chunk after the data", { format(3, 1, 48000, 32), data(x), list }, true },
        { "an odd-sized chunk and its pad byte before the data", { format(3, 1, 48000, 32), odd, data(x) }, true },
        // The samples start where the chunks before them end, at any byte.
        { "data at a 2-byte boundary", { format(3, 1, 48000, 32, std::nullopt, true), data(x) }, true },
        { "sox's layout: data at byte 58", { format(3, 1, 48000, 32, std::nullopt, true), fact, data(x) }, true },
        { "FFmpeg's layout: extensible, data at byte 114", { format(3, 1, 44100, 32, 3), fact, info, data(x) }, true },
        { "stereo float", { format(3, 2, 48000, 32), data(x) }, false },
        { "16-bit PCM", { format(1, 1, 48000, 16), data(x) }, false },
        { "extensible 32-bit PCM", { format(1, 1, 48000, 32, 1), data(x) }, false },
        { "data claims more than the file", { format(3, 1, 48000, 32), data(x, 400000) }, false },
        { "a rate the decoder refuses", { format(3, 1, 500, 32), data(x) }, false },
        { "data before the format", { data(x), format(3, 1, 48000, 32) }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path() / "in.wav";
        testing::write_bytes(path, riff(c.chunks));
        auto mapped = map_wav_in_place(path);
        ASSERT_TRUE(mapped) << mapped.error().text();
        ASSERT_EQ(mapped->has_value(), c.in_place);
        if (!c.in_place)
            continue;
        const AudioData& audio = **mapped;
        EXPECT_NE(audio.residency(), nullptr) << "mapped, so the read-ahead keeps it resident";
        auto decoded = decode_file(path);
        ASSERT_TRUE(decoded) << decoded.error().text();
        EXPECT_EQ(audio, decoded.value()) << "same rate, frames and bits as the decoder's";
        EXPECT_EQ(audio.frames, x.size());
    }
}

// The files other programs write put the samples where their chunks end,
// rarely at a multiple of four bytes: every one is read in place all the same.
TEST(WavInPlace, MonoFloatFilesOfOtherProgramsAreMappedAsTheyAre) {
    if (!testing::have_program("sox") || !testing::have_program("ffmpeg"))
        GTEST_SKIP() << "sox and ffmpeg are needed to make the files";
    TempDir dir;
    const std::string sox = (dir.path() / "sox.wav").string();
    const std::string ffmpeg = (dir.path() / "ffmpeg.wav").string();
    const std::string tone = "sine=frequency=440:sample_rate=44100:duration=0.5";
    ASSERT_EQ(testing::run_quietly({ "sox", "-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", sox,
                                     "synth", "0.5", "sine", "440" }),
              0);
    ASSERT_EQ(testing::run_quietly({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", tone,
                                     "-c:a", "pcm_f32le", ffmpeg }),
              0);
    for (const std::string& path : { sox, ffmpeg }) {
        SCOPED_TRACE(path);
        auto mapped = map_wav_in_place(path);
        ASSERT_TRUE(mapped) << mapped.error().text();
        ASSERT_TRUE(mapped->has_value()) << "decoded into a copy instead";
        const AudioData& audio = **mapped;
        auto decoded = decode_file(path);
        ASSERT_TRUE(decoded) << decoded.error().text();
        EXPECT_EQ(audio, decoded.value()) << "same rate, frames and bits as the decoder's";
        EXPECT_GT(audio.frames, 20000u);
    }
}

TEST(WavInPlace, WhatCannotBeOpenedIsAnError) {
    TempDir dir;
    EXPECT_FALSE(map_wav_in_place(dir.path() / "missing.wav"));
    EXPECT_FALSE(map_wav_in_place(dir.path())) << "a folder is not a regular file";
}

TEST(WavInPlace, AFileCutShortReadsAsSilencePastItsNewEndAndSaysSoOnce) {
    TempDir dir;
    const fs::path path = dir.path() / "cut.wav";
    const std::vector<float> x = samples(100000);
    testing::write_bytes(path, riff({ format(3, 1, 48000, 32), data(x) }));
    constexpr std::size_t k_kept = 30001;  // the cut falls inside a page
    log::testing::LogCapture capture("orvella_media::mapped");
    {
        auto mapped = map_wav_in_place(path);
        ASSERT_TRUE(mapped && mapped->has_value());
        const AudioData audio = std::move(**mapped);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(44 + k_kept * sizeof(float))), 0);
        // Reading every sample past the new end would otherwise end the
        // process with SIGBUS.
        const std::vector<float> read = audio.channels[0].to_vector();
        ASSERT_EQ(read.size(), x.size());
        EXPECT_TRUE(std::equal(read.begin(), read.begin() + k_kept, x.begin())) << "what is left plays as it was";
        EXPECT_TRUE(std::all_of(read.begin() + k_kept, read.end(), [](float v) { return v == 0.0f; }))
            << "past the end: silence";
        audio.storage->will_need(0, audio.frames);
        audio.storage->release(0, audio.frames);
    }
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("warning " + path.string() + " was cut short"), std::string::npos) << lines[0];
}

// Which of the file's pages are in the system's cache, as seen through a
// mapping of the test's own.
std::vector<bool> pages_in_memory(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto bytes = static_cast<std::size_t>(fs::file_size(path));
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((bytes + page - 1) / page);
    void* base = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED || ::mincore(base, bytes, in.data()) != 0)
        ADD_FAILURE() << "cannot tell which pages of " << path << " are in memory";
    if (base != MAP_FAILED)
        ::munmap(base, bytes);
    std::vector<bool> resident(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        resident[i] = (in[i] & 1) != 0;
    return resident;
}

// Asking for pages already in memory costs a warm render more than telling
// which are in, so only the others are asked for: whatever of a range is
// missing, and only that, must still be read in.
TEST(WavInPlace, AskedAheadEveryPageOfTheRangeComesIn) {
    TempDir dir;
    const fs::path path = dir.path() / "ahead.wav";
    constexpr std::size_t k_frames = 256 * 1024;
    testing::write_bytes(path, riff({ format(3, 1, 48000, 32), data(samples(k_frames)) }));
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        const char* name;
        std::function<bool(std::size_t, std::size_t)> kept;  // page i of n left in memory before the ask
    };
    const Case cases[] = {
        { "none in memory", [](std::size_t, std::size_t) { return false; } },
        { "the first half in memory", [](std::size_t i, std::size_t n) { return i < n / 2; } },
        { "every other stretch of 16 pages", [](std::size_t i, std::size_t) { return i / 16 % 2 == 0; } },
        { "all but the last page", [](std::size_t i, std::size_t n) { return i + 1 < n; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fsync(fd), 0);
        ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
        const std::vector<bool> dropped = pages_in_memory(path);
        if (std::count(dropped.begin(), dropped.end(), true) != 0) {
            ::close(fd);
            GTEST_SKIP() << "this file system keeps its files in memory";
        }
        // Without the system's own read-ahead, only the pages read come in.
        ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM), 0);
        std::vector<char> one(page);
        for (std::size_t i = 0; i < dropped.size(); ++i) {
            if (c.kept(i, dropped.size())) {
                ASSERT_EQ(::pread(fd, one.data(), 1, static_cast<off_t>(i * page)), 1);
            }
        }
        ::close(fd);
        const std::vector<bool> before = pages_in_memory(path);
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(before[i], c.kept(i, before.size())) << "page " << i;
        auto mapped = map_wav_in_place(path);
        ASSERT_TRUE(mapped && mapped->has_value());
        (*mapped)->storage->will_need(0, k_frames);
        // Read in by the system in its own time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<bool> now = pages_in_memory(path);
        while (std::count(now.begin(), now.end(), false) != 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            now = pages_in_memory(path);
        }
        EXPECT_EQ(std::count(now.begin(), now.end(), false), 0) << "pages of the range never read in";
    }
}

// How a process ends on a fault our guard does not own: by the signal, or,
// under the address sanitizer, whose handler was in place before ours, by its
// report and abort.
bool ended_by_the_fault(int status) {
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS)
        return true;
#if defined(__SANITIZE_ADDRESS__)
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT)
        return true;
    return WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2 && WEXITSTATUS(status) != 3;
#else
    return false;
#endif
}

TEST(WavInPlaceDeathTest, AFaultInAMappingNobodyGuardsStillEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const fs::path guarded = dir.path() / "guarded.wav";
    testing::write_bytes(guarded, riff({ format(3, 1, 48000, 32), data(samples(1000)) }));
    auto mapped = map_wav_in_place(guarded);  // the guard's handler is in place from here on
    ASSERT_TRUE(mapped && mapped->has_value());
    const fs::path other = dir.path() / "other.bin";
    testing::write_bytes(other, Bytes(3 * 4096, 1));
    EXPECT_EXIT(
        {
            const int fd = ::open(other.c_str(), O_RDWR);
            auto* at = static_cast<volatile std::uint8_t*>(::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0));
            if (::ftruncate(fd, 0) != 0)
                std::_Exit(1);
            std::_Exit(at[2 * 4096] == 1 ? 2 : 3);
        },
        ended_by_the_fault, "");
}

} // namespace
} // namespace orvella::media
