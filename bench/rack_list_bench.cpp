// One frame of the Rack's row for a chain of 32 inserts: 28 modules with
// their faces and 4 parallel containers of 4 branches each, one effect in
// every branch, rendered with Mesa's software OpenGL on a private X server
// and read back, and also built headless. The row is wider than the window,
// as in the pane's sideways scroll area. The peer draws the same modules
// alone at the same places, without gaps, add area, containers, lanes or
// drop zones. The goal is at most 4 ms of CPU a frame; ours ÷ peer says
// what the list's own work costs.

#include "quiet_engine.hpp"
#include "strip_grid.hpp"

#include "mixer/rack/rack_face.hpp"
#include "mixer/rack/rack_insert_list.hpp"
#include "mixer/rack/rack_painters.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr std::array<const char*, 4> k_effects{ "compressor", "tape", "delay", "reverb" };
constexpr editors::Rgba k_category = editors::Rgba::rgb(90, 150, 230);

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { 1600.0f, 240.0f } };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view;
    ChainOwner owner;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        Project p = Project::create("Rack", 48000);
        const std::uint64_t track = p.add_track("Bus");
        owner = ChainOwner::track(track);
        std::vector<Insert> chain;
        for (int i = 0; i < 32; ++i) {
            if (i % 8 == 7) {
                Insert par{ .id = p.alloc_id(), .effect = "parallel" };
                for (int b = 0; b < 4; ++b) {
                    Insert inner{ .id = p.alloc_id(), .effect = k_effects[static_cast<std::size_t>(b)] };
                    par.branches.push_back(
                        Branch{ .name = std::string(1, static_cast<char>('A' + b)), .inserts = { inner } });
                }
                chain.push_back(std::move(par));
            } else {
                chain.push_back(Insert{ .id = p.alloc_id(), .effect = k_effects[static_cast<std::size_t>(i % 4)] });
            }
        }
        track_make_mut(p.tracks[0]).inserts = std::move(chain);
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false, env));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ours(Fixture& f, editors::Ui& ui) {
    f.view.rack_drop_zones.clear();
    const Project copy = f.document->project();
    ui::rack_insert_list(f.view, ui, *f.document, copy, f.owner, 1600.0f);
}

void peer(Fixture& f, editors::Ui& ui) {
    const Project copy = f.document->project();
    float x = 16.0f;
    for (const Insert& insert : copy.inserts(f.owner)) {
        x += ui::k_rack_gap_width;
        const editors::Rect unit{ { x, 0.0f }, { x + ui::k_rack_module_width, ui::k_rack_unit_height } };
        x += insert.effect == "parallel" ? ui::k_rack_parallel_width : ui::k_rack_module_width;
        if (insert.effect == "parallel")
            continue;
        ui::paint_rack_plate(ui, unit.shrink(11.0f), k_category, true, false);
        ui::RackFaceItem item;
        item.insert = &insert;
        item.owner = f.owner;
        item.category = k_category;
        item.display_name = insert.effect;
        item.area = unit.shrink(14.0f);
        ui::rack_face(ui, *f.document, f.view, item);
    }
}

void run(benchmark::State& state, void (*row)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { row(f, ui); }, rendered);
}

void BM_RackList(benchmark::State& state) { run(state, ours, true); }
void BM_RackListPeer(benchmark::State& state) { run(state, peer, true); }
void BM_RackListHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_RackListHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_RackList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RackListPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RackListHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RackListHeadlessPeer)->Unit(benchmark::kMillisecond);
