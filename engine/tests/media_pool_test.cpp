// The media pool's bookkeeping, fed by hand through its channel: which loads
// start, which results count, and what a rate change or a failure keeps.

#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine/media/media_pool.hpp"

#include "orvella/testing/log_capture.hpp"

#include <gtest/gtest.h>

namespace orvella::engine {
namespace {

using log::testing::LogCapture;

// The tests drive MediaPool without threads or files: its loader callback only records jobs, and
// results made by success() and failure() are sent into its channel by hand. Sending changes no
// entry; poll() takes the waiting results and applies them on the calling thread, so state and
// revision are checked after it. A result counts only if its key is still present and its rate is
// the one the pool now asks for.
SharedAudio audio_at(std::uint32_t rate, float value = 0.5f) {
    return std::make_shared<const AudioData>(AudioData::create({ std::vector<float>(64, value) }, rate));
}

// rate is the engine rate the load was asked for and need not match the audio's own rate. The same
// object serves as decoded and playback audio, with no resampling.
LoadResult success(std::string key, std::uint32_t rate, SharedAudio audio) {
    LoadResult r;
    r.key = std::move(key);
    r.rate = rate;
    r.outcome = LoadedMedia{ audio, audio, std::make_shared<const Peaks>(media::compute_peaks(*audio)) };
    return r;
}

LoadResult failure(std::string key, std::uint32_t rate, std::string text) {
    LoadResult r;
    r.key = std::move(key);
    r.rate = rate;
    r.outcome = fail(std::move(text));
    return r;
}

// A pool whose loaders are only recorded.
struct RecordingPool {
    // Declared before the pool, so it is built first and destroyed last, and the callback can
    // write to it for the pool's whole life. The callback holds this, so the object must stay
    // where it was created.
    std::vector<LoaderJob> started;
    MediaPool pool{ 48000, std::nullopt, [this](LoaderJob job) { started.push_back(std::move(job)); } };

