// One frame with the timeline's range menu open, rendered on the test
// renderer (llvmpipe under its own X server), over 100 tracks of 20 clips
// with a range across half of them: the menu reads the range and the
// project each frame and counts the tracks for its rows. Beside it, the
// toolkit drawing as many plain rows, their texts made once.
// Goal: at most 2 ms of CPU a frame.

#include "popup_frame.hpp"
#include "timeline/menus/context_menus.hpp"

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

constexpr std::uint64_t k_tracks = 100;
constexpr std::uint64_t k_clips_per_track = 20;

Project busy_project() {
    Project p = Project::create("Range menu", 48000);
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
    ui::TimelineSettings settings;
    std::vector<std::string> peer_texts;

    MenuFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        document = std::make_shared<ui::Document>(
            ui::Document::create(busy_project(), std::nullopt, ui::AppFolders{}, false, ui::DocumentEnv::system()));
        view = ui::TimelineView::create(document);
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

void run(benchmark::State& state, const editors::testing::Harness::Body& body) {
    MenuFixture& f = fixture();
    bench::time_frames(state, *f.renderer, f.harness, body);
}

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
    run(state, in_popup(opened, [&f](editors::Ui&) {
        for (std::size_t i = 0; i < f.peer_texts.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            ImGui::Selectable(f.peer_texts[i].c_str());
            ImGui::PopID();
            if (i == 5 || i == 13 || i == 17)
                ImGui::Separator();
        }
    }));
}
BENCHMARK(BM_PeerPlainRows)->Unit(benchmark::kMillisecond);

} // namespace
