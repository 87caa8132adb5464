// The CLAP processor's cost per 256-frame block on a test plug-in of fixed
// work (a stereo gain), against calling the same plug-in's process directly
// with ready-made buffers and an empty event list, in the same run.

#include "orvella/plugins/clap_host.hpp"

#include "clap/clap_abi.hpp"
#include "clap/clap_plugin.hpp"

#include <benchmark/benchmark.h>

#include <vector>

#ifdef ORVELLA_TEST_CLAP_FULL

namespace {

using namespace orvella::plugins;

// Runs one plug-in by two routes, each loading it by the same path and id and then looping over
// process calls of 256 frames. The wrapped route goes through ClapInstance and the processor that
// its activate hands back; the direct route opens the library, asks the factory for the plug-in
// and fills the CLAP structures by hand. Loading, activation and teardown stay outside both timed
// loops.
constexpr std::size_t block_frames = 256;

orvella::plugins::PluginDescriptor gain_descriptor() {
    PluginDescriptor d;
    d.format = Format::Clap;
    d.id = "orvella.test.gain";
    d.path = ORVELLA_TEST_CLAP_FULL;
    return d;
}

void BM_ClapProcessor(benchmark::State& state) {
    auto instance = ClapInstance::load(gain_descriptor());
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
    // Drops the held processor while instance is still alive; the arrow reaches the pointer inside
    // the result, not a method of the processor.
    processor->reset();
}
BENCHMARK(BM_ClapProcessor);

std::uint32_t no_events(const clap_input_events*) { return 0; }
const clap_event_header* no_event(const clap_input_events*, std::uint32_t) { return nullptr; }
// False tells the plug-in that its output event was not taken, so nothing has to be stored.
bool refuse(const clap_output_events*, const clap_event_header*) { return false; }

void BM_DirectProcess(benchmark::State& state) {
    auto library = open_clap_library(ORVELLA_TEST_CLAP_FULL);
    if (!library) {
        state.SkipWithError(library.error().message.c_str());
        return;
    }
    // The plug-in receives a pointer into host, so host must outlive the destroy call below.
    ClapHostState host;
    const auto* factory =
        static_cast<const clap_plugin_factory*>((*library)->entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin* plugin = factory->create_plugin(factory, &host.host, "orvella.test.gain");
    plugin->init(plugin);
    plugin->activate(plugin, 48000.0, 1, block_frames);
    plugin->start_processing(plugin);

    // Channels 0 and 1 are the main input, 2 and 3 the side input, 4 and 5 the output, kept apart
    // so that no result becomes the next block's input.
    std::vector<std::vector<float>> channels(6, std::vector<float>(block_frames, 0.5f));
    float* main_in[2] = { channels[0].data(), channels[1].data() };
    float* side_in[2] = { channels[2].data(), channels[3].data() };
    float* out[2] = { channels[4].data(), channels[5].data() };
    const clap_audio_buffer inputs[2] = { { main_in, nullptr, 2, 0, 0 }, { side_in, nullptr, 2, 0, 0 } };
    clap_audio_buffer outputs[1] = { { out, nullptr, 2, 0, 0 } };
    const clap_input_events in_events { nullptr, no_events, no_event };
    const clap_output_events out_events { nullptr, refuse };
    clap_process process {};
    process.frames_count = block_frames;
    process.audio_inputs = inputs;
    process.audio_outputs = outputs;
    process.audio_inputs_count = 2;
    process.audio_outputs_count = 1;
    process.in_events = &in_events;
    process.out_events = &out_events;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plugin->process(plugin, &process));
        // The first three blocks start at frames 0, 256 and 512.
        process.steady_time += block_frames;
        benchmark::ClobberMemory();
    }
    // CLAP wants the setup undone in reverse order.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}
BENCHMARK(BM_DirectProcess);

} // namespace

#endif
