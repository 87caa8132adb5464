// One frame with the timeline's range menu open, rendered on the test
// renderer (llvmpipe under its own X server), over 100 tracks of 20 clips
// with a range across half of them: the menu reads the range and the
// project each frame and counts the tracks for its rows. Beside it, the
// toolkit drawing as many plain rows, their texts made once.
// Goal: at most 2 ms of CPU a frame.

#include "popup_frame.hpp"
#include "timeline/menus/context_menus.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <vector>

namespace {

using namespace orvella;
using bench::in_popup;

constexpr std::uint64_t k_tracks = 100;
constexpr std::uint64_t k_clips_per_track = 20;

struct MenuFixture : bench::TimelineMenuFrame {
    ui::TimelineSettings settings;
    std::vector<std::string> peer_texts;

    MenuFixture() : TimelineMenuFrame(bench::clip_grid("Range menu", k_tracks, k_clips_per_track)) {
        ui::TimeRange range{ {}, 5 * 48000, 15 * 48000 };
        for (std::uint64_t t = 1; t <= k_tracks / 2; ++t)
            range.tracks.push_back(t);
        view.range = range;
        view.context_target = ui::context_target::Range{};
        for (const char* text :
             { "10.00 s on 50 track(s)", "Delete", "Delete and close the gap", "Range on every track",
               "Fades on the range, or short ones on the selected clips", "Split at the edges", "Heal separation",
               "Consolidate", "Strip silence…", "Process…", "Copy", "Cut", "Loop this range", "Insert silence here",
               "Whole project, every track", "Crop project to selection", "Remove section (close the gap)",
               "Clear section (keep the gap)", "Clear the range" })
            peer_texts.emplace_back(text);
    }
};

MenuFixture& fixture() {
    static MenuFixture f;
    return f;
}

void run(benchmark::State& state, const editors::testing::Harness::Body& body) { fixture().run(state, body); }

void BM_RangeMenuHundredTracks(benchmark::State& state) {
    MenuFixture& f = fixture();
    static bool opened = false;
    run(state, in_popup(opened, [&f](editors::Ui& ui) {
            ui::timeline_context_menu(f.view.context_target, f.view, *f.document, f.settings, ui);
        }));
    if (!f.view.range || f.document->history.undo_stack.size() != 0)
        state.SkipWithError("the menu ran a row");
}
BENCHMARK(BM_RangeMenuHundredTracks)->Unit(benchmark::kMillisecond);

void BM_PeerPlainRows(benchmark::State& state) {
    MenuFixture& f = fixture();
    static bool opened = false;
    run(state, in_popup(opened, [&f](editors::Ui&) { bench::plain_rows(f.peer_texts, { 5, 13, 17 }); }));
}
BENCHMARK(BM_PeerPlainRows)->Unit(benchmark::kMillisecond);

} // namespace
