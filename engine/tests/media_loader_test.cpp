// Loader jobs over real files the tests write: decoding, playback audio at
// the engine rate, the peak cache (hit, miss, stale, unwritable), edited and
// stretched keys, and the limit on jobs working at once.

#include "media/edited_media.hpp"
#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine/media/media_pool.hpp"

#include "orvella/core/media_key.hpp"

#include "orvella/media/export_encoding.hpp"
#include "orvella/media/peak_file.hpp"
#include "orvella/media/resample.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/sparse_file.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

namespace orvella::engine {
namespace {

namespace fs = std::filesystem;
using log::testing::LogCapture;
using orvella::testing::TempDir;

// The loader tests write short generated files to a temporary folder, build a LoaderJob with
// Loader::job and run it on the calling thread, so the result is waiting in the channel as soon as
// the call returns. The generated samples depend only on the arguments of tone(), so expected
// peaks and samples are computed again in place, not stored. Cache tests plant, damage or link a
// file at the path from peak_cache_path, then check what the next load delivers and leaves on
// disk. Tests of MediaPool that use real loader threads must poll until a deadline, because
// results reach the entries only through poll().
AudioData tone(std::uint32_t rate, std::uint64_t frames, std::size_t channels = 2) {
    std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
    // Every channel holds the same sine shifted by c radians, so swapped or duplicated channels
    // would not compare equal. The peak of 0.5 stays clear of clipping in the integer formats.
    for (std::size_t c = 0; c < channels; ++c)
        for (std::uint64_t i = 0; i < frames; ++i)
            data[c][i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i) + static_cast<double>(c)));
    return AudioData::create(std::move(data), rate);
}

// A failed write is recorded with EXPECT because ASSERT needs a function returning void. The path
// is returned either way, and the load that follows then fails as well.
fs::path write_file(const TempDir& dir, const std::string& name, const AudioData& audio,
                    media::ExportFormat format) {
    const fs::path path = dir / name;
    EXPECT_TRUE(media::encode_export(path, audio, format, false).ok()) << path;
    return path;
}

