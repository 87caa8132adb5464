// Files and paths a user may be handed by someone else: headers that lie
// about their length or rate, and paths that are not files at all. Each must
// fail or decode at once, never block and never reserve what the file cannot
// hold.
#include <orvella/media/decode_file.hpp>
#include <orvella/media/wav_writer.hpp>

#include "support/media_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ORVELLA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELLA_ASAN 1
#endif
#endif

namespace orvella::media {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

/** A plain 16-bit PCM WAV whose header states `rate` and `data_bytes`, with
    `frames` frames of a ramp actually present. */
std::vector<std::uint8_t> pcm16_wav(std::uint16_t channels, std::uint32_t rate,
                                    std::uint32_t frames, std::uint32_t data_bytes) {
    const std::uint32_t block = 2u * channels;
    std::vector<std::uint8_t> out(44 + std::size_t{ frames } * block);
    std::copy_n("RIFF", 4, out.begin());
    put_u32(out, 4, 36 + data_bytes);
    std::copy_n("WAVEfmt ", 8, out.begin() + 8);
    put_u32(out, 16, 16);
    put_u16(out, 20, 1);
    put_u16(out, 22, channels);
    put_u32(out, 24, rate);
    put_u32(out, 28, rate * block);
    put_u16(out, 32, static_cast<std::uint16_t>(block));
    put_u16(out, 34, 16);
    std::copy_n("data", 4, out.begin() + 36);
    put_u32(out, 40, data_bytes);
    for (std::size_t i = 44; i + 1 < out.size(); i += 2)
        put_u16(out, i, static_cast<std::uint16_t>(i * 7));
    return out;
}

std::uint64_t address_space_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

constexpr int k_decoded = 0;
constexpr int k_out_of_memory = 4;

/** The child's side: caps the address space `headroom` bytes above what the
    process already uses, decodes, and exits k_decoded when the file gave
    `frames` frames, k_out_of_memory when it failed for want of memory. */
[[noreturn]] void decode_under_cap(const fs::path& path, rlim_t headroom, std::uint64_t frames) {
    const rlim_t cap = address_space_bytes() + headroom;
    const rlimit limit{ cap, cap };
    ::setrlimit(RLIMIT_AS, &limit);
    auto audio = decode_file(path);
    if (audio.ok() && audio->frames == frames)
        std::_Exit(k_decoded);
    if (!audio.ok() && audio.error().os_error == ENOMEM)
        std::_Exit(k_out_of_memory);
    std::_Exit(3);
}

void expect_exit_under_cap(const fs::path& path, rlim_t headroom, std::uint64_t frames,
                           int status) {
#ifdef ORVELLA_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(decode_under_cap(path, headroom, frames), ::testing::ExitedWithCode(status), "");
}

/** A reservation taken from a lying header cannot fit under 1 GiB more; the
    audio actually present easily does. */
void expect_decodes_within_cap(const fs::path& path, std::uint64_t frames) {
    expect_exit_under_cap(path, rlim_t{ 1 } << 30, frames, k_decoded);
}

class HostileMedia : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(HostileMedia, StatedLengthsBeyondTheFileReserveNothingFromTheClaim) {
    // Dozens of channels and a data size of four billion bytes over 100 frames.
    testing::write_bytes(dir / "wide.wav", pcm16_wav(40, 48000, 100, 0xFFFFFFF0u));
    expect_decodes_within_cap(dir / "wide.wav", 100);

