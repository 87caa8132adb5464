// Loads with a decoded-audio cache folder: the same audio, playback audio
// and peaks as loads held in memory, every kind of key; a second load maps
// what the first wrote and decodes nothing; damaged cache files are
// rebuilt; a cache that cannot be written fails the load as the machine's
// failure. The read-ahead's ranges and marks, and live players that play
// silence for media the read-ahead has not made resident.

#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/engine/media/read_ahead.hpp"
#include "orvella/engine/nodes/clip_player.hpp"

#include "orvella/core/media_key.hpp"
#include "orvella/media/audio_cache.hpp"
#include "orvella/media/export_encoding.hpp"
#include "orvella/media/wav_in_place.hpp"
#include "orvella/testing/float_wav.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/node_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace orvella::engine {
namespace {

namespace fs = std::filesystem;
using orvella::testing::TempDir;

AudioData tone(std::uint32_t rate, std::uint64_t frames, std::size_t channels) {
    std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::uint64_t i = 0; i < frames; ++i)
            data[c][i] = static_cast<float>(0.4 * std::sin(0.031 * static_cast<double>(i) + static_cast<double>(c)));
    return AudioData::create(std::move(data), rate);
}

LoadResult run(std::string key, std::uint32_t rate, std::optional<fs::path> cache, std::optional<fs::path> peaks) {
    LoaderJob job;
    job.key = std::move(key);
    job.rate = rate;
    job.cache_folder = std::move(cache);
    job.peaks_folder = std::move(peaks);
    job.results = std::make_shared<LoadResultChannel>();
    job.limit = std::make_shared<LoaderLimit>(2);
    auto results = job.results;
    run_media_load(std::move(job));
    auto taken = results->take_all();
    EXPECT_EQ(taken.size(), 1u);
    return taken.empty() ? LoadResult{} : std::move(taken.front());
}

std::map<fs::path, fs::file_time_type> cache_files(const fs::path& folder) {
    std::map<fs::path, fs::file_time_type> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        files[entry.path()] = entry.last_write_time();
    return files;
}

struct Keys {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> keys; // what, key

    Keys() {
        const fs::path plain = dir / "plain.wav";
        const fs::path other = dir / "other.flac";
        EXPECT_TRUE(media::encode_export(plain, tone(48000, 30000, 2), media::ExportFormat::Wav24, false));
        EXPECT_TRUE(media::encode_export(other, tone(44100, 25000, 1), media::ExportFormat::Flac16, false));
        AudioEdits edits;
        edits.entries.push_back({ true, AudioEdits::Gain{ { { 1000, 9000, std::nullopt, std::nullopt } }, -6.0f } });
        keys = {
            { "a file at the engine rate", plain.string() },
            { "a file at another rate", other.string() },
            { "a stretched clip", plain.string() + stretch_suffix(1.25, 2.0f) },
            { "an edited clip", register_edited_source(other.string(), Shared<AudioEdits>(edits)) },
        };
    }
};

TEST(MappedMedia, LoadsMatchThoseInMemoryAndASecondOneDecodesNothing) {
    Keys k;
    const fs::path cache = k.dir / "decoded";
    for (const auto& [what, key] : k.keys) {
        SCOPED_TRACE(what);
        const LoadResult owned = run(key, 48000, std::nullopt, std::nullopt);
        ASSERT_TRUE(owned.outcome.ok()) << owned.outcome.error().message;
        const LoadResult mapped = run(key, 48000, cache, std::nullopt);
        ASSERT_TRUE(mapped.outcome.ok()) << mapped.outcome.error().message;
        EXPECT_EQ(*mapped.outcome->audio, *owned.outcome->audio);
        EXPECT_EQ(*mapped.outcome->playback, *owned.outcome->playback);
        EXPECT_EQ(*mapped.outcome->peaks, *owned.outcome->peaks);
        EXPECT_NE(mapped.outcome->playback->residency(), nullptr) << "mapped, not held";
        EXPECT_EQ(mapped.outcome->audio == mapped.outcome->playback,
                  owned.outcome->audio == owned.outcome->playback);
    }
    const auto written = cache_files(cache);
    EXPECT_GE(written.size(), k.keys.size());
    for (const auto& [what, key] : k.keys) {
        SCOPED_TRACE(what);
        const LoadResult again = run(key, 48000, cache, std::nullopt);
        ASSERT_TRUE(again.outcome.ok()) << again.outcome.error().message;
        EXPECT_EQ(*again.outcome->playback, *run(key, 48000, std::nullopt, std::nullopt).outcome->playback);
    }
    EXPECT_EQ(cache_files(cache), written) << "every file mapped as it was, none written again";
}

