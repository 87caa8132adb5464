// The audio editor's commit of an edit list of 5,000 regions to one clip of
// the large project (500 tracks of 20 clips), as one undo step, against the
// floor every undo step pays: a copy of the project, the change, and the
// comparison with the copy. Both change the clip from one list to the other.
// Goal: the commit at most 1.5 x the floor, same run.
//
// The commit meets the project as it was opened: each one is undone, off
// the clock, before the next. Committed back to back instead, the history
// soon holds 200 distinct 5,000-region lists (40 MB), and every commit then
// writes its list into memory last touched 200 steps ago; that case is
// timed beside it, for what a long session of such retouches costs.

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

// The floor, timed first: the runs after the full history meet a heap it
// has left 40 MB behind in.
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

void BM_CommitFiveThousandRegions(benchmark::State& state) {
    History history(bench::large_project());
    ui::TimelineView view;
    const std::uint64_t clip = first_clip(history.project);
    const std::vector<AudioEdits::Entry> lists[] = { regions_list(-6.0f), regions_list(-3.0f) };
    history.change_without_step([&](Project& p) { p.set_clip_edits(clip, AudioEdits{ lists[0] }); });
    for (auto _ : state) {
        ui::AudioEditor::commit_edits(view, history, clip, lists[1], "Set a level");
        state.PauseTiming();
        if (history.undo_stack.size() != 1)
            state.SkipWithError("the commit recorded no step");
        (void)history.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommitFiveThousandRegions)->Unit(benchmark::kMicrosecond);

// Back to back, two lists taking turns: past the 200th commit every one
// drops the oldest step while it records its own.
void BM_CommitFiveThousandRegionsFullHistory(benchmark::State& state) {
    History history(bench::large_project());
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
BENCHMARK(BM_CommitFiveThousandRegionsFullHistory)->Unit(benchmark::kMicrosecond);

} // namespace
