// One note edit committed over 20,000 notes in 8 open MIDI clips, next to
// its floor: a plain copy of the same flattened notes and a sort of each
// clip's share by start and key. The commit adds the split, the re-flatten,
// the reselection of a selected tenth and the undo step; it should stay
// within twice the floor.
#include "quiet_engine.hpp"

#include <orvella/ui/piano_roll/ops.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace orvella {
namespace {

constexpr std::size_t k_clips = 8;
constexpr std::size_t k_notes = 20000;
constexpr std::uint64_t k_clip_length = 48000 * 60;

struct Fixture {
    std::shared_ptr<ui::Document> document;
    ui::PianoRollView view;
    ui::FlatNotes flat;

    Fixture() {
        Project p = Project::create("Bench", 48000);
        const std::uint64_t track = p.add_track("Keys");
        for (std::size_t c = 0; c < k_clips; ++c) {
            NoteList notes;
            for (std::size_t i = 0; i < k_notes / k_clips; ++i)
                notes.push_back(Note{ .start = i * 1000, .length = 900,
                                      .key = static_cast<std::uint8_t>(36 + (i * 7) % 60), .velocity = 100 });
            view.open_clips.push_back(*p.add_midi_clip(track, c * k_clip_length, k_clip_length, std::move(notes)));
        }
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false, env));
        document->history.limit = 4; // the steps kept are not what is measured
        view.document = document;
        const auto context = ui::note_edit_context(view);
        flat = { context->notes, context->clip_indexes };
    }

    std::vector<std::size_t> tenth() const {
        std::vector<std::size_t> picked;
        for (std::size_t i = 0; i < flat.notes.size(); i += 10)
            picked.push_back(i);
        return picked;
    }
};

void BM_CopyAndSortNotes(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        std::vector<NoteList> lists(k_clips);
        for (std::size_t k = 0; k < f.flat.notes.size(); ++k)
            lists[f.flat.clip_indexes[k]].push_back(f.flat.notes[k]);
        for (NoteList& list : lists)
            std::stable_sort(list.begin(), list.end(), [](const Note& a, const Note& b) {
                return a.start != b.start ? a.start < b.start : a.key < b.key;
            });
        benchmark::DoNotOptimize(lists.data());
    }
}
BENCHMARK(BM_CopyAndSortNotes)->Unit(benchmark::kMicrosecond);

void BM_CommitNoteEdit(benchmark::State& state) {
    Fixture f;
    const std::vector<std::size_t> selected = f.tenth();
    bool up = false;
    for (auto _ : state) {
        // Each commit moves one note, so each records a step.
        ui::FlatNotes edited = f.flat;
        up = !up;
        edited.notes[5].key = static_cast<std::uint8_t>(edited.notes[5].key + (up ? 1 : 0));
        f.view.selection = selected;
        ui::commit_note_edit(f.view, "Edit notes", std::move(edited.notes), std::move(edited.clip_indexes));
    }
}
BENCHMARK(BM_CommitNoteEdit)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
