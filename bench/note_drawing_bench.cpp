// Drawing the notes of the note editor: 20,000 notes of which 2,000 lie in
// the visible time and rows, each with its fill, highlight, outline and
// name, against the toolkit drawing the same 2,000 rounded boxes, lines and
// names with its own calls (goal: at most 4 ms of CPU per frame).

#include "interface_frame.hpp"
#include "note_clip.hpp"

#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "piano_roll/canvas_paint.hpp"
#include "piano_roll/note_painter.hpp"

#include <memory>

namespace {

using namespace orvella;

constexpr std::size_t k_notes = 20000;
constexpr std::size_t k_visible = 2000;
constexpr float k_width = 1920.0f;
constexpr float k_height = 1080.0f;
constexpr double k_samples_per_pixel = 100.0;

struct Notes {
    Notes() {
        NoteList notes;
        notes.reserve(k_notes);
        // The first 2,000 fill the 1,846 px of the grid, 30 px long each;
        // the rest follow far to the right.
        for (std::size_t i = 0; i < k_notes; ++i) {
            const std::uint64_t start = i < k_visible ? i * 90 : 400000 + i * 2000;
            notes.push_back(Note{ .start = start, .length = 3000, .key = bench::spread_key(i), .velocity = 100 });
        }
        bench::NoteClipDocument made = bench::note_clip_document(std::move(notes), 400000 + k_notes * 2000);
        document = made.document;
        clip = made.clip;
        view.document = document;
        view.open_clips = { clip };
        view.active_clip = clip;
        view.canvas.key_rows = ui::all_note_keys();
        view.canvas.row_height = 14.0f;
        view.canvas.samples_per_pixel = k_samples_per_pixel;
        // Key 84's row at the grid's top: keys 84 down to 36 in view.
        view.canvas.scroll_y = static_cast<float>(127 - 84) * 14.0f;
        context = *ui::note_edit_context(view);
        layout = ui::canvas_layout({ { 0, 34 }, { k_width, k_height } }, view.canvas.lane_height);
        view.canvas.grid_rect = layout.grid;
        for (std::size_t i = 0; i < k_visible; i += 10)
            view.selection.push_back(i);
    }

    std::shared_ptr<ui::Document> document;
    ui::PianoRollView view;
    std::uint64_t clip = 0;
    ui::NoteEditContext context;
    ui::CanvasLayout layout;
};

Notes& notes() {
    static Notes n;
    return n;
}

void BM_NoteDrawing(benchmark::State& state) {
    Notes& n = notes();
    static editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    const editors::Palette palette = editors::dark_palette();
    const ui::CanvasMapping map = ui::canvas_mapping(n.view);
    const ui::piano_roll::PaintFrame frame{ palette, n.layout, map, n.context.snapshot };
    for (auto _ : state) {
        bench::run_frame(*ui, k_width, k_height, [&] {
            editors::Painter grid = ui->painter().with_clip_rect(n.layout.grid);
            const ui::piano_roll::KeyRowTable rows = ui::piano_roll::key_row_table(n.view.canvas.key_rows);
            ui::piano_roll::paint_other_tracks_notes(grid, frame, rows, n.view.open_clips);
            ui::piano_roll::paint_notes(grid, frame, rows, n.view, n.context, { n.context.notes, n.context.clip_indexes },
                                        std::nullopt);
        });
    }
    state.counters["notes"] = static_cast<double>(n.context.notes.size());
}

/** The toolkit's own calls for the visible notes: a rounded box, its top
    line, its outline and its name each. */
void BM_PeerToolkitNotes(benchmark::State& state) {
    Notes& n = notes();
    static editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    const editors::Rect grid = n.layout.grid;
    for (auto _ : state) {
        bench::run_frame(*ui, k_width, k_height, [&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            list->PushClipRect({ grid.min.x, grid.min.y }, { grid.max.x, grid.max.y }, true);
            for (std::size_t i = 0; i < k_visible; ++i) {
                const float x0 = grid.min.x + static_cast<float>(i * 90) / 100.0f;
                const float y0 = grid.min.y + static_cast<float>(84 - bench::spread_key(i)) * 14.0f + 0.5f;
                const ImVec2 a{ x0, y0 };
                const ImVec2 b{ x0 + 30.0f, y0 + 13.0f };
                list->AddRectFilled(a, b, IM_COL32(90, 140, 210, 255), 4.0f);
                list->AddLine({ x0 + 4.0f, y0 + 1.0f }, { x0 + 26.0f, y0 + 1.0f }, IM_COL32(46, 46, 46, 46));
                list->AddRect(a, b, IM_COL32(0, 0, 0, 115), 4.0f);
                list->AddText({ x0 + 4.0f, y0 + 1.0f }, IM_COL32(255, 255, 255, 217), "C4");
            }
            list->PopClipRect();
        });
    }
}

BENCHMARK(BM_NoteDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerToolkitNotes)->Unit(benchmark::kMillisecond);

} // namespace
