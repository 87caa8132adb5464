// An assistant transforming a MIDI clip of 20,000 notes under a tempo map of
// 64 changes: quantize with strength and swing, transpose, velocity,
// humanize and lengths in beats, as one undo step. The peer is the floor of
// that work: one quantize pass over the same notes and their sort. Every
// option is one pass of binary searches over the tempo points, so the whole
// call should stay within ten times the peer (about 2.4 times here).
#include "orvella/core/midi_edits.hpp"
#include "orvella/ui/control/song_tools.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvella::ui {
namespace {

constexpr std::uint64_t k_notes = 20'000;

TempoMap tempo_of_64_changes() {
    std::vector<TempoPoint> points;
    for (int i = 0; i < 64; ++i)
        points.push_back({ i * 64.0, 90.0 + (i % 9) * 5.0 });
    return TempoMap(std::move(points), {});
}

NoteList loose_notes() {
    NoteList notes;
    notes.reserve(k_notes);
    for (std::uint64_t i = 0; i < k_notes; ++i)
        notes.push_back(Note{ i * 2400 + (i * 7919) % 600, 1800, static_cast<std::uint8_t>(36 + i % 48),
                              static_cast<std::uint8_t>(40 + i % 80) });
    return notes;
}

struct Song {
    Document document = Document::create(Project::create("Bench", 48000), std::nullopt, AppFolders{}, false);
    std::uint64_t clip = 0;

    Song() {
        document.history.edit("Song", std::nullopt, [&](Project& p) {
            p.tempo = tempo_of_64_changes();
            const auto track = p.add_track("Keys");
            Clip c;
            c.id = clip = p.alloc_id();
            c.start = 48000;
            c.length = k_notes * 2400 + 48000;
            c.notes = Shared<NoteList>(loose_notes());
            p.track_mut(track)->clips.push_back(c);
        });
    }
};

void BM_TransformMidi(benchmark::State& state) {
    Song song;
    json args = json::parse(R"({"quantize": 0.25, "strength": 0.8, "swing": 0.5, "transpose": 3,
        "velocity": {"scale": 0.9, "add": 4}, "humanize": {"timing_ms": 8, "velocity": 6},
        "length": {"scale": 1.5}})");
    args["clips"] = json::array({ song.clip });
    for (auto _ : state) {
        auto answer = transform_midi_tool(song.document, args);
        benchmark::DoNotOptimize(answer);
        state.PauseTiming();
        song.document.history.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TransformMidi)->Unit(benchmark::kMicrosecond);

void BM_QuantizeAndSortPeer(benchmark::State& state) {
    const TempoMap tempo = tempo_of_64_changes();
    const NoteList notes = loose_notes();
    for (auto _ : state) {
        NoteList copy = notes;
        quantize_positions(copy, 48000, SnapGrid::every(0.25), tempo, 48000, 0.8);
        std::stable_sort(copy.begin(), copy.end(), [](const Note& a, const Note& b) {
            return a.start != b.start ? a.start < b.start : a.key < b.key;
        });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_QuantizeAndSortPeer)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella::ui