// Counts the direct entries of a folder. A missing folder counts as 0, so a test can claim that
// nothing was cached whether or not the loader created the folder.
std::size_t files_in(const fs::path& folder) {
    std::error_code ignored;
    if (!fs::exists(folder, ignored))
        return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Jobs made by one Loader share its channel and its limit of six slots, which is separate from the
// process-wide one. run() takes everything in the channel and expects exactly one result, so
// nothing may be left over from an earlier job.
struct Loader {
    std::shared_ptr<LoadResultChannel> channel = std::make_shared<LoadResultChannel>();
    std::shared_ptr<LoaderLimit> limit = std::make_shared<LoaderLimit>(6);

    // Fills in the common fields only; tests set make_peaks, given or base on the returned job
    // before running it. Without a peaks folder a job still computes peaks, as the first test
    // shows.
    LoaderJob job(std::string key, std::uint32_t rate, std::optional<fs::path> peaks_folder) const {
        LoaderJob j;
        j.key = std::move(key);
        j.rate = rate;
        j.peaks_folder = std::move(peaks_folder);
        j.results = channel;
        j.limit = limit;
        return j;
    }

    // Runs one job on this thread and returns its single result.
    LoadResult run(LoaderJob j) const {
        run_media_load(std::move(j));
        std::vector<LoadResult> results = channel->take_all();
        EXPECT_EQ(results.size(), 1u);
        // Failing loads go through here too, so an error path that kept its slot would be noticed
        // at once.
        EXPECT_EQ(limit->running(), 0u);
        // The size check above does not stop the function, and front() on an empty vector is
        // undefined, so a missing result becomes a default LoadResult.
        return results.empty() ? LoadResult{} : std::move(results.front());
    }
};

TEST(MediaLoader, LoadsWavAndFlacToTheEngineRate) {
    TempDir dir;
    Loader loader;
    struct Case {
        const char* name;
        std::uint32_t file_rate;
        media::ExportFormat format;
        std::uint32_t engine_rate;
    };
    // The rates cover equal, upward and downward conversion. The first and last rows need no
    // resampling and must share one audio object.
    const Case cases[] = {
        { "a.wav", 48000, media::ExportFormat::Wav32Float, 48000 },
        { "b.flac", 44100, media::ExportFormat::Flac24, 48000 },
        { "c.wav", 48000, media::ExportFormat::Wav16, 44100 },
        { "d.flac", 44100, media::ExportFormat::Flac16, 44100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioData written = tone(c.file_rate, 10000);
        const fs::path path = write_file(dir, c.name, written, c.format);
        LoadResult result = loader.run(loader.job(path.string(), c.engine_rate, std::nullopt));
        EXPECT_EQ(result.key, path.string());
        EXPECT_EQ(result.rate, c.engine_rate);
        // The assertion stops the test here on failure, because value() is read on the next line.
        ASSERT_TRUE(result.outcome.ok()) << result.outcome.error().message;
        const LoadedMedia& media = result.outcome.value();
        EXPECT_EQ(media.audio->sample_rate, c.file_rate);
        EXPECT_EQ(media.audio->frames, 10000u);
        EXPECT_EQ(media.playback->sample_rate, c.engine_rate);
        // 10000 frames become about 10884.4 going from 44100 to 48000 Hz, and exactly 9187.5 the
        // other way. The whole number is taken from resampled_length, so the test repeats no
        // rounding rule of its own.
        EXPECT_EQ(media.playback->frames, media::resampled_length(10000, c.file_rate, c.engine_rate));
        // At the engine rate both are one object: no copy, no resampling.
        EXPECT_EQ(media.playback == media.audio, c.file_rate == c.engine_rate);
        // Peaks describe the decoded file, not the playback audio: their frame count and rate stay
        // those of the file even when playback was resampled.
        EXPECT_EQ(media.peaks->frames, 10000u);
        EXPECT_EQ(media.peaks->sample_rate, c.file_rate);
        // Compared with the decoded audio and not with the written tone, since the integer formats
        // round the samples.
        EXPECT_EQ(*media.peaks, media::compute_peaks(*media.audio));
    }
}

// A job told to make no peaks (an offline render's pool) delivers the same
// audio and playback audio, no peaks, and neither reads nor writes a cache,
// at the file's rate and at another.
TEST(MediaLoader, JobsWithoutPeaksLoadTheSameAudioAndTouchNoCache) {
    TempDir dir;
    Loader loader;
    const fs::path peaks = dir / "Peaks";
    const fs::path path = write_file(dir, "r.wav", tone(44100, 30000), media::ExportFormat::Wav24);
    // A planted cache must not be read either.
    const auto cache = peak_cache_path(peaks, path.string());
    ASSERT_TRUE(cache);
    // The planted peaks come from 10 mono frames at 8000 Hz, nothing like the 30000 stereo frames
    // of r.wav.
    ASSERT_TRUE(media::write_peak_file(media::compute_peaks(tone(8000, 10, 1)), *cache).ok());
    // The time is kept because a rewrite under the same name would leave the file count at 1 and
    // go unnoticed by that check alone.
    const auto planted_time = fs::last_write_time(*cache);
    for (const std::uint32_t rate : { 44100u, 48000u }) {
        SCOPED_TRACE(rate);
        // The job used for comparison gets no peaks folder, so it cannot touch the planted cache
        // itself.
        LoadResult with = loader.run(loader.job(path.string(), rate, std::nullopt));
        LoaderJob bare_job = loader.job(path.string(), rate, peaks);
        bare_job.make_peaks = false;
        LoadResult bare = loader.run(std::move(bare_job));
        ASSERT_TRUE(with.outcome.ok());
        ASSERT_TRUE(bare.outcome.ok()) << bare.outcome.error().message;
        EXPECT_EQ(bare.outcome->peaks, nullptr);
        EXPECT_EQ(*bare.outcome->audio, *with.outcome->audio);
        EXPECT_EQ(*bare.outcome->playback, *with.outcome->playback);
        EXPECT_EQ(bare.outcome->playback == bare.outcome->audio, rate == 44100u);
    }
    // The one file is the planted cache; a cache written under another name would make it two.
    EXPECT_EQ(files_in(peaks), 1u);
    EXPECT_EQ(fs::last_write_time(*cache), planted_time);
}

TEST(MediaLoader, DecodingFailuresBecomeTheResult) {
    TempDir dir;
    Loader loader;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a job opens it.
    std::ofstream(dir / "noise.wav") << "not audio at all";
    const std::pair<fs::path, const char*> cases[] = {
        { dir / "missing.wav", "No such file or directory" },
        { dir / "noise.wav", "" },
    };
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(path);
        // A peaks folder is given although nothing can be decoded, so that the count after the
        // loop shows that a failed load leaves no cache behind.
        LoadResult result = loader.run(loader.job(path.string(), 48000, dir / "Peaks"));
        ASSERT_FALSE(result.outcome.ok());
        EXPECT_NE(result.outcome.error().message.find(text), std::string::npos) << result.outcome.error().message;
    }
    EXPECT_EQ(files_in(dir / "Peaks"), 0u);
}

// A 64 GiB sparse cache (a damaged one is enough) was reserved whole and the
// file failed to load with bad_alloc. A cache past the size its audio gives,
// even one that would parse, counts as absent and is written again.
TEST(MediaLoader, ACachePastTheSizeOfItsAudioIsRebuilt) {
    TempDir dir;
    Loader loader;
    const fs::path peaks = dir / "Peaks";
    const fs::path path = write_file(dir, "tone.wav", tone(48000, 5000), media::ExportFormat::Wav24);
    const auto cache = peak_cache_path(peaks, path.string());
    ASSERT_TRUE(cache);
    // Computed from the tone before any load, only to obtain a well-formed cache of the right
    // size; the loaded peaks are compared with the decoded audio below.
    const media::Peaks right = media::compute_peaks(tone(48000, 5000));
    std::vector<std::uint8_t> padded = media::encode_peak_file(right);
    padded.push_back(0);
    // Pins the boundary: the encoded peaks of 5000 stereo frames fill the permitted size exactly,
    // so one extra byte is the smallest possible excess. If the encoding were shorter, the second
    // case would still be within the limit.
    ASSERT_EQ(padded.size(), media::peak_file_max_bytes(5000, 2) + 1);
    const std::pair<const char*, std::function<void()>> cases[] = {
        { "sparse 64 GiB", [&] { ASSERT_TRUE(orvella::testing::make_sparse(*cache, orvella::testing::k_sparse_huge_bytes, "PKSF")); } },
        { "one byte past", [&] { std::ofstream(*cache, std::ios::binary | std::ios::trunc)
                                     .write(reinterpret_cast<const char*>(padded.data()), static_cast<std::streamsize>(padded.size())); } },
    };
    for (const auto& [name, plant] : cases) {
        SCOPED_TRACE(name);
        // The first case plants its file before any load could have created the folder. In the
        // second round this does nothing.
        fs::create_directories(peaks);
        plant();
        LoadResult result = loader.run(loader.job(path.string(), 48000, peaks));
        ASSERT_TRUE(result.outcome.ok()) << result.outcome.error().message;
        EXPECT_EQ(*result.outcome->peaks, media::compute_peaks(*result.outcome->audio));
        // One byte less than the padded file is the size of the correct encoding, so this shows
        // that the cache on disk was replaced and not merely ignored.
        EXPECT_EQ(fs::file_size(*cache), padded.size() - 1);
    }
}

// A peak cache that came with a project folder as a link to a file outside
// it does not parse, so it is rebuilt: the rebuilt cache truncated the file
// the link pointed at and wrote the peaks into it. It replaces the link.
TEST(MediaLoader, ACacheThatIsALinkIsReplacedNotWrittenThrough) {
    TempDir dir;
    Loader loader;
    const fs::path peaks = dir / "Song" / "Peaks";
    const fs::path path = write_file(dir, "tone.wav", tone(48000, 5000), media::ExportFormat::Wav24);
    const auto cache = peak_cache_path(peaks, path.string());
    ASSERT_TRUE(cache);
    const fs::path outside = dir / "elsewhere.txt";
    { std::ofstream(outside) << "not peaks, and not the program's"; }
    fs::create_directories(peaks);
    // The link is in place before the load, so opening the cache path for writing would follow it
    // to the text file.
    fs::create_symlink(outside, *cache);

    LoadResult result = loader.run(loader.job(path.string(), 48000, peaks));
    ASSERT_TRUE(result.outcome.ok()) << result.outcome.error().message;
    std::string kept;
    // The text was written without a line break, so one getline reads all of it.
    std::getline(std::ifstream(outside), kept);
    EXPECT_EQ(kept, "not peaks, and not the program's");
    // is_symlink looks at the directory entry itself and not at its target, so it tells a replaced
    // link from one that was followed.
    EXPECT_FALSE(fs::is_symlink(*cache));
    // Reading under the strict size bound shows that the replacement is a complete cache the next
    // load would accept.
    auto reread = media::read_peak_file(*cache, media::peak_file_max_bytes(5000, 2));
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(*reread, media::compute_peaks(*result.outcome->audio));
}

TEST(MediaLoader, UnchangedFileReadsItsCacheAndATouchedOneGetsANewName) {
    TempDir dir;
    Loader loader;
    const fs::path peaks = dir / "Peaks";
    const fs::path path = write_file(dir, "take.01.wav", tone(48000, 5000), media::ExportFormat::Wav24);

    auto cache = peak_cache_path(peaks, path.string());
    ASSERT_TRUE(cache);
    // The name is the file's stem, a dash, 16 lower-case hex digits and the extension. Only the
    // last extension is dropped from take.01.wav, so the stem keeps its own dot.
    EXPECT_TRUE(std::regex_match(cache->filename().string(), std::regex("take\\.01-[0-9a-f]{16}\\.peaks")));
    EXPECT_EQ(peak_cache_path(peaks, path.string()), cache); // the same in every run
    // A "." inside the path must not change the name, or one file would get a cache for each
    // spelling of its path.
    EXPECT_EQ(peak_cache_path(peaks, (dir / "." / "take.01.wav").string()), cache);

    LoadResult first = loader.run(loader.job(path.string(), 48000, peaks));
    ASSERT_TRUE(first.outcome.ok());
    ASSERT_TRUE(fs::exists(*cache));
    // The 1 GiB bound is far above any size this file can have; the size limit has its own test.
    EXPECT_EQ(*media::read_peak_file(*cache, std::uint64_t{ 1 } << 30), *first.outcome->peaks);

    // Plant different peaks under the same name: a second load must take them.
    const media::Peaks planted = media::compute_peaks(tone(22050, 77, 1));
    // These peaks describe 77 mono frames, which the 5000 stereo frames of the take could never
    // yield. Getting them back proves that the second load read the cache and computed nothing.
    ASSERT_TRUE(media::write_peak_file(planted, *cache).ok());
    LoadResult second = loader.run(loader.job(path.string(), 48000, peaks));
    ASSERT_TRUE(second.outcome.ok());
    EXPECT_EQ(*second.outcome->peaks, planted);

    // A damaged cache is recomputed and rewritten.
    std::ofstream(*cache, std::ios::trunc) << "PKS";
    LoadResult third = loader.run(loader.job(path.string(), 48000, peaks));
    ASSERT_TRUE(third.outcome.ok());
    EXPECT_EQ(*third.outcome->peaks, media::compute_peaks(*third.outcome->audio));
    EXPECT_TRUE(media::read_peak_file(*cache, std::uint64_t{ 1 } << 30).ok());

    // Only the modification time changes and the samples stay as they were, so the new name must
    // come from the time. Setting it 5 seconds ahead avoids waiting and exceeds coarse file system
    // time steps.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    const auto touched = peak_cache_path(peaks, path.string());
    ASSERT_TRUE(touched);
    EXPECT_NE(touched, cache);
    // This load finds no cache under the new name and writes one, which makes two files together
    // with the cache of the old name.
    ASSERT_TRUE(loader.run(loader.job(path.string(), 48000, peaks)).outcome.ok());
    EXPECT_TRUE(fs::exists(*touched));
    EXPECT_EQ(files_in(peaks), 2u); // old caches are never deleted here
}

TEST(MediaLoader, EditedKeysNeverTouchTheCacheAndStretchedOnesHaveTheirOwn) {
    TempDir dir;
    Loader loader;
    const fs::path peaks = dir / "Peaks";
    const fs::path path = write_file(dir, "v.wav", tone(48000, 4000, 1), media::ExportFormat::Wav32Float);

    AudioEdits edits;
    // The leading true switches the entry on; an entry with false is skipped, as the next test
    // shows.
    edits.entries.push_back({ true, AudioEdits::Gain{ { { 100, 3000, std::nullopt, std::nullopt } }, -6.0f } });
    const std::string edited = register_edited_source(path.string(), Shared<AudioEdits>(edits));
    EXPECT_EQ(peak_cache_path(peaks, edited), std::nullopt);
    // The job is given a peaks folder on purpose: the edited key has no cache path, so the load
    // must succeed and still write nothing there.
    ASSERT_TRUE(loader.run(loader.job(edited, 48000, peaks)).outcome.ok());
    EXPECT_EQ(files_in(peaks), 0u);

    // The suffix is added straight to the path. Stretched audio has other peaks than its source,
    // so the two keys must not share a cache name.
    const std::string stretched = path.string() + "#orvella-stretch=1.500000,0.000";
    const auto stretched_cache = peak_cache_path(peaks, stretched);
    ASSERT_TRUE(stretched_cache);
    EXPECT_NE(stretched_cache, peak_cache_path(peaks, path.string()));
    ASSERT_TRUE(loader.run(loader.job(stretched, 48000, peaks)).outcome.ok());
    EXPECT_TRUE(fs::exists(*stretched_cache));

    // The name depends on the file's modification time, which an absent file does not have, so
    // there is no cache path.
    EXPECT_EQ(peak_cache_path(peaks, (dir / "absent.wav").string()), std::nullopt);
    EXPECT_EQ(peak_cache_path(peaks, "/"), std::nullopt); // no file name, no stem
}

TEST(MediaLoader, EditsAreRenderedFromTheRegistry) {
    TempDir dir;
    Loader loader;
    const AudioData source = tone(48000, 48000, 2);
    // 32-bit float keeps the samples unrounded, which the exact comparisons outside the region
    // rely on.
    const fs::path path = write_file(dir, "e.wav", source, media::ExportFormat::Wav32Float);

    // The file exists and the key is well formed, but nothing is registered under this number, so
    // the failure comes from looking up the edits and not from decoding.
    LoadResult unknown = loader.run(loader.job(path.string() + "#orvella-edits=00000000000000ff", 48000, std::nullopt));
    ASSERT_FALSE(unknown.outcome.ok());
    EXPECT_EQ(unknown.outcome.error().message, "unknown edits");

    // Two gain edits over one region: +6 dB and -18 dB give -12 dB inside it.
    AudioEdits edits;
    edits.entries.push_back({ true, AudioEdits::Gain{ { { 1000, 20000, std::nullopt, std::nullopt } }, 6.0f } });
    // Switched off, so it must have no effect. Were it applied, the middle of the region would end
    // at -52 dB and the samples outside would change too.
    edits.entries.push_back({ false, AudioEdits::Gain{ { { 0, 48000, std::nullopt, std::nullopt } }, -40.0f } });
    // The region's own -18 dB takes the place of the entry's 0 dB. If the entry's value were used,
    // the sum would be +6 dB and not -12 dB.
    edits.entries.push_back({ true, AudioEdits::Gain{ { { 1000, 20000, -18.0f, std::nullopt } }, 0.0f } });
    const std::string key = register_edited_source(path.string(), Shared<AudioEdits>(edits));
    LoadResult result = loader.run(loader.job(key, 48000, std::nullopt));
    ASSERT_TRUE(result.outcome.ok()) << result.outcome.error().message;
    const AudioData& out = *result.outcome->audio;
    ASSERT_EQ(out.frames, source.frames);
    // -12 dB is a factor of 10^(-0.6), about 0.251.
    const double expected_gain = std::pow(10.0, -12.0 / 20.0);
    for (std::size_t c = 0; c < 2; ++c) {
        // The 5 ms ramps are 240 samples long at 48000 Hz, so they cover 1000 to 1240 and 19760 to
        // 20000. These three samples lie well between them, where the full gain applies.
        for (std::uint64_t i : { 2000u, 10000u, 18000u })
            EXPECT_NEAR(out.channels[c][i], source.channels[c][i] * expected_gain, 1e-5) << i;
        // Outside the region, and at its edge sample, nothing changes.
        for (std::uint64_t i : { 999u, 1000u, 19999u, 20000u, 30000u })
            EXPECT_EQ(out.channels[c][i], source.channels[c][i]) << i;
    }
}

TEST(MediaLoader, GainRegionsRampInsideTheirEdges) {
    // 5 ms ramps at 1 kHz are 5 samples; a region of 6 samples ramps over 3.
    const AudioData ones = AudioData::create({ std::vector<float>(40, 1.0f) }, 1000);
    AudioEdits::Gain silence{ { { 10, 30, std::nullopt, std::nullopt }, { 32, 38, std::nullopt, std::nullopt } },
                              -80.0f };
    // The renderer is called directly with hand-made entries, so neither a file nor the registry
    // takes part.
    const AudioEdits::Entry entries[] = { { true, silence } };
    const AudioData out = render_edited_audio(ones, entries);
    // The gain falls by a fifth per sample: sample 10 keeps 1.0, sample 11 has 0.8 and sample 15
    // reaches 0. As a plain factor, -80 dB would be 0.0001, outside the tolerance of 1e-6, so this
    // level has to render as true silence.
    const float expected[] = { 1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f };
    // Both ends are checked in one pass. The region ends before sample 30, so 29 mirrors 10 and 24
    // mirrors 15.
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_NEAR(out.channels[0][10 + k], expected[k], 1e-6) << k;
        EXPECT_NEAR(out.channels[0][29 - k], expected[k], 1e-6) << k;
    }
    // Samples 32 to 37 are too few for two ramps of 5, so each ramp takes half of the region, 3
    // samples. The middle samples 34 and 35 are two steps from their edges and get 1 - 2/3 = 1/3;
    // the gain never reaches 0.
    const float short_region[] = { 1.0f, 1.0f - 1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f - 1.0f / 3.0f, 1.0f };
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(out.channels[0][32 + k], short_region[k], 1e-6) << k;
    // Sample 31 lies between the two regions and must not be touched by the ramp of either.
    EXPECT_EQ(out.channels[0][31], 1.0f);
}

