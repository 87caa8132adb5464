// One frame of the reverb's decay graph (the 201-point decay curve, five
// handles, the input and tail spectra of 128 bands, grids, tempo lines,
// texts) against a frame that paints only a bare 201-point polyline and
// two 128-point polylines. Read graph ÷ bare; the goal is at most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>

#include "effects/reverb/reverb_parts.hpp"

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 400.0f;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

// Output levels, then the input and tail spectra.
std::vector<float> playing_meters() {
    std::vector<float> m(258);
    m[0] = m[1] = -12.0f;
    for (std::size_t i = 2; i < m.size(); ++i) {
        m[i] = -30.0f - 0.3f * static_cast<float>((i - 2) % 128) + 6.0f * std::sin(0.3f * static_cast<float>(i));
    }
    return m;
}

void BM_ReverbDecayGraph(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("reverb"));
    const std::vector<float> meters = playing_meters();
    ReverbEditorState view;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { reverb_decay_graph(ui, access, meters, view, 1, 1); });
    }
}
BENCHMARK(BM_ReverbDecayGraph);

void BM_BarePolylines(benchmark::State& state) {
    Ui& ui = bench_ui();
    std::array<Vec2, 201> curve{};
    std::array<Vec2, 128> input{};
    std::array<Vec2, 128> tail{};
    for (std::size_t i = 0; i < curve.size(); ++i) {
        curve[i] = {46.0f + 3.7f * static_cast<float>(i), 150.0f + 40.0f * std::sin(0.02f * static_cast<float>(i))};
    }
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = {46.0f + 5.8f * static_cast<float>(i), 200.0f + 20.0f * std::sin(0.3f * static_cast<float>(i))};
        tail[i] = {input[i].x, input[i].y - 30.0f};
    }
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            const Response r = ui.allocate({std::max(ui.available_width(), 480.0f), 280.0f}, Sense::ClickAndDrag);
            benchmark::DoNotOptimize(r);
            Painter p = ui.painter();
            p.path(tail, false, transparent, {1.2f, Rgba{36, 13, 29, 140}});
            p.path(input, false, transparent, {1.2f, Rgba{97, 88, 50, 107}});
            p.path(curve, false, transparent, {2.2f, white});
        });
    }
}
BENCHMARK(BM_BarePolylines);

} // namespace
