// Decoded audio in cache files: what a writer puts in comes back mapped,
// bit for bit and with the record's shape rules; files that are not the one
// asked for are told apart from ones the system refuses; the chunked decode
// and resampling make exactly what the in-memory ones make; mapped records,
// cache files and WAV files read in place alike, are mapped in small pages.

#include <orvella/media/audio_cache.hpp>
#include <orvella/media/decode_file.hpp>
#include <orvella/media/export_encoding.hpp>
#include <orvella/media/resample.hpp>
#include <orvella/media/wav_in_place.hpp>

#include "support/media_fixtures.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace orvella::media {
namespace {

namespace fs = std::filesystem;
using testing::sine;
using testing::TempDir;

// A default-constructed directory_iterator is the end of the range, so the distance is the number
// of entries.
std::size_t files_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Passes each call of the decoder on to a cache writer unchanged. The writer is public because a
// test has to move it out of the sink to call finish() once decoding is over.
class WriterSink final : public DecodeSink {
public:
    explicit WriterSink(AudioCacheWriter w) : writer(std::move(w)) {}
    Status<MediaError> append(std::size_t channel, std::span<const float> samples) override {
        return writer.append(channel, samples);
    }
    void keep_channels(std::size_t count) override { writer.keep_channels(count); }
    void set_sample_rate(std::uint32_t rate) override { writer.set_sample_rate(rate); }
    AudioCacheWriter writer;
};

TEST(AudioCache, RecordsComeBackMappedBitForBit) {
    TempDir dir;
    struct Case {
        const char* name;
        AudioData audio;
    };
    // The -1.5 at every seventh sample lies outside the range from -1 to 1, so clipping anywhere
    // on the way would show.
    std::vector<float> odd(5000);
    for (std::size_t i = 0; i < odd.size(); ++i)
        odd[i] = i % 7 == 0 ? -1.5f : static_cast<float>(i) * 1e-4f;
    // The 12345 frames take 49380 bytes a channel, 228 more than twelve pages of 4096. The third
    // case pairs 5000 samples with 2, so the record has to deal with a shorter channel.
    const Case cases[] = {
        { "mono", sine(1, 48000, 48000, 440.0) },
        { "stereo of a length no page divides", sine(2, 44100, 12345, 220.0) },
        { "channels of different lengths", AudioData::create({ odd, { 1.0f, 2.0f } }, 22050) },
        { "six channels", sine(6, 96000, 3000, 1000.0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / (std::string(c.name) + ".f32");
        auto written = write_audio_cache(path, c.name, c.audio);
        ASSERT_TRUE(written) << written.error().text();
        EXPECT_EQ(*written, c.audio);
        EXPECT_NE(written->residency(), nullptr) << "a mapped record";
        // Opened a second time by path and key, to check the file itself and not just the record
        // the writer handed back.
        auto mapped = map_audio_cache(path, c.name);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(*mapped, c.audio);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // Read and write for the owner, nothing for anyone else.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // One file for each case; a temporary one left behind would raise the count.
    EXPECT_EQ(files_in(dir.path()), std::size(cases)) << "no part file is left";
}

// A writer fed as a decoder feeds it: a channel that grows past the room
// of the one before it, a channel appearing late, one dropped and back.
TEST(AudioCache, WriterFollowsTheDecodersChannelRules) {
    TempDir dir;
    // The 10 is far below the 3000 samples channel 0 ends up with, so the writer has to make more
    // room while other channels already hold data.
    auto writer = AudioCacheWriter::create(dir / "grow.f32", "grow", 8000, 10);
    ASSERT_TRUE(writer);
    std::vector<float> a(3000), b(700), c(50);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<float>(i) + 0.5f;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = -static_cast<float>(i);
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = 9.0f;
    ASSERT_TRUE(writer->append(0, { a.data(), 1000 }));
    ASSERT_TRUE(writer->append(1, b));
    ASSERT_TRUE(writer->append(2, c));
    // Drops channel 2 with its 50 samples. The same 50 are appended again below, and the result
    // must hold them once: 50 samples, not 100.
    writer->keep_channels(2);
    // Goes on with channel 0 after channels 1 and 2 were written, so its two parts, 1000 and 2000
    // samples, have to come back as one run.
    ASSERT_TRUE(writer->append(0, { a.data() + 1000, 2000 }));
    ASSERT_TRUE(writer->append(2, c));
    auto done = std::move(*writer).finish();
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(*done, AudioData::create({ a, b, c }, 8000));
}

TEST(AudioCache, FilesThatAreNotTheOneAskedForAreToldApart) {
    TempDir dir;
    const AudioData audio = sine(2, 48000, 20000, 300.0);
    const fs::path good = dir / "good.f32";
    ASSERT_TRUE(write_audio_cache(good, "key", audio));
    // The bytes of a valid file, from which the damaged ones are made, so that each differs from
    // it in one respect only.
    const auto bytes = testing::read_bytes(good);

    using Kind = CacheOpenError::Kind;
    struct Case {
        const char* name;
        // Called inside the loop, so each file is made just before it is opened.
        std::function<fs::path()> make;
        std::string key;
        Kind kind;
    };
    const Case cases[] = {
        { "missing", [&] { return dir / "none.f32"; }, "key", Kind::Absent },
        { "another key", [&] { return good; }, "other", Kind::Damaged },
        { "cut short",
          [&] {
              auto cut = bytes;
              // Four bytes are one float sample, the smallest cut that loses audio.
              cut.resize(cut.size() - 4);
              testing::write_bytes(dir / "cut.f32", cut);
              return dir / "cut.f32";
          },
          "key", Kind::Damaged },
        { "header only",
          [&] {
              testing::write_bytes(dir / "head.f32", { bytes.begin(), bytes.begin() + 20 });
              return dir / "head.f32";
          },
          "key", Kind::Damaged },
        { "not ours",
          [&] {
              auto other = bytes;
              other[0] = 'X';
              testing::write_bytes(dir / "magic.f32", other);
              return dir / "magic.f32";
          },
          "key", Kind::Damaged },
        { "a symbolic link",
          [&] {
              // The link leads to the valid file and the key is right, so the link itself is the
              // only thing left to refuse.
              fs::create_symlink(good, dir / "link.f32");
              return dir / "link.f32";
          },
          "key", Kind::Damaged },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mapped = map_audio_cache(c.make(), c.key);
        ASSERT_FALSE(mapped);
        EXPECT_EQ(mapped.error().kind, c.kind);
    }
    // The valid file was also opened with a wrong key and through a link. It must still be
    // readable and unchanged after that.
    EXPECT_EQ(*map_audio_cache(good, "key"), audio);
}

TEST(AudioCache, ChunkedDecodeAndResamplingMakeWhatTheWholeOnesMake) {
    TempDir dir;
    struct Case {
        const char* name;
        ExportFormat format;
        std::uint32_t rate;
        std::uint32_t target;
    };
    // Rates going down, up and down by exactly half, each with a different sample format.
    const Case cases[] = {
        { "a.wav", ExportFormat::Wav16, 48000, 44100 },
        { "b.flac", ExportFormat::Flac24, 44100, 48000 },
        { "c.wav", ExportFormat::Wav32Float, 96000, 48000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        ASSERT_TRUE(encode_export(file, sine(2, c.rate, 70000, 440.0), c.format, false));
        auto whole = decode_file(file);
        ASSERT_TRUE(whole);

        // Rate and length are given as 0 here. The rate arrives during decoding, through the
        // sink's set_sample_rate().
        auto writer = AudioCacheWriter::create(dir / (std::string(c.name) + ".f32"), c.name, 0, 0);
        ASSERT_TRUE(writer);
        WriterSink sink(std::move(*writer));
        ASSERT_TRUE(decode_file_into(file, sink));
        auto chunked = std::move(sink.writer).finish();
        ASSERT_TRUE(chunked) << chunked.error().text();
        EXPECT_EQ(*chunked, *whole);

        auto resampled = resample(*whole, c.target);
        ASSERT_TRUE(resampled);
        auto target = AudioCacheWriter::create(dir / (std::string(c.name) + ".r.f32"), "r", 0,
                                               resampled_length(whole->frames, c.rate, c.target));
        ASSERT_TRUE(target);
        // Reads from the mapped record, while the result it is compared with was resampled from
        // the one in memory.
        ASSERT_TRUE(resample_into(*chunked, c.target, *target));
        auto into = std::move(*target).finish();
        ASSERT_TRUE(into) << into.error().text();
        EXPECT_EQ(*into, *resampled);
    }

    // A file with no audio fails as decode_file does.
    const fs::path empty = dir / "empty.wav";
    // The temporary stream is closed at the end of this statement, so the four bytes are in the
    // file before it is decoded.
    std::ofstream(empty) << "RIFF";
    auto writer = AudioCacheWriter::create(dir / "empty.f32", "e", 0, 0);
    ASSERT_TRUE(writer);
    WriterSink sink(std::move(*writer));
    auto failed = decode_file_into(empty, sink);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, decode_file(empty).error().kind);
}

/** The VmFlags of the mapping of this process that holds `address`, as
    /proc/self/smaps gives them; empty when none does. */
std::string vm_flags_at(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        // A mapping starts with a line such as "7f10-7f20 r--p". Other lines fail this test: in
        // "AnonHugePages:" the A is read as a hex number, but an n follows where the dash should
        // be.
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            // The end address is exclusive. The flag holds for the detail lines that follow, up to
            // the next mapping's first line.
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

// Mapped from a large page of the page cache, a fault mapped 2 MiB of a
// file at once, ten seconds of a mono track that no release behind the
// players let go of: an offline render of 128 tracks read from the disk
// held 500 MB instead of 260. Every mapped record is mapped in small pages.
TEST(AudioCache, MappedRecordsAreNeverMappedInLargePages) {
    TempDir dir;
    // Ten seconds of mono, 480000 floats or 1.92 MB.
    const AudioData tone = sine(1, 48000, 480000, 440.0);
    auto cached = write_audio_cache(dir / "tone.f32", "tone", tone);
    ASSERT_TRUE(cached) << cached.error().text();
    const fs::path wav = dir / "tone.wav";
    ASSERT_TRUE(encode_export(wav, tone, ExportFormat::Wav32Float, false));
    auto in_place = map_wav_in_place(wav);
    // Two things are checked: that the call did not fail, and that it returned a record, since it
    // can succeed without one.
    ASSERT_TRUE(in_place && in_place->has_value());
    for (const auto& [what, audio] : { std::pair<const char*, const AudioData*>{ "a cache file", &*cached },
                                       std::pair<const char*, const AudioData*>{ "a WAV file read in place",
                                                                                 &**in_place } }) {
        SCOPED_TRACE(what);
        ASSERT_NE(audio->residency(), nullptr) << "a mapped record";
        const std::string flags = vm_flags_at(audio->channels[0].bytes());
        ASSERT_FALSE(flags.empty()) << "no mapping holds the samples";
        // "nh" is the flag Linux shows for a mapping advised against huge pages. The spaces around
        // it keep it from matching inside another word, and the one appended lets it match at the
        // end of the line.
        EXPECT_NE((flags + " ").find(" nh "), std::string::npos) << flags;
    }
}

TEST(AudioCache, ResidencyCoversOnlyMarkedChunks) {
    constexpr std::uint64_t k = Residency::k_chunk_frames;
    // Ten full chunks and one of 5 frames, which makes 11.
    Residency r(10 * k + 5);
    EXPECT_EQ(r.chunk_count(), 11u);
    EXPECT_FALSE(r.covers(0, 1));
    EXPECT_TRUE(r.covers(7, 7)) << "nothing to read";
    r.mark(2);
    r.mark(3);
    // Chunks 2 and 3 hold frames 2k up to but not including 4k. The next two checks reach one
    // frame past either end, into chunks 4 and 1, and must fail.
    EXPECT_TRUE(r.covers(2 * k, 4 * k));
    EXPECT_FALSE(r.covers(2 * k, 4 * k + 1));
    EXPECT_FALSE(r.covers(2 * k - 1, 3 * k));
    r.unmark(3);
    EXPECT_FALSE(r.covers(3 * k, 3 * k + 1));
    r.mark(10);
    // The last chunk is short, and marking it covers its 5 frames up to the end of the record.
    EXPECT_TRUE(r.covers(10 * k, 10 * k + 5));
}

} // namespace
} // namespace orvella::media