TEST(MediaLoader, AudioFromThePoolIsNotDecodedAgain) {
    TempDir dir;
    Loader loader;
    // The key's file does not exist, so any attempt to decode it would fail.
    const std::string absent = (dir / "absent.wav").string();
    const SharedAudio held = std::make_shared<const AudioData>(tone(44100, 1000));

    LoaderJob reload = loader.job(absent, 48000, std::nullopt);
    // given is the decoded audio of the key itself, so only the resampling is left to do. The
    // result must hold the same object, not a copy.
    reload.given = held;
    LoadResult reloaded = loader.run(std::move(reload));
    ASSERT_TRUE(reloaded.outcome.ok()) << reloaded.outcome.error().message;
    EXPECT_EQ(reloaded.outcome->audio, held);
    EXPECT_EQ(reloaded.outcome->playback->sample_rate, 48000u);

    LoaderJob derived = loader.job(absent + "#orvella-stretch=1.500000,0.000", 44100, std::nullopt);
    // base is the decoded audio of the file named before the "#", so the stretch still has to be
    // rendered from it.
    derived.base = held;
    LoadResult stretched = loader.run(std::move(derived));
    ASSERT_TRUE(stretched.outcome.ok()) << stretched.outcome.error().message;
    EXPECT_EQ(stretched.outcome->audio->sample_rate, 44100u);
    // A stretch of 1.5 turns 1000 frames into 1500; the sample rate stays the same.
    EXPECT_EQ(stretched.outcome->audio->frames, 1500u);
    EXPECT_NE(stretched.outcome->audio->channels[0], held->channels[0]);
}

