// The capture library scan: `scan_capture_library` over 2,000 small ".nam"
// files in 20 gear folders (the walk, the notes, the grouping and the sort)
// against reading the same files and `read_capture` of each (the metadata
// and the model's check) in one loop, in the same run. Read ours ÷ peer;
// the goal is at most 1.3.
#include "scratch_dir.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace orvella::ui;

struct Captures {
    orvella::bench::ScratchDir dir;
    std::vector<fs::path> files;
    Captures() {
        for (int gear = 0; gear < 20; ++gear) {
            const fs::path folder = dir.path / "caps" / ("Gear " + std::to_string(gear));
            fs::create_directories(folder);
            for (int take = 0; take < 100; ++take) {
                const fs::path file = folder / ("take " + std::to_string(take) + ".nam");
                // A network of two single-channel layers: 15 weights.
                std::ofstream(file) << R"({"version": "0.5.4", "metadata": {"gear_make": "Maker )" << gear
                                    << R"(", "gear_model": "Amp", "name": "Take )" << take
                                    << R"(", "modeled_by": "Bench", "gear_type": "amp", "gain": )" << take % 10
                                    << R"(}, "architecture": "WaveNet", "config": {"layers": [{"input_size": 1, )"
                                    << R"("condition_size": 1, "head_size": 1, "channels": 1, "kernel_size": 2, )"
                                    << R"("dilations": [1, 2], "activation": "Tanh", "gated": false, )"
                                    << R"("head_bias": false}], "head": null, "head_scale": 1.0}, "weights": [)";
                for (int w = 0; w < 15; ++w)
                    std::ofstream(file, std::ios::app) << (w ? ", " : "") << "0.0" << w;
                std::ofstream(file, std::ios::app) << "]}";
                files.push_back(file);
            }
        }
    }
};

const Captures& captures() {
    static Captures c;
    return c;
}

void BM_ScanCaptureLibrary(benchmark::State& state) {
    const auto& c = captures();
    const CapturePlaces places{ c.dir.path / "config", std::nullopt };
    for (auto _ : state) {
        CaptureLibrary list = scan_capture_library(places, { c.dir.path / "caps" });
        if (list.size() != 20)
            state.SkipWithError("the scan did not find the 20 gear folders");
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_ScanCaptureLibrary)->Unit(benchmark::kMillisecond);

void BM_ReadEachCapture(benchmark::State& state) {
    const auto& c = captures();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& file : c.files) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            found += read_capture(file, text.str()).ok();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ReadEachCapture)->Unit(benchmark::kMillisecond);

} // namespace
