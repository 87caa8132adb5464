// Building the vocal and mastering chains' preset lists (each stage preset
// looked up in its processor's factory list, every settings list merged)
// against copying 47 finished presets of the same size: what the effect
// window's preset list pays for composing the chain presets on each call
// rather than keeping them.
#include "orvella/editors/presets/chain_presets.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace orvella {
namespace {

void BM_ChainPresets_Build(benchmark::State& state) {
    for (auto _ : state) {
        auto vocal = editors::vocal_chain_presets();
        auto master = editors::mastering_chain_presets();
        benchmark::DoNotOptimize(vocal.data());
        benchmark::DoNotOptimize(master.data());
    }
}
BENCHMARK(BM_ChainPresets_Build)->Unit(benchmark::kMillisecond);

// The floor: the same 47 records, already made, copied.
void BM_ChainPresets_CopyFinished(benchmark::State& state) {
    const std::vector<editors::Preset> vocal = editors::vocal_chain_presets();
    const std::vector<editors::Preset> master = editors::mastering_chain_presets();
    for (auto _ : state) {
        auto a = vocal;
        auto b = master;
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_ChainPresets_CopyFinished)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
