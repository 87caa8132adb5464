// The Output menu of one track and of three selected tracks in a project of
// 1,000 tracks, 100 of them buses each fed by nine tracks: one frame of the
// headless interface harness draws the menu body. The peer draws the same
// rows (labels, 102 selectable rows, the button) through the toolkit with
// texts made beforehand, without the routing reads. The goal is at most
// 2 ms per frame; ours ÷ peer says what the routing reads cost.

#include "quiet_engine.hpp"

#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/tracks/strip_routing_menus.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_buses = 100;
constexpr int k_fed = 9;

Project routed_tracks() {
    Project p = Project::create("Buses", 48000);
    for (int b = 0; b < k_buses; ++b) {
        const std::uint64_t bus = p.add_track("Bus " + std::to_string(b + 1));
        p.track_mut(bus)->kind = TrackKind::Bus;
        std::vector<std::uint64_t> fed;
        for (int t = 0; t < k_fed; ++t)
            fed.push_back(p.add_track("Track " + std::to_string(b * k_fed + t + 1)));
        p.set_outputs(fed, bus);
    }
    return p;
}

struct Fixture {
    editors::testing::Harness harness{ { 400, 4000 } };
    std::shared_ptr<ui::Document> document;
    std::vector<std::uint64_t> one;
    std::vector<std::uint64_t> three;
    std::vector<std::string> rows;

    Fixture() {
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(routed_tracks(), std::nullopt, ui::AppFolders{}, false, env));
        const Project& p = document->project();
        for (const auto& t : p.tracks)
            if (t->kind != TrackKind::Bus && three.size() < 3)
                three.push_back(t->id);
        one = { three.front() };
        for (const ui::OutputBusRow& row : ui::output_bus_rows(p, one))
            rows.push_back(row.text);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void run_menu(benchmark::State& state, const std::vector<std::uint64_t>& tracks) {
    Fixture& f = fixture();
    const auto body = [&](editors::Ui& ui) {
        benchmark::DoNotOptimize(ui::output_menu(ui, *f.document, f.document->project(), tracks));
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(f.harness.frame(body));
}

void BM_OutputMenuOneTrack(benchmark::State& state) { run_menu(state, fixture().one); }
void BM_OutputMenuThreeTracks(benchmark::State& state) { run_menu(state, fixture().three); }

/** The peer: the same rows with their texts ready. */
void BM_ImGuiPeer(benchmark::State& state) {
    Fixture& f = fixture();
    const auto body = [&](editors::Ui&) {
        ImGui::Dummy({ 200, 0 });
        ImGui::Selectable("Master", false);
        ImGui::Separator();
        ImGui::TextDisabled("Buses");
        for (std::size_t i = 0; i < f.rows.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            ImGui::Selectable(f.rows[i].c_str(), i == 0);
            ImGui::PopID();
        }
        ImGui::Separator();
        ImGui::Button("New bus for 1 track(s)");
        ImGui::Selectable("No output", false);
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(f.harness.frame(body));
}

} // namespace

BENCHMARK(BM_OutputMenuOneTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputMenuThreeTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImGuiPeer)->Unit(benchmark::kMillisecond);
