// One frame of the compressor's editor (Bus: the needle meter, a full ring
// of 240 frames of history) against the fallback editor of the same
// descriptor in the same frame size. Read compressor ÷ fallback; the goal
// is at most 2.5.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 800.0f;
const std::vector<float> meters{-6.0f, -18.0f, -24.0f};

// The defaults, but the Bus character.
class BusAccess : public bench::DefaultParamAccess {
public:
    using DefaultParamAccess::DefaultParamAccess;
    float get(std::string_view id) const override { return id == "type" ? 1.0f : DefaultParamAccess::get(id); }
};

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

void BM_CompressorEditorBus(benchmark::State& state) {
    Ui& ui = bench_ui();
    BusAccess access(*dsp::find_descriptor("compressor"));
    EditorState editor_state;
    for (std::size_t i = 0; i < dynamics_history_length; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        push_dynamics_history(editor_state.dynamics_history,
                              {-6.0f - 5.0f * std::sin(t), -20.0f + 10.0f * std::sin(t * 0.7f), -24.0f});
    }
    for (auto _ : state) {
        // The editor pushes a frame and drops the oldest: the ring stays full.
        bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, meters, editor_state); });
    }
}
BENCHMARK(BM_CompressorEditorBus);

void BM_FallbackEditor(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("compressor"));
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { fallback_editor(ui, access, meters); });
    }
}
BENCHMARK(BM_FallbackEditor);

} // namespace
