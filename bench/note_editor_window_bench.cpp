// One frame of the full-window note editor at 1920 × 1080, rendered on the
// test renderer (llvmpipe under its own X server): 8 parts on 8 tracks,
// 20,000 notes in all, with its tool row, Tracks list and help line.
// Beside it, the docked pane's editor over the same clips and notes (its
// own tool bar, no Tracks list, no help line). Goal: ours ÷ peer at most 1.5.

#include "note_clip.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/piano_roll/canvas.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace orvella;

constexpr float k_width = 1920.0f;
constexpr float k_height = 1080.0f;
constexpr editors::Rect k_area{ { 0, 0 }, { k_width, k_height } };
constexpr std::size_t k_parts = 8;
constexpr std::size_t k_notes_per_part = 2500;
constexpr std::uint64_t k_step = 6000;

struct EditorFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { k_width, k_height } };
    std::shared_ptr<ui::Document> document;
    std::vector<std::uint64_t> ids;
    ui::PianoRollView full;
    ui::PianoRollView docked;

    EditorFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        Project p = Project::create("bench", 48000);
        for (std::size_t t = 0; t < k_parts; ++t) {
            NoteList notes;
            for (std::size_t i = 0; i < k_notes_per_part; ++i)
                notes.push_back(Note{ .start = i * k_step + t * 700, .length = k_step / 2,
                                      .key = bench::spread_key(i + t), .velocity = 100 });
            const std::uint64_t track = p.add_track("Part " + std::to_string(t + 1));
            ids.push_back(*p.add_midi_clip(track, 0, k_notes_per_part * k_step, std::move(notes)));
        }
        document = std::make_shared<ui::Document>(ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false));
        for (ui::PianoRollView* v : { &full, &docked }) {
            v->document = document;
            v->canvas.tool = ui::NoteTool::Pencil;
        }
        full.canvas.full_window = true;
    }
    void frame_of(ui::PianoRollView& view) {
        const auto body = [&](editors::Ui& ui) {
            view.canvas.samples_per_pixel = 100.0;
            view.canvas.scroll_x = 60.0 * 48000.0;
            ui::piano_roll_canvas(view, ui, k_area, ids);
        };
        renderer->render(harness, body);
    }
};

EditorFixture& fixture() {
    static EditorFixture f;
    return f;
}

void run(benchmark::State& state, ui::PianoRollView& view) {
    EditorFixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    for (int i = 0; i < 3; ++i)
        f.frame_of(view);
    for (auto _ : state)
        f.frame_of(view);
    state.counters["notes"] = static_cast<double>(view.note_cache ? view.note_cache->flat.notes.size() : 0);
}

void BM_FullWindowNoteEditorFrame(benchmark::State& state) { run(state, fixture().full); }
BENCHMARK(BM_FullWindowNoteEditorFrame)->Unit(benchmark::kMillisecond);

void BM_DockedNoteEditorFrame(benchmark::State& state) { run(state, fixture().docked); }
BENCHMARK(BM_DockedNoteEditorFrame)->Unit(benchmark::kMillisecond);

} // namespace
