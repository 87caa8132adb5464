// The equalizer's whole preset list with 200 user presets in its folder:
// ours ("Default", the factory presets, then the user's, read, checked and
// sorted) against listing the same folder and parsing the same files with
// nlohmann-json alone. The ratio is what an effect window pays when it opens.
#include "orvella/core/atomic_file.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/editors/presets/preset_store.hpp"

#include "scratch_dir.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace orvella {
namespace {

/** A scratch presets folder with 200 equalizer presets of four bands each. */
class EqPresetFolder : public bench::ScratchDir {
public:
    EqPresetFolder() {
        for (int n = 0; n < 200; ++n) {
            editors::Preset preset{ .name = "Mine: Curve " + std::to_string(n), .params = {} };
            for (int b = 1; b <= 4; ++b) {
                const std::string band = "b" + std::to_string(b) + "_";
                preset.params[band + "used"] = 1.0f;
                preset.params[band + "type"] = static_cast<float>(b % 3);
                preset.params[band + "freq"] = 100.0f * static_cast<float>(b * b + n);
                preset.params[band + "gain"] = -0.25f * static_cast<float>(n % 24 - b);
                preset.params[band + "q"] = 0.707f + 0.01f * static_cast<float>(b);
            }
            preset.params["output"] = -1.5f;
            (void)editors::save_preset(path, "eq", preset);
        }
    }
};

const EqPresetFolder& folder() {
    static const EqPresetFolder f;
    return f;
}

void BM_PresetNames_Ours(benchmark::State& state) {
    const auto& f = folder();
    for (auto _ : state)
        benchmark::DoNotOptimize(editors::preset_names(f.path, "eq"));
}
BENCHMARK(BM_PresetNames_Ours)->Unit(benchmark::kMillisecond);

void BM_PresetNames_ListAndParsePeer(benchmark::State& state) {
    const auto& f = folder();
    for (auto _ : state) {
        std::size_t members = 0;
        for (const auto& entry : std::filesystem::directory_iterator(editors::effect_presets_dir(f.path, "eq"))) {
            auto bytes = read_whole_file(entry.path(), std::uint64_t{ 64 } << 20);
            if (!bytes.ok())
                continue;
            const nlohmann::json doc = nlohmann::json::parse(*bytes, nullptr, false);
            members += doc.is_object() ? doc.size() : 0;
        }
        benchmark::DoNotOptimize(members);
    }
}
BENCHMARK(BM_PresetNames_ListAndParsePeer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
