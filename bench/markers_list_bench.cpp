// One frame of the Markers pane's list, 360 × 900 points, rendered with
// Mesa's software OpenGL on a private X server and read back: a project of
// 2,000 markers against one of 40, a screenful. Each frame takes the pane's
// copy of the project and draws the list in the pane's scroll area. Only
// the rows in view are built, so the goal is the median frame of 2,000
// markers ÷ that of 40 at most 1.5 (run with --benchmark_repetitions to
// read the medians of one run).

#include "quiet_engine.hpp"
#include "strip_grid.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/tracks/markers_list.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>

namespace {

using namespace orvella;

constexpr std::uint32_t k_rate = 48000;

std::shared_ptr<ui::Document> document_of(int markers) {
    Project p = Project::create("Markers", k_rate);
    for (int m = 0; m < markers; ++m)
        p.markers.push_back(Marker{ static_cast<std::uint64_t>(m + 1), static_cast<std::uint64_t>(m) * k_rate * 2,
                                    "Marker " + std::to_string(m + 1) });
    p.next_id = static_cast<std::uint64_t>(markers) + 1;
    ui::DocumentEnv env = ui::DocumentEnv::system();
    env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
    return std::make_shared<ui::Document>(ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false, env));
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 360, 900 } };
    std::shared_ptr<ui::Document> screenful = document_of(40);
    std::shared_ptr<ui::Document> many = document_of(2000);

    Fixture() {
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void run(benchmark::State& state, ui::Document& document) {
    Fixture& f = fixture();
    bench::run_strip_frames(
        state, *f.renderer, f.harness,
        [&](editors::Ui& ui) {
            ImGui::BeginChild("markers", { 360, 900 });
            const Project copy = document.project();
            ui::markers_list(ui, copy.markers, copy.tempo, copy.sample_rate, document);
            ImGui::EndChild();
        },
        true);
}

void BM_MarkersListScreenful(benchmark::State& state) { run(state, *fixture().screenful); }
void BM_MarkersList2000(benchmark::State& state) { run(state, *fixture().many); }

} // namespace

BENCHMARK(BM_MarkersListScreenful)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkersList2000)->Unit(benchmark::kMillisecond);
