// The demo project playing live: the engine processor built from the
// stream's real rate and period, through the dummy back-end and through a
// private PipeWire server, without heap use on the audio thread and without
// a failed callback.

#include "engine_audio.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/io/audio_buffers.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/io/pipewire_backend.hpp"
#include "orvella/media/wav_writer.hpp"
#include "support/pipewire_server.hpp"

#include "orvella/plugins/scan_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using io::testing::PipeWireServer;

const std::filesystem::path k_demo = std::filesystem::path(ORVELLA_BINARY_DIR) / "demo" / "Demo.kesto";

/** Brings every medium of the project into the pool; false when one is
    not ready within a minute. */
bool load_media(const Project& project, const std::filesystem::path& file, engine::MediaPool& pool) {
    const auto keys = engine::project_media_paths(project, file);
    pool.sync(keys);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        pool.poll();
        if (std::all_of(keys.begin(), keys.end(), [&](const std::string& k) {
                const engine::MediaEntry* e = pool.entry(k);
                return e != nullptr && e->state == engine::LoadState::Ready;
            }))
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

struct LiveDemo {
    LiveDemo() {
        auto bytes = read_whole_file(k_demo, k_max_project_file_bytes);
        if (!bytes)
            return;
        auto loaded = project_from_json(bytes.value());
        if (!loaded)
            return;
        project = std::move(loaded.value());
        loaded_all = load_media(project, k_demo, pool);
    }

    /** Opens a stream running the engine, plays for `seconds`, and checks
        the stream's health while the interface keeps updating. */
    void play(io::Backend& backend, const io::StreamConfig& config, std::chrono::milliseconds length) {
        EngineCallbackSource source(engine, [&] {
            engine.update_project(project, k_demo, pool);
            engine.seek(0);
            engine.send(engine::EngineCommand::play());
        });
        auto stream = backend.open(config, source);
        ASSERT_TRUE(stream) << stream.error().message();
        const auto end = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < end) {
            // The interface's frame: updates keep reaching the running engine.
            engine.update_project(project, k_demo, pool);
            std::this_thread::sleep_for(20ms);
        }
        const io::StreamStatus& status = (*stream)->status();
        EXPECT_GT(status.cycles.load(), 10u);
        EXPECT_EQ(status.alloc_violations.load(), 0u);
        EXPECT_FALSE(status.panicked.load());
        EXPECT_GT(engine.get_position(), 0u) << "the transport moved";
        stream->reset();
        engine.reclaim_retired();
    }

    Project project;
    engine::MediaPool pool { 48000, std::nullopt };
    engine::Engine engine = engine::Engine::create(std::nullopt);
    bool loaded_all = false;
};

TEST(EngineAudio, DemoPlaysThroughTheDummyBackend) {
    LiveDemo demo;
    ASSERT_TRUE(demo.loaded_all);
    io::DummyBackend backend;
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    demo.play(backend, config, 2s);
}

TEST(EngineAudio, DemoPlaysThroughPipeWire) {
    io::testing::PipeWireServer server;
    ASSERT_TRUE(server.error().empty()) << server.error() << " (logs in " << server.root() << ")";
    ASSERT_TRUE(server.create_null_node("orvella-demo-sink", "Demo Sink", "Audio/Sink"));
    ASSERT_TRUE(io::testing::PipeWireServer::wait_until(
        [&] { return server.default_metadata("default.audio.sink").has_value(); }, 5s));
    LiveDemo demo;
    ASSERT_TRUE(demo.loaded_all);
    auto backend = io::PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    io::StreamConfig config;
    config.buffer_size = 256;
    demo.play(**backend, config, 2s);
}

/** The runs of samples below `level` in `samples` from `from` on: (first
    index, length). */
std::vector<std::pair<std::size_t, std::size_t>> dips_below(const std::vector<float>& samples, float level,
                                                           std::size_t from) {
    std::vector<std::pair<std::size_t, std::size_t>> dips;
    for (std::size_t i = from; i < samples.size(); ++i) {
        if (samples[i] >= level)
            continue;
        const std::size_t start = i;
        while (i < samples.size() && samples[i] < level)
            ++i;
        dips.emplace_back(start, i - start);
    }
    return dips;
}

