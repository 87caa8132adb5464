// The audio editor's commit of an edit list of 5,000 regions to one clip of
// the large project (500 tracks of 20 clips), as one undo step, against the
// floor every undo step pays: a copy of the project, the change, and the
// comparison with the copy. Two lists take turns so that every commit
// changes the clip. Goal: the commit at most 1.5 x the floor, same run.

#include "large_project.hpp"

#include <orvella/core/history.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace orvella;

std::vector<AudioEdits::Entry> regions_list(float db) {
    AudioEdits::Gain gain{ {}, db };
    for (std::uint64_t i = 0; i < 5000; ++i)
        gain.regions.push_back({ i * 100, i * 100 + 50, std::nullopt, std::nullopt });
    return { { true, gain } };
}

std::uint64_t first_clip(const Project& p) { return p.tracks.front()->clips.front().id; }

void commit_turns(benchmark::State& state, std::uint64_t step_limit) {
    History history(bench::large_project());
    history.limit = step_limit;
    ui::TimelineView view;
    const std::uint64_t clip = first_clip(history.project);
    const std::vector<AudioEdits::Entry> lists[] = { regions_list(-6.0f), regions_list(-3.0f) };
    int turn = 0;
    for (auto _ : state) {
        ui::AudioEditor::commit_edits(view, history, clip, lists[turn], "Set a level");
        turn ^= 1;
        benchmark::DoNotOptimize(history.change_count);
    }
}

void BM_CommitFiveThousandRegions(benchmark::State& state) { commit_turns(state, History::k_default_limit); }
BENCHMARK(BM_CommitFiveThousandRegions)->Unit(benchmark::kMicrosecond);

// The same with one undo step kept: what the commit road costs beside the
// memory of 200 kept snapshots.
void BM_CommitFiveThousandRegionsOneStepKept(benchmark::State& state) { commit_turns(state, 1); }
BENCHMARK(BM_CommitFiveThousandRegionsOneStepKept)->Unit(benchmark::kMicrosecond);

void BM_ProjectCopyChangeAndCompare(benchmark::State& state) {
    Project project = bench::large_project();
    const std::uint64_t clip = first_clip(project);
    const std::vector<AudioEdits::Entry> lists[] = { regions_list(-6.0f), regions_list(-3.0f) };
    int turn = 0;
    for (auto _ : state) {
        Project before = project;
        project.set_clip_edits(clip, AudioEdits{ lists[turn] });
        benchmark::DoNotOptimize(before == project);
        turn ^= 1;
    }
}
BENCHMARK(BM_ProjectCopyChangeAndCompare)->Unit(benchmark::kMicrosecond);

} // namespace
