// Copying and comparing a large project, as every undo step does, next to the
// peer an undo system without shared tracks would pay: a deep copy.
#include "orvella/core/history.hpp"
#include "orvella/core/project.hpp"

#include <benchmark/benchmark.h>

namespace orvella {
namespace {

// 500 tracks, each with 20 audio clips, 4 inserts of 20 parameters, 2
// automation lanes of 500 points and one MIDI clip of 500 notes.
Project large_project() {
    Project p = Project::create("Large", 48000);
    p.sources[p.alloc_id()] = Source{
        .path = "Audio Files/take.wav", .channels = 2, .sample_rate = 48000, .frames = 48000 * 600
    };
    const std::uint64_t source = 1;
    for (int t = 0; t < 500; ++t) {
        std::uint64_t id = p.add_track("Track " + std::to_string(t));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < 20; ++c)
            track.clips.push_back(Clip{ .id = p.alloc_id(),
                                        .source = source,
                                        .name = "take",
                                        .start = static_cast<std::uint64_t>(c) * 96000,
                                        .offset = 0,
                                        .length = 90000,
                                        .fade_in = 64,
                                        .fade_out = 64 });
        for (int i = 0; i < 4; ++i) {
            Insert insert{ .id = p.alloc_id(), .effect = "eq" };
            for (int k = 0; k < 20; ++k)
                insert.params["param " + std::to_string(k)] = 0.5f * k;
            track.inserts.push_back(std::move(insert));
        }
        for (auto target : { AutomationTarget::gain(), AutomationTarget::pan() }) {
            AutomationLane lane{ .target = target };
            for (int k = 0; k < 500; ++k)
                lane.points.push_back(
                    { .time = static_cast<std::uint64_t>(k) * 4800, .value = 0.001f * k });
            track.automation.push_back(std::move(lane));
        }
        NoteList notes;
        for (int n = 0; n < 500; ++n)
            notes.push_back({ .start = static_cast<std::uint64_t>(n) * 2400,
                              .length = 1200,
                              .key = static_cast<std::uint8_t>(36 + n % 48),
                              .velocity = 100 });
        p.add_midi_clip(id, 2'000'000, 1'200'000, std::move(notes));
    }
    return p;
}

const Project& fixture() {
    static const Project project = large_project();
    return project;
}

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
    const Project& p = fixture();
    for (auto _ : state) {
        Project copy = p;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyShared)->Unit(benchmark::kMicrosecond);

void BM_CopyAndCompareUnchanged(benchmark::State& state) {
    const Project& p = fixture();
    for (auto _ : state) {
        Project copy = p;
        bool same = copy == p;
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_CopyAndCompareUnchanged)->Unit(benchmark::kMicrosecond);

void BM_DeepCopyPeer(benchmark::State& state) {
    const Project& p = fixture();
    for (auto _ : state) {
        Project copy = deep_copy(p);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_DeepCopyPeer)->Unit(benchmark::kMicrosecond);

// Copy, change the fader of one track, compare: only that track is copied.
void BM_EditOneTrack(benchmark::State& state) {
    Project p = fixture();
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
    History history(fixture());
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
    History history(fixture());
    for (auto _ : state)
        history.edit("Nothing", std::nullopt, [](Project&) {});
}
BENCHMARK(BM_EditStepNoop)->Unit(benchmark::kMicrosecond);

// Undo and redo of a one-track step.
void BM_UndoRedo(benchmark::State& state) {
    History history(fixture());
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