    // Only queues the result, as a loader thread would; a test must still call poll().
    void feed(LoadResult result) { pool.channel()->send(std::move(result)); }
};

TEST(MediaPool, AddingAPresentKeyStartsNothing) {
    RecordingPool p;
    p.pool.add("/a/b.wav");
    // Other spellings of one path lead to the same entry. The key is stored in its normalized
    // form, and entry() accepts the other spellings too.
    p.pool.add("/a//b.wav");
    p.pool.add("/a/./b.wav");
    ASSERT_EQ(p.started.size(), 1u);
    EXPECT_EQ(p.started[0].key, "/a/b.wav");
    EXPECT_EQ(p.started[0].rate, 48000u);
    EXPECT_EQ(p.pool.size(), 1u);
    EXPECT_EQ(p.pool.entry("/a//b.wav")->state, LoadState::Loading);

    // Failed entries are not retried by adding again either.
    p.feed(failure("/a/b.wav", 48000, "decoding failed: x"));
    EXPECT_TRUE(p.pool.poll());
    p.pool.add("/a/b.wav");
    EXPECT_EQ(p.started.size(), 1u);
}

TEST(MediaPool, SyncKeepsExactlyTheListedKeys) {
    RecordingPool p;
    const std::vector<std::string> keys = { "/x.wav", "/y.wav" };
    p.pool.sync(keys);
    p.pool.sync(keys);
    EXPECT_EQ(p.started.size(), 2u);
    p.feed(success("/x.wav", 48000, audio_at(48000)));
    ASSERT_TRUE(p.pool.poll());

    // /y.wav is missing from the list and goes away, /z.wav starts the third load, and //x.wav is
    // matched with the loaded /x.wav, which keeps its Ready state.
    const std::vector<std::string> next = { "/z.wav", "//x.wav" };
    p.pool.sync(next);
    EXPECT_EQ(p.started.size(), 3u);
    EXPECT_EQ(p.pool.entry("/y.wav"), nullptr);
    EXPECT_EQ(p.pool.entry("/x.wav")->state, LoadState::Ready);

    p.pool.sync({});
    EXPECT_EQ(p.pool.size(), 0u);
    EXPECT_EQ(p.started.size(), 3u);
}

TEST(MediaPool, ResultsForRemovedKeysOrOldRatesAreDropped) {
    RecordingPool p;
    p.pool.add("/gone.wav");
    p.pool.add("/kept.wav");
    p.pool.remove("/gone.wav");
    p.feed(success("/gone.wav", 48000, audio_at(48000)));
    // The key is present, but the pool runs at 48000 Hz, so this counts as the answer to an
    // outdated request.
    p.feed(success("/kept.wav", 44100, audio_at(44100)));
    p.feed(success("/never.wav", 48000, audio_at(48000)));
    EXPECT_FALSE(p.pool.poll());
    // Adding and removing keys did not raise the revision either.
    EXPECT_EQ(p.pool.revision(), 0u);
    EXPECT_EQ(p.pool.entry("/kept.wav")->state, LoadState::Loading);
    EXPECT_FALSE(p.pool.poll()); // nothing waiting: cheap and false

    p.feed(success("/kept.wav", 48000, audio_at(48000)));
    // Both results are valid and are applied in the order sent, so the later one with 0.25
    // remains.
    p.feed(success("/kept.wav", 48000, audio_at(48000, 0.25f)));
    EXPECT_TRUE(p.pool.poll());
    EXPECT_EQ(p.pool.revision(), 1u); // once per poll, not per result
    EXPECT_EQ(p.pool.audio("/kept.wav")->channels[0][0], 0.25f);
}

TEST(MediaPool, RateChangeReloadsFromTheEntrysOwnAudio) {
    RecordingPool p;
    p.pool.sync(std::vector<std::string>{ "/ready.wav", "/failed.wav", "/loading.wav" });
    // Audio at 44100 Hz inside a result for 48000 Hz: the two rates are separate things.
    const SharedAudio ready = audio_at(44100);
    p.feed(success("/ready.wav", 48000, ready));
    p.feed(failure("/failed.wav", 48000, "unsupported file: x"));
    ASSERT_TRUE(p.pool.poll());
    const std::uint64_t revision = p.pool.revision();
    const SharedPeaks peaks = p.pool.peaks("/ready.wav");
    // Cleared so that only jobs started by the rate change are counted below.
    p.started.clear();

    // Neither 0 nor the current rate is a change: no reload starts, and the playback audio stays
    // available.
    for (std::uint32_t same : { 0u, 48000u }) {
        p.pool.set_sample_rate(same);
        EXPECT_EQ(p.pool.revision(), revision);
        EXPECT_TRUE(p.started.empty());
        EXPECT_NE(p.pool.playback_audio("/ready.wav"), nullptr);
    }

    p.pool.set_sample_rate(96000);
    EXPECT_EQ(p.pool.revision(), revision + 1);
    EXPECT_EQ(p.pool.sample_rate(), 96000u);
    ASSERT_EQ(p.started.size(), 2u); // the failed entry is not retried
    // The ready entry passes on its own audio and needs no decoding. The one still loading has
    // none yet, so its new job starts from the file.
    for (const LoaderJob& job : p.started) {
        EXPECT_EQ(job.rate, 96000u);
        EXPECT_EQ(job.given, job.key == "/ready.wav" ? ready : nullptr);
    }
    const MediaEntry* entry = p.pool.entry("/ready.wav");
    EXPECT_EQ(entry->state, LoadState::Loading);
    EXPECT_EQ(entry->rate, 96000u);
    // Decoded audio and peaks do not depend on the engine rate and stay. Playback audio was made
    // for the old rate and is withdrawn until the reload arrives.
    EXPECT_EQ(p.pool.audio("/ready.wav"), ready);
    EXPECT_EQ(p.pool.peaks("/ready.wav"), peaks);
    EXPECT_EQ(p.pool.playback_audio("/ready.wav"), nullptr);
    EXPECT_EQ(p.pool.entry("/failed.wav")->rate, 48000u);
    EXPECT_EQ(p.pool.entry("/failed.wav")->state, LoadState::Failed);
}

TEST(MediaPool, FailureKeepsEarlierAudioAndIsLoggedOnce) {
    LogCapture log("orvella_engine::media");
    RecordingPool p;
    p.pool.add("/song.wav");
    const SharedAudio audio = audio_at(48000);
    p.feed(success("/song.wav", 48000, audio));
    ASSERT_TRUE(p.pool.poll());
    const SharedPeaks peaks = p.pool.peaks("/song.wav");
    // Needed so that the failure for 44100 Hz below matches the pool's rate and is not dropped.
    p.pool.set_sample_rate(44100);
    p.feed(failure("/song.wav", 44100, "resampling failed: boom"));
    ASSERT_TRUE(p.pool.poll());
    EXPECT_FALSE(p.pool.poll());

    const MediaEntry* entry = p.pool.entry("/song.wav");
    EXPECT_EQ(entry->state, LoadState::Failed);
    EXPECT_EQ(entry->error, "resampling failed: boom");
    EXPECT_EQ(entry->audio, audio);
    EXPECT_EQ(entry->peaks, peaks);
    // The warning belongs to applying the result, so the second, empty poll adds no other.
    EXPECT_EQ(log.count(log::Level::Warn, "cannot load /song.wav: resampling failed: boom"), 1);
}

TEST(MediaPool, DerivedKeysReuseTheDecodedBaseFile) {
    RecordingPool p;
    const std::string stretched = "/a.wav#orvella-stretch=1.500000,0.000";
    p.pool.add("/a.wav");
    p.pool.add(stretched); // base still loading: decodes by itself
    const SharedAudio base = audio_at(48000);
    p.feed(success("/a.wav", 48000, base));
    ASSERT_TRUE(p.pool.poll());
    // The base file is ready now, so the job receives its decoded audio and does not have to read
    // the file again.
    p.pool.add("/a.wav#orvella-stretch=2.000000,0.000");
    ASSERT_EQ(p.started.size(), 3u);
    EXPECT_EQ(p.started[0].base, nullptr);
    EXPECT_EQ(p.started[1].base, nullptr);
    EXPECT_EQ(p.started[2].base, base);
}

TEST(MediaPool, ClipPlaysItsUneditedMediaWhileTheEditsRender) {
    RecordingPool p;
    Project project;
    project.sources[1] = Source{ FilePath("/a.wav"), 1, 48000, 64 };
    Clip clip;
    clip.source = 1;
    clip.stretch = 2.0;
    AudioEdits edits;
    edits.entries.push_back({ true, AudioEdits::Gain{ { { 0, 10, std::nullopt, std::nullopt } }, 6.0f } });
    clip.edits = Shared<AudioEdits>(edits);

    const std::string edited_key = *clip_media_path(project, std::nullopt, clip);
    const std::string plain_key = "/a.wav#orvella-stretch=2.000000,0.000";
    // Both keys have to be in the pool, because the fallback can only use media that was loaded
    // under the plain key. That key keeps the clip's stretch and leaves out its edits.
    p.pool.sync(std::vector<std::string>{ edited_key, plain_key });
    EXPECT_EQ(clip_playback_audio(p.pool, project, std::nullopt, clip), nullptr);

    const SharedAudio plain = audio_at(48000, 0.1f);
    p.feed(success(plain_key, 48000, plain));
    ASSERT_TRUE(p.pool.poll());
    // The edited media is still loading, so the stretched but unedited audio is used; the edited
    // audio takes over once its result is polled.
    EXPECT_EQ(clip_playback_audio(p.pool, project, std::nullopt, clip), plain);

    const SharedAudio edited = audio_at(48000, 0.2f);
    p.feed(success(edited_key, 48000, edited));
    ASSERT_TRUE(p.pool.poll());
    EXPECT_EQ(clip_playback_audio(p.pool, project, std::nullopt, clip), edited);

    Clip orphan = clip;
    // The project has no source 5, so the lookup must end in null.
    orphan.source = 5;
    EXPECT_EQ(clip_playback_audio(p.pool, project, std::nullopt, orphan), nullptr);
}

TEST(MediaPool, ResultsSentAfterThePoolIsGoneAreDropped) {
    std::shared_ptr<LoadResultChannel> channel;
    {
        RecordingPool p;
        p.pool.add("/a.wav");
        // Taken from the job, the way a running loader holds it: this shared pointer keeps the
        // channel alive after the pool is destroyed, so a late send() still has a valid object to
        // call.
        channel = p.started[0].results;
    }
    channel->send(success("/a.wav", 48000, audio_at(48000)));
    EXPECT_TRUE(channel->take_all().empty());
}

} // namespace
} // namespace orvella::engine
