// The VST2 processor's cost per 256-frame block on a packaged plug-in (the
// three-band equaliser of dpf-plugins-vst), against calling the same
// plug-in's processReplacing directly with ready-made buffers, in the same
// run. Read BM_Vst2Processor / BM_DirectProcessReplacing; the goal is at
// most 1.05.

#include "orvella/plugins/vst2_host.hpp"

#include "vst2/vst2_library.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

using namespace orvella::plugins;

constexpr std::size_t block_frames = 256;
const char* const plugin_path = "/usr/lib/vst/3BandEQ-vst.so";

void BM_Vst2Processor(benchmark::State& state) {
    if (!std::filesystem::exists(plugin_path)) {
        state.SkipWithError("dpf-plugins-vst is not installed (scripts/install-deps adds it)");
        return;
    }
    PluginDescriptor d;
    d.format = Format::Vst2;
    d.id = "44334551";
    d.path = plugin_path;
    auto instance = Vst2Instance::create(d);
    if (!instance) {
        state.SkipWithError(instance.error().message.c_str());
        return;
    }
    auto processor = (*instance)->activate(48000, block_frames);
    if (!processor) {
        state.SkipWithError(processor.error().message.c_str());
        return;
    }
    std::vector<float> left(block_frames, 0.5f);
    std::vector<float> right(block_frames, 0.25f);
    PluginTransport transport;
    transport.playing = true;
    for (auto _ : state) {
        (*processor)->set_transport(transport);
        (*processor)->process(left, right, {}, {}, {});
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    processor->reset();
}
BENCHMARK(BM_Vst2Processor);

void BM_DirectProcessReplacing(benchmark::State& state) {
    if (!std::filesystem::exists(plugin_path)) {
        state.SkipWithError("dpf-plugins-vst is not installed (scripts/install-deps adds it)");
        return;
    }
    auto loaded = load_vst2_effect(plugin_path, 0x44334551);
    if (!loaded) {
        state.SkipWithError(loaded.error().message.c_str());
        return;
    }
    AEffect* effect = *loaded;
    Vst2HostState host;
    effect->user = &host;
    vst2_dispatch(effect, effOpen);
    vst2_dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    vst2_dispatch(effect, effSetBlockSize, 0, block_frames);
    vst2_dispatch(effect, effMainsChanged, 0, 1);
    vst2_dispatch(effect, effStartProcess);

    std::vector<std::vector<float>> channels(4, std::vector<float>(block_frames, 0.5f));
    float* inputs[2] = { channels[0].data(), channels[1].data() };
    float* outputs[2] = { channels[2].data(), channels[3].data() };
    for (auto _ : state) {
        effect->processReplacing(effect, inputs, outputs, static_cast<VstInt32>(block_frames));
        benchmark::DoNotOptimize(outputs[0]);
        benchmark::ClobberMemory();
    }
    vst2_dispatch(effect, effStopProcess);
    vst2_dispatch(effect, effMainsChanged, 0, 0);
    vst2_dispatch(effect, effClose);
}
BENCHMARK(BM_DirectProcessReplacing);

} // namespace