// The end of a plug-in scan hands the engine a new table while a project
// plays. A table that changes nothing in the graph used to send two new
// schedules, and the output faded out and in around each: two dips in a
// steady level. It now reaches nothing on the audio side; a change of the
// graph still swaps behind its fade.
TEST(EngineAudio, APluginTableThatChangesNothingLeavesAPlayingLevelAlone) {
    PipeWireServer server;
    ASSERT_TRUE(server.error().empty()) << server.error() << " (logs in " << server.root() << ")";
    ASSERT_TRUE(server.create_null_node("orvella-scan-sink", "Scan Sink", "Audio/Sink"));
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] { return server.default_metadata("default.audio.sink").has_value(); }, 5s));

    // A steady level: its own step from sample to sample is 0.
    constexpr float k_level = 0.25f;
    const std::filesystem::path folder = server.root();
    const std::filesystem::path tone = folder / "level.wav";
    constexpr std::size_t k_frames = 48000 * 20;
    ASSERT_TRUE(media::write_wav_f32(
        tone, media::AudioData::create(std::vector<std::vector<float>>(2, std::vector<float>(k_frames, k_level)),
                                       48000)));
    Project project = Project::create("Level", 48000);
    const std::uint64_t source = project.alloc_id();
    project.sources[source] = Source{ FilePath(tone.string()), 2, 48000, k_frames };
    Track track;
    track.id = project.alloc_id();
    track.name = "Level";
    track.stereo = true;
    track.clips.push_back(Clip{ .id = project.alloc_id(), .source = source, .start = 0, .offset = 0,
                                .length = k_frames });
    const std::uint64_t track_id = track.id;
    project.tracks.emplace_back(std::move(track));
    const std::filesystem::path file = folder / "Level.kesto";
    engine::MediaPool pool{ 48000, std::nullopt };
    ASSERT_TRUE(load_media(project, file, pool));
    engine::Engine engine = engine::Engine::create(std::nullopt);

    const std::string capture = (folder / "capture.wav").string();
    const pid_t recorder = server.spawn({ "pw-record", "--target", "orvella-scan-sink", "-P",
                                          "{ stream.capture.sink=true }", "--rate", "48000", "--channels", "2",
                                          "--format", "f32", capture },
                                        (folder / "pw-record.log").string());
    EngineCallbackSource callbacks(engine, [&] {
        engine.update_project(project, file, pool);
        engine.seek(0);
        engine.send(engine::EngineCommand::play());
    });
    auto backend = io::PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    io::StreamConfig config;
    config.buffer_size = 256;
    auto stream = (*backend)->open(config, callbacks);
    ASSERT_TRUE(stream) << stream.error().message();

    // The window's frames: the project is applied again when it changed or
    // when the engine asks, then the plug-ins are served.
    bool changed = false;
    const auto frames_until = [&](auto done) {
        return PipeWireServer::wait_until(
            [&] {
                if (changed || engine.update_wanted()) {
                    changed = false;
                    engine.update_project(project, file, pool);
                }
                engine.poll_plugins();
                return done();
            },
            10s);
    };
    const auto recorded = [&] { return io::testing::float_wav_channels(capture, 2)[0]; };
    const auto level_reached = [&](std::size_t from) {
        const auto left = recorded();
        return left.size() > from && std::count(left.begin() + static_cast<std::ptrdiff_t>(from), left.end(),
                                                k_level) > 4800;
    };
    const bool playing = frames_until([&] { return level_reached(0); });

    plugins::Database table;
    table.version = 1;
    table.files.emplace(folder / "nothing.clap", plugins::FileEntry{});
    engine.set_plugin_database(std::move(table));
    std::size_t before_change = 0;
    bool after_table = false;
    if (playing) {
        const std::size_t at_table = recorded().size();
        // Long after the table's two updates would have swapped.
        after_table = frames_until([&] { return level_reached(at_table + 24000); });
        before_change = recorded().size();
        project.track_mut(track_id)->inserts.push_back(Insert{ .id = project.alloc_id(), .effect = "utility" });
        changed = true;
        (void)frames_until([&] { return recorded().size() > before_change + 24000; });
    }
    PipeWireServer::stop(recorder);
    const io::StreamStatus& status = (*stream)->status();
    EXPECT_EQ(status.alloc_violations.load(), 0u);
    stream->reset();
    engine.reclaim_retired();
    ASSERT_TRUE(playing) << "the level never reached the sink";
    ASSERT_TRUE(after_table);

    const auto channels = io::testing::float_wav_channels(capture, 2);
    const auto& left = channels[0];
    const std::size_t start = static_cast<std::size_t>(std::find(left.begin(), left.end(), k_level) - left.begin());
    std::vector<std::pair<std::size_t, std::size_t>> table_dips, change_dips;
    for (const auto& dip : dips_below(left, k_level, start))
        (dip.first < before_change ? table_dips : change_dips).push_back(dip);
    EXPECT_TRUE(table_dips.empty()) << table_dips.size() << " dip(s), the first at frame "
                                    << (table_dips.empty() ? 0 : table_dips[0].first);
    ASSERT_FALSE(change_dips.empty()) << "a change of the graph swaps behind a fade";
    // A fade, not a cut: the level goes down in steps of about 1/240 of it.
    const auto [first, length] = change_dips.front();
    float steepest = 0.0f;
    for (std::size_t i = first; i < first + length && i < left.size(); ++i)
        steepest = std::max(steepest, std::fabs(left[i] - left[i - 1]));
    EXPECT_LT(steepest, 2.0f * k_level / 240.0f);
}

TEST(EngineAudio, TheStreamCountsTheMediaEveryProcessorPlayedLate) {
    // The engine's players count what they played as silence for media the
    // read-ahead had not brought in; the stream keeps the sum over the
    // processors handed to it one after another.
    engine::Engine engine = engine::Engine::create(std::nullopt);
    auto status = std::make_shared<io::StreamStatus>();
    io::AudioBuffers buffers(0, 2, 256);
    const auto period = [&](io::AudioCallback& callback) {
        io::BlockBuffers block = buffers.block(256);
        callback.process(block, io::BlockInfo{ 0, 48000, status.get() });
    };
    for (const std::uint64_t late : { 300u, 200u }) {
        auto processor = engine.build_processor(48000, 256);
        auto* counted = processor.get();
        EngineCallback callback(std::move(processor));
        const std::uint64_t before = status->late_media_frames;
        period(callback);
        counted->late_media_frames += late;
        period(callback);
        period(callback);
        EXPECT_EQ(status->late_media_frames, before + late);
    }
    EXPECT_EQ(status->late_media_frames, 500u);
}

} // namespace
} // namespace orvella::app
