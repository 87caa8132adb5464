// Reading the scanner's output of 10 000 plug-ins: our typed reader, which
// builds the descriptors, against the tree library's parse of the same text,
// which only builds a tree.
#include "orvella/plugins/plugin_records.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// Builds the text on the first call and hands out the same string afterwards. Both benchmarks call
// it ahead of their loops, so building and writing the 10,000 descriptors is never timed and both
// readers get identical bytes.
const std::string& scanner_output() {
    static const std::string text = [] {
        std::vector<orvella::plugins::PluginDescriptor> list;
        for (int i = 0; i < 10000; ++i) {
            orvella::plugins::PluginDescriptor d;
            // The fields cycle at different lengths: formats run through the values 0 to 4, every
            // fourth entry is an instrument, and i / 3 gives three neighbours one path, so entries
            // 0, 1 and 2 all name example-0.clap.
            d.format = static_cast<orvella::plugins::Format>(i % 5);
            d.id = "org.example.plugin-" + std::to_string(i);
            d.name = "Plug-in Nummer " + std::to_string(i) + " \u00e9";
            d.vendor = "Example Audio";
            d.version = "1.2." + std::to_string(i % 17);
            d.path = "/usr/lib/clap/example-" + std::to_string(i / 3) + ".clap";
            d.instrument = i % 4 == 0;
            d.tags = { "Audio Effect", "Delay", "Stereo" };
            list.push_back(std::move(d));
        }
        return orvella::plugins::write_plugin_descriptors(list).value();
    }();
    return text;
}

void BM_ReadDescriptors_Ours(benchmark::State& state) {
    const std::string& text = scanner_output();
    for (auto _ : state) {
        // The list lives inside the loop body, so freeing it is timed too, as the peer's tree is.
        auto list = orvella::plugins::read_plugin_descriptors(text);
        benchmark::DoNotOptimize(list);
    }
    // Set after the loop, when the iteration count is final: total bytes are passes times text
    // length, reported as a rate.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadDescriptors_Ours)->Unit(benchmark::kMillisecond);

void BM_ReadDescriptors_TreeParsePeer(benchmark::State& state) {
    const std::string& text = scanner_output();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadDescriptors_TreeParsePeer)->Unit(benchmark::kMillisecond);

} // namespace