TEST(MediaLoader, ResamplingFailureFailsTheLoadButKeepsTheWrittenCache) {
    TempDir dir;
    Loader loader;
    // The file is needed although its samples are not used: without it there would be no cache
    // path.
    const fs::path path = write_file(dir, "r.wav", tone(48000, 500), media::ExportFormat::Wav16);
    LoaderJob job = loader.job(path.string(), 48000, dir / "Peaks");
    // Audio claiming no rate cannot be resampled.
    job.given = std::make_shared<const AudioData>(tone(0, 500));
    LoadResult result = loader.run(std::move(job));
    ASSERT_FALSE(result.outcome.ok());
    // rfind with position 0 tests only the start of the text, so the reason after the prefix is
    // left open.
    EXPECT_EQ(result.outcome.error().message.rfind("resampling failed: ", 0), 0u) << result.outcome.error().message;
    // The cache is already written when resampling fails, and the failure does not remove it.
    EXPECT_EQ(files_in(dir / "Peaks"), 1u);
}

TEST(MediaLoader, UnwritablePeaksFolderStillLoadsWithOneWarning) {
    TempDir dir;
    Loader loader;
    // The capture must exist before the load, or the warning would be missed.
    LogCapture log("orvella_engine::media");
    const fs::path path = write_file(dir, "w.wav", tone(44100, 3000), media::ExportFormat::Wav16);
    // A regular file in the folder's place makes creating the folder fail for any user, whereas
    // removed permissions would not stop root.
    std::ofstream(dir / "Peaks") << "a file where the folder should be";
    LoadResult result = loader.run(loader.job(path.string(), 48000, dir / "Peaks"));
    ASSERT_TRUE(result.outcome.ok()) << result.outcome.error().message;
    EXPECT_EQ(result.outcome->playback->sample_rate, 48000u);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start of the line is compared, because the digits after "w-" change with the file's
    // modification time.
    EXPECT_EQ(lines[0].rfind("warning cannot write peak cache " + (dir / "Peaks").string() + "/w-", 0), 0u)
        << lines[0];
}

