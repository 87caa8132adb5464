// One frame of the chain editor's home view for each chain: 128-bin input
// and output spectra moving, both histories full (180 samples), the stereo
// scope's 64 points. Read the CPU time per frame; the goal is at most 3 ms.
#include <orvella/dsp/chain_params.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/chain/chain_editor.hpp>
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

constexpr float width = 1100.0f;
constexpr float height = 820.0f;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

// A full meter list: loudness readings, two sloping spectra, then every
// stage's meters with a little movement.
std::vector<float> chain_meter_values(const dsp::ProcessorDescriptor& chain) {
    std::vector<float> meters(chain.meters.size(), -12.0f);
    for (std::size_t i = 0; i < 128 && 135 + i < meters.size(); ++i) {
        meters[7 + i] = -20.0f - 0.4f * static_cast<float>(i);
        meters[135 + i] = -24.0f - 0.3f * static_cast<float>(i) + 3.0f * std::sin(0.3f * static_cast<float>(i));
    }
    meters[1] = -14.2f;
    return meters;
}

void run_home_view(benchmark::State& state, std::string_view chain_id) {
    Ui& ui = bench_ui();
    const dsp::ProcessorDescriptor& chain = *dsp::find_descriptor(chain_id);
    bench::DefaultParamAccess access(chain);
    std::vector<float> meters = chain_meter_values(chain);
    EditorState editor_state;
    for (int k = 0; k < 180; ++k) {
        editor_state.chain_view.loudness_history.push_back({-14.0f + std::sin(0.1f * k), -2.0f});
        editor_state.chain_view.pitch_history.push_back(60.0f + 2.0f * std::sin(0.05f * k));
    }
    float phase = 0.0f;
    for (auto _ : state) {
        phase += 0.1f;
        meters[135] = -20.0f + std::sin(phase);
        bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, meters, editor_state); });
    }
}

void BM_MasteringHomeView(benchmark::State& state) { run_home_view(state, "mastering"); }
BENCHMARK(BM_MasteringHomeView)->Unit(benchmark::kMillisecond);

void BM_VocalHomeView(benchmark::State& state) { run_home_view(state, "vocals"); }
BENCHMARK(BM_VocalHomeView)->Unit(benchmark::kMillisecond);

} // namespace
