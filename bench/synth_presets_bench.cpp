// Building Kesto-Synth's 86 factory presets from their preset text, as every
// preset list of "synth" does when it is shown, against the floor of copying
// 86 prebuilt presets of the same sizes. The ratio is what the text costs
// over holding the maps.
#include <orvella/editors/effects/synth/synth_presets.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace orvella {
namespace {

void BM_SynthPresets_BuildFromText(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(editors::synth_presets());
}
BENCHMARK(BM_SynthPresets_BuildFromText)->Unit(benchmark::kMicrosecond);

void BM_SynthPresets_CopyPrebuiltFloor(benchmark::State& state) {
    const std::vector<editors::Preset> prebuilt = editors::synth_presets();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::vector<editors::Preset>(prebuilt));
}
BENCHMARK(BM_SynthPresets_CopyPrebuiltFloor)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