TEST(MappedMedia, DamagedCacheFilesAreRebuilt) {
    Keys k;
    const fs::path cache = k.dir / "decoded";
    const std::string& key = k.keys[1].second;
    const LoadResult owned = run(key, 48000, std::nullopt, std::nullopt);
    ASSERT_TRUE(owned.outcome.ok());
    // Written and mapped, then let go before the files are cut short.
    ASSERT_TRUE(run(key, 48000, cache, std::nullopt).outcome.ok());
    const auto files = cache_files(cache);
    ASSERT_EQ(files.size(), 2u) << "the file at its own rate and at the engine's";
    for (const auto& [path, time] : files)
        fs::resize_file(path, fs::file_size(path) / 2);
    const LoadResult again = run(key, 48000, cache, std::nullopt);
    ASSERT_TRUE(again.outcome.ok()) << again.outcome.error().message;
    EXPECT_EQ(*again.outcome->audio, *owned.outcome->audio);
    EXPECT_EQ(*again.outcome->playback, *owned.outcome->playback);
}

// As the loader's own failure, so that a render stops instead of playing
// without the file: a cache folder that is no folder, and a disk that fills
// up while the decoded audio is written (a file size limit stands in).
TEST(MappedMedia, ACacheThatCannotBeWrittenFailsTheLoadAsTheMachines) {
    Keys k;
    const std::string& key = k.keys[0].second;
    const fs::path not_a_folder = k.dir / "file";
    std::ofstream(not_a_folder) << "x";
    const LoadResult refused = run(key, 48000, not_a_folder, std::nullopt);
    ASSERT_FALSE(refused.outcome.ok());
    EXPECT_EQ(refused.failure, LoadFailure::System);
    EXPECT_NE(refused.outcome.error().message.find("not a folder"), std::string::npos)
        << refused.outcome.error().message;

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const LoadResult full = run(key, 48000, k.dir / "decoded", std::nullopt);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(full.outcome.ok());
    EXPECT_EQ(full.failure, LoadFailure::System);
    EXPECT_NE(full.outcome.error().message.find("cannot write the decoded audio cache"), std::string::npos)
        << full.outcome.error().message;
    for (const auto& [path, time] : cache_files(k.dir / "decoded"))
        ADD_FAILURE() << "left behind: " << path;

    // A missing file stays the media's own failure.
    const LoadResult missing = run((k.dir / "gone.wav").string(), 48000, k.dir / "decoded", std::nullopt);
    ASSERT_FALSE(missing.outcome.ok());
    EXPECT_EQ(missing.failure, LoadFailure::Media);

    // The pool keeps whose failure it is and names the machine's.
    MediaPool pool(48000, std::nullopt, [](LoaderJob) {});
    pool.add("/a.wav");
    pool.add("/b.wav");
    LoadResult a;
    a.key = "/a.wav";
    a.rate = 48000;
    a.outcome = fail("No such file or directory");
    LoadResult b = a;
    b.key = "/b.wav";
    b.outcome = fail("cannot map the decoded audio cache: Cannot allocate memory");
    b.failure = LoadFailure::System;
    pool.channel()->send(std::move(a));
    EXPECT_TRUE(pool.poll());
    EXPECT_FALSE(pool.system_failure());
    pool.channel()->send(std::move(b));
    EXPECT_TRUE(pool.poll());
    EXPECT_EQ(pool.system_failure(),
              (std::pair<std::string, std::string>{ "/b.wav", "cannot map the decoded audio cache: Cannot allocate memory" }));
}

