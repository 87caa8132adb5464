// The mixer's per-frame and per-period costs against their plain peers:
// advancing the meters of 256 tracks (falling bars, held peaks, the clip
// light) against a loop that only exchanges the same peak cells and turns
// them into dB; and the window stream's callback (peak cells, tone switch,
// hand-over rings; tone off) against the engine's own block callback, at
// 128 frames.
#include "orvella/app/host_block_callback.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/ui/document/meter_ballistics.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace orvella;

namespace {

// Sizes both meter benchmarks; the callback benchmarks further down use 16 tracks instead.
constexpr std::uint64_t k_tracks = 256;

// Ids are assigned by hand as 1 to `count`, so callers can reach each track by counting.
Project tracks_project(std::uint64_t count) {
    Project p = Project::create("Meters", 48000);
    for (std::uint64_t id = 1; id <= count; ++id) {
        Track t;
        t.id = id;
        t.name = "Track " + std::to_string(id);
        p.tracks.emplace_back(std::move(t));
    }
    // The ids bypassed the project's own numbering, so the next free one is set by hand: 257 after
    // 256 tracks. Left behind, a track added later could repeat an id.
    p.next_id = count + 1;
    return p;
}

// Holds raw pointers to peak cells that belong to the engine inside `document`, so `cells` is
// valid only while that engine keeps its tracks. The constructor's order matters: edit the
// project, build the processor, poll, and only then look the tracks up.
struct MeteredDocument {
    MeteredDocument() {
        document.history.edit("Tracks", std::nullopt, [](Project& p) { p = tracks_project(k_tracks); });
        // The engine builds its tracks once a processor exists.
        processor = document.build_processor(48000, 128);
        document.poll();
        engine::Engine* engine = document.engine->handle();
        // Two cells for the master and two for each track make 514 in all.
        cells.push_back(engine->master.cells.levels[0].get());
        cells.push_back(engine->master.cells.levels[2].get());
        for (std::uint64_t id = 1; id <= k_tracks; ++id) {
            cells.push_back(engine->tracks.at(id).strip.cells.levels[0].get());
            cells.push_back(engine->tracks.at(id).strip.cells.levels[2].get());
        }
    }
    /** What the audio thread leaves between two frames. */
    void raise() {
        float v = 0.1f;
        for (std::atomic<float>* cell : cells) {
            cell->store(v, std::memory_order_relaxed);
            // A ramp from 0.1 in steps of 0.003 that restarts after passing 0.9, every 268 cells,
            // so neighbouring cells differ and none is ever zero.
            v = v < 0.9f ? v + 0.003f : 0.1f;
        }
    }

    ui::Document document = ui::Document::untitled(ui::AppFolders{});
    std::unique_ptr<engine::EngineProcessor> processor;
    std::vector<std::atomic<float>*> cells;
};

void BM_UpdateMasterMeters256(benchmark::State& state) {
    MeteredDocument metered;
    auto now = std::chrono::steady_clock::now();
    for (auto _ : state) {
        metered.raise();
        // The clock is simulated: each iteration counts as a 16 ms frame however fast the loop
        // really runs, so the meters' movement over time does not depend on the machine.
        now += std::chrono::milliseconds(16);
        ui::update_master_meters(metered.document, now);
    }
    benchmark::DoNotOptimize(metered.document.master_meter);
}
BENCHMARK(BM_UpdateMasterMeters256);

void BM_ExchangeCells256(benchmark::State& state) {
    MeteredDocument metered;
    std::vector<float> db(metered.cells.size());
    for (auto _ : state) {
        // Refilling is timed here as in the benchmark above, so its cost weighs on both sides.
        // Without it the cells would stay at zero after the first pass and the logarithm would be
        // skipped.
        metered.raise();
        for (std::size_t i = 0; i < metered.cells.size(); ++i) {
            // Reading and clearing in one step means a peak stored by another thread in between
            // cannot be lost.
            const float v = metered.cells[i]->exchange(0.0f, std::memory_order_relaxed);
            // A level of 0.1 gives -20 dB. Zero has no finite logarithm, so it maps to the -60 dB
            // floor.
            db[i] = v > 0.0f ? 20.0f * std::log10(v) : -60.0f;
        }
        benchmark::DoNotOptimize(db.data());
    }
}
BENCHMARK(BM_ExchangeCells256);

/** The engine's processor as a back-end sees it. */
class BareEngine final : public io::AudioCallback {
public:
    explicit BareEngine(std::unique_ptr<engine::EngineProcessor> processor) : processor_(std::move(processor)) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        processor_->process_stream({ buffers.inputs, buffers.outputs, static_cast<std::size_t>(buffers.frames) });
    }

private:
    std::unique_ptr<engine::EngineProcessor> processor_;
};

// The constructor body runs after both members below are initialised, so `pool` and `engine` are
// ready when the project is loaded.
struct PlayingEngine {
    PlayingEngine() {
        engine.update_project(tracks_project(16), std::nullopt, pool);
        engine.send(engine::EngineCommand::play());
    }
    std::unique_ptr<io::AudioCallback> callback() {
        return std::make_unique<BareEngine>(engine.build_processor(48000, 128));
    }
    engine::MediaPool pool{ 48000, std::nullopt };
    engine::Engine engine = engine::Engine::create(0);
};

// The order of members is a rule: `in` and `out` take addresses from `channels`, and `buffers` is
// built from them. A copy's pointers would still lead to the original's samples.
struct Period {
    std::vector<std::vector<float>> channels = std::vector<std::vector<float>>(4, std::vector<float>(128, 0.0f));
    std::vector<float*> in{ channels[0].data(), channels[1].data() };
    std::vector<float*> out{ channels[2].data(), channels[3].data() };
    io::BlockBuffers buffers{ in, out, 128 };
    io::BlockInfo info{ 0, 48000, nullptr };
};

void BM_StreamCallback(benchmark::State& state) {
    PlayingEngine playing;
    // The host's ends of the hand-over rings, idle as between tab switches.
    auto [to_audio, from_host] = engine::make_ring<app::BlockProcessor>(2);
    auto [to_host, from_audio] = engine::make_ring<app::BlockProcessor>(2);
    // The lambda captures `playing` by reference, which is why `playing` is declared first and
    // outlives both builder and callback.
    app::HostStreamBuilder builder([&](const io::StreamInfo&) { return playing.callback(); }, std::move(from_host),
                                   std::move(to_host), std::make_shared<std::atomic<bool>>(false));
    io::StreamInfo info;
    info.sample_rate = 48000;
    info.buffer_size = 128;
    info.inputs = 2;
    info.outputs = 2;
    // Rate, block size and two channels each way match what `callback()` builds for and what
    // Period supplies.
    auto callback = builder.take(info);
    Period period;
    for (auto _ : state)
        callback->process(period.buffers, period.info);
}
BENCHMARK(BM_StreamCallback);

// Same engine, project and buffers as above without the stream builder, so the difference in time
// is what the stream's layer adds.
void BM_BareEngineCallback(benchmark::State& state) {
    PlayingEngine playing;
    auto callback = playing.callback();
    Period period;
    for (auto _ : state)
        callback->process(period.buffers, period.info);
}
BENCHMARK(BM_BareEngineCallback);

} // namespace
