// One frame of the effect window header with 500 presets in its cache
// against a frame of its band and title row alone, in the same frame size;
// then the header's frame drawn through OpenGL on the private X server
// (Mesa's llvmpipe where there is no GPU). The list is fetched once for all
// the frames (the counter is reported). Read the header's CPU time per
// frame; the goal is at most 1 ms.
#include <orvella/editors/effect_frame/effect_header.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/editors_testing/quiet_window_host.hpp>

#include "interface_frame.hpp"
#include "preset_bench_host.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

// 500 presets in five categories, 100 of them the user's.
bench::PresetBenchHost make_host() { return bench::PresetBenchHost(500, 5, 400, {"Group 1: Preset 6"}); }

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

constexpr float width = 1200.0f;
constexpr float height = 400.0f;

const EffectHeaderInfo& info() {
    static const EffectHeaderInfo made = bench::header_info(PluginWindowKind::HasWindow);
    return made;
}

void BM_EffectHeader(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::PresetBenchHost host = make_host();
    EffectFrameState frame;
    frame.loaded_name = "Group 3: Preset 8";
    frame.loaded_params = {{"gain", 8.0f}};
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { effect_top_panel(ui, {}, host, frame, info()); });
    }
    state.counters["preset_list calls"] = host.list_calls;
}
BENCHMARK(BM_EffectHeader)->MeasureProcessCPUTime();

testing::PixelRenderer* renderer() {
    static testing::PixelRenderer* made = new testing::PixelRenderer();
    return made;
}

testing::Harness header_harness() {
    testing::Harness harness({width, effect_header_height});
    harness.ui().set_visuals(apply_visuals(dark_palette()));
    return harness;
}

void band_and_title(Ui& ui) {
    const Palette palette = current_palette(ui);
    Painter painter = ui.painter();
    Rect band{{0, 0}, {width, effect_header_height}};
    paint_header_band(painter, palette, band, info().color);
    title_row(painter, palette, band, info().title, 190.0f, {}, false);
}

void BM_EffectHeaderRendered(benchmark::State& state) {
    if (!renderer()->ready()) {
        state.SkipWithError(renderer()->error().c_str());
        return;
    }
    testing::Harness harness = header_harness();
    bench::PresetBenchHost host = make_host();
    EffectFrameState frame;
    frame.loaded_name = "Group 3: Preset 8";
    for (auto _ : state) {
        renderer()->render(harness, [&](Ui& ui) { effect_top_panel(ui, {}, host, frame, info()); });
    }
    state.counters["preset_list calls"] = host.list_calls;
    state.SetLabel(renderer()->renderer_name());
}
BENCHMARK(BM_EffectHeaderRendered)->MeasureProcessCPUTime();

void BM_BandAndTitleRowRendered(benchmark::State& state) {
    if (!renderer()->ready()) {
        state.SkipWithError(renderer()->error().c_str());
        return;
    }
    testing::Harness harness = header_harness();
    for (auto _ : state) {
        renderer()->render(harness, band_and_title);
    }
}
BENCHMARK(BM_BandAndTitleRowRendered)->MeasureProcessCPUTime();

void BM_BandAndTitleRow(benchmark::State& state) {
    Ui& ui = bench_ui();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { band_and_title(ui); });
    }
}
BENCHMARK(BM_BandAndTitleRow)->MeasureProcessCPUTime();

} // namespace
