// The VST2 processor's cost per 256-frame block on packaged plug-ins of
// dpf-plugins-vst, against calling the same plug-in's processReplacing
// directly with ready-made buffers, in the same run: a three-band equaliser
// (very little work a block, so the host's copies in and out show most) and
// a reverb. Both sides take the same stereo sine afresh each block, with
// flush-to-zero on as in the engine, so the plug-in does the same work on
// the same samples. Read BM_Vst2Processor / BM_DirectProcessReplacing per
// plug-in; the goal is at most 1.05.

#include "orvella/plugins/vst2_host.hpp"

#include "vst2/vst2_library.hpp"

#include "orvella/engine/realtime.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

namespace {

using namespace orvella::plugins;

constexpr std::size_t block_frames = 256;

struct Packaged {
    const char* path;
    const char* id;
};
const Packaged plugins[] = {
    { "/usr/lib/vst/3BandEQ-vst.so", "44334551" },
    { "/usr/lib/vst/MVerb-vst.so", "4D567262" },
};

// A block of a 220 Hz sine on the left and a 1760 Hz one on the right.
struct Source {
    std::vector<float> left = std::vector<float>(block_frames);
    std::vector<float> right = std::vector<float>(block_frames);
    Source() {
        for (std::size_t i = 0; i < block_frames; ++i) {
            const double t = static_cast<double>(i) / 48000.0;
            left[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 220.0 * t));
            right[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1760.0 * t));
        }
    }
};

void BM_Vst2Processor(benchmark::State& state) {
    const Packaged& plugin = plugins[state.range(0)];
    const char* const plugin_path = plugin.path;
    state.SetLabel(std::filesystem::path(plugin_path).stem().string());
    if (!std::filesystem::exists(plugin_path)) {
        state.SkipWithError("dpf-plugins-vst is not installed (scripts/install-deps adds it)");
        return;
    }
    PluginDescriptor d;
    d.format = Format::Vst2;
    d.id = plugin.id;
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
    const Source source;
    std::vector<float> left(block_frames);
    std::vector<float> right(block_frames);
    PluginTransport transport;
    transport.playing = true;
    const orvella::engine::DenormalGuard no_denormals;
    for (auto _ : state) {
        std::copy(source.left.begin(), source.left.end(), left.begin());
        std::copy(source.right.begin(), source.right.end(), right.begin());
        (*processor)->set_transport(transport);
        (*processor)->process(left, right, {}, {}, {});
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    processor->reset();
}
BENCHMARK(BM_Vst2Processor)->Arg(0)->Arg(1);

void BM_DirectProcessReplacing(benchmark::State& state) {
    const Packaged& plugin = plugins[state.range(0)];
    const char* const plugin_path = plugin.path;
    state.SetLabel(std::filesystem::path(plugin_path).stem().string());
    if (!std::filesystem::exists(plugin_path)) {
        state.SkipWithError("dpf-plugins-vst is not installed (scripts/install-deps adds it)");
        return;
    }
    auto loaded = load_vst2_effect(plugin_path, static_cast<std::int32_t>(*parse_vst2_id(plugin.id)));
    if (!loaded) {
        state.SkipWithError(loaded.error().message.c_str());
        return;
    }
    AEffect* effect = *loaded;
    // The same time info the processor's blocks give, so that the plug-in
    // does the same work with it.
    Vst2HostState host;
    host.time_info.sampleRate = 48000.0;
    host.time_info.tempo = 120.0;
    host.time_info.timeSigNumerator = 4;
    host.time_info.timeSigDenominator = 4;
    host.time_info.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid | kVstTransportPlaying;
    effect->user = &host;
    vst2_dispatch(effect, effOpen);
    vst2_dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    vst2_dispatch(effect, effSetBlockSize, 0, block_frames);
    vst2_dispatch(effect, effMainsChanged, 0, 1);
    vst2_dispatch(effect, effStartProcess);

    const Source source;
    std::vector<std::vector<float>> channels(4, std::vector<float>(block_frames));
    float* inputs[2] = { channels[0].data(), channels[1].data() };
    float* outputs[2] = { channels[2].data(), channels[3].data() };
    const orvella::engine::DenormalGuard no_denormals;
    for (auto _ : state) {
        std::copy(source.left.begin(), source.left.end(), channels[0].begin());
        std::copy(source.right.begin(), source.right.end(), channels[1].begin());
        effect->processReplacing(effect, inputs, outputs, static_cast<VstInt32>(block_frames));
        benchmark::DoNotOptimize(outputs[0]);
        benchmark::ClobberMemory();
    }
    vst2_dispatch(effect, effStopProcess);
    vst2_dispatch(effect, effMainsChanged, 0, 0);
    vst2_dispatch(effect, effClose);
}
BENCHMARK(BM_DirectProcessReplacing)->Arg(0)->Arg(1);

} // namespace