// Mono float WAV files are read where they are, at any rate and wherever
// their samples start (sox's and FFmpeg's at bytes 58 and 114): only what
// must be made (another rate, another layout, edits) goes into the cache.
TEST(MappedMedia, MonoFloatWavIsReadInPlaceAndOnlyWhatMustBeMadeIsCached) {
    using orvella::testing::FloatWavLayout;
    TempDir dir;
    const fs::path at_rate = dir / "at_rate.wav";
    const fs::path other_rate = dir / "other_rate.wav";
    const fs::path stereo = dir / "stereo.wav";
    const fs::path sox = dir / "sox.wav";
    const fs::path ffmpeg = dir / "ffmpeg.wav";
    ASSERT_TRUE(media::encode_export(at_rate, tone(48000, 30000, 1), media::ExportFormat::Wav32Float, false));
    ASSERT_TRUE(media::encode_export(other_rate, tone(44100, 30000, 1), media::ExportFormat::Wav32Float, false));
    ASSERT_TRUE(media::encode_export(stereo, tone(48000, 30000, 2), media::ExportFormat::Wav32Float, false));
    const std::vector<float> mono = tone(48000, 30001, 1).channels[0].to_vector();
    ASSERT_TRUE(orvella::testing::write_float_wav(sox, mono, 48000, FloatWavLayout::Sox));
    ASSERT_TRUE(orvella::testing::write_float_wav(ffmpeg, mono, 44100, FloatWavLayout::Ffmpeg));
    AudioEdits edits;
    edits.entries.push_back({ true, AudioEdits::Gain{ { { 1000, 9000, std::nullopt, std::nullopt } }, -6.0f } });
    struct Case {
        const char* what;
        std::string key;
        std::size_t cache_files;
    };
    const Case cases[] = {
        { "mono float at the engine rate", at_rate.string(), 0 },
        { "mono float at another rate: its playback audio", other_rate.string(), 1 },
        { "stereo float", stereo.string(), 1 },
        { "an edited clip of a file read in place", register_edited_source(at_rate.string(), Shared<AudioEdits>(edits)), 1 },
        { "sox's layout at the engine rate", sox.string(), 0 },
        { "FFmpeg's layout at another rate: its playback audio", ffmpeg.string(), 1 },
        { "a stretched clip of sox's layout", sox.string() + stretch_suffix(1.25, 2.0f), 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path cache = dir / ("decoded-" + std::to_string(&c - cases));
        fs::create_directories(cache);
        const LoadResult owned = run(c.key, 48000, std::nullopt, std::nullopt);
        ASSERT_TRUE(owned.outcome.ok()) << owned.outcome.error().message;
        const LoadResult mapped = run(c.key, 48000, cache, std::nullopt);
        ASSERT_TRUE(mapped.outcome.ok()) << mapped.outcome.error().message;
        EXPECT_EQ(*mapped.outcome->audio, *owned.outcome->audio) << "the decoder's samples, bit for bit";
        EXPECT_EQ(*mapped.outcome->playback, *owned.outcome->playback);
        EXPECT_NE(mapped.outcome->playback->residency(), nullptr) << "mapped, not held";
        EXPECT_EQ(cache_files(cache).size(), c.cache_files);
    }
}

SharedAudio mapped_tone(const TempDir& dir, std::uint64_t frames) {
    auto written = media::write_audio_cache(dir / "tone.f32", "tone", tone(48000, frames, 1));
    EXPECT_TRUE(written);
    return std::make_shared<const AudioData>(std::move(written).value());
}

/** One player of `media` from frame 0 over its whole length, as an offline
    render runs it (it waits for its media), block by block. */
struct OfflinePlayer {
    explicit OfflinePlayer(const SharedAudio& media)
        : player(ClipPlayerNode::create({ ClipEntry{ .length = media->frames, .media = media } })) {
        d.time.waits_for_media = true;
    }
    /** The block of `n` frames at `at`, into `d.out`. */
    void run(std::uint64_t at, std::size_t n) {
        d.time.position = at;
        d.run(*player.first, n);
    }
    std::pair<std::unique_ptr<ClipPlayerNode>, ClipPlayerHandle> player;
    testing::NodeDriver d{ 0, 2 };
};

TEST(ReadAhead, RangesFollowTheClipsThePlayheadAndTheLoop) {
    TempDir dir;
    const SharedAudio media = mapped_tone(dir, 100000);
    const SharedAudio owned = std::make_shared<const AudioData>(tone(48000, 100000, 1));
    const MediaReach reaches[] = { { media, 1000, 500, 20000 }, { owned, 0, 0, 100000 }, { media, 50000, 0, 30000 } };
    using Loop = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
    struct Case {
        const char* what;
        std::uint64_t position, window;
        Loop loop;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> expected;
    };
    const Case cases[] = {
        { "before the first clip", 0, 2000, std::nullopt, { { 500, 1500 } } },
        { "inside the first, up to its end", 15000, 10000, std::nullopt, { { 14500, 20500 } } },
        { "between the clips", 30000, 5000, std::nullopt, {} },
        { "the loop wraps to the first clip", 55000, 10000, Loop{ { 2000, 58000 } },
          { { 1500, 8500 }, { 5000, 8000 } } },
        { "past the media's end", 75000, 40000, std::nullopt, { { 25000, 30000 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
        for (const ResidentRange& r : ranges_ahead(reaches, c.position, c.window, c.loop)) {
            EXPECT_EQ(r.media, media) << "owned media need no read-ahead";
            got.emplace_back(r.first, r.end);
        }
        EXPECT_EQ(got, c.expected);
    }
}

// What the read-ahead marks, a live player plays; what it has not marked
// (or let go of again) plays as silence and is counted; an offline player
// reads it anyway.
TEST(ReadAhead, LivePlayersPlayOnlyWhatIsMarked) {
    TempDir dir;
    constexpr std::uint64_t k = media::Residency::k_chunk_frames;
    const SharedAudio media = mapped_tone(dir, 4 * k);
    ClipEntry entry;
    entry.length = 4 * k;
    entry.media = media;
    auto player = ClipPlayerNode::create({ entry });
    ClipPlayerNode& node = *player.first;
    testing::NodeDriver d(0, 2);
    std::atomic<std::uint64_t> late{ 0 };
    d.time.late_media_frames = &late;
    auto plays = [&](std::uint64_t position) {
        d.time.position = position;
        d.run(node, 256);
        return d.out[0][10] == media->channels[0][position + 10];
    };

    ResidentSet set;
    const ResidentRange first[] = { { media, 0, k } };
    set.apply(first, true);
    EXPECT_TRUE(media->resident(0, k));
    EXPECT_TRUE(plays(0));
    EXPECT_FALSE(plays(2 * k)) << "not marked: silence";
    EXPECT_EQ(d.out[0][10], 0.0f);
    EXPECT_EQ(late.load(), 256u);

    const ResidentRange later[] = { { media, 2 * k, 3 * k } };
    set.apply(later, true);
    EXPECT_FALSE(media->resident(0, 1)) << "let go";
    EXPECT_TRUE(plays(2 * k));
    EXPECT_FALSE(plays(0));

    d.time.waits_for_media = true;
    EXPECT_TRUE(plays(0)) << "offline renders wait instead";
    EXPECT_EQ(late.load(), 512u);
}

// Storage that only records what it is asked to bring in and told to let
// go, and on which thread, keeping alive the samples of `inner` when given.
class ReleaseLog final : public media::AudioStorage {
public:
    explicit ReleaseLog(std::uint64_t frames, std::shared_ptr<const media::AudioStorage> inner = nullptr)
        : residency_(frames), inner_(std::move(inner)) {}
    media::Residency* residency() const noexcept override { return &residency_; }
    void will_need(std::uint64_t first, std::uint64_t end) const noexcept override { ask(first, end, false); }
    void map_in(std::uint64_t first, std::uint64_t end) const noexcept override { ask(first, end, true); }
    void release(std::uint64_t first, std::uint64_t end) const noexcept override {
        std::lock_guard lock(mutex_);
        released_.push_back({ first, end, std::this_thread::get_id() });
    }
    struct Released {
        std::uint64_t first, end;
        std::thread::id thread;
        /** Asked for: mapped in rather than only asked of the system. */
        bool mapped = false;
    };
    std::vector<Released> released() const {
        std::lock_guard lock(mutex_);
        return released_;
    }
    std::vector<Released> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    void ask(std::uint64_t first, std::uint64_t end, bool mapped) const {
        std::lock_guard lock(mutex_);
        asked_.push_back({ first, end, std::this_thread::get_id(), mapped });
    }
    mutable media::Residency residency_;
    std::shared_ptr<const media::AudioStorage> inner_;
    mutable std::mutex mutex_;
    mutable std::vector<Released> released_;
    mutable std::vector<Released> asked_;
};

// `count` records of `frames` whose storage only logs, each read whole from
// the start; their logs are added to `logs`.
std::vector<MediaReach> logged_reaches(std::size_t count, std::uint64_t frames, std::uint32_t rate,
                                       std::vector<std::shared_ptr<ReleaseLog>>& logs) {
    std::vector<MediaReach> reaches;
    for (std::size_t i = 0; i < count; ++i) {
        logs.push_back(std::make_shared<ReleaseLog>(frames));
        auto data = std::make_shared<AudioData>();
        data->frames = frames;
        data->sample_rate = rate;
        data->storage = logs.back();
        reaches.push_back({ data, 0, 0, frames });
    }
    return reaches;
}

// An offline render lets go of what its players left behind on its own
// thread, between blocks: from the read-ahead thread each letting go
// interrupted every processor running the render to make it forget the
// pages, a third of the render's processor time. What lies within a second
// behind the block stays, and all of it goes by the end.
TEST(ReadAhead, AnOfflineRenderLetsGoBehindOnItsOwnThreadBetweenBlocks) {
    constexpr std::uint64_t k_rate = 48000;
    constexpr std::uint64_t k_frames = 10 * k_rate;
    constexpr std::uint64_t k_block = 1024;
    auto log = std::make_shared<ReleaseLog>(k_frames);
    auto data = std::make_shared<AudioData>();
    data->frames = k_frames;
    data->sample_rate = k_rate;
    data->storage = log;
    const SharedAudio media = data;
    const std::uint64_t stop_at = 6 * k_rate;
    // Released in whole chunks, from a second behind the block whose turn
    // it was (once a second).
    const std::uint64_t surely_gone = stop_at - 2 * k_rate - media::Residency::k_chunk_frames;
    const auto behind = [&] {
        std::uint64_t end = 0;
        for (const auto& r : log->released())
            end = std::max(end, r.end);
        return end;
    };
    {
        OfflineReadAhead read_ahead({ { media, 0, 0, k_frames } }, k_rate);
        for (std::uint64_t at = 0; at < stop_at; at += k_block) {
            read_ahead.advance(at);
            ASSERT_LE(behind() + k_rate, std::max(at, k_rate)) << "the second behind the block must stay, at " << at;
        }
        const auto released = log->released();
        ASSERT_FALSE(released.empty()) << "nothing let go while the render went on";
        EXPECT_GE(behind(), surely_gone) << "let go by the time the block after it starts";
        for (const auto& r : released)
            EXPECT_EQ(r.thread, std::this_thread::get_id()) << "let go on another thread than the render's";
    }
    EXPECT_GE(behind(), stop_at) << "what was held is let go when the render ends";
    for (const auto& r : log->released())
        EXPECT_EQ(r.thread, std::this_thread::get_id());
}

// Every letting go makes each processor running the render forget the
// pages' addresses: the records of a render let go each at its own moment,
// spread over the four seconds between two of a record's, instead of all at
// the same block. Three records: each moves on every four seconds, the
// second 4/3 s and the third 8/3 s of the timeline before the first.
TEST(ReadAhead, AnOfflineRenderLetsGoOfEachRecordAtItsOwnMoment) {
    constexpr std::uint64_t k_rate = 48000;
    constexpr std::uint64_t k_frames = 16 * k_rate;
    constexpr std::uint64_t k_block = 1024;
    constexpr std::uint64_t k_chunk = media::Residency::k_chunk_frames;
    // Where each record's stretch behind the blocks starts after each of its
    // lettings go, over blocks up to 13 s (it looks once a second of them,
    // the last time at 12 s and a little): released up to the chunk that
    // holds that frame.
    const std::vector<std::vector<std::uint64_t>> moments = {
        { 4 * k_rate, 8 * k_rate },
        { 8 * k_rate / 3, 20 * k_rate / 3, 32 * k_rate / 3 },
        { 4 * k_rate / 3, 16 * k_rate / 3, 28 * k_rate / 3 },
    };
    std::vector<std::shared_ptr<ReleaseLog>> logs;
    const std::vector<MediaReach> reaches = logged_reaches(moments.size(), k_frames, k_rate, logs);
    {
        OfflineReadAhead read_ahead(reaches, k_rate);
        for (std::uint64_t at = 0; at < 13 * k_rate; at += k_block)
            read_ahead.advance(at);
        // Its thread takes the looks in turn, and what is still waiting when
        // it goes is let go in one piece with all the rest: wait until it
        // has asked for what the last look (at 12 s) brings in, up to 14 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto caught_up = [&] {
            for (const auto& log : logs) {
                std::uint64_t end = 0;
                for (const auto& r : log->asked())
                    end = std::max(end, r.end);
                if (end < 14 * k_rate)
                    return false;
            }
            return true;
        };
        while (!caught_up() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(caught_up());
    }
    for (std::size_t i = 0; i < logs.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "record " << i);
        const auto released = logs[i]->released();
        ASSERT_EQ(released.size(), moments[i].size() + 1) << "its lettings go, then the rest at the end";
        std::uint64_t from = 0;
        for (std::size_t k = 0; k < released.size(); ++k) {
            EXPECT_EQ(released[k].first, from) << "piece " << k;
            if (k < moments[i].size()) {
                EXPECT_EQ(released[k].end, moments[i][k] / k_chunk * k_chunk) << "piece " << k;
            }
            from = released[k].end;
        }
    }
}

// An offline render's players asked the system for their own pages ahead,
// on the render's thread and every worker, and its read-ahead let go of
// each track's pages a second at a time: the two took more processor time
// than the mixing. The players now only read; the read-ahead thread asks
// for what lies ahead of the block, and what lies behind it is let go a
// few seconds of a record at a time.
TEST(ReadAhead, AnOfflineRenderAsksAheadOnItsOwnThreadAndLetsGoInFewPieces) {
    constexpr std::uint64_t k_rate = 48000;
    constexpr std::uint64_t k_frames = 12 * k_rate;
    constexpr std::uint64_t k_block = 4096;
    const AudioData samples = tone(k_rate, k_frames, 1);
    auto log = std::make_shared<ReleaseLog>(k_frames, samples.storage);
    const SharedAudio media =
        std::make_shared<const AudioData>(AudioData::view(samples.channels, k_frames, k_rate, log));
    OfflinePlayer p(media);
    const std::uint64_t stop_at = 10 * k_rate;
    const auto asked_to = [&] {
        std::uint64_t end = 0;
        for (const auto& r : log->asked())
            end = std::max(end, r.end);
        return end;
    };
    std::uint64_t wrong = 0;
    {
        OfflineReadAhead read_ahead({ { media, 0, 0, k_frames } }, k_rate);
        for (std::uint64_t at = 0; at < stop_at; at += k_block) {
            read_ahead.advance(at);
            p.run(at, k_block);
            wrong += p.d.out[0][7] != samples.channels[0][at + 7] ? 1 : 0;
            // Each second, once the thread has caught up, it has asked for
            // what the next blocks read.
            if (at % k_rate < k_block) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (asked_to() < at + k_rate && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                EXPECT_GE(asked_to(), at + k_rate) << "at " << at;
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (log->released().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto released = log->released();
        ASSERT_FALSE(released.empty()) << "nothing let go while the render went on";
        EXPECT_LE(released.size(), 2u) << "let go in pieces of several seconds, not one a second";
        for (const auto& r : released)
            EXPECT_GE(r.end - r.first, 3 * k_rate);
    }
    EXPECT_EQ(wrong, 0u) << "the player plays its media";
    const auto asked = log->asked();
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                            [](const auto& r) { return r.thread == std::this_thread::get_id(); }),
              0)
        << "asked on the thread that runs the player";
}

// A fresh render waits for its inputs to come in from the disk: one thread
// asking for every track's pages was what it waited for. The records are
// shared out between the read-ahead's threads, each record to one of them,
// so that its pages are still asked for in order.
TEST(ReadAhead, AnOfflineRenderBringsItsRecordsInOnMoreThanOneThread) {
    constexpr std::uint64_t k_rate = 48000;
    constexpr std::uint64_t k_frames = 8 * k_rate;
    std::vector<std::shared_ptr<ReleaseLog>> logs;
    const std::vector<MediaReach> reaches = logged_reaches(4, k_frames, k_rate, logs);
    OfflineReadAhead read_ahead(reaches, k_rate);
    read_ahead.advance(0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto all_asked = [&] {
        return std::all_of(logs.begin(), logs.end(), [](const auto& log) { return !log->asked().empty(); });
    };
    while (!all_asked() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(all_asked());
    std::vector<std::thread::id> askers;
    for (const auto& log : logs) {
        const auto asked = log->asked();
        const std::thread::id by = asked.front().thread;
        EXPECT_NE(by, std::this_thread::get_id()) << "asked on the render's thread";
        EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [&](const auto& r) { return r.thread == by; }))
            << "one record asked for by two threads";
        askers.push_back(by);
    }
    std::sort(askers.begin(), askers.end());
    EXPECT_GE(std::unique(askers.begin(), askers.end()) - askers.begin(), 2) << "every record on one thread";
}

// A fresh render's read-ahead mapped in each second right after asking the
// system for it, and waited there for the disk while the render caught up.
// It now asks for the second after what it maps in as well, before mapping
// in, and never twice for the same stretch: the next look maps that in
// without asking again.
TEST(ReadAhead, AnOfflineRenderAsksForTheSecondPastWhatItMapsIn) {
    constexpr std::uint64_t k_rate = 48000;
    constexpr std::uint64_t k_frames = 10 * k_rate;
    constexpr std::uint64_t k_chunk = media::Residency::k_chunk_frames;
    std::vector<std::shared_ptr<ReleaseLog>> logs;
    const std::vector<MediaReach> reaches = logged_reaches(1, k_frames, k_rate, logs);
    const ReleaseLog& log = *logs.front();
    const auto reached = [&](bool mapped) {
        std::uint64_t end = 0;
        for (const auto& r : log.asked())
            if (r.mapped == mapped)
                end = std::max(end, r.end);
        return end;
    };
    const auto settle = [&](std::uint64_t mapped_to) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (reached(true) < mapped_to && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(reached(true), mapped_to);
    };
    OfflineReadAhead read_ahead(reaches, k_rate);
    read_ahead.advance(0);
    settle(2 * k_rate);
    const auto first = log.asked();
    EXPECT_GE(reached(false), 3 * k_rate) << "the second past what is mapped in is asked for";
    EXPECT_LE(reached(true), 2 * k_rate + k_chunk) << "mapped in no further than two seconds ahead";
    const auto first_map = std::find_if(first.begin(), first.end(), [](const auto& r) { return r.mapped; });
    EXPECT_TRUE(std::any_of(first.begin(), first_map, [](const auto& r) { return r.end >= 3 * k_rate; }))
        << "asked for only once the mapping in was done";

    read_ahead.advance(k_rate);
    settle(3 * k_rate);
    const auto later = log.asked();
    for (auto r = later.begin() + static_cast<std::ptrdiff_t>(first.size()); r != later.end(); ++r) {
        if (!r->mapped) {
            EXPECT_GE(r->first, 3 * k_rate / k_chunk * k_chunk) << "asked again for " << r->first << ".." << r->end;
        }
    }
    EXPECT_GE(reached(false), 4 * k_rate);
}

// Another program cuts a WAV file read in place short while an offline
// render plays it, with the render's read-ahead letting go behind: the
// render goes on, what is left plays as it was and the rest as silence, and
// the log says so once.
TEST(ReadAhead, AFileCutShortDuringAnOfflineRenderPlaysSilencePastItsNewEnd) {
    TempDir dir;
    const fs::path path = dir / "cut.wav";
    constexpr std::uint64_t k_frames = 300000;
    constexpr std::uint64_t k_kept = 100003;  // the cut falls inside a page
    constexpr std::uint64_t k_block = 1024;
    ASSERT_TRUE(media::encode_export(path, tone(48000, k_frames, 1), media::ExportFormat::Wav32Float, false));
    const std::uint64_t header = fs::file_size(path) - k_frames * sizeof(float);
    log::testing::LogCapture capture("orvella_media::mapped");
    {
        auto mapped = media::map_wav_in_place(path);
        ASSERT_TRUE(mapped && mapped->has_value());
        const SharedAudio media = std::make_shared<const AudioData>(std::move(**mapped));
        const std::vector<float> before = media->channels[0].to_vector();
        OfflinePlayer p(media);
        OfflineReadAhead read_ahead({ { media, 0, 0, k_frames } }, 48000);
        std::uint64_t wrong = 0;
        for (std::uint64_t at = 0; at < k_frames; at += k_block) {
            if (at == 40 * k_block) {
                ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(header + k_kept * sizeof(float))), 0);
            }
            read_ahead.advance(at);
            p.run(at, k_block);
            for (std::uint64_t j = 0; j < k_block && at + j < k_frames; ++j) {
                const float want = at + j < k_kept ? before[at + j] : 0.0f;
                wrong += p.d.out[0][j] != want || p.d.out[1][j] != want ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains(path.string() + " was cut short")) << ::testing::PrintToString(capture.lines());
}

} // namespace
} // namespace orvella::engine
