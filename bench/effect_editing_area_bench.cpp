// The effect editing area's own work in one frame of a 1,000-track project
// (two built-in effects per track) with 16 editor windows open: the
// snapshot, the requests, following a selection that changes every frame,
// the lookups of each window (title, place, size, meters) and the cleanup
// of one window closed and opened again per frame; the window bodies are
// left out. Built headless on a real engine link. The peer is the same
// frame without the area. The goal is at most 0.5 ms per frame; ours − peer
// is its cost.

#include "engine_document.hpp"
#include "strip_grid.hpp"

#include "mixer/effect_editing_area.hpp"
#include "mixer/insert_editor_windows.hpp"
#include "mixer/strip_helpers.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_tracks = 1000;
constexpr int k_windows = 16;

Project large_mix() {
    Project p = Project::create("Area", 48000);
    for (int i = 0; i < k_tracks; ++i) {
        const ChainOwner owner = ChainOwner::track(p.add_track("Track " + std::to_string(i + 1)));
        p.add_insert(owner, "compressor", {});
        p.add_insert(owner, "eq", {});
    }
    return p;
}

struct Fixture {
    editors::testing::Harness harness{ { 1280, 800 } };
    std::shared_ptr<ui::Document> document = std::make_shared<ui::Document>(bench::engine_document(large_mix()));
    ui::PaneState view = ui::mixer_windows(document);
    std::vector<ui::SelectedInsert> windows{};
    std::uint64_t frame = 0;

    Fixture() {
        const Project& p = document->project();
        // Windows spread over the project, the last tracks included.
        for (int i = 0; i < k_windows; ++i) {
            const auto& track = p.tracks[static_cast<std::size_t>(i * (k_tracks / k_windows) + k_tracks / k_windows - 1)];
            windows.push_back({ ChainOwner::track(track->id), track->inserts[0].id });
            ui::select_item(view, windows.back().owner, windows.back().insert);
        }
        view.focus_track.reset();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ours(Fixture& f, editors::Ui& ui) {
    // A selection that changes each frame, to a track with an open window.
    const ui::SelectedInsert& shown = f.windows[f.frame % f.windows.size()];
    f.document->selected_tracks = { shown.owner.id };
    const Project snapshot = f.document->project();
    std::vector<ui::SelectedInsert> ended;
    const std::vector<ui::InsertWindowPlan> plans = ui::begin_editing_frame(f.view, ui, *f.document, snapshot, ended);
    benchmark::DoNotOptimize(plans.data());
    // One window closes and its insert is chosen again.
    ended.push_back(shown);
    ui::finish_editing_frame(f.view, *f.document, snapshot, ended);
    ui::select_item(f.view, shown.owner, shown.insert);
    f.view.focus_track.reset();
    ++f.frame;
}

void peer(Fixture& f, editors::Ui&) { ++f.frame; }

void run(benchmark::State& state, void (*body)(Fixture&, editors::Ui&)) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.harness.frame([&](editors::Ui& ui) { body(f, ui); }));
}

void BM_EffectEditingArea(benchmark::State& state) { run(state, ours); }
void BM_EffectEditingAreaPeer(benchmark::State& state) { run(state, peer); }

} // namespace

BENCHMARK(BM_EffectEditingArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectEditingAreaPeer)->Unit(benchmark::kMicrosecond);
