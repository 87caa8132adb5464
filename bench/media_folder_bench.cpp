// Importing a 200 MB file into a project's media folder next to the floor of
// that work: std::filesystem::copy_file of the same file. The import adds only
// a few metadata calls, so it should stay within 1.2 times the copy.
#include "scratch_dir.hpp"
#include "orvella/core/project_file/media_folder.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

struct Scratch {
    bench::ScratchDir dir;
    fs::path root = dir.path;
    fs::path source;
    Scratch() {
        source = root / "take.wav";
        std::ofstream out(source, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int mb = 0; mb < 200; ++mb) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(mb)) & 0xFF);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void BM_ImportMediaFile(benchmark::State& state) {
    const Scratch& s = scratch();
    int round = 0;
    for (auto _ : state) {
        const fs::path project = s.root / ("import" + std::to_string(round++)) / "song.kesto";
        auto stored = import_media_file(project, s.source);
        benchmark::DoNotOptimize(stored);
        state.PauseTiming();
        fs::remove_all(project.parent_path());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportMediaFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CopyFilePeer(benchmark::State& state) {
    const Scratch& s = scratch();
    int round = 0;
    for (auto _ : state) {
        const fs::path folder = s.root / ("copy" + std::to_string(round++)) / "Audio Files";
        fs::create_directories(folder);
        fs::copy_file(s.source, folder / "take.wav");
        state.PauseTiming();
        fs::remove_all(folder.parent_path());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyFilePeer)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace orvella
