// One frame of the drum sequencer over a 64-bar pattern of 4,000 notes: the
// 256 cells of the shown bar read (16 voices × 16 steps) and the swing
// looked for in the notes, as the grid does every frame without a cache.
//
// BM_SequencerFrame runs `read_step` for every row and step of bar 10 and
// `detect_swing`; the peer, BM_PeerScan, scans the notes once, counting
// those of one key inside one step's range. Read ours ÷ peer; the goal is
// at most 300.

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace orvella;
using namespace orvella::ui::drums;

constexpr double k_step = 6000.0;
constexpr std::uint64_t k_bars = 64;
constexpr std::size_t k_notes = 4000;

struct Pattern {
    StepGrid grid{ 0.0, k_step, k_bars * 16 };
    NoteList notes;

    // Hats on every step, kick and snare as a groove, then other voices
    // spread by a fixed sequence until there are 4,000 notes; odd steps sit
    // at swing 58 so the swing is found.
    Pattern() {
        const double late = swing_offset(grid, 58.0);
        std::uint32_t seed = 12345;
        const auto at = [&](std::uint64_t step) {
            return static_cast<std::uint64_t>(static_cast<double>(step) * k_step + (step % 2 == 1 ? late : 0.0));
        };
        for (std::uint64_t step = 0; step < grid.steps && notes.size() < k_notes; ++step) {
            notes.push_back({ at(step), 1500, 42, 90, 9 });
            if (step % 4 == 0)
                notes.push_back({ at(step), 1500, 36, 110, 9 });
            if (step % 8 == 4)
                notes.push_back({ at(step), 1500, 38, 105, 9 });
            seed = seed * 1664525u + 1013904223u;
            notes.push_back({ at(step), 1500, drum_voices[(seed >> 20) % k_voice_count].key, 80, 9 });
        }
        for (std::uint64_t step = 0; notes.size() < k_notes; step = (step + 7) % grid.steps) {
            seed = seed * 1664525u + 1013904223u;
            notes.push_back({ at(step), 1500, drum_voices[(seed >> 20) % k_voice_count].key, 70, 9 });
        }
    }
};

void BM_SequencerFrame(benchmark::State& state) {
    const Pattern p;
    const std::uint64_t bar = 10;
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const std::uint8_t pad : drum_row_order)
            for (std::uint64_t step = 0; step < 16; ++step)
                if (const auto cell = read_step(p.notes, p.grid, pad, bar * 16 + step, 58.0))
                    hits += cell->hits;
        const auto swing = detect_swing(p.notes, p.grid, 50.0);
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(swing);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SequencerFrame);

void BM_PeerScan(benchmark::State& state) {
    const Pattern p;
    const std::uint64_t from = static_cast<std::uint64_t>(163.0 * k_step);
    const std::uint64_t to = from + static_cast<std::uint64_t>(k_step);
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const Note& n : p.notes)
            hits += n.key == 38 && n.start >= from && n.start < to ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PeerScan);

} // namespace
