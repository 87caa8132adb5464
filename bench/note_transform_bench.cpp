// Humanize and Arpeggiate over 50,000 notes in 16 open clips (triads, one a
// beat), next to their floor: a plain copy of the same flattened notes, and
// the clip-by-clip frame alone. The transform preview runs one of them every
// frame on the open clips' notes; the goal is Humanize within 5 copies and
// Arpeggiate, which writes a third more notes than it reads, within 10.
//
// Lower bounds stand beside them, the work each transformation cannot do
// without on these notes, written as plainly as it goes: the copy with
// Humanize's three changes a note from nudges already drawn, the
// arpeggio's 66,688 notes with only their two beat-to-sample conversions
// (a division each) under the one tempo, and Arpeggiate's result alone:
// its four lists (the notes, their clips, the selection and a placement
// per note read) written with values worked out beforehand.
//
// The program keeps the memory it frees for reuse, as the window's process
// does (keep_freed_memory_for_reuse, called at its start), where the
// transformations run: a result of a few megabytes, freed after each call,
// would otherwise go back to the system every time and come back as fresh
// pages at the next.
#include <orvella/core/freed_memory.hpp>
#include <orvella/core/numeric.hpp>
#include <orvella/ui/piano_roll/transform.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvella {
namespace {

constexpr std::size_t k_clips = 16;
constexpr std::size_t k_notes = 50000;
constexpr std::uint64_t k_beat = 24000; // 120 bpm at 48000 Hz

// Before any benchmark runs, as the window's process does before its work.
[[maybe_unused]] const bool g_keeps_freed_memory = keep_freed_memory_for_reuse();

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

// Humanize's floor: the copy, then per note a start shifted and held in
// range, a velocity stepped and held to 1..127, and a length scaled and
// held to 16 or more, from one nudge a note.
void BM_HumanizeFloor(benchmark::State& state) {
    const Fixture f(ui::HumanizeFields{});
    struct Nudge {
        std::int64_t shift;
        std::int32_t steps;
        double length;
    };
    const std::size_t per_clip = k_notes / k_clips;
    std::vector<Nudge> nudges(per_clip);
    for (std::size_t k = 0; k < nudges.size(); ++k)
        nudges[k] = { static_cast<std::int64_t>(k % 960) - 480, static_cast<std::int32_t>(k % 21) - 10,
                      1.0 + (static_cast<double>(k % 200) - 100.0) / 1000.0 };
    for (auto _ : state) {
        std::vector<Note> notes = f.preview.notes;
        // Clip by clip, as every clip reads the same nudges.
        for (std::size_t c = 0; c < k_clips; ++c) {
            Note* const clip = notes.data() + c * per_clip;
            for (std::size_t k = 0; k < per_clip; ++k) {
                Note& n = clip[k];
                const Nudge& d = nudges[k];
                n.start = saturating_offset(n.start, d.shift);
                n.velocity = static_cast<std::uint8_t>(std::clamp(n.velocity + d.steps, 1, 127));
                n.length = std::max<std::uint64_t>(saturate_u64(static_cast<double>(n.length) * d.length), 16);
            }
        }
        benchmark::DoNotOptimize(notes.data());
    }
}
BENCHMARK(BM_HumanizeFloor)->Unit(benchmark::kMicrosecond);

// Arpeggiate's floor: the notes it writes for these chords (four steps of
// a quarter beat, gate 0.8), each start and end a beat turned into a
// sample under 120 bpm, rounded half away from zero, and nothing else.
void BM_ArpeggioFloor(benchmark::State& state) {
    const std::size_t chords = k_clips * ((k_notes / k_clips + 2) / 3);
    const auto to_sample = [](double beat) {
        const double x = 48000.0 * (beat * 60.0 / 120.0);
        const auto whole = static_cast<std::int64_t>(x);
        return static_cast<std::uint64_t>(whole + static_cast<std::int64_t>(x - static_cast<double>(whole) >= 0.5));
    };
    for (auto _ : state) {
        std::vector<Note> notes;
        notes.reserve(4 * chords);
        for (std::size_t c = 0; c < chords; ++c) {
            const auto b0 = static_cast<double>(c);
            for (int i = 0; i < 4; ++i) {
                const std::uint64_t on = to_sample(b0 + 0.25 * i);
                const std::uint64_t off = to_sample(b0 + (i + 0.8) * 0.25);
                notes.push_back(Note{ .start = on, .length = std::max<std::uint64_t>(saturating_sub(off, on), 16),
                                      .key = static_cast<std::uint8_t>(60 + 4 * i), .velocity = 96 });
            }
        }
        benchmark::DoNotOptimize(notes.data());
    }
}
BENCHMARK(BM_ArpeggioFloor)->Unit(benchmark::kMicrosecond);

// Arpeggiate's result with nothing worked out, each list filled from
// values made beforehand, as the program fills them: the arpeggio's notes
// a block at a time (the block the arpeggio is written into stays in the
// nearest cache), as are the selection's indexes, each note's clip, and a
// placement per note read (a clip's k-th note at its k-th place, as the
// clip keeps more notes than it read). What writing the result costs,
// against the copy that writes a third as much.
void BM_ArpeggioResultFloor(benchmark::State& state) {
    const std::size_t chords = k_clips * ((k_notes / k_clips + 2) / 3);
    const std::size_t written = 4 * chords;
    const std::size_t per_clip = k_notes / k_clips;
    constexpr std::size_t k_block = 512;
    const std::vector<Note> notes(k_block, Note{ .start = 1, .length = 2, .key = 60, .velocity = 96 });
    std::vector<std::size_t> indexes(k_block);
    std::iota(indexes.begin(), indexes.end(), std::size_t{ 0 });
    std::vector<ui::NotePlacement> placed(per_clip);
    for (std::size_t k = 0; k < per_clip; ++k)
        placed[k] = { true, k };
    const auto blocks = [&](auto& list, const auto& block) {
        for (std::size_t k = 0; k < written; k += k_block)
            list.insert(list.end(), block.begin(),
                        block.begin() + static_cast<std::ptrdiff_t>(std::min(k_block, written - k)));
    };
    for (auto _ : state) {
        ui::TransformResult r;
        r.notes.reserve(written);
        blocks(r.notes, notes);
        r.clip_indexes.reserve(written);
        for (std::size_t c = 0; c < k_clips; ++c)
            r.clip_indexes.insert(r.clip_indexes.end(), written / k_clips, c);
        std::vector<std::size_t>& selection = r.selection.emplace();
        selection.reserve(written);
        blocks(selection, indexes);
        r.placements.reserve(k_notes);
        for (std::size_t c = 0; c < k_clips; ++c)
            r.placements.insert(r.placements.end(), placed.begin(), placed.end());
        benchmark::DoNotOptimize(r.notes.data());
        benchmark::DoNotOptimize(r.placements.data());
    }
}
BENCHMARK(BM_ArpeggioResultFloor)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
