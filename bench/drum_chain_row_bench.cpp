// One frame of the drum sequencer's chain row over a pattern of 64 bars
// (the caption, the length field and 64 cells, most of them named, read
// from the clip as the Pattern tab hands it over, the host built as the
// window builds it) against painting 64 plain cells of the same size with
// a letter each. Both are drawn through OpenGL on a private X server
// (Mesa's llvmpipe without a GPU). Read row ÷ plain; the goal is at most 2.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "effect_windows/drums/chain_row.hpp"

#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <memory>

namespace orvella {
namespace {

using namespace orvella::ui::drums;

constexpr std::uint64_t k_drums = 10;
constexpr std::uint64_t k_clip = 20;
constexpr std::uint64_t k_bars = 64;
constexpr float width = 1000.0f;

// A kick and a snare in every bar, the bars playing A, B, C and the fill
// in turn; all but the fill are named.
ui::Document chain_document() {
    Project p = Project::create("Chain", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
    Clip clip{ .id = k_clip, .start = 0, .length = k_bars * 16 * 6000 };
    NoteList notes;
    for (std::uint64_t bar = 0; bar < k_bars; ++bar)
        for (const auto& [step, pad] : { std::pair<std::uint64_t, std::size_t>{ 0, 0 }, { 4, 2 }, { bar % 16, 4 } })
            notes.push_back(Note{ .start = (bar * 16 + step) * 6000, .length = 1000, .key = drum_voices[pad].key,
                                  .velocity = 100, .channel = k_drum_channel });
    clip.notes = Shared<NoteList>(std::move(notes));
    for (std::uint64_t bar = 0; bar < k_bars; ++bar)
        clip.variations.push_back(std::array<std::uint8_t, 4>{ 0, 1, 3, 2 }[bar % 4]);
    clip.variation_names = { { 0, "Verse" }, { 1, "Hook" }, { 3, "Bridge" } };
    track.clips.push_back(std::move(clip));
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

template <class Body>
void rendered(benchmark::State& state, Body body) {
    ui::Document doc = chain_document();
    bench::rendered_frames(state, { width, 400.0f }, [&](editors::Ui& ui) { body(ui, doc); });
}

void BM_ChainRowRendered(benchmark::State& state) {
    SequencerState sequencer;
    rendered(state, [&](editors::Ui& ui, ui::Document& doc) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_drums);
        const Clip& clip = *doc.project().clip(k_clip);
        const NoteList& notes = **clip.notes;
        const StepGrid grid = step_grid(doc.project(), clip);
        const std::vector<std::uint8_t> chain = bar_variations(clip.variations, notes, grid, 50.0);
        chain_row(ui, ChainRowItems{ .caption_colour = editors::ui_palette(ui).text_weak,
                                     .chain = chain,
                                     .notes = notes,
                                     .grid = grid,
                                     .swing = 50.0,
                                     .host = host,
                                     .clip_id = clip.id,
                                     .clip_start = clip.start,
                                     .variation_names = clip.variation_names,
                                     .state = sequencer,
                                     .playing_step = 5 });
    });
}
BENCHMARK(BM_ChainRowRendered)->MeasureProcessCPUTime();

void BM_PlainCellsRendered(benchmark::State& state) {
    rendered(state, [](editors::Ui& ui, ui::Document&) {
        const editors::FontId font{ editors::proportional_family, 10.5f };
        editors::Painter painter = ui.painter();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float right = at.x + ui.available_width();
        editors::Vec2 cell{ at.x, at.y };
        for (std::uint64_t bar = 0; bar < k_bars; ++bar) {
            const float w = 52.0f;
            if (cell.x + w > right)
                cell = { at.x, cell.y + 23.0f };
            const editors::Rect r = editors::Rect::from_min_size(cell, { w, k_chain_cell_height });
            painter.rect_filled(r, 4.0f, variation_colour(static_cast<std::uint8_t>(bar % 4)));
            painter.text(r.center(), editors::center_center, "A", font, editors::white);
            cell.x += w + 3.0f;
        }
    });
}
BENCHMARK(BM_PlainCellsRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
