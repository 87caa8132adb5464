// Removing a section of the large project next to the copy it cannot avoid:
// making every track of a copy unique, as any edit of every track must.
// Ours should stay within three times that copy.
#include "large_project.hpp"

#include "orvella/core/project.hpp"

#include <benchmark/benchmark.h>

namespace orvella {
namespace {

void BM_RemoveSection(benchmark::State& state) {
    const Project& p = bench::large_project();
    for (auto _ : state) {
        Project copy = p;
        copy.remove_section(480000, 960000);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_RemoveSection)->Unit(benchmark::kMillisecond);

void BM_MakeEveryTrackUniquePeer(benchmark::State& state) {
    const Project& p = bench::large_project();
    for (auto _ : state) {
        Project copy = p;
        for (auto& entry : copy.tracks)
            benchmark::DoNotOptimize(&track_make_mut(entry));
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_MakeEveryTrackUniquePeer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
