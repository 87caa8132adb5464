// One frame of a move drag in the note editor: 2,000 selected notes among
// 20,000 rebuilt from the gesture's snapshot for a new pointer position,
// against a plain copy of the same note list (goal: at most 3 times).

#include "note_clip.hpp"

#include "orvella/ui/piano_roll/canvas.hpp"
#include "piano_roll/notes_area.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace orvella;

constexpr std::size_t k_notes = 20000;
constexpr std::size_t k_selected = 2000;
constexpr std::uint64_t k_spacing = 1440; // 30 ms: 20,000 notes in ten minutes

struct Drag {
    Drag() {
        NoteList notes;
        notes.reserve(k_notes);
        for (std::size_t i = 0; i < k_notes; ++i)
            notes.push_back(Note{ .start = i * k_spacing, .length = 1000, .key = bench::spread_key(i), .velocity = 100 });
        bench::NoteClipDocument made = bench::note_clip_document(std::move(notes), k_notes * k_spacing);
        document = made.document;
        const std::uint64_t clip = made.clip;
        view.document = document;
        view.open_clips = { clip };
        view.active_clip = clip;
        view.snap = false;
        view.canvas.grid_rect = { { 0, 0 }, { 1920, 1000 } };
        view.canvas.samples_per_pixel = 100.0;
        view.canvas.row_height = 10.0f;
        view.canvas.scroll_y = 0.0f;
        view.canvas.key_rows = ui::all_note_keys();
        context = *ui::note_edit_context(view);
        // Every tenth note selected; the drag holds the first of them.
        for (std::size_t i = 0; i < k_selected; ++i)
            view.selection.push_back(i * (k_notes / k_selected));
        const Note& held = context.notes.front();
        press = { static_cast<float>(held.start) / 100.0f + 3.0f, static_cast<float>(127 - held.key) * 10.0f + 5.0f };
        ui::start_note_gesture(view, context, press, {});
    }

    std::shared_ptr<ui::Document> document;
    ui::PianoRollView view;
    ui::NoteEditContext context;
    editors::Vec2 press{};
};

Drag& drag() {
    static Drag d;
    return d;
}

void BM_MoveDragFrame(benchmark::State& state) {
    Drag& d = drag();
    float dx = 0.0f;
    for (auto _ : state) {
        dx = dx > 200.0f ? 0.0f : dx + 7.0f;
        ui::update_note_gesture(d.view, d.context, { d.press.x + dx, d.press.y - 10.0f }, false);
        benchmark::DoNotOptimize(d.view.canvas.gesture_result);
    }
    state.counters["notes"] = static_cast<double>(d.view.canvas.gesture_result->notes.size());
    state.counters["selected"] = static_cast<double>(d.view.selection.size());
}

/** The peer: the note list copied once, as any edit of it must. */
void BM_PeerCopyNoteList(benchmark::State& state) {
    Drag& d = drag();
    for (auto _ : state) {
        std::vector<Note> copy = d.context.notes;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_MoveDragFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerCopyNoteList)->Unit(benchmark::kMicrosecond);

} // namespace
