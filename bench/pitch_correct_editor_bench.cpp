// One frame of the pitch correction editor with a full ring of 240
// (input, output) pairs against the dynamics editors' level history graph
// with 240 entries in the same run. Read editor ÷ graph; the goal is at
// most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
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

constexpr Vec2 graph{600.0f, 230.0f};
// Sung slightly sharp, corrected, heard in A minor.
const std::vector<float> meters{57.2f, 57.05f, 57.0f, 0.9f, 9.0f, 2.0f, 0.8f};

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

void BM_PitchCorrectEditor(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("pitch_correct"));
    EditorState editor_state;
    for (std::size_t i = 0; i < 240; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        editor_state.pitch_history.emplace_back(57.0f + 0.6f * std::sin(t), 57.0f + 0.1f * std::sin(t));
    }
    editor_state.pitch_view_centre = 57.0f;
    for (auto _ : state) {
        bench::run_frame(ui, 1000, 800, [&] { effect_editor(ui, access, meters, editor_state); });
    }
}
BENCHMARK(BM_PitchCorrectEditor);

void BM_LevelHistoryGraph(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("compressor"));
    DynamicsHistory history;
    for (std::size_t i = 0; i < dynamics_history_length; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        push_dynamics_history(history, {-6.0f - 5.0f * std::sin(t), -20.0f + 10.0f * std::sin(t * 0.7f),
                                        -24.0f + 8.0f * std::cos(t * 0.5f)});
    }
    for (auto _ : state) {
        bench::run_frame(ui, 800, 400, [&] {
            level_history_graph(ui, access, history, {-18.0f, false, -18.0f}, graph, -6.0f, 24.0f);
        });
    }
}
BENCHMARK(BM_LevelHistoryGraph);

} // namespace
