// Loading the plug-in list at start-up: our typed reader of "plugins.json",
// which checks the text and builds the database, against the tree library's
// parse of the same file text, which only builds a tree. Both read the file.
// Goal: ours at most 1.5 times the peer.
#include "orvella/plugins/scan_database.hpp"

#include "orvella/core/atomic_file.hpp"
#include "scratch_dir.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using orvella::plugins::Database;
using orvella::plugins::FileEntry;
using orvella::plugins::Format;
using orvella::plugins::PluginDescriptor;

constexpr int k_descriptors = 5000;

/** 5000 descriptors, mostly one per file, a few files with several, and
    some failed files between them. */
const std::filesystem::path& database_file() {
    static orvella::bench::ScratchDir dir;
    static const std::filesystem::path file = [] {
        Database db;
        db.version = 1;
        int made = 0;
        for (int file = 0; made < k_descriptors; ++file) {
            const auto format = static_cast<Format>(file % 5);
            const std::string path = "/usr/lib/plugins/vendor-" + std::to_string(file % 40) + "/plugin-" +
                                     std::to_string(file) + "." + std::string(orvella::plugins::format_as_str(format));
            FileEntry entry{ format, 1700000000u + static_cast<unsigned>(file), std::vector<PluginDescriptor>{} };
            if (file % 23 == 0) {
                entry.result = orvella::fail("error: the plugin refused to start");
            } else {
                std::vector<PluginDescriptor> list;
                for (int i = 0; i < (file % 10 == 0 ? 4 : 1) && made < k_descriptors; ++i, ++made) {
                    PluginDescriptor d;
                    d.format = format;
                    d.id = "org.example.plugin-" + std::to_string(made);
                    d.name = "Plug-in Nummer " + std::to_string(made) + " \u00e9";
                    d.vendor = "Example Audio";
                    d.version = "1.2." + std::to_string(made % 17);
                    d.path = path;
                    d.instrument = made % 4 == 0;
                    d.tags = { "Audio Effect", "Delay", "Stereo" };
                    list.push_back(std::move(d));
                }
                entry.result = std::move(list);
            }
            db.files.emplace(path, std::move(entry));
        }
        const auto path = dir.path / "plugins.json";
        (void)db.save(path);
        return path;
    }();
    return file;
}

void BM_LoadDatabase_Ours(benchmark::State& state) {
    const auto& file = database_file();
    for (auto _ : state) {
        Database db = Database::load(file);
        benchmark::DoNotOptimize(db);
    }
}
BENCHMARK(BM_LoadDatabase_Ours)->Unit(benchmark::kMillisecond);

void BM_LoadDatabase_TreeParsePeer(benchmark::State& state) {
    const auto& file = database_file();
    for (auto _ : state) {
        auto text = orvella::read_whole_file(file, std::uint64_t{ 64 } << 20);
        auto tree = nlohmann::json::parse(text.value());
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_LoadDatabase_TreeParsePeer)->Unit(benchmark::kMillisecond);

} // namespace
