// One clip listed over and over in a duplicate: each repeat is another copy
// stacked on the first, and the copies carve under themselves once. Next to
// the floor of that work, appending as many copies of the clip to its lane
// and sorting it: from 2,500 to 40,000 repeats ours should grow with the
// list no faster than the floor does (about four to six times for four
// times the list, as the copies leave the caches), and stay within ten
// times it.
#include "orvella/core/project.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvella {
namespace {

struct Song {
    Project project = Project::create("Song", 48000);
    std::uint64_t clip = 0;

    Song() {
        const auto track = project.add_track("T1");
        const auto source = project.alloc_id();
        project.sources[source] = Source{ FilePath("/material.wav"), 1, 48000, 48000 };
        // Material around the clip, for the copies to carve into.
        for (std::uint64_t i = 0; i < 200; ++i)
            (void)project.add_audio_clip(track, source, 96000 + i * 48000);
        clip = *project.add_audio_clip(track, source, 0);
    }
};

void BM_DuplicateOneClipRepeated(benchmark::State& state) {
    const Song song;
    const std::vector<std::uint64_t> ids(static_cast<std::size_t>(state.range(0)), song.clip);
    for (auto _ : state) {
        state.PauseTiming();
        Project copy = song.project;
        state.ResumeTiming();
        benchmark::DoNotOptimize(copy.duplicate_clips(ids));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DuplicateOneClipRepeated)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_AppendAndSortPeer(benchmark::State& state) {
    const Song song;
    const Clip& clip = *song.project.clip(song.clip);
    for (auto _ : state) {
        state.PauseTiming();
        Project copy = song.project;
        state.ResumeTiming();
        std::vector<Clip>& lane = track_make_mut(copy.tracks.front()).clips;
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            Clip c = clip;
            c.id = copy.alloc_id();
            c.start += clip.length;
            lane.push_back(std::move(c));
        }
        std::stable_sort(lane.begin(), lane.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
        benchmark::DoNotOptimize(lane.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendAndSortPeer)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