    if (!testing::have_program("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is needed to make the FLAC and W64 fixtures";
    testing::write_bytes(dir / "source.wav", pcm16_wav(8, 48000, 4000, 4000 * 16));
    for (const char* name : { "long.flac", "long.w64" }) {
        ASSERT_EQ(testing::run_quietly({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                         (dir / "source.wav").string(), (dir / name).string() }),
                  0);
    }

    // STREAMINFO right after "fLaC" and its block header: the 36-bit total
    // sample count ends the 8 bytes at offset 18. Claim 2^36 - 1.
    auto flac = testing::read_bytes(dir / "long.flac");
    ASSERT_GT(flac.size(), 26u);
    flac[21] |= 0x0F;
    std::fill(flac.begin() + 22, flac.begin() + 26, std::uint8_t{ 0xFF });
    testing::write_bytes(dir / "long.flac", flac);
    expect_decodes_within_cap(dir / "long.flac", 4000);

    // The data chunk's GUID starts with "data"; its 64-bit size follows it.
    auto w64 = testing::read_bytes(dir / "long.w64");
    const std::string tag = "data";
    auto at = std::search(w64.begin(), w64.end(), tag.begin(), tag.end());
    ASSERT_NE(at, w64.end());
    std::fill(at + 16, at + 24, std::uint8_t{ 0 });
    at[16 + 5] = 1; // 2^40 bytes
    testing::write_bytes(dir / "long.w64", w64);
    expect_decodes_within_cap(dir / "long.w64", 4000);
}

// FLAC codes silence in a few bytes per block: 90 KB hold four minutes of
// eight channels, more than fits under the cap. The file must fail with the
// system's out-of-memory error, not end the program.
TEST_F(HostileMedia, AudioBeyondTheMemoryAtHandFailsTheFile) {
    if (!testing::have_program("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is needed to make the fixture";
    const fs::path path = dir / "silence.flac";
    ASSERT_EQ(testing::run_quietly({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f",
                                     "lavfi", "-i", "anullsrc=r=48000:cl=7.1", "-t", "240", "-c:a",
                                     "flac", path.string() }),
              0);
    expect_exit_under_cap(path, rlim_t{ 256 } << 20, 0, k_out_of_memory);
}

TEST_F(HostileMedia, StatedRatesOutsideTheUsableSpanAreRefused) {
    struct Case {
        std::uint32_t rate;
        bool accepted;
    };
    const Case cases[] = {
        { 1, false },      { 999, false },     { 1000, true },
        { 1536000, true }, { 1536001, false }, { 2000000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const fs::path path = dir / ("rate" + std::to_string(c.rate) + ".wav");
        // 500 mono frames: a file of about a kilobyte.
        testing::write_bytes(path, pcm16_wav(1, c.rate, 500, 1000));
        auto audio = decode_file(path);
        if (c.accepted) {
            ASSERT_TRUE(audio.ok()) << audio.error().text();
            EXPECT_EQ(audio->frames, 500u);
            EXPECT_EQ(audio->sample_rate, c.rate);
        } else {
            ASSERT_FALSE(audio.ok());
            EXPECT_EQ(audio.error().kind, MediaErrorKind::Unsupported) << audio.error().text();
            EXPECT_NE(audio.error().text().find("1000 to 1536000 Hz"), std::string::npos)
                << audio.error().text();
        }
    }
    testing::write_bytes(dir / "one.wav", pcm16_wav(1, 1, 500, 1000));
    EXPECT_EQ(decode_file(dir / "one.wav").error().text(),
              "unsupported file: sample rate 1 Hz is outside 1000 to 1536000 Hz");
}

/** An IMA ADPCM WAV of 4 bytes of audio with a LIST/INFO chunk cut short:
    the LIST and its one entry state `claim` bytes, and 43 bytes of the entry
    are there. With `list_first` the LIST comes before the data chunk, else
    after it. 115 bytes either way. */
std::vector<std::uint8_t> cut_info_wav(std::uint32_t claim, bool list_first) {
    std::vector<std::uint8_t> fmt(28);
    std::copy_n("fmt ", 4, fmt.begin());
    put_u32(fmt, 4, 20);
    put_u16(fmt, 8, 0x11); // IMA ADPCM
    put_u16(fmt, 10, 1);
    put_u32(fmt, 12, 8000);
    put_u32(fmt, 16, 4055);
    put_u16(fmt, 20, 256);
    put_u16(fmt, 22, 4);
    put_u16(fmt, 24, 2);
    put_u16(fmt, 26, 505);
    std::vector<std::uint8_t> data(12);
    std::copy_n("data", 4, data.begin());
    put_u32(data, 4, 4);
    std::vector<std::uint8_t> list(20 + 43, 'x');
    std::copy_n("LIST", 4, list.begin());
    put_u32(list, 4, claim);
    std::copy_n("INFOINAM", 8, list.begin() + 8);
    put_u32(list, 16, claim - 12);

    std::vector<std::uint8_t> out(12);
    std::copy_n("RIFF", 4, out.begin());
    put_u32(out, 4, 0xFFFFFFF0u);
    std::copy_n("WAVE", 4, out.begin() + 8);
    const auto append = [&](const std::vector<std::uint8_t>& part) {
        for (const std::uint8_t byte : part)
            out.push_back(byte);
    };
    append(fmt);
    append(list_first ? list : data);
    append(list_first ? data : list);
    return out;
}

/** One second of a 16-bit mono ramp at 48 kHz, as a WAV ("RIFF", "fmt ",
    "data") or an AIFF ("FORM", "COMM", "SSND"), with one more chunk of `id`
    before or after the audio chunk: its size field states `claim` bytes and
    `present` of them are there, the file ending with them; then `cut` more
    bytes are cut from the end, the form's size left as it was. */
struct ChunkedFile {
    bool aiff = false;
    std::string_view id = "LIST";
    std::uint32_t claim = 0;
    std::uint32_t present = 0;
    bool before_audio = false;
    std::uint32_t cut = 0;

    static constexpr std::uint32_t k_frames = 48000;

    static std::int16_t sample(std::uint32_t frame) { return static_cast<std::int16_t>(frame * 7); }

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out;
        const auto u16 = [&](std::uint32_t v) {
            for (int i = 0; i < 2; ++i)
                out.push_back(static_cast<std::uint8_t>(v >> (8 * (aiff ? 1 - i : i))));
        };
        const auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>(v >> (8 * (aiff ? 3 - i : i))));
        };
        const auto tag = [&](std::string_view four) { out.insert(out.end(), four.begin(), four.end()); };
        // A LIST holds an INFO entry as long as the LIST allows: what a reader
        // that takes entries whole would allocate.
        const auto extra = [&] {
            tag(id);
            u32(claim);
            const std::size_t start = out.size();
            if (id == "LIST") {
                tag("INFOINAM");
                u32(claim - 12);
            }
            out.resize(start + present, std::uint8_t{ 'x' });
        };
        tag(aiff ? "FORM" : "RIFF");
        u32(0); // the form's size, set below
        tag(aiff ? "AIFF" : "WAVE");
        if (aiff) {
            tag("COMM");
            u32(18);
            u16(1);
            u32(k_frames);
            u16(16);
            // 48000 as an 80-bit extended float: exponent 16383 + 15, then the mantissa.
            for (const std::uint8_t byte : { 0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0 })
                out.push_back(byte);
        } else {
            tag("fmt ");
            u32(16);
            u16(1);
            u16(1);
            u32(48000);
            u32(96000);
            u16(2);
            u16(16);
        }
        if (before_audio)
            extra();
        tag(aiff ? "SSND" : "data");
        u32(k_frames * 2 + (aiff ? 8 : 0));
        if (aiff) {
            u32(0);
            u32(0);
        }
        for (std::uint32_t frame = 0; frame < k_frames; ++frame)
            u16(static_cast<std::uint16_t>(sample(frame)));
        if (!before_audio)
            extra();
        const auto form = static_cast<std::uint32_t>(out.size() - 8);
        for (int i = 0; i < 4; ++i)
            out[4 + i] = static_cast<std::uint8_t>(form >> (8 * (aiff ? 3 - i : i)));
        out.resize(out.size() - cut);
        return out;
    }
};

constexpr int k_as_expected = 0;

/** The child's side: loads the decoding libraries with a file that decodes,
    caps the address space 1 GiB above what it then uses, and exits
    k_as_expected when every file of no frames is refused naming a cut chunk,
    every other one gives its frames, and the resident memory never grew by
    `headroom` bytes. */
[[noreturn]] void decode_all_under_cap(const fs::path& warm_up,
                                       const std::vector<std::pair<fs::path, std::optional<std::uint64_t>>>& files,
                                       rlim_t headroom) {
    if (!decode_file(warm_up).ok())
        std::_Exit(2);
    const rlim_t cap = address_space_bytes() + (rlim_t{ 1 } << 30);
    const rlimit limit{ cap, cap };
    ::setrlimit(RLIMIT_AS, &limit);
    const auto peak_bytes = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return static_cast<rlim_t>(usage.ru_maxrss) * 1024;
    };
    const rlim_t before = peak_bytes();
    for (const auto& [file, frames] : files) {
        auto audio = decode_file(file);
        const std::string text = audio.ok() ? "decoded " + std::to_string(audio->frames) : audio.error().text();
        const bool as_expected =
            !frames ? !audio.ok() && audio.error().kind == MediaErrorKind::Decode &&
                          text.find(" chunk at byte ") != std::string::npos &&
                          text.find("more than the ") != std::string::npos
                    : audio.ok() && audio->frames == *frames;
        if (!as_expected) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), text.c_str());
            std::_Exit(3);
        }
        if (peak_bytes() - before > headroom) {
            std::fprintf(stderr, "%s: %llu bytes more resident\n", file.c_str(),
                         static_cast<unsigned long long>(peak_bytes() - before));
            std::_Exit(4);
        }
    }
    std::_Exit(k_as_expected);
}

