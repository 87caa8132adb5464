// The VST3 processor's cost per 256-frame block on the test module (fixed
// work: a stereo gain), against calling the same plug-in's process directly
// with ready-made buffers and empty lists, in the same run.

#include "orvella/plugins/vst3_host.hpp"

#include "vst3/vst3_module.hpp"
#include "vst3/vst3_objects.hpp"

#include <benchmark/benchmark.h>

#include <vector>

#ifdef ORVELLA_TEST_VST3_BUNDLE

namespace {

using namespace orvella::plugins;
using namespace orvella::plugins::vst3;

// Sizes the buffers and is also the maximum block given to `activate` and `ProcessSetup`, so no
// call passes more frames than the plug-in was prepared for.
constexpr std::size_t block_frames = 256;
// The class ID as 32 hex digits, 16 bytes once parsed; sharing it makes both benchmarks run the
// same class.
constexpr const char* split_class = "01AB0000000000000000000000000002";

void BM_Vst3Processor(benchmark::State& state) {
    PluginDescriptor d;
    d.format = Format::Vst3;
    d.id = split_class;
    d.path = ORVELLA_TEST_VST3_BUNDLE;
    auto instance = Vst3Instance::create(d);
    if (!instance) {
        state.SkipWithError(instance.error().message.c_str());
        return;
    }
    auto processor = (*instance)->activate(48000, block_frames);
    std::vector<float> left(block_frames, 0.5f);
    std::vector<float> right(block_frames, 0.25f);
    for (auto _ : state) {
        (*processor)->process(left, right, {}, {}, {});
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Vst3Processor);

void BM_DirectProcess(benchmark::State& state) {
    auto factory = load_vst3_module(ORVELLA_TEST_VST3_BUNDLE);
    auto cid = parse_vst3_class_id(split_class);
    void* out = nullptr;
    // The tests run left to right, so `factory` and `cid` are dereferenced only once both are
    // known to hold a value.
    if (!factory || !cid || (*factory)->createInstance(cid->data(), iid::IComponent.data(), &out) != kResultOk) {
        state.SkipWithError("cannot create the test plug-in");
        return;
    }
    // `createInstance` hands over a reference the caller already owns, hence `adopt`.
    auto component = Vst3Ref<IComponent>::adopt(static_cast<IComponent*>(out));
    auto host = Vst3Ref<Vst3HostApp>::adopt(new Vst3HostApp);
    component->initialize(static_cast<IHostApplication*>(host.get()));
    auto processor = vst3_query<IAudioProcessor>(component.get(), iid::IAudioProcessor);
    // The order matters: VST3 takes the setup only while the component is inactive, then
    // activation, then the start of processing.
    ProcessSetup setup { kRealtime, kSample32, static_cast<std::int32_t>(block_frames), 48000.0 };
    processor->setupProcessing(&setup);
    component->setActive(true);
    processor->setProcessing(true);

    // Channels 0 and 1 are read, 2 and 3 written, so the input needs no refill between blocks. The
    // raw pointers below hold because `channels` is never resized.
    std::vector<std::vector<float>> channels(4, std::vector<float>(block_frames, 0.5f));
    float* in_ptrs[2] = { channels[0].data(), channels[1].data() };
    float* out_ptrs[2] = { channels[2].data(), channels[3].data() };
    AudioBusBuffers inputs {};
    inputs.numChannels = 2;
    inputs.channelBuffers32 = in_ptrs;
    AudioBusBuffers outputs {};
    outputs.numChannels = 2;
    outputs.channelBuffers32 = out_ptrs;
    auto params_in = Vst3Ref<Vst3ParamChanges>::adopt(new Vst3ParamChanges);
    auto params_out = Vst3Ref<Vst3ParamChanges>::adopt(new Vst3ParamChanges);
    auto events = Vst3Ref<Vst3Events>::adopt(new Vst3Events);
    ProcessContext context {};
    // Zeroed fields left unset still count: mode and sample size 0 mean `kRealtime` and
    // `kSample32`, matching `setup`, and there is no output event list.
    ProcessData data {};
    data.numSamples = static_cast<std::int32_t>(block_frames);
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputs;
    data.outputs = &outputs;
    data.inputParameterChanges = params_in.get();
    data.outputParameterChanges = params_out.get();
    data.inputEvents = events.get();
    data.processContext = &context;
    for (auto _ : state) {
        benchmark::DoNotOptimize(processor->process(&data));
        // `data` points at `context`, so the next call sees the new position: 0, 256, 512 and so
        // on.
        context.projectTimeSamples += static_cast<std::int64_t>(block_frames);
        benchmark::ClobberMemory();
    }
    // Undoes the start in reverse, before the references are released.
    processor->setProcessing(false);
    component->setActive(false);
    component->terminate();
}
BENCHMARK(BM_DirectProcess);

} // namespace

#endif
