// One frame with the timeline's clip menu open, rendered on the test
// renderer (llvmpipe under its own X server), with 1,000 clips selected
// over 10 tracks: the menu copies the clicked clip and the selection, and
// looks every selected clip up for its clip effects, every frame. Beside
// it, the toolkit drawing as many plain rows, their texts made once.
// Goal: at most 2 ms of CPU a frame.

#include "popup_frame.hpp"
#include "timeline/menus/clip_menu.hpp"

#include <orvella/editors/palette.hpp>
#include <orvella/editors/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;
using bench::in_popup;

constexpr std::uint64_t k_tracks = 10;
constexpr std::uint64_t k_clips_per_track = 100;

Project busy_project() {
    Project p = Project::create("Clip menu", 48000);
    p.sources[1] = Source{ FilePath("/nowhere/take.wav"), 1, 48000, 480000 };
    std::uint64_t id = 1000;
    for (std::uint64_t t = 1; t <= k_tracks; ++t) {
        Track track;
        track.id = t;
        track.name = "Track " + std::to_string(t);
        for (std::uint64_t c = 0; c < k_clips_per_track; ++c)
            track.clips.push_back(
                Clip{ .id = id++, .source = 1, .name = "Take", .start = c * 48000, .length = 24000 });
        p.tracks.emplace_back(std::move(track));
    }
    p.next_id = id;
    return p;
}

struct MenuFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 1200, 900 } };
    std::shared_ptr<ui::Document> document;
    ui::TimelineView view;
    std::vector<std::string> peer_texts;

    MenuFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        document = std::make_shared<ui::Document>(
            ui::Document::create(busy_project(), std::nullopt, ui::AppFolders{}, false, ui::DocumentEnv::system()));
        view = ui::TimelineView::create(document);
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

void run(benchmark::State& state, const editors::testing::Harness::Body& body) {
    MenuFixture& f = fixture();
    bench::time_frames(state, *f.renderer, f.harness, body);
}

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
    run(state, in_popup(opened, [&f](editors::Ui&) {
        for (std::size_t i = 0; i < f.peer_texts.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            ImGui::Selectable(f.peer_texts[i].c_str());
            ImGui::PopID();
            if (i == 0 || i == 5 || i == 9)
                ImGui::Separator();
        }
    }));
}
BENCHMARK(BM_PeerPlainRows)->Unit(benchmark::kMillisecond);

} // namespace
