// One frame of the de-esser's editor (a full ring of 240 frames of history
// and the detector's 161-point response) against the same frame with the
// response curve left out, which the editor does when the access reports
// too low a sample rate for the filter design. Read curve ÷ no curve; the
// goal is at most 1.5.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 800.0f;
const std::vector<float> meters{-4.0f, -22.0f};

class NoRateAccess : public bench::DefaultParamAccess {
public:
    using DefaultParamAccess::DefaultParamAccess;
    std::uint32_t sample_rate() const override { return 0; }
};

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

EditorState full_history() {
    EditorState s;
    for (std::size_t i = 0; i < dynamics_history_length; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        const float gr = -3.0f - 3.0f * std::sin(t);
        const float sib = -25.0f + 10.0f * std::sin(t * 0.7f);
        push_dynamics_history(s.dynamics_history, {gr, sib, gr + sib});
    }
    return s;
}

void frames(benchmark::State& state, ParamAccess& access) {
    Ui& ui = bench_ui();
    EditorState editor_state = full_history();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, meters, editor_state); });
    }
}

void BM_DeesserEditor(benchmark::State& state) {
    bench::DefaultParamAccess access(*dsp::find_descriptor("deesser"));
    frames(state, access);
}
BENCHMARK(BM_DeesserEditor);

void BM_DeesserEditorNoCurve(benchmark::State& state) {
    NoRateAccess access(*dsp::find_descriptor("deesser"));
    frames(state, access);
}
BENCHMARK(BM_DeesserEditorNoCurve);

} // namespace
