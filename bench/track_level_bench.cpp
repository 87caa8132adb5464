// The track level gain staging measures: one track playing a 10-minute
// stereo clip whose audio the media pool holds. The peer sums the squares
// of every fourth frame of both channels of the same buffer in one plain
// loop, with no clip, window or silence handling. Read ours ÷ peer; the
// goal is at most 1.2.

#include "quiet_engine.hpp"

#include <orvella/engine/media/media_key.hpp>
#include <orvella/engine/media/media_loader.hpp>
#include <orvella/engine/media/media_pool.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/mixer/track_level.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace orvella;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_frames = std::uint64_t{ k_rate } * 600;

struct Fixture {
    std::optional<ui::Document> document;
    std::uint64_t track = 0;
    engine::SharedAudio audio;

    Fixture() {
        std::vector<std::vector<float>> channels(2, std::vector<float>(k_frames));
        for (std::uint64_t i = 0; i < k_frames; ++i) {
            channels[0][i] = 0.1f * static_cast<float>(std::sin(0.031 * static_cast<double>(i)));
            channels[1][i] = 0.1f * static_cast<float>(std::sin(0.017 * static_cast<double>(i)));
        }
        audio = std::make_shared<const media::AudioData>(media::AudioData::create(std::move(channels), k_rate));

        Project p = Project::create("Level", k_rate);
        p.sources[1] = Source{ FilePath("/bench/long.wav"), 2, k_rate, k_frames };
        p.next_id = 2;
        track = p.add_track("Long");
        p.track_mut(track)->clips.push_back(
            Clip{ .id = p.alloc_id(), .source = 1, .name = "long", .start = 0, .offset = 0, .length = k_frames });

        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        env.loader = [](engine::LoaderJob) {};  // the audio is handed over below
        document.emplace(ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false, env));
        document->poll();
        const Project& project = document->project();
        engine::LoadResult loaded;
        loaded.key = *engine::clip_media_path(project, std::nullopt, project.track(track)->clips[0]);
        loaded.rate = document->media_pool->sample_rate();
        loaded.outcome = engine::LoadedMedia{ audio, audio, nullptr };
        document->media_pool->channel()->send(std::move(loaded));
        document->poll();
        if (!ui::track_level_db(*document, project, track)) {
            std::fprintf(stderr, "the clip's audio did not reach the pool\n");
            std::abort();
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_TrackLevel(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::track_level_db(*f.document, f.document->project(), f.track));
}

/** The peer: every fourth frame of each channel squared and summed. */
void BM_PlainSumOfSquares(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& channel : f.audio->channels) {
            const auto& x = channel;
            for (std::uint64_t i = 0; i < f.audio->frames; i += 4)
                sum += static_cast<double>(x[i]) * static_cast<double>(x[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_TrackLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSumOfSquares)->Unit(benchmark::kMillisecond);

} // namespace
