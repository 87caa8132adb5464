// One frame of the effect window header with its preset browser open over
// 400 presets (every frame groups them and lower-cases every name), drawn
// through OpenGL on the private X server (Mesa's llvmpipe where there is no
// GPU), against the header's frame with the browser closed; and the
// browser's interface frame alone, without drawing. Read the browser
// frame's CPU time; the goal is at most 2 ms.
#include <orvella/editors/effect_frame/effect_header.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "interface_frame.hpp"
#include "preset_bench_host.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1200.0f;
constexpr float height = 600.0f;

const EffectHeaderInfo& info() {
    static const EffectHeaderInfo made = bench::header_info(PluginWindowKind::NotPlugin);
    return made;
}

testing::PixelRenderer* renderer() {
    static testing::PixelRenderer* made = new testing::PixelRenderer();
    return made;
}

EffectFrameState frame_state(bool open) {
    EffectFrameState frame;
    frame.loaded_name = "Group 3: Preset 11";
    if (open) {
        PresetBrowserState browser;
        browser.highlighted = frame.loaded_name;
        browser.applied = frame.loaded_name;
        frame.browser = browser; // the filter shows all 400
    }
    return frame;
}

bench::PresetBenchHost make_host() {
    return bench::PresetBenchHost(400, 8, 300, {"Group 1: Preset 9", "Group 2: Preset 10"});
}

void BM_PresetBrowser(benchmark::State& state) {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    bench::PresetBenchHost host = make_host();
    EffectFrameState frame = frame_state(true);
    for (auto _ : state) {
        bench::run_frame(*ui, width, height, [&] { effect_top_panel(*ui, {}, host, frame, info()); });
    }
    state.counters["open"] = frame.browser ? 1 : 0;
}
BENCHMARK(BM_PresetBrowser)->MeasureProcessCPUTime();

void run(benchmark::State& state, bool open) {
    if (!renderer()->ready()) {
        state.SkipWithError(renderer()->error().c_str());
        return;
    }
    testing::Harness harness({width, height});
    harness.ui().set_visuals(apply_visuals(dark_palette()));
    bench::PresetBenchHost host = make_host();
    EffectFrameState frame = frame_state(open);
    const auto body = [&](Ui& ui) {
        effect_top_panel(ui, {}, host, frame, info());
    };
    for (auto _ : state) {
        renderer()->render(harness, body);
    }
    state.counters["open"] = frame.browser ? 1 : 0;
    state.SetLabel(renderer()->renderer_name());
}

void BM_PresetBrowserRendered(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_PresetBrowserRendered)->MeasureProcessCPUTime();

void BM_EffectHeaderClosedRendered(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_EffectHeaderClosedRendered)->MeasureProcessCPUTime();

} // namespace
