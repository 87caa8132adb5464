// Listing the chains folder with 300 chain files: ours (listing, reading,
// strict parsing, sorting) against the floor of reading the same files' bytes
// from the same listing. The ratio is what the browser pays over the disk.
#include "orvella/core/atomic_file.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include "scratch_dir.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>

namespace orvella {
namespace {

/** A scratch folder holding the chain files. */
class ChainFolder : public bench::ScratchDir {
public:
    ChainFolder() {
        for (int c = 0; c < 300; ++c) {
            std::vector<Insert> inserts;
            for (int i = 0; i < 4; ++i) {
                Insert in{ .id = static_cast<std::uint64_t>(i + 1), .effect = i % 2 ? "comp" : "eq",
                           .bypass = false, .params = {} };
                for (int p = 0; p < 12; ++p)
                    in.params["p" + std::to_string(p)] = 0.1f * static_cast<float>(p);
                inserts.push_back(std::move(in));
            }
            (void)ui::store_chain_preset(path, "Chain " + std::to_string(c), inserts);
        }
    }
};

const ChainFolder& folder() {
    static const ChainFolder f;
    return f;
}

void BM_ListChains_Ours(benchmark::State& state) {
    const auto& f = folder();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::list_chains(f.path));
}
BENCHMARK(BM_ListChains_Ours)->Unit(benchmark::kMillisecond);

void BM_ListChains_ReadBytesFloor(benchmark::State& state) {
    const auto& f = folder();
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& entry : std::filesystem::directory_iterator(f.path)) {
            auto bytes = read_whole_file(entry.path(), std::uint64_t{ 64 } << 20);
            total += bytes.ok() ? bytes->size() : 0;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ListChains_ReadBytesFloor)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella

namespace orvella {
namespace {

// The same files already in memory: what parsing into records costs alone.
void BM_ListChains_ParseOnly(benchmark::State& state) {
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(folder().path))
        texts.push_back(*read_whole_file(entry.path(), std::uint64_t{ 64 } << 20));
    for (auto _ : state)
        for (const auto& t : texts)
            benchmark::DoNotOptimize(ui::parse_chain_preset(t));
}
BENCHMARK(BM_ListChains_ParseOnly)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
