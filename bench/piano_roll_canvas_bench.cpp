// One whole frame of the note editor's canvas on a ten-minute MIDI clip of
// 20,000 notes at 100 samples a pixel: the context built from the document,
// the key rows, the view update, the row backgrounds, beat lines, clip
// shading, the notes, the chord strip, the keyboard, ruler and playhead,
// against the toolkit drawing the same rows, lines and ticks with its own
// calls in the same frame set-up (goal: at most 8 ms of CPU per frame).

#include "interface_frame.hpp"
#include "long_clip_editor.hpp"

#include <memory>

namespace {

using namespace orvella;

constexpr std::uint32_t k_rate = bench::k_editor_rate;
constexpr float k_width = bench::k_editor_width;
constexpr float k_height = bench::k_editor_height;
constexpr editors::Rect k_area = bench::k_editor_area;
using Song = bench::LongClipEditor;

Song& song() {
    static Song s;
    return s;
}

void BM_PianoRollCanvasFrame(benchmark::State& state) {
    Song& s = song();
    static editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    // The first frame frames the clip; then a fixed zoom a minute in.
    bench::run_frame(*ui, k_width, k_height, [&] { ui::piano_roll_canvas(s.view, *ui, k_area, s.ids); });
    for (auto _ : state) {
        s.view.canvas.samples_per_pixel = 100.0;
        s.view.canvas.scroll_x = 60.0 * k_rate;
        bench::run_frame(*ui, k_width, k_height, [&] { ui::piano_roll_canvas(s.view, *ui, k_area, s.ids); });
    }
    // What the frames worked on: every note of the clip, every key a row.
    state.counters["notes"] = static_cast<double>(s.view.note_cache ? s.view.note_cache->flat.notes.size() : 0);
    state.counters["rows"] = static_cast<double>(s.view.canvas.key_rows.size());
}

/** The toolkit's own calls for the same picture: one rectangle per visible
    row, a line per quarter beat, a tick per beat, the surfaces around. */
void BM_PeerToolkitCalls(benchmark::State& state) {
    static editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    const editors::Rect grid = song().view.canvas.grid_rect;
    for (auto _ : state) {
        bench::run_frame(*ui, k_width, k_height, [&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            list->AddRectFilled({ 0, 0 }, { k_width, k_height }, IM_COL32(20, 22, 26, 255));
            list->PushClipRect({ grid.min.x, grid.min.y }, { grid.max.x, grid.max.y }, true);
            for (float y = grid.min.y; y < grid.max.y; y += 14.0f) {
                list->AddRectFilled({ grid.min.x, y }, { grid.max.x, y + 14.0f }, IM_COL32(30, 33, 38, 255));
                list->AddLine({ grid.min.x, y + 14.0f }, { grid.max.x, y + 14.0f }, IM_COL32(14, 15, 18, 255));
            }
            // 240 pixels a beat at 100 samples a pixel and 120 bpm.
            for (float x = grid.min.x; x < grid.max.x; x += 60.0f)
                list->AddLine({ x, grid.min.y }, { x, grid.max.y }, IM_COL32(66, 68, 70, 255));
            list->AddRectFilled({ grid.max.x - 200.0f, grid.min.y }, { grid.max.x, grid.max.y }, IM_COL32(0, 0, 0, 80));
            list->PopClipRect();
            list->AddRectFilled({ grid.min.x, grid.min.y - 22.0f }, { grid.max.x, grid.min.y }, IM_COL32(30, 33, 38, 255));
            for (float x = grid.min.x; x < grid.max.x; x += 240.0f) {
                list->AddLine({ x, grid.min.y - 9.0f }, { x, grid.min.y }, IM_COL32(120, 128, 140, 255));
                list->AddText({ x + 2.0f, grid.min.y - 16.0f }, IM_COL32(134, 142, 156, 255), "12.3");
            }
            list->AddLine({ 500.0f, grid.min.y - 22.0f }, { 500.0f, k_height }, IM_COL32(86, 196, 110, 255));
        });
    }
}

BENCHMARK(BM_PianoRollCanvasFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerToolkitCalls)->Unit(benchmark::kMillisecond);

} // namespace