TEST(MediaLoader, SeventhLoadWaitsForAFreeSlot) {
    TempDir dir;
    Loader loader;
    const fs::path path = write_file(dir, "s.wav", tone(48000, 100), media::ExportFormat::Wav16);
    // The slots are taken by hand and no job runs behind them, so they stay taken until the test
    // releases one.
    for (int i = 0; i < 6; ++i)
        loader.limit->acquire(); // six jobs at work
    // The lambda uses loader and path by reference, so the thread must be joined before they go
    // out of scope. Loader::run does not fit here, since it expects no slot in use afterwards.
    std::thread seventh([&] { run_media_load(loader.job(path.string(), 48000, std::nullopt)); });
    // Gives the thread time to reach the limit. A slow start cannot fail the checks below, since
    // no result exists then either.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Checks before the join use EXPECT, because leaving the test with a joinable thread would end
    // the whole program.
    EXPECT_TRUE(loader.channel->take_all().empty());
    EXPECT_EQ(loader.limit->running(), 6u);

    // One freed slot is enough for the waiting job. It takes the slot and gives it back, so the
    // count goes from 6 to 5, back to 6, and ends at 5.
    loader.limit->release();
    seventh.join();
    const auto results = loader.channel->take_all();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].outcome.ok());
    EXPECT_EQ(loader.limit->running(), 5u);
}

