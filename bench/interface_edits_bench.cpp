// One named undo step of the interface (moving a track on the large project)
// next to its floor: the bare copy and comparison of the project that every
// step pays. The step should stay near the floor: only the touched tracks
// may be copied.
#include "large_project.hpp"

#include "orvella/core/history.hpp"
#include "orvella/ui/edits/edits.hpp"

#include <benchmark/benchmark.h>

namespace orvella {
namespace {

void BM_BareCopyAndCompare(benchmark::State& state) {
    Project p = bench::large_project();
    const std::uint64_t id = p.tracks[250]->id;
    for (auto _ : state) {
        Project before = p;
        p.move_track(id, (state.iterations() & 1) != 0);
        benchmark::DoNotOptimize(before == p);
    }
}
BENCHMARK(BM_BareCopyAndCompare)->Unit(benchmark::kMicrosecond);

void BM_EditMoveTrack(benchmark::State& state) {
    History h(bench::large_project());
    h.limit = 4; // the steps themselves are not what is measured
    const std::uint64_t id = h.project.tracks[250]->id;
    for (auto _ : state)
        ui::edit_move_track(h, "Move track", id, (state.iterations() & 1) != 0);
}
BENCHMARK(BM_EditMoveTrack)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
