// One frame of the modulator's display in Tremolo with a stereo phase (two
// 401-point curves, the fill under the main one, grid and playheads)
// against a frame that paints only a bare 802-point polyline, in the same
// run; and the whole modulator editor's frame (tabs, display, groups) for
// scale. Read display ÷ bare; the goal is at most 2.5.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "effects/modulation/modulator_display.hpp"

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 600.0f;

// The defaults, with a stereo phase, so that both channels are drawn.
class StereoPhase : public bench::DefaultParamAccess {
public:
    using DefaultParamAccess::DefaultParamAccess;
    float get(std::string_view id) const override { return id == "phase" ? 90.0f : DefaultParamAccess::get(id); }
};

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

void BM_ModulatorDisplay(benchmark::State& state) {
    Ui& ui = bench_ui();
    StereoPhase access(*dsp::find_descriptor("modulator"));
    std::vector<float> moving{1.0f, 3.0f, 0.0f};
    for (auto _ : state) {
        moving[2] = std::fmod(moving[2] + 1.0f / 60.0f, 1.0f);
        bench::run_frame(ui, width, height, [&] { modulator_display(ui, access, 0, moving); });
    }
}
BENCHMARK(BM_ModulatorDisplay);

// The peer: one polyline as long as both curves, nothing else.
void BM_BarePolyline802(benchmark::State& state) {
    Ui& ui = bench_ui();
    std::vector<Vec2> points(802);
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            Painter p = ui.painter();
            for (std::size_t i = 0; i < points.size(); ++i) {
                const float t = static_cast<float>(i) / 801.0f;
                points[i] = {14.0f + 972.0f * t, 90.0f + 70.0f * std::sin(12.566f * t)};
            }
            p.path(points, false, transparent, {2.0f, modulator_accent});
        });
    }
}
BENCHMARK(BM_BarePolyline802);

void BM_ModulatorEditor(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("modulator"));
    EditorState editor_state;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, {}, editor_state); });
    }
}
BENCHMARK(BM_ModulatorEditor);

} // namespace
