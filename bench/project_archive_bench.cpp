// Archiving a project with 1 GB of media (eight 128 MB recordings) next to
// the same work done by the system's tools: `tar -cf - DIR | gzip -1`, with
// the result synced to disk like ours. Both are bound by gzip level 1, so
// ours should stay within 1.2 times the pipe. ORVELLA_ARCHIVE_BENCH_MB sets
// another media size.
#include "scratch_dir.hpp"
#include "orvella/ui/document/media_collection.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

struct Scratch {
    bench::ScratchDir dir;
    fs::path root = dir.path;
    fs::path media;
    std::vector<MediaCopy> copies;
    Scratch() {
        media = root / "media";
        fs::create_directories(media);
        const char* mb_text = std::getenv("ORVELLA_ARCHIVE_BENCH_MB");
        const std::size_t total_mb = mb_text != nullptr ? std::strtoull(mb_text, nullptr, 10) : 1024;
        const std::size_t files = 8;
        const std::size_t bytes_per_file = std::max<std::size_t>(total_mb / files, 1) << 20;
        // 16-bit samples of a tone with noise in the low bits: compresses as
        // little as real recordings do.
        std::uint32_t noise = 12345;
        std::vector<std::int16_t> block(1 << 19);
        for (std::size_t f = 0; f < files; ++f) {
            const fs::path file = media / ("take " + std::to_string(f + 1) + ".wav");
            std::ofstream out(file, std::ios::binary);
            for (std::size_t written = 0; written < bytes_per_file; written += block.size() * 2) {
                for (std::size_t i = 0; i < block.size(); ++i) {
                    noise = noise * 1664525u + 1013904223u;
                    const int tone = static_cast<int>((i * 37 + f * 11) % 2000) * 8 - 8000;
                    block[i] = static_cast<std::int16_t>(tone + static_cast<int>(noise >> 24) - 128);
                }
                out.write(reinterpret_cast<const char*>(block.data()),
                          static_cast<std::streamsize>(block.size() * 2));
            }
            copies.push_back({ file, fs::path("Audio Files") / file.filename() });
        }
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void BM_ArchiveProject(benchmark::State& state) {
    const Scratch& s = scratch();
    for (auto _ : state) {
        ArchiveJob job{ s.root / "ours.tar.gz", "Song", std::string(4096, ' '), s.copies };
        auto result = archive_writer_main(std::move(job));
        if (!result)
            state.SkipWithError(result.error().message.c_str());
    }
}
BENCHMARK(BM_ArchiveProject)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TarGzipPipePeer(benchmark::State& state) {
    const Scratch& s = scratch();
    const std::string out = (s.root / "peer.tar.gz").string();
    const std::string command = "tar -cf - -C '" + s.root.string() + "' media | gzip -1 > '" + out +
                                "' && sync '" + out + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("tar | gzip failed");
    }
}
BENCHMARK(BM_TarGzipPipePeer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace orvella::ui
