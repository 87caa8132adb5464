// Each of the ten note transformations over 50,000 notes in 16 open clips
// (triads, one a beat, C major active), next to its floor: a plain copy of
// the same flattened notes. The transform preview runs one of them on every
// frame while the transform window is open; the budget is 40 copies, about
// 1.3 ms here, under a tenth of a 16 ms frame, so that the live preview
// costs nothing a user notices.
//
// Each benchmark prints `copies` (its median call over the copy's median,
// the copy timed just before and after it in the same run) and `budget_copies`, and is
// labelled "within budget" or "over budget".
//
// The program keeps the memory it frees for reuse, as the window's process
// does (keep_freed_memory_for_reuse, called at its start), where the
// transformations run: a result of a few megabytes, freed after each call,
// would otherwise go back to the system every time and come back as fresh
// pages at the next.
#include <orvella/core/freed_memory.hpp>
#include <orvella/ui/piano_roll/transform.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

namespace orvella {
namespace {

constexpr std::size_t k_clips = 16;
constexpr std::size_t k_notes = 50000;
constexpr std::uint64_t k_beat = 24000; // 120 bpm at 48000 Hz
constexpr double k_budget_copies = 40.0;

// Before any benchmark runs, as the window's process does before its work.
[[maybe_unused]] const bool g_keeps_freed_memory = keep_freed_memory_for_reuse();

using Clock = std::chrono::steady_clock;

struct Fixture {
    ui::TransformPreview preview;
    ui::TempoContext tempo{ TempoMap::constant(4, 4, 120.0), 0, 48000 };
    ui::ScaleSetting scale{ .active = true, .scale = 0, .root = 0 };

    explicit Fixture(ui::TransformParams params) {
        const std::size_t per_clip = k_notes / k_clips;
        for (std::size_t c = 0; c < k_clips; ++c) {
            const std::uint64_t origin = c * per_clip * k_beat;
            for (std::size_t i = 0; i < per_clip; ++i) {
                const std::uint64_t chord = i / 3;
                const auto key = static_cast<std::uint8_t>(48 + (chord * 5) % 24 + (i % 3) * 4);
                preview.notes.push_back(Note{ .start = origin + chord * k_beat, .length = k_beat, .key = key,
                                              .velocity = 96 });
                preview.clip_indexes.push_back(c);
            }
        }
        preview.targets.resize(preview.notes.size());
        std::iota(preview.targets.begin(), preview.targets.end(), std::size_t{ 0 });
        preview.params = std::move(params);
    }
};

// Seconds of one plain copy of the fixture's notes: the median of rounds
// of copies, so that one slow round does not move the figure. Timed just
// before and after each transformation, so that both meet the machine in
// the same state.
double copy_seconds(const Fixture& f) {
    constexpr int k_rounds = 15;
    constexpr int k_copies = 20;
    std::vector<double> rounds;
    for (int r = 0; r < k_rounds; ++r) {
        const auto start = Clock::now();
        for (int k = 0; k < k_copies; ++k) {
            std::vector<Note> copy = f.preview.notes;
            benchmark::DoNotOptimize(copy.data());
        }
        rounds.push_back(std::chrono::duration<double>(Clock::now() - start).count() / k_copies);
    }
    std::nth_element(rounds.begin(), rounds.begin() + k_rounds / 2, rounds.end());
    return rounds[k_rounds / 2];
}

void BM_CopyNotes(benchmark::State& state) {
    const Fixture f(ui::HumanizeFields{});
    for (auto _ : state) {
        std::vector<Note> copy = f.preview.notes;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyNotes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Transform(benchmark::State& state, ui::TransformParams params) {
    const Fixture f(std::move(params));
    const double copy_before = copy_seconds(f);
    // The median call, as the copy's figure is a median: a stretch in which
    // the host slows this processor down moves neither.
    std::vector<double> calls;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            ui::TransformResult r = ui::apply_note_transform(f.preview, f.tempo, f.scale);
            benchmark::DoNotOptimize(r.notes.data());
        }
        calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(calls.size() / 2), calls.end());
    const double copy = (copy_before + copy_seconds(f)) / 2.0;
    const double copies = calls.empty() ? 0.0 : calls[calls.size() / 2] / copy;
    state.counters["copies"] = copies;
    state.counters["budget_copies"] = k_budget_copies;
    state.SetLabel(copies <= k_budget_copies ? "within budget" : "over budget");
}

BENCHMARK_CAPTURE(BM_Transform, Quantize, ui::QuantizeFields{ .grid = 0.25, .swing = 0.5 })
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Transform, Humanize, ui::HumanizeFields{})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Transform, Strum, ui::StrumFields{})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Transform, Arpeggiate,
                  ui::ArpeggiateFields{ .step = 0.25, .pattern = ui::ArpeggioPattern::UpAndDown })
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Transform, Harmonize, ui::HarmonizeFields{})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Transform, ChordsFromNotes, ui::ChordsFromNotesFields{})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Transform, Variation, ui::VariationFields{ .grid = 0.25 })
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Transform, Randomize, ui::RandomizeFields{ .lowest_chance = 50 })
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Transform, VelocityShape, ui::VelocityShapeFields{})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Transform, Stretch, ui::StretchFields{})->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace orvella
