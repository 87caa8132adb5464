// Writing "Boom bap" over a 64-bar drum pattern of a document (its notes
// made, kept where they fall on the pattern's steps and committed as one
// undo step) against writing the same hits into the pattern one step at a
// time with `set_step`, the way a hand would set them. Read write ÷ steps;
// the goal is at most 2.
#include "quiet_engine.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace orvella {
namespace {

using namespace orvella::ui::drums;

constexpr std::uint64_t k_drums = 10;
constexpr std::uint64_t k_clip = 20;
constexpr std::uint64_t k_bars = 64;
constexpr double k_step = 6000.0;

ui::Document pattern_document() {
    Project p = Project::create("Rhythm", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
    Clip clip{ .id = k_clip, .start = 0, .length = k_bars * 16 * 6000 };
    clip.notes = Shared<NoteList>(NoteList{});
    clip.variations = std::vector<std::uint8_t>(k_bars, 0);
    track.clips.push_back(std::move(clip));
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

const Rhythm& boom_bap() { return RHYTHMS[*find_rhythm("Boom bap")]; }

void BM_WriteRhythm(benchmark::State& state) {
    ui::Document doc = pattern_document();
    ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_drums);
    SequencerState sequencer;
    const std::size_t index = *find_rhythm("Boom bap");
    for (auto _ : state) {
        const auto pattern = sequencer_pattern(doc.project(), k_clip, 50.0);
        write_rhythm(host, *pattern, sequencer, index);
        // The next round writes over the empty pattern again.
        state.PauseTiming();
        doc.history.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WriteRhythm);

void BM_SetStepsOneByOne(benchmark::State& state) {
    const Rhythm& rhythm = boom_bap();
    const StepGrid grid{ .start = 0.0, .step = k_step, .steps = k_bars * 16 };
    const NoteList written = rhythm_notes(rhythm, k_bars, k_step).notes;
    // The hits of each voice on each step, as the grid reads them.
    std::map<std::pair<std::size_t, std::uint64_t>, StepCell> cells;
    for (const Note& n : written) {
        const auto pad = drum_pad_for_key(n.key);
        const auto step = step_at(grid, static_cast<double>(n.start), rhythm.swing);
        if (!pad || !step)
            continue;
        auto [it, fresh] = cells.try_emplace({ *pad, *step }, StepCell{ .hits = 0, .key = n.key, .velocity = n.velocity });
        ++it->second.hits;
    }
    for (auto _ : state) {
        NoteList notes;
        for (const auto& [at, cell] : cells)
            notes = set_step(notes, grid, at.first, at.second, rhythm.swing, cell);
        benchmark::DoNotOptimize(notes);
    }
}
BENCHMARK(BM_SetStepsOneByOne);

} // namespace
} // namespace orvella
