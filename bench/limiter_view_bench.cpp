// The limiter's graph with a full ring of 180 peak pairs, its gutters,
// readouts and target group, against the dynamics editors' level history
// graph with its 240 entries, in the same frame size. Read limiter view ÷
// level history; the goal is at most 1.5.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/effects/dynamics/limiter_editors.hpp>
#include <orvella/editors/effects/editor_state.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

const std::vector<float> meters{-2.5f, 0.0f, -4.0f, -5.0f, -1.2f, -1.4f, -16.0f, -13.0f, -14.5f, -0.8f};

void BM_LimiterView(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("limiter"));
    LoudnessLearning learning;
    for (std::size_t i = 0; i < peak_history_length; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        learning.peak_history.emplace_back(-6.0f + 5.0f * std::sin(t), -3.0f + 2.0f * std::cos(t * 0.7f));
    }
    for (auto _ : state) {
        bench::run_frame(ui, 800, 400, [&] { limiter_view(ui, access, meters, learning, "input"); });
    }
    state.counters["pairs"] = static_cast<double>(learning.peak_history.size());
}
BENCHMARK(BM_LimiterView);

void BM_LevelHistory240(benchmark::State& state) {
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
            level_history_graph(ui, access, history, {-18.0f, false, -18.0f}, {560.0f, 230.0f}, -6.0f, 24.0f);
        });
    }
}
BENCHMARK(BM_LevelHistory240);

} // namespace
