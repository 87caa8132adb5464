// One frame of the doubler's editor with four doubles (the stereo field and
// the three groups) against the plain fallback editor of the same
// processor, same run. Read editor ÷ fallback; the goal is at most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 800.0f;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

// The registry's doubler with four doubles by default.
const dsp::ProcessorDescriptor& four_doubles() {
    static const dsp::ProcessorDescriptor d = [] {
        dsp::ProcessorDescriptor out = *dsp::find_descriptor("doubler");
        for (dsp::ParamSpec& p : out.params) {
            if (p.id == "voices") {
                p.default_value = 1.0f;
            }
        }
        return out;
    }();
    return d;
}

void BM_DoublerEditor(benchmark::State& state) {
    bench::DefaultParamAccess access(four_doubles());
    EditorState editor_state;
    Ui& ui = bench_ui();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, {}, editor_state); });
    }
}
BENCHMARK(BM_DoublerEditor);

void BM_DoublerFallbackEditor(benchmark::State& state) {
    bench::DefaultParamAccess access(four_doubles());
    Ui& ui = bench_ui();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { fallback_editor(ui, access, {}); });
    }
}
BENCHMARK(BM_DoublerFallbackEditor);

} // namespace
