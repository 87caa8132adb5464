// One frame of the chorus's LFO display (two 201-point curves, four dots,
// the rate and the legend in its card) against a frame that paints only a
// bare 402-point polyline, in the same run; and the whole chorus editor's
// frame (display and cards) for scale. Read display ÷ bare; the goal is at
// most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "effects/modulation/lfo_display.hpp"

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 500.0f;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

void BM_LfoDisplay(benchmark::State& state) {
    Ui& ui = bench_ui();
    LfoPicture picture;
    picture.shape = LfoShape::sine;
    picture.rate_hz = 0.8;
    picture.depth = 0.4;
    picture.stereo = 0.25;
    double time = 0.0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        picture.time = time;
        bench::run_frame(ui, width, height, [&] { lfo_display_card(ui, picture); });
    }
}
BENCHMARK(BM_LfoDisplay);

// The peer: one polyline as long as both curves, nothing else.
void BM_BarePolyline402(benchmark::State& state) {
    Ui& ui = bench_ui();
    std::vector<Vec2> points(402);
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            Painter p = ui.painter();
            for (std::size_t i = 0; i < points.size(); ++i) {
                const float t = static_cast<float>(i) / 401.0f;
                points[i] = {14.0f + 972.0f * t, 65.0f + 40.0f * std::sin(12.566f * t)};
            }
            p.path(points, false, transparent, {2.0f, Rgba::rgb(232, 200, 64)});
        });
    }
}
BENCHMARK(BM_BarePolyline402);

void BM_ChorusEditor(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("chorus"));
    EditorState editor_state;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, {}, editor_state); });
    }
}
BENCHMARK(BM_ChorusEditor);

} // namespace
