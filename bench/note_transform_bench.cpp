// Humanize and Arpeggiate over 50,000 notes in 16 open clips (triads, one a
// beat), next to their floor: a plain copy of the same flattened notes, and
// the clip-by-clip frame alone. The transform preview runs one of them every
// frame on the open clips' notes; the goal is Humanize within 5 copies and
// Arpeggiate, which writes a third more notes than it reads, within 10.
#include <orvella/ui/piano_roll/transform.hpp>

#include <benchmark/benchmark.h>

#include <numeric>

namespace orvella {
namespace {

constexpr std::size_t k_clips = 16;
constexpr std::size_t k_notes = 50000;
constexpr std::uint64_t k_beat = 24000; // 120 bpm at 48000 Hz

struct Fixture {
    ui::TransformPreview preview;
    ui::TempoContext tempo{ TempoMap::constant(4, 4, 120.0), 0, 48000 };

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

void BM_CopyNotes(benchmark::State& state) {
    const Fixture f(ui::HumanizeFields{});
    for (auto _ : state) {
        std::vector<Note> copy = f.preview.notes;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyNotes)->Unit(benchmark::kMicrosecond);

// Harmonize by 0 semitones adds no voice: what the clip-by-clip frame costs
// on its own (cutting into clips, copies, placements and selection).
void BM_FrameAlone(benchmark::State& state) {
    const Fixture f(ui::HarmonizeFields{ .interval = 0 });
    for (auto _ : state) {
        ui::TransformResult r = ui::apply_note_transform(f.preview, f.tempo, {});
        benchmark::DoNotOptimize(r.notes.data());
    }
}
BENCHMARK(BM_FrameAlone)->Unit(benchmark::kMicrosecond);

void BM_Humanize(benchmark::State& state) {
    const Fixture f(ui::HumanizeFields{});
    for (auto _ : state) {
        ui::TransformResult r = ui::apply_note_transform(f.preview, f.tempo, {});
        benchmark::DoNotOptimize(r.notes.data());
    }
}
BENCHMARK(BM_Humanize)->Unit(benchmark::kMicrosecond);

void BM_Arpeggiate(benchmark::State& state) {
    const Fixture f(ui::ArpeggiateFields{ .step = 0.25, .pattern = ui::ArpeggioPattern::UpAndDown });
    for (auto _ : state) {
        ui::TransformResult r = ui::apply_note_transform(f.preview, f.tempo, {});
        benchmark::DoNotOptimize(r.notes.data());
    }
}
BENCHMARK(BM_Arpeggiate)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
