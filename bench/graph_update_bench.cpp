// The graph update after an edit on a large mix: 200 tracks of 8 inserts,
// 1,000 clips and 100,000 automation points. An update that changes no
// structure runs once per interface frame, so it is read against a 30 Hz
// frame ("frame_percent", goal under 3); adding a track builds its nodes and
// compiles a new schedule (goal under 15). The peer is copying the project,
// which every edit already pays for its undo snapshot.
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine/media/media_pool.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace orvella;
using namespace orvella::engine;

namespace {

constexpr double k_frame_seconds = 1.0 / 30.0;

Project make_mix() {
    Project p = Project::create("Mix", 48000);
    const std::uint64_t source = p.alloc_id();
    p.sources[source] = orvella::Source { .path = "/media/take.wav", .channels = 1, .sample_rate = 48000, .frames = 480000 };
    for (int t = 0; t < 200; ++t) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(t));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < 5; ++c)
            track.clips.push_back(Clip { .id = p.alloc_id(),
                                         .source = source,
                                         .start = static_cast<std::uint64_t>(c) * 96000,
                                         .length = 90000 });
        for (int i = 0; i < 8; ++i)
            track.inserts.push_back(Insert { .id = p.alloc_id(), .effect = "eq" });
        AutomationLane lane { .target = AutomationTarget::gain() };
        for (int k = 0; k < 500; ++k)
            lane.points.push_back({ .time = static_cast<std::uint64_t>(k) * 4800, .value = -0.01f * k });
        track.automation.push_back(std::move(lane));
    }
    return p;
}

struct Mix {
    Mix() : project(make_mix()), pool(48000, std::nullopt, [](LoaderJob) {}), engine(Engine::create(0)) {
        engine.update_project(project, std::nullopt, pool);
        processor = engine.build_processor(48000, 64);
        step();
    }
    /** One short block, so the processor takes its new schedule and hands the old one back. */
    void step() {
        processor->process(buffers.block(16));
        engine.reclaim_retired();
    }
    Project project;
    MediaPool pool;
    Engine engine;
    std::unique_ptr<EngineProcessor> processor;
    AudioBuffers buffers { 2, 2, 64 };
};

void report_frame_share(benchmark::State& state, double seconds) {
    state.counters["frame_percent"] = 100.0 * seconds / k_frame_seconds;
}

void BM_UpdateWithoutStructuralChange(benchmark::State& state) {
    Mix mix;
    double total = 0.0;
    float gain = 0.0f;
    for (auto _ : state) {
        Track& track = *mix.project.track_mut(mix.project.tracks[7]->id);
        track.gain_db = gain -= 0.01f;
        const auto start = std::chrono::steady_clock::now();
        mix.engine.update_project(mix.project, std::nullopt, mix.pool);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    report_frame_share(state, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UpdateWithoutStructuralChange)->Unit(benchmark::kMillisecond);

void BM_AddTrackAndCompile(benchmark::State& state) {
    Mix mix;
    double total = 0.0;
    for (auto _ : state) {
        const std::uint64_t id = mix.project.add_track("Added");
        Track& track = *mix.project.track_mut(id);
        for (int i = 0; i < 8; ++i)
            track.inserts.push_back(Insert { .id = mix.project.alloc_id(), .effect = "eq" });
        const auto start = std::chrono::steady_clock::now();
        mix.engine.update_project(mix.project, std::nullopt, mix.pool);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        mix.step();
        std::erase_if(mix.project.tracks, [&](const Shared<Track>& t) { return t->id == id; });
        mix.engine.update_project(mix.project, std::nullopt, mix.pool);
        mix.step();
        state.ResumeTiming();
    }
    report_frame_share(state, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AddTrackAndCompile)->Unit(benchmark::kMillisecond);

void BM_PeerProjectCopy(benchmark::State& state) {
    const Project project = make_mix();
    for (auto _ : state) {
        Project copy = project;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PeerProjectCopy)->Unit(benchmark::kMillisecond);

} // namespace
