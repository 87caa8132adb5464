// One frame of the effect window's bottom panel, built without drawing and
// then drawn through OpenGL on the
// private X server (Mesa's llvmpipe where there is no GPU): with Match on,
// both meters moving and their loudness texts, over a host whose readings
// are fixed; and with the Sidechain button of a real insert's host over a
// document. The peer is the panel's fill with one drag field and two labels
// in the same frame size. Read the panel's CPU time per frame; the goal is
// at most 0.5 ms.
#include <orvella/editors/effect_frame/effect_bottom_panel.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/editors_testing/quiet_window_host.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/effect_windows/effect_window_host.hpp>

#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 900.0f;

// Readings of an effect that plays: the correction shown, Keep live.
struct PlayingHost : testing::QuietWindowHost {
    InsertLevels meter_levels(bool) override { return { -6.0f, -4.5f, -1.0f, 2.0f, -18.2f, -14.9f, -3.3f }; }
    float output_gain() const override { return -1.5f; }
};

testing::PixelRenderer* renderer() {
    static testing::PixelRenderer* made = new testing::PixelRenderer();
    return made;
}

testing::Harness panel_harness() {
    testing::Harness harness({ width, effect_bottom_panel_height });
    harness.ui().set_visuals(apply_visuals(dark_palette()));
    return harness;
}

template <class Body>
void time_rendered(benchmark::State& state, Body&& body) {
    if (!renderer()->ready()) {
        state.SkipWithError(renderer()->error().c_str());
        return;
    }
    testing::Harness harness = panel_harness();
    for (int i = 0; i < 3; ++i)
        renderer()->render(harness, body);
    for (auto _ : state)
        renderer()->render(harness, body);
    state.SetLabel(renderer()->renderer_name());
}

void BM_BottomPanel(benchmark::State& state) {
    static Ui* ui = bench::dark_ui_pointing_at({ 5000, 5000 });
    PlayingHost host;
    bool match = true;
    for (auto _ : state)
        bench::run_frame(*ui, width, effect_bottom_panel_height, [&] { effect_bottom_panel(*ui, host, match, false); });
}
BENCHMARK(BM_BottomPanel)->MeasureProcessCPUTime();

void BM_BottomPanelRendered(benchmark::State& state) {
    PlayingHost host;
    bool match = true;
    time_rendered(state, [&](Ui& ui) { effect_bottom_panel(ui, host, match, false); });
}
BENCHMARK(BM_BottomPanelRendered)->MeasureProcessCPUTime();

// A compressor on Bass keyed from Kick; no engine, so the meters rest.
void BM_BottomPanelWithSidechainRendered(benchmark::State& state) {
    Project project = Project::create("Panel", 48000);
    const std::uint64_t kick = project.add_track("Kick");
    const std::uint64_t bass = project.add_track("Bass");
    const std::uint64_t comp = *project.add_insert(ChainOwner::track(bass), "compressor", {});
    project.insert_mut(ChainOwner::track(bass), comp)->sidechain = kick;
    auto document = std::make_shared<ui::Document>(
        ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false, ui::DocumentEnv::system()));
    bool match = false;
    time_rendered(state, [&](Ui& ui) {
        const Insert insert = *document->project().insert(ChainOwner::track(bass), comp);
        ui::InsertWindowHost host(*document, ChainOwner::track(bass), insert, {});
        effect_bottom_panel(ui, host, match, true);
    });
}
BENCHMARK(BM_BottomPanelWithSidechainRendered)->MeasureProcessCPUTime();

void BM_PanelFillAndFieldRendered(benchmark::State& state) {
    float value = -1.5f;
    time_rendered(state, [&](Ui& ui) {
        const Palette palette = current_palette(ui);
        {
            Painter painter = ui.painter();
            paint_panel(painter, palette, { { 0, 0 }, { width, effect_bottom_panel_height } });
            painter.text({ 14.0f, 23.0f }, { Align::Min, Align::Center }, "IN", semibold_font(9.5f), palette.text_weak);
            painter.text({ 400.0f, 23.0f }, { Align::Min, Align::Center }, "Output", semibold_font(9.5f), palette.text_weak);
        }
        ImGui::SetCursorScreenPos({ 460.0f, 9.0f });
        ImGui::SetNextItemWidth(66.0f);
        ImGui::DragFloat("##output", &value, 0.1f, -24.0f, 24.0f, "%.1f dB");
    });
}
BENCHMARK(BM_PanelFillAndFieldRendered)->MeasureProcessCPUTime();

} // namespace
