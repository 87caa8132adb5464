// The level history graph of the dynamics editors with a full ring of 240
// frames against a bare polyline of its 720 points (input, output and gain
// change) in the same frame size. Read graph ÷ polyline; the goal is at
// most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

// Both benchmarks draw at this size, so their times differ by the drawing work and not by the area
// covered.
constexpr Vec2 graph{600.0f, 230.0f};

Ui& bench_ui() {
    // Made on the first call, then shared by both benchmarks and never freed. The pointer sits far
    // outside the 800 by 400 frames, so it rests on nothing drawn there.
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

// Fills the history by formula, so both benchmarks draw identical data.
DynamicsHistory moving_history() {
    DynamicsHistory h;
    for (std::size_t i = 0; i < dynamics_history_length; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        // The three values swing within -11 to -1, -30 to -10 and -32 to -16. Their different
        // rates keep the curves from moving in step: by the last entry t is 23.9, about 3.8, 2.7
        // and 1.9 cycles.
        push_dynamics_history(h, {-6.0f - 5.0f * std::sin(t), -20.0f + 10.0f * std::sin(t * 0.7f),
                                  -24.0f + 8.0f * std::cos(t * 0.5f)});
    }
    return h;
}

void BM_LevelHistoryGraph(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("compressor"));
    // Built before the loop, so filling it is not timed.
    const DynamicsHistory history = moving_history();
    for (auto _ : state) {
        bench::run_frame(ui, 800, 400, [&] {
            level_history_graph(ui, access, history, {-18.0f, false, -18.0f}, graph, -6.0f, 24.0f);
        });
    }
}
BENCHMARK(BM_LevelHistoryGraph);

void BM_BarePolyline(benchmark::State& state) {
    Ui& ui = bench_ui();
    const DynamicsHistory history = moving_history();
    const Rect rect{{0, 0}, graph};
    for (auto _ : state) {
        bench::run_frame(ui, 800, 400, [&] {
            // Rebuilt inside the frame, so the baseline's time includes turning the history into
            // points.
            std::vector<Vec2> points;
            points.reserve(3 * history.size());
            for (const HistoryTrace trace : {HistoryTrace::input, HistoryTrace::output, HistoryTrace::gain}) {
                const std::vector<Vec2> part = history_points(history, rect, trace, 24.0f);
                points.insert(points.end(), part.begin(), part.end());
            }
            ui.painter().path(points, false, transparent, {2.0f, Rgba::rgb(232, 72, 72)});
        });
    }
}
BENCHMARK(BM_BarePolyline);

} // namespace
