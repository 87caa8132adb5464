// Copying and comparing a large project, as every undo step does, next to the
// peer an undo system without shared tracks would pay: a deep copy.
#include "large_project.hpp"

#include "orvella/core/history.hpp"
#include "orvella/core/project.hpp"

#include <benchmark/benchmark.h>

namespace orvella {
namespace {

// What copying costs without sharing: every track and every list its own.
Project deep_copy(const Project& source) {
    Project copy = source;
    for (auto& entry : copy.tracks) {
        entry = Shared<Track>(*entry);
        for (auto& clip : track_make_mut(entry).clips) {
            if (clip.notes)
                clip.notes = Shared<NoteList>(**clip.notes);
            if (clip.controls)
                clip.controls = Shared<ControlList>(**clip.controls);
        }
    }
    return copy;
}

void BM_CopyShared(benchmark::State& state) {
    const Project& p = bench::large_project();
    for (auto _ : state) {
        Project copy = p;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyShared)->Unit(benchmark::kMicrosecond);

void BM_CopyAndCompareUnchanged(benchmark::State& state) {
    const Project& p = bench::large_project();
    for (auto _ : state) {
        Project copy = p;
        bool same = copy == p;
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_CopyAndCompareUnchanged)->Unit(benchmark::kMicrosecond);

void BM_DeepCopyPeer(benchmark::State& state) {
    const Project& p = bench::large_project();
    for (auto _ : state) {
        Project copy = deep_copy(p);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_DeepCopyPeer)->Unit(benchmark::kMicrosecond);

// Copy, change the fader of one track, compare: only that track is copied.
void BM_EditOneTrack(benchmark::State& state) {
    Project p = bench::large_project();
    float gain = 0.0f;
    for (auto _ : state) {
        Project snapshot = p;
        track_make_mut(p.tracks[250]).gain_db = (gain -= 0.1f);
        bool same = snapshot == p;
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_EditOneTrack)->Unit(benchmark::kMicrosecond);

// One undo step as the interface runs it while a fader is dragged: copy,
// edit one track, both normalisation passes, compare, merge into the step.
void BM_EditStepGain(benchmark::State& state) {
    History history(bench::large_project());
    float gain = 0.0f;
    for (auto _ : state) {
        history.edit("Gain", std::string("gain:250"),
                     [&](Project& p) { track_make_mut(p.tracks[250]).gain_db = (gain -= 0.01f); });
    }
    state.counters["steps"] = static_cast<double>(history.undo_stack.size());
}
BENCHMARK(BM_EditStepGain)->Unit(benchmark::kMicrosecond);

// An edit that changes nothing: the whole cost is the copy, passes and compare.
void BM_EditStepNoop(benchmark::State& state) {
    History history(bench::large_project());
    for (auto _ : state)
        history.edit("Nothing", std::nullopt, [](Project&) {});
}
BENCHMARK(BM_EditStepNoop)->Unit(benchmark::kMicrosecond);

// Undo and redo of a one-track step.
void BM_UndoRedo(benchmark::State& state) {
    History history(bench::large_project());
    history.edit("Gain", std::nullopt,
                 [](Project& p) { track_make_mut(p.tracks[250]).gain_db = -3.0f; });
    for (auto _ : state) {
        history.undo();
        history.redo();
    }
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
