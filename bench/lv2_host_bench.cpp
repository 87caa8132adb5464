// The LV2 host against lilv's own way of running a plug-in, on x42's fil4
// equaliser (a real plug-in with audio, control and atom ports):
//  - BM_Lv2Processor: our processor per 256-frame block (stereo mapping,
//    control cells, atom preparation, the plug-in's run);
//  - BM_DirectRun: the plug-in's run alone on ports connected once, which is
//    all lilv_instance_run does; ratio Lv2Processor / DirectRun, goal <= 1.1.
// The scan is timed in lv2_scan_bench, a program that never opens lilv
// itself.

#include "orvella/plugins/lv2_host.hpp"

#include "lv2/lv2_shared.hpp"
#include "lv2/lv2_world.hpp"

#include <benchmark/benchmark.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>

#include <vector>


namespace {

using namespace orvella::plugins;

constexpr std::size_t block_frames = 256;
constexpr const char* fil4_bundle = "/usr/lib/lv2/fil4.lv2";
constexpr const char* fil4_uri = "http://gareus.org/oss/lv2/fil4#stereo";

PluginDescriptor fil4() {
    PluginDescriptor d;
    d.format = Format::Lv2;
    d.id = fil4_uri;
    d.path = fil4_bundle;
    return d;
}

void BM_Lv2Processor(benchmark::State& state) {
    auto instance = Lv2Instance::create(fil4());
    if (!instance) {
        state.SkipWithError(("fil4 (x42-plugins): " + instance.error().message).c_str());
        return;
    }
    auto processor = (*instance)->activate(48000, block_frames);
    if (!processor) {
        state.SkipWithError(processor.error().message.c_str());
        return;
    }
    std::vector<float> left(block_frames, 0.5f);
    std::vector<float> right(block_frames, 0.25f);
    for (auto _ : state) {
        (*processor)->process(left, right, {}, {}, {});
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Lv2Processor);

void BM_DirectRun(benchmark::State& state) {
    // Made through the host first so that the bundle is loaded the same way.
    if (!Lv2Instance::create(fil4())) {
        state.SkipWithError("fil4 (x42-plugins) is not installed");
        return;
    }
    Lv2Features features(48000, block_frames);
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<std::vector<std::uint64_t>> atoms;
    std::vector<LV2_Atom*> outputs;  // their capacity is given anew before every run
    lilv::Instance* instance = nullptr;
    {
        auto host = lock_lv2_host();
        const lilv::Api& api = (*host)->api;
        lilv::Node* uri = api.new_uri((*host)->world, fil4_uri);
        const lilv::Plugin* plugin = api.plugins_get_by_uri(api.world_get_all_plugins((*host)->world), uri);
        api.node_free(uri);
        const std::uint32_t count = api.plugin_get_num_ports(plugin);
        std::vector<float> mins(count), maxs(count), defaults(count);
        api.plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
        instance = api.plugin_instantiate(plugin, 48000.0, features.list);
        controls = defaults;
        audio.reserve(count);
        atoms.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const lilv::Port* port = api.plugin_get_port_by_index(plugin, i);
            void* location = &controls[i];
            if (api.port_is_a(plugin, port, (*host)->uri_node(LV2_CORE__AudioPort))) {
                location = audio.emplace_back(block_frames, 0.5f).data();
            } else if (api.port_is_a(plugin, port, (*host)->uri_node(LV2_ATOM__AtomPort))) {
                auto& words = atoms.emplace_back(1024, 0);
                auto* header = reinterpret_cast<LV2_Atom*>(words.data());
                const bool input = api.port_is_a(plugin, port, (*host)->uri_node(LV2_CORE__InputPort));
                header->size = input ? sizeof(LV2_Atom_Sequence_Body) : 8192 - sizeof(LV2_Atom);
                header->type = urid_map(input ? LV2_ATOM__Sequence : LV2_ATOM__Chunk);
                if (!input)
                    outputs.push_back(header);
                location = words.data();
            }
            instance->lv2_descriptor->connect_port(instance->lv2_handle, i, location);
        }
    }
    if (instance->lv2_descriptor->activate != nullptr)
        instance->lv2_descriptor->activate(instance->lv2_handle);
    const std::uint32_t chunk = urid_map(LV2_ATOM__Chunk);
    for (auto _ : state) {
        for (LV2_Atom* output : outputs)
            *output = LV2_Atom { 8192 - sizeof(LV2_Atom), chunk };
        instance->lv2_descriptor->run(instance->lv2_handle, block_frames);
        benchmark::DoNotOptimize(audio.back().data());
        benchmark::ClobberMemory();
    }
    if (instance->lv2_descriptor->deactivate != nullptr)
        instance->lv2_descriptor->deactivate(instance->lv2_handle);
    lock_lv2_host().value()->api.instance_free(instance);
}
BENCHMARK(BM_DirectRun);

} // namespace
