// One frame of the stereo width editor (64 scope points, the band display,
// the correlation strip and the knob cards) against the plain fallback
// editor of the same processor, same run. Read editor ÷ fallback; the goal
// is at most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 800.0f;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

// Correlation, width, then 64 (mid, side) points of a wide signal.
std::vector<float> scope_meters() {
    std::vector<float> m{0.3f, 0.7f};
    for (int k = 0; k < 64; ++k) {
        const float t = static_cast<float>(k) * 0.3f;
        m.push_back(0.4f * std::sin(t));
        m.push_back(0.3f * std::cos(t * 1.3f));
    }
    return m;
}

void BM_ImagerEditor(benchmark::State& state) {
    bench::DefaultParamAccess access(*dsp::find_descriptor("imager"));
    const std::vector<float> meters = scope_meters();
    EditorState editor_state;
    Ui& ui = bench_ui();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, meters, editor_state); });
    }
}
BENCHMARK(BM_ImagerEditor);

void BM_ImagerFallbackEditor(benchmark::State& state) {
    bench::DefaultParamAccess access(*dsp::find_descriptor("imager"));
    const std::vector<float> meters = scope_meters();
    Ui& ui = bench_ui();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { fallback_editor(ui, access, meters); });
    }
}
BENCHMARK(BM_ImagerFallbackEditor);

} // namespace
