// One frame of the filter editor (type cards, the 241-point response curve
// with its fill and dot, the four cards with the six shape tiles) against
// the fallback editor of the same descriptor, in the same run and frame
// size. Read filter ÷ fallback; the goal is at most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1100.0f;
constexpr float height = 700.0f;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

const dsp::ProcessorDescriptor& filter() { return *dsp::find_descriptor("filter"); }

void BM_FilterEditor(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(filter());
    EditorState editor_state;
    std::vector<float> meters{1200.0f};
    for (auto _ : state) {
        // The live cutoff sweeps, as under the LFO.
        meters[0] = meters[0] > 8000.0f ? 200.0f : meters[0] * 1.01f;
        bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, meters, editor_state); });
    }
}
BENCHMARK(BM_FilterEditor);

void BM_FallbackEditorOfTheFilter(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(filter());
    const std::vector<float> meters{1200.0f};
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { fallback_editor(ui, access, meters); });
    }
}
BENCHMARK(BM_FallbackEditorOfTheFilter);

} // namespace
