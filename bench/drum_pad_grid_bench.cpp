// One frame of the drum machine editor (its sixteen pads with their cached
// sound overviews, the tab strip and the pad sound tab, the host
// built as the window builds it) against painting sixteen plain filled
// rectangles where the pads lie. Both are drawn through OpenGL on a private
// X server (Mesa's llvmpipe without a GPU). Read editor ÷ plain; the goal
// is at most 3. A cache miss, one pad rendered offline and reduced to its
// overview, is timed on its own.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "effect_windows/drums/drum_machine_editor.hpp"

#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/pad_overview.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

namespace orvella {
namespace {

using namespace orvella::ui::drums;

constexpr std::uint64_t k_drums = 10;
constexpr float width = 1000.0f;

ui::Document drum_document() {
    Project p = Project::create("Pads", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

template <class Body>
void rendered(benchmark::State& state, Body body) {
    ui::Document doc = drum_document();
    // The first frame fills the overview cache; the timed ones hit it.
    bench::rendered_frames(state, { width, 400.0f }, [&](editors::Ui& ui) { body(ui, doc); }, 1);
}

void BM_DrumEditorRendered(benchmark::State& state) {
    ui::InsertEditorState editor;
    rendered(state, [&](editors::Ui& ui, ui::Document& doc) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_drums);
        drum_machine_editor(ui, host, {}, editor);
    });
}
BENCHMARK(BM_DrumEditorRendered)->MeasureProcessCPUTime();

void BM_PlainPadsRendered(benchmark::State& state) {
    rendered(state, [](editors::Ui& ui, ui::Document&) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float cell = pad_cell_width(ui.available_width() - 20.0f);
        editors::Painter painter = ui.painter();
        for (std::size_t i = 0; i < 16; ++i) {
            const float x = at.x + 10.0f + static_cast<float>(i % 4) * (cell + k_pad_gap);
            const float y = at.y + 10.0f + static_cast<float>(i / 4) * (k_pad_height + k_pad_gap);
            painter.rect_filled({ { x, y }, { x + cell, y + k_pad_height } }, 8.0f,
                                drum_pad_colour(drum_row_order[i]));
        }
    });
}
BENCHMARK(BM_PlainPadsRendered)->MeasureProcessCPUTime();

// Two tunings in turn: every call misses and renders the kick again.
void BM_PadOverviewMiss(benchmark::State& state) {
    ui::Document doc = drum_document();
    float tune = 0.0f;
    for (auto _ : state) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_drums);
        tune = tune == 0.0f ? 2.0f : 0.0f;
        host.show_value("kick_tune", tune);
        benchmark::DoNotOptimize(pad_envelope(host, 0, std::nullopt).get());
    }
}
BENCHMARK(BM_PadOverviewMiss)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
