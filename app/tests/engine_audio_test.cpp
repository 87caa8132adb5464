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
#include "support/pipewire_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path k_demo = std::filesystem::path(ORVELLA_BINARY_DIR) / "demo" / "Demo.kesto";

struct LiveDemo {
    LiveDemo() {
        auto bytes = read_whole_file(k_demo, k_max_project_file_bytes);
        if (!bytes)
            return;
        auto loaded = project_from_json(bytes.value());
        if (!loaded)
            return;
        project = std::move(loaded.value());
        const auto keys = engine::project_media_paths(project, k_demo);
        pool.sync(keys);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            pool.poll();
            loaded_all = std::all_of(keys.begin(), keys.end(), [&](const std::string& k) {
                const engine::MediaEntry* e = pool.entry(k);
                return e != nullptr && e->state == engine::LoadState::Ready;
            });
            if (loaded_all)
                break;
            std::this_thread::sleep_for(5ms);
        }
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
