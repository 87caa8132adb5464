// Listing one effect's presets folder holding 200 user presets: ours
// (listing, reading, strict parsing, sorting) against the floor of reading
// the same files' bytes from the same listing. The ratio is what the effect
// window pays over the disk each time its presets change.
#include "orvella/core/atomic_file.hpp"
#include "orvella/editors/presets/factory_presets.hpp"
#include "orvella/editors/presets/preset_store.hpp"

#include "scratch_dir.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace orvella {
namespace {

/** A scratch presets folder with 200 compressor presets of 13 values each,
    with their processor state. */
class PresetFolder : public bench::ScratchDir {
public:
    PresetFolder() {
        for (int n = 0; n < 200; ++n) {
            editors::Preset preset{ .name = "Bus: Mix " + std::to_string(n), .params = {}, .state = "AAECAwQFBgc=" };
            for (int p = 0; p < 13; ++p)
                preset.params["param_" + std::to_string(p)] = -0.37f * static_cast<float>(p * n + 1);
            (void)editors::save_preset(path, "compressor", preset);
        }
    }
};

const PresetFolder& folder() {
    static const PresetFolder f;
    return f;
}

void BM_ListPresets_Ours(benchmark::State& state) {
    const auto& f = folder();
    for (auto _ : state)
        benchmark::DoNotOptimize(editors::list_presets(f.path, "compressor", {}));
}
BENCHMARK(BM_ListPresets_Ours)->Unit(benchmark::kMillisecond);

void BM_ListPresets_ReadBytesFloor(benchmark::State& state) {
    const auto& f = folder();
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& entry : std::filesystem::directory_iterator(editors::effect_presets_dir(f.path, "compressor"))) {
            auto bytes = read_whole_file(entry.path(), std::uint64_t{ 64 } << 20);
            total += bytes.ok() ? bytes->size() : 0;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ListPresets_ReadBytesFloor)->Unit(benchmark::kMillisecond);

// The whole list an effect window shows: "Default", the factory presets and
// the user presets, names translated.
void BM_ListPresets_WithFactoryList(benchmark::State& state) {
    const auto& f = folder();
    for (auto _ : state)
        benchmark::DoNotOptimize(editors::list_presets(f.path, "compressor", editors::default_preset("compressor")));
}
BENCHMARK(BM_ListPresets_WithFactoryList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
