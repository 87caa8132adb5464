// The assistants' list_plugins over a scan of 5,000 plug-ins with a filter
// that 1 in 25 matches (so the 300 cap is never reached and every
// descriptor is looked at), against the peer: a bare loop lower-casing the
// same names and vendors and matching the same filter, counting the hits.
// Goal: ours ÷ peer at most 1.5.
#include "control/mix_tools.hpp"
#include "orvella/editors/text/text_case.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace orvella {
namespace {

const plugins::Database& scan() {
    static const plugins::Database database = [] {
        plugins::Database d;
        d.version = 1;
        for (int file = 0; file < 500; ++file) {
            std::vector<plugins::PluginDescriptor> plugins;
            for (int i = 0; i < 10; ++i) {
                const int n = file * 10 + i;
                plugins::PluginDescriptor p;
                p.format = plugins::Format::Lv2;
                p.id = "http://example.org/plugins/" + std::to_string(n);
                p.name = (n % 25 == 0 ? "Tape Échos " : "Équaliseur Großartig ") + std::to_string(n);
                p.vendor = n % 3 == 0 ? "Studio Nord" : "Klangwerk Audio";
                plugins.push_back(std::move(p));
            }
            d.files["/usr/lib/lv2/b" + std::to_string(file) + ".lv2"] =
                plugins::FileEntry{ plugins::Format::Lv2, 1, std::move(plugins) };
        }
        return d;
    }();
    return database;
}

const std::optional<std::string> k_filter = std::string("échos");

void ours(benchmark::State& state) {
    const plugins::Database& database = scan();
    for (auto _ : state) {
        ui::json list = ui::list_plugins_json(&database, k_filter);
        benchmark::DoNotOptimize(list);
    }
}

void peer_lower_and_match(benchmark::State& state) {
    const plugins::Database& database = scan();
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& [path, entry] : database.files)
            for (const plugins::PluginDescriptor& p : *entry.result)
                if (editors::lower_case(p.name).find(*k_filter) != std::string::npos ||
                    editors::lower_case(p.vendor).find(*k_filter) != std::string::npos)
                    ++hits;
        benchmark::DoNotOptimize(hits);
    }
}

BENCHMARK(ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(peer_lower_and_match)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
