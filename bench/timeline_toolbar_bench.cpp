// The timeline's tool bar at 1920 px, every command shown, against the
// toolkit drawing the same controls as its own buttons (one per tool,
// command and zoom button, the edit-mode segments, the chip, the grid box
// and two sliders), one whole frame each on the interface thread. Read the
// bar's CPU time per frame: the goal is at most 1 ms, and ours ÷ peer says
// what the drawn icons and hover texts cost beyond plain buttons.
#include "orvella/ui/timeline/toolbar/timeline_toolbar.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

namespace {

using namespace orvella;

constexpr float width = 1920.0f;
constexpr float height = 200.0f;

editors::Ui& bench_ui() {
    // The pointer rests on the zoom slider, so one hover text is built.
    static editors::Ui* ui = bench::dark_ui_pointing_at({ width - 200.0f, 16.0f });
    return *ui;
}

void BM_TimelineToolbar(benchmark::State& state) {
    editors::Ui& ui = bench_ui();
    ui::TimelineView view;
    ui::TimelineSettings settings;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            ui::timeline_toolbar_step(ui, { { 0, 0 }, { width, 32 } }, view, settings, 48000);
            view.pending_actions.clear();
        });
    }
}
BENCHMARK(BM_TimelineToolbar);

void BM_ToolkitButtons(benchmark::State& state) {
    editors::Ui& ui = bench_ui();
    float zoom = 0.5f;
    float height_position = 0.2f;
    int grid = 2;
    const char* grids[] = { "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32" };
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            ImGui::SetCursorScreenPos({ 6, 4 });
            for (int i = 0; i < 5 + 13 + 7; ++i) {
                ImGui::PushID(i);
                benchmark::DoNotOptimize(ImGui::Button("T", { 28, 24 }));
                ImGui::PopID();
                ImGui::SameLine(0, 2);
            }
            for (const char* mode : { "Slip", "Shuffle", "Grid" }) {
                benchmark::DoNotOptimize(ImGui::Button(mode, { 50, 20 }));
                ImGui::SameLine(0, 2);
            }
            benchmark::DoNotOptimize(ImGui::Button("Snap", { 66, 24 }));
            ImGui::SameLine(0, 2);
            ImGui::SetNextItemWidth(58);
            benchmark::DoNotOptimize(ImGui::Combo("##grid", &grid, grids, 6));
            ImGui::SameLine(0, 2);
            ImGui::SetNextItemWidth(70);
            benchmark::DoNotOptimize(ImGui::SliderFloat("##height", &height_position, 0, 1));
            ImGui::SameLine(0, 2);
            ImGui::SetNextItemWidth(110);
            benchmark::DoNotOptimize(ImGui::SliderFloat("##zoom", &zoom, 0, 1));
        });
    }
}
BENCHMARK(BM_ToolkitButtons);

} // namespace
