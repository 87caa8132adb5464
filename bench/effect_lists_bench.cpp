// The effect picker's list for 400 scanned plug-ins, rebuilt as its panel
// does every frame while the picker is open (built-ins, plug-ins with their
// families resolved through the tables, search texts, the effect order),
// against the floor of copying the finished list. The ratio is what a frame
// pays for never keeping a stale list.
#include "orvella/ui/browser/effect_lists.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace orvella {
namespace {

constexpr int k_plugins = 400;

/** Plug-ins as a real folder holds them: a few dozen makers, names with and
    without family words, tags declared by some, none by others. */
plugins::Database scanned_plugins() {
    constexpr std::array<const char*, 12> words = { "Verb",  "Comp",    "Glue",   "Nova", "Tape Echo", "Shimmer",
                                                    "Drive", "EQ",      "Phaser", "Wide", "Limiter",   "Analyzer" };
    constexpr std::array<const char*, 6> tags = { "", "Fx", "Reverb", "Compressor", "Fx|Delay", "Distortion" };
    constexpr std::array<plugins::Format, 4> formats = { plugins::Format::Clap, plugins::Format::Vst3,
                                                         plugins::Format::Lv2, plugins::Format::Vst2 };
    plugins::Database database;
    database.version = 1;
    for (int i = 0; i < k_plugins; ++i) {
        plugins::PluginDescriptor p;
        p.format = formats[static_cast<std::size_t>(i) % formats.size()];
        p.id = "com.maker" + std::to_string(i % 40) + ".plugin" + std::to_string(i);
        p.name = std::string(words[static_cast<std::size_t>(i) % words.size()]) + " " + std::to_string(i / 12) +
                 (i % 3 == 0 ? " MK2" : "");
        p.vendor = "Maker Audio " + std::to_string(i % 40);
        p.version = "1." + std::to_string(i % 10);
        p.instrument = i % 25 == 0;
        const std::string tag = tags[static_cast<std::size_t>(i) % tags.size()];
        for (std::size_t at = 0; !tag.empty();) {
            const std::size_t bar = tag.find('|', at);
            p.tags.push_back(tag.substr(at, bar - at));
            if (bar == std::string::npos)
                break;
            at = bar + 1;
        }
        database.files["/plugins/file" + std::to_string(i)] =
            plugins::FileEntry{ p.format, 1, std::vector<plugins::PluginDescriptor>{ p } };
    }
    return database;
}

ui::EffectListSources sources_of(const plugins::Database& database, const ui::UserCategories& chosen) {
    ui::EffectListSources sources;
    sources.instruments_allowed = true;
    sources.plugins = &database;
    sources.user_categories = &chosen;
    return sources;
}

void BM_EffectItems_Rebuild(benchmark::State& state) {
    const plugins::Database database = scanned_plugins();
    const ui::UserCategories chosen = { { "clap:com.maker0.plugin0", "Space" } };
    const ui::EffectListSources sources = sources_of(database, chosen);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::effect_items(sources));
}
BENCHMARK(BM_EffectItems_Rebuild)->Unit(benchmark::kMicrosecond);

void BM_EffectItems_CopyFloor(benchmark::State& state) {
    const plugins::Database database = scanned_plugins();
    const ui::UserCategories chosen = { { "clap:com.maker0.plugin0", "Space" } };
    const std::vector<ui::EffectItem> finished = ui::effect_items(sources_of(database, chosen));
    for (auto _ : state) {
        std::vector<ui::EffectItem> copy = finished;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_EffectItems_CopyFloor)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