TEST(MediaLoader, LimitIsAThirdOfTheProcessorsWithinTwoToSix) {
    // The division drops the remainder: 17 / 3 gives 5 and 18 / 3 gives 6. One processor would
    // give 0 and is raised to 2, 128 would give 42 and is cut to 6, and an unknown count gets the
    // minimum.
    const std::pair<std::optional<unsigned>, unsigned> cases[] = {
        { std::nullopt, 2 }, { 1u, 2 }, { 8u, 2 }, { 12u, 4 }, { 17u, 5 }, { 18u, 6 }, { 128u, 6 },
    };
    for (const auto& [processors, limit] : cases)
        EXPECT_EQ(loader_limit_for(processors), limit);
}

TEST(MediaLoader, OfflineLimitIsEveryProcessorButOne) {
    // The lower bound of 2 holds for one to three processors and for an unknown count; from four
    // on it is the count less one. Unlike the limit above, this one has no upper bound.
    const std::pair<std::optional<unsigned>, unsigned> cases[] = {
        { std::nullopt, 2 }, { 1u, 2 }, { 2u, 2 }, { 3u, 2 }, { 4u, 3 }, { 16u, 15 }, { 128u, 127 },
    };
    for (const auto& [processors, limit] : cases)
        EXPECT_EQ(offline_loader_limit_for(processors), limit);
}

