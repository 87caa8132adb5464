// The Rack's channel strip unit unfolded, one frame: the rails and plate,
// the fold row, five section tiles with their seventeen knobs and two
// meters, the Output tile and the 161-point response curve of a strip with
// every section on, rendered with Mesa's software OpenGL on a private X
// server and read back, and also built headless without rendering. "Fresh"
// frames forget the kept curve first, so each builds and prepares a strip
// processor and asks it for 161 responses, as a frame whose settings
// changed does; the peer is the same frame with the curve kept from the
// frame before, and the floor is an empty frame of the same window, what
// rendering and reading back costs by itself. The goal is at most 1 ms of
// CPU for a fresh frame.

#include "engine_document.hpp"
#include "strip_grid.hpp"

#include "mixer/rack/channel_strip_unit.hpp"
#include "mixer/rack/rack_header.hpp"
#include "mixer/strip_operations.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

namespace {

using namespace orvella;

constexpr editors::Vec2 k_size{ 1260.0f, 160.0f };

Project strip_track() {
    Project p = Project::create("Rack", 48000);
    const std::uint64_t id = p.add_track("Vocals");
    p.add_insert(ChainOwner::track(id), "channel",
                 { { "filters", 1.0f },
                   { "gate", 1.0f },
                   { "comp", 1.0f },
                   { "eq", 1.0f },
                   { "drive", 1.0f },
                   { "hpf", 90.0f },
                   { "low_gain", 3.0f },
                   { "lmf_gain", -4.0f },
                   { "hmf_gain", 5.0f },
                   { "high_gain", -2.0f },
                   { "order", 37.0f } });
    p.console = Console{ ConsoleModel::Iron, 50.0f };
    return p;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ k_size };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view = ui::mixer_windows(nullptr);
    ChainOwner owner;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        document = std::make_shared<ui::Document>(bench::engine_document(strip_track()));
        owner = ChainOwner::track(document->project().tracks.front()->id);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The unit as the Rack's body draws it.
void unit_frame(Fixture& f, editors::Ui& ui, bool fresh) {
    if (fresh)
        ui.remove_memory(ui::channel_unit_curve_key());
    ImGui::SetCursorScreenPos({ 0.0f, 0.0f });
    const editors::Rect unit{ { 0.0f, 0.0f }, { k_size.x, ui::rack_unit_height(false) } };
    ui.allocate(unit.size(), editors::Sense::Hover);
    const editors::Rect inside =
        ui::paint_rack_unit(ui, unit, ui::channel_strip_of(f.document->project(), f.owner));
    ImGui::SetCursorScreenPos({ inside.min.x, inside.min.y });
    if (ImGui::BeginChild("##channel-unit", { inside.width(), inside.height() }, false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground))
        ui::channel_strip_section(ui, f.view, *f.document, f.owner);
    ImGui::EndChild();
}

void run(benchmark::State& state, bool fresh, bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(
        state, *f.renderer, f.harness, [&](editors::Ui& ui) { unit_frame(f, ui, fresh); },
        rendered);
}

void BM_RackChannelUnitFresh(benchmark::State& state) {
    run(state, true, true);
}
void BM_RackEmptyFrameFloor(benchmark::State& state) {
    Fixture& f = fixture();
    bench::run_strip_frames(
        state, *f.renderer, f.harness, [](editors::Ui&) {}, true);
}
void BM_RackChannelUnitKeptPeer(benchmark::State& state) {
    run(state, false, true);
}
void BM_RackChannelUnitFreshHeadless(benchmark::State& state) {
    run(state, true, false);
}
void BM_RackChannelUnitKeptHeadlessPeer(benchmark::State& state) {
    run(state, false, false);
}

} // namespace

BENCHMARK(BM_RackChannelUnitFresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RackChannelUnitKeptPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RackEmptyFrameFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RackChannelUnitFreshHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RackChannelUnitKeptHeadlessPeer)->Unit(benchmark::kMicrosecond);
