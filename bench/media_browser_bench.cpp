// Listing a folder of 10 000 files for the Browser pane next to the floor of
// that work: readdir, a stat of every entry and a sort of the names. The
// listing adds the extension check and the lower-case sort keys, so it
// should stay within 1.5 times the peer.
#include "scratch_dir.hpp"
#include "orvella/ui/browser/media_browser.hpp"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvella {
namespace {

namespace fs = std::filesystem;

constexpr int k_files = 10000;

struct Scratch {
    bench::ScratchDir dir;
    fs::path root = dir.path;
    Scratch() {
        // Takes of mixed case, a few notes and sub-folders, as a session folder holds.
        for (int i = 0; i < k_files; ++i) {
            const std::string stem = (i % 3 == 0 ? "Take " : i % 3 == 1 ? "vox_" : "Drums-") + std::to_string(i * 7919 % k_files);
            const char* ext = i % 50 == 0 ? ".txt" : i % 7 == 0 ? ".WAV" : ".wav";
            std::ofstream(root / (stem + ext)) << 'x';
        }
        for (int i = 0; i < 20; ++i)
            fs::create_directory(root / ("Folder " + std::to_string(i)));
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void BM_ListMediaFolder(benchmark::State& state) {
    const Scratch& s = scratch();
    for (auto _ : state) {
        auto listed = ui::list_media_folder(s.root);
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_ListMediaFolder)->Unit(benchmark::kMillisecond);

void BM_ReaddirStatSortPeer(benchmark::State& state) {
    const Scratch& s = scratch();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(s.root.c_str());
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string path = s.root.string() + "/" + entry->d_name;
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0)
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_ReaddirStatSortPeer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
