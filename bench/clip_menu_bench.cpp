// One frame with the timeline's clip menu open, rendered on the test
// renderer (llvmpipe under its own X server), with 1,000 clips selected
// over 10 tracks: the menu copies the clicked clip and the selection, and
// looks every selected clip up for its clip effects, every frame. Beside
// it, the toolkit drawing as many plain rows, their texts made once.
// Goal: at most 2 ms of CPU a frame.

#include "popup_frame.hpp"
#include "timeline/menus/clip_menu.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <vector>

namespace {

using namespace orvella;
using bench::in_popup;

constexpr std::uint64_t k_tracks = 10;
constexpr std::uint64_t k_clips_per_track = 100;

struct MenuFixture : bench::TimelineMenuFrame {
    std::vector<std::string> peer_texts;

    MenuFixture() : TimelineMenuFrame(bench::clip_grid("Clip menu", k_tracks, k_clips_per_track)) {
        for (const Shared<Track>& track : document->project().tracks)
            for (const Clip& clip : track->clips)
                view.selected_clips.push_back(clip.id);
        for (const char* text :
             { "1000 clips", "Add effects to the clip…", "Split here", "Duplicate", "Delete",
               "Range over the selected clips", "Heal separation", "Consolidate", "Strip silence…", "Process…",
               "Fade in", "Fade out", "Gain", "Stretch", "Pitch", "Mute", "Loop these clips" })
            peer_texts.emplace_back(text);
    }
};

MenuFixture& fixture() {
    static MenuFixture f;
    return f;
}

void run(benchmark::State& state, const editors::testing::Harness::Body& body) { fixture().run(state, body); }

void BM_ClipMenuThousandSelected(benchmark::State& state) {
    MenuFixture& f = fixture();
    static bool opened = false;
    run(state, in_popup(opened, [&f](editors::Ui& ui) { ui::clip_menu(ui, f.view, *f.document, 1000, 12000); }));
    if (f.view.selected_clips.size() != k_tracks * k_clips_per_track)
        state.SkipWithError("the menu changed the selection");
}
BENCHMARK(BM_ClipMenuThousandSelected)->Unit(benchmark::kMillisecond);

void BM_PeerPlainRows(benchmark::State& state) {
    MenuFixture& f = fixture();
    static bool opened = false;
    run(state, in_popup(opened, [&f](editors::Ui&) { bench::plain_rows(f.peer_texts, { 0, 5, 9 }); }));
}
BENCHMARK(BM_PeerPlainRows)->Unit(benchmark::kMillisecond);

} // namespace
