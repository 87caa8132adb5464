// The fallback editor of the built-in processor with the most parameters
// against as many bare compact knobs, one per parameter that is not a
// switch, in the same frame size. Read fallback ÷ knobs; the goal is at
// most 1.3.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

using BenchAccess = bench::DefaultParamAccess;

// Of processors with equally many parameters, the first in the list wins. The list must not be
// empty, since the result is dereferenced unchecked.
const dsp::ProcessorDescriptor& largest() {
    const auto all = dsp::builtin_descriptors();
    return *std::max_element(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a.params.size() < b.params.size();
    });
}

Ui& bench_ui() {
    // Made on the first call and then shared by both benchmarks. The x of 5000 lies beyond the
    // 1400-wide frame.
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

constexpr float width = 1400.0f;
constexpr float height = 30000.0f;

void BM_FallbackEditor(benchmark::State& state) {
    Ui& ui = bench_ui();
    BenchAccess access(largest());
    // One level per meter of the processor, built before the loop so that its allocation is not
    // timed.
    const std::vector<float> meters(largest().meters.size(), -12.0f);
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { fallback_editor(ui, access, meters); });
    }
    state.SetLabel(largest().id + ", " + std::to_string(largest().params.size()) + " parameters");
}
BENCHMARK(BM_FallbackEditor);

void BM_BareCompactKnobs(benchmark::State& state) {
    Ui& ui = bench_ui();
    BenchAccess access(largest());
    const Rgba accent = dark_palette().accent;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            int n = 0;
            for (const dsp::ParamSpec& s : largest().params) {
                // Skipped before n is raised, so switches leave no gaps in the rows.
                if (s.is_switch()) {
                    continue;
                }
                // Six knobs to a row: n = 0 starts the first, 1 to 5 stay beside it, and 6 starts
                // the next.
                if (n++ % 6 != 0) {
                    ImGui::SameLine();
                }
                // Keeps the ImGui ids of knobs with the same name apart. The skip above comes
                // before this push, so pushes and pops stay balanced.
                ImGui::PushID(s.id.c_str());
                param_knob_compact(ui, access, s.id, s.name, 50.0f, accent);
                ImGui::PopID();
            }
        });
    }
}
BENCHMARK(BM_BareCompactKnobs);

} // namespace