// Found by the decode fuzz target: a cut LIST/INFO entry claiming 1.6 GB made
// the library allocate and zero all of it. A chunk before the audio must fit
// in the file, whatever it claims and however it is named; one after the
// audio that the file cuts short is a premature end, and the second before it
// is read whole. Either way nothing is taken for what the file does not hold:
// claims up to 4 GB leave less than 64 MB more resident.
TEST_F(HostileMedia, ACutChunkBeforeTheAudioIsRefusedAndOneAfterItEndsTheFile) {
    struct Case {
        const char* name;
        ChunkedFile file;
        std::string error; ///< empty: the second reads whole
    };
    const Case cases[] = {
        { "WAV, a LIST 90 bytes short after the audio", { false, "LIST", 200, 110, false }, "" },
        { "AIFF, an ANNO 90 bytes short after the audio", { true, "ANNO", 200, 110, false }, "" },
        { "WAV, a LIST that fits after the audio", { false, "LIST", 110, 110, false }, "" },
        // Cut inside the chunk's own header, one to three bytes of its name left.
        { "AIFF, an ID3 cut after 1 byte", { true, "ID3 ", 10, 10, false, 17 }, "" },
        { "AIFF, an ANNO cut after 2 bytes", { true, "ANNO", 10, 10, false, 16 }, "" },
        { "AIFF, an ID3 cut after 3 bytes", { true, "ID3 ", 10, 10, false, 15 }, "" },
        { "WAV, a LIST cut after 2 bytes", { false, "LIST", 20, 20, false, 26 }, "" },
        { "WAV, a LIST 90 bytes short before the audio", { false, "LIST", 96208, 110, true },
          "decoding failed: the LIST chunk at byte 36 states 96208 bytes, more than the 96118 the file holds "
          "after it" },
        { "AIFF, an ANNO 90 bytes short before the audio", { true, "ANNO", 96216, 110, true },
          "decoding failed: the ANNO chunk at byte 38 states 96216 bytes, more than the 96126 the file holds "
          "after it" },
        { "a name that is no text is shown in hexadecimal", { false, std::string_view("ata\0", 4), 96208, 110, true },
          "decoding failed: the 0x61746100 chunk at byte 36 states 96208 bytes, more than the 96118 the file "
          "holds after it" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / (c.file.aiff ? "cut.aiff" : "cut.wav");
        testing::write_bytes(path, c.file.bytes());
        auto audio = decode_file(path);
        if (!c.error.empty()) {
            ASSERT_FALSE(audio.ok());
            EXPECT_EQ(audio.error().text(), c.error);
            continue;
        }
        ASSERT_TRUE(audio.ok()) << audio.error().text();
        ASSERT_EQ(audio->frames, ChunkedFile::k_frames);
        for (const std::uint32_t frame : { 0u, 1u, 24000u, ChunkedFile::k_frames - 1 })
            EXPECT_EQ(audio->channels[0][frame], static_cast<float>(ChunkedFile::sample(frame)) / 32768.0f) << frame;
    }

    std::vector<std::pair<fs::path, std::optional<std::uint64_t>>> files;
    for (const bool aiff : { false, true })
        for (const bool before_audio : { false, true })
            for (const std::uint32_t claim : { 1u << 20, 1u << 24, 1u << 29, 1627409504u, 0xFFFFFFF0u, 0xFFFFFFFEu }) {
                const fs::path path = dir / ("claim-" + std::to_string(claim) + (before_audio ? "-before" : "-after") +
                                             (aiff ? ".aiff" : ".wav"));
                const ChunkedFile file{ aiff, aiff ? "ANNO" : "LIST", claim, 43, before_audio };
                testing::write_bytes(path, file.bytes());
                files.push_back({ path, before_audio ? std::nullopt : std::optional<std::uint64_t>(ChunkedFile::k_frames) });
            }
    // The fuzz target's 115 bytes of ADPCM, its LIST after the audio as
    // found, and before it; and the same claiming 512 MB.
    for (const std::uint32_t claim : { 1627409492u + 12, 1u << 29 })
        for (const bool list_first : { false, true }) {
            const fs::path path = dir / ("found-" + std::to_string(claim) + (list_first ? "-first.wav" : ".wav"));
            testing::write_bytes(path, cut_info_wav(claim, list_first));
            files.push_back({ path, list_first ? std::nullopt : std::optional<std::uint64_t>(1) });
        }
    testing::write_bytes(dir / "plain.wav", pcm16_wav(1, 48000, 100, 200));
#ifdef ORVELLA_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(decode_all_under_cap(dir / "plain.wav", files, rlim_t{ 64 } << 20),
                ::testing::ExitedWithCode(k_as_expected), "");

    // The audio chunk itself may run past the end (a recording cut short),
    // and metadata that fits is read as ever.
    testing::write_bytes(dir / "cut-audio.wav", pcm16_wav(1, 48000, 100, 0x7FFFFFF0u));
    auto cut_audio = decode_file(dir / "cut-audio.wav");
    ASSERT_TRUE(cut_audio.ok()) << cut_audio.error().text();
    EXPECT_EQ(cut_audio->frames, 100u);
    auto tagged = pcm16_wav(1, 48000, 100, 200);
    const std::vector<std::uint8_t> info{ 'L', 'I', 'S', 'T', 14, 0, 0, 0, 'I', 'N', 'F', 'O',
                                          'I', 'N', 'A', 'M', 2, 0, 0, 0, 'A', 0 };
    tagged.insert(tagged.end(), info.begin(), info.end());
    put_u32(tagged, 4, static_cast<std::uint32_t>(tagged.size() - 8));
    testing::write_bytes(dir / "tagged.wav", tagged);
    auto decoded = decode_file(dir / "tagged.wav");
    ASSERT_TRUE(decoded.ok()) << decoded.error().text();
    EXPECT_EQ(decoded->frames, 100u);
}