// A pool's loads share the process-wide slots until it is told it only
// feeds a render; later loads then count against a limit of its own.
TEST(MediaLoader, AnOfflinePoolCountsItsLoadsApart) {
    std::vector<std::shared_ptr<LoaderLimit>> limits;
    // The third argument replaces the starting of threads. The job is dropped once its limit is
    // noted, so no load runs and the paths need not exist.
    MediaPool pool(48000, std::nullopt, [&](LoaderJob job) { limits.push_back(job.limit); });
    pool.add("/nowhere/a.wav");
    pool.use_offline_loader_limit();
    pool.add("/nowhere/b.wav");
    pool.add("/nowhere/c.wav");
    ASSERT_EQ(limits.size(), 3u);
    EXPECT_EQ(limits[0], LoaderLimit::process_wide());
    EXPECT_NE(limits[1], LoaderLimit::process_wide());
    // Later loads share one limit between them; a new limit for each load would restrict nothing.
    EXPECT_EQ(limits[1], limits[2]);
    ASSERT_NE(limits[1], nullptr);
    // Handing out a job takes no slot. That happens only when the job is run.
    EXPECT_EQ(limits[1]->running(), 0u);
}

TEST(MediaLoader, PoolLoadsOnDetachedThreadsAndReloadsForANewRate) {
    TempDir dir;
    const fs::path path = write_file(dir, "p.flac", tone(44100, 20000), media::ExportFormat::Flac16);
    MediaPool pool(44100, dir / "Peaks");
    pool.add(path.string());
    // Entries change only inside poll(), so waiting without polling would never end. The deadline
    // turns a lost result into a failed assertion and not a hanging test.
    auto wait_ready = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pool.entry(path.string())->state == LoadState::Loading &&
               std::chrono::steady_clock::now() < deadline) {
            pool.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pool.entry(path.string())->state;
    };
    ASSERT_EQ(wait_ready(), LoadState::Ready);
    const SharedAudio audio = pool.audio(path.string());
    // File and pool both run at 44100 Hz, so playback uses the decoded object itself.
    EXPECT_EQ(pool.playback_audio(path.string()), audio);

    // The entry returns to Loading within this call, so the next wait cannot succeed on the
    // earlier Ready state.
    pool.set_sample_rate(48000);
    ASSERT_EQ(wait_ready(), LoadState::Ready);
    EXPECT_EQ(pool.audio(path.string()), audio); // not decoded again
    EXPECT_EQ(pool.playback_audio(path.string())->sample_rate, 48000u);
    // The reload belongs to the same unchanged file and therefore to the same cache name.
    EXPECT_EQ(files_in(dir / "Peaks"), 1u);
    EXPECT_NE(pool.peaks(path.string()), nullptr);
}

