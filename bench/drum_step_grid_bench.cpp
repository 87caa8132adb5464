// One frame of the drum sequencer's step grid (16 voices × 16 steps of a
// 4-bar, 1,000-note pattern, every shown cell set and read from the notes,
// the swing looked for, the host built as the window builds it) against
// painting the same rectangles plainly: each cell's background, its tint
// and its velocity bar over the rows' panel, with nothing read. Both are
// drawn through OpenGL on a private X server (Mesa's llvmpipe without a
// GPU). Read grid ÷ plain; the goal is at most 3.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/pattern_tab.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

namespace orvella {
namespace {

using namespace orvella::ui::drums;

constexpr std::uint64_t k_drums = 10;
constexpr std::uint64_t k_clip = 20;
constexpr float width = 1000.0f;
constexpr std::size_t k_notes = 1000;

// Note n is voice n mod 16 on step n div 16: every cell of the first bar
// is set, and the notes run on to bar 3.
NoteList pattern_notes() {
    NoteList notes;
    for (std::size_t n = 0; n < k_notes; ++n) {
        const std::size_t pad = n % 16;
        notes.push_back(Note{ .start = static_cast<std::uint64_t>(n / 16) * 6000,
                              .length = 1000,
                              .key = drum_voices[pad].key,
                              .velocity = static_cast<std::uint8_t>(60 + n % 60),
                              .channel = k_drum_channel });
    }
    return notes;
}

ui::Document pattern_document() {
    Project p = Project::create("Grid", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
    Clip clip{ .id = k_clip, .start = 0, .length = 64 * 6000 };
    clip.notes = Shared<NoteList>(pattern_notes());
    clip.variations = { 0, 1, 2, 3 };
    track.clips.push_back(std::move(clip));
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

template <class Body>
void rendered(benchmark::State& state, Body body) {
    ui::Document doc = pattern_document();
    bench::rendered_frames(state, { width, 400.0f }, [&](editors::Ui& ui) { body(ui, doc); });
}

void BM_StepGridRendered(benchmark::State& state) {
    SequencerState sequencer;
    std::uint64_t pad = 0;
    rendered(state, [&](editors::Ui& ui, ui::Document& doc) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_drums);
        pattern_tab(ui, host, sequencer, pad, {});
    });
}
BENCHMARK(BM_StepGridRendered)->MeasureProcessCPUTime();

void BM_PlainCellsRendered(benchmark::State& state) {
    rendered(state, [](editors::Ui& ui, ui::Document&) {
        const GridGeometry g = grid_geometry(ImGui::GetCursorScreenPos(), ui.available_width());
        editors::Painter painter = ui.painter();
        painter.rect_filled({ { g.area.min.x, g.row_top(0) }, g.area.max }, 8.0f, editors::Rgba::rgb(16, 19, 25));
        for (std::size_t r = 0; r < 16; ++r) {
            const editors::Rgba c = drum_pad_colour(drum_row_order[r]);
            for (std::uint64_t i = 0; i < 16; ++i) {
                const editors::Rect box{ { g.column_left(i) + 1.5f, g.row_top(r) + 2.5f },
                                         { g.column_left(i) + g.pitch - 1.5f, g.row_top(r) + 18.5f } };
                painter.rect_filled(box, 4.0f, editors::Rgba::rgb(30, 34, 43));
                painter.rect_filled(box, 4.0f, editors::scale_opacity(c, 0.28f));
                painter.rect_filled({ { box.min.x, box.min.y + 6.0f }, box.max }, 4.0f, c);
            }
        }
    });
}
BENCHMARK(BM_PlainCellsRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