// A FIFO with no writer would block an ordinary open forever and /dev/zero
// never ends; both, and a folder, must be refused before anything is read.
// A hang here shows as the test's timeout.
TEST_F(HostileMedia, PathsThatAreNotFilesAreRefusedAtOnce) {
    const fs::path fifo = dir / "take.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir / "folder.wav";
    fs::create_directory(folder);

    struct Case {
        fs::path path;
        std::string decode_error;
        std::string repair_error;
    };
    const std::string not_regular = "not a regular file (a folder, device, pipe or socket)";
    const Case cases[] = {
        { fifo, not_regular, not_regular },
        { "/dev/zero", not_regular, not_regular },
        { folder, not_regular, std::strerror(EISDIR) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto audio = decode_file(c.path);
        ASSERT_FALSE(audio.ok());
        EXPECT_EQ(audio.error().kind, MediaErrorKind::Io);
        EXPECT_EQ(audio.error().text(), c.decode_error);

        auto repaired = repair_recording_wav(c.path);
        ASSERT_FALSE(repaired.ok());
        // /dev/zero may not even open for writing; either way it is refused.
        if (c.path != "/dev/zero" || repaired.error().os_error != EACCES) {
            EXPECT_EQ(repaired.error().message, c.repair_error);
        }
    }
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

} // namespace
} // namespace orvella::media