// A pool that makes no peaks hands that to the first load and to the reload
// for a new rate: entries become Ready with audio and no peaks, and its
// peaks folder stays empty.
TEST(MediaLoader, PoolWithoutPeaksLoadsAndReloadsWithoutThem) {
    TempDir dir;
    const fs::path path = write_file(dir, "q.flac", tone(44100, 20000), media::ExportFormat::Flac16);
    MediaPool pool(44100, dir / "Peaks");
    // Must come before add(), which creates the job for the first load at once.
    pool.set_make_peaks(false);
    pool.add(path.string());
    auto wait_ready = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pool.entry(path.string())->state == LoadState::Loading &&
               std::chrono::steady_clock::now() < deadline) {
            pool.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pool.entry(path.string())->state;
    };
    for (const std::uint32_t rate : { 44100u, 48000u }) {
        SCOPED_TRACE(rate);
        // In the first round this is the rate the pool already has, so nothing restarts and the
        // first load is checked. The second round starts the reload.
        pool.set_sample_rate(rate);
        ASSERT_EQ(wait_ready(), LoadState::Ready);
        ASSERT_NE(pool.playback_audio(path.string()), nullptr);
        EXPECT_EQ(pool.playback_audio(path.string())->sample_rate, rate);
        EXPECT_EQ(pool.audio(path.string())->frames, 20000u);
        EXPECT_EQ(pool.peaks(path.string()), nullptr);
    }
    EXPECT_EQ(files_in(dir / "Peaks"), 0u);
}

// Many loads finishing on their own threads while the interface thread
// polls without pause: every result arrives once, whole. Under the thread
// sanitizer (make test-tsan) this also holds the channel's locking.
TEST(MediaPoolThreads, LoadsFinishingWhileThePoolPollsAllArriveWhole) {
    TempDir dir;
    constexpr std::size_t k_files = 24;
    std::vector<std::string> keys;
    // Each file has its own length, from 64 to 248 frames in steps of 8, so a result stored under
    // the wrong key shows in its frame count.
    for (std::size_t i = 0; i < k_files; ++i)
        keys.push_back(write_file(dir, "s" + std::to_string(i) + ".wav", tone(48000, 64 + 8 * i, 1),
                                  media::ExportFormat::Wav16)
                           .string());
    MediaPool pool(48000, std::nullopt);
    pool.set_make_peaks(false);
    for (const std::string& key : keys)
        pool.add(key);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::size_t polls_with_results = 0;
    while (pool.any_loading() && std::chrono::steady_clock::now() < deadline)
        polls_with_results += pool.poll() ? 1 : 0;
    ASSERT_FALSE(pool.any_loading());
    // One poll may take several results, so fewer polls than files is normal. More would mean that
    // some result was counted twice.
    EXPECT_LE(polls_with_results, k_files);
    for (std::size_t i = 0; i < k_files; ++i) {
        SCOPED_TRACE(keys[i]);
        const MediaEntry* entry = pool.entry(keys[i]);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->state, LoadState::Ready) << entry->error;
        ASSERT_NE(entry->audio, nullptr);
        EXPECT_EQ(entry->audio->frames, 64 + 8 * i);
    }
}

} // namespace
} // namespace orvella::engine
