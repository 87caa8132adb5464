// Filtering the assistants' list of 5,000 installed plug-ins by a query
// with a capital: ours (the lazy filter, one call per match) against a
// plain loop that lower-cases each name and vendor and looks for the
// lowered query. The ratio is what the lazy walk costs over the loop.
#include "orvella/ui/mixer/list_filters.hpp"

#include <orvella/editors/text/text_case.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace orvella {
namespace {

const std::vector<plugins::PluginDescriptor>& descriptors() {
    static const std::vector<plugins::PluginDescriptor> list = [] {
        const char* words[] = { "Compressor", "Reverb", "Delay", "Equalizer", "Chorus", "Limiter", "Gate", "Synth" };
        const char* vendors[] = { "Acme Audio", "Northern Labs", "Studio Works", "Compact Sound" };
        std::vector<plugins::PluginDescriptor> out;
        for (int i = 0; i < 5000; ++i) {
            plugins::PluginDescriptor p;
            p.name = std::string(words[i % 8]) + " " + std::to_string(i);
            p.vendor = vendors[(i / 8) % 4];
            p.id = "org.bench." + std::to_string(i);
            out.push_back(std::move(p));
        }
        return out;
    }();
    return list;
}

constexpr std::string_view k_query = "Comp";

void BM_PluginListFilter_Ours(benchmark::State& state) {
    const auto& list = descriptors();
    for (auto _ : state) {
        ui::PluginListFilter filter(k_query);
        std::size_t found = 0;
        while (ui::plugin_list_filter_next(filter, list) != nullptr)
            ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PluginListFilter_Ours)->Unit(benchmark::kMicrosecond);

void BM_PluginListFilter_PlainLoop(benchmark::State& state) {
    const auto& list = descriptors();
    for (auto _ : state) {
        const std::string query = editors::lower_case(k_query);
        std::size_t found = 0;
        for (const plugins::PluginDescriptor& p : list)
            if (editors::lower_case(p.name).find(query) != std::string::npos ||
                editors::lower_case(p.vendor).find(query) != std::string::npos)
                ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PluginListFilter_PlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
