// Importing 200 captures of 1 MB each into the capture library (each file
// read whole, its metadata parsed and its model checked, copied into its
// gear folder by way of a temporary name) against reading and checking the
// same files with `read_capture` and copying them with
// `std::filesystem::copy_file`, alternately in one loop of the same run.
// Read import ÷ peer; the goal is at most 1.3.
#include "captures/capture_import.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

struct Files {
    fs::path root;
    std::vector<fs::path> chosen;
};

// The 400 MB the run writes go when the program ends.
struct RemovedAtExit {
    fs::path root;
    ~RemovedAtExit() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// 200 captures of 40 gear titles, each a 16-channel network of 81 layers:
// about a megabyte of weights, as a large capture has.
const Files& files() {
    static const Files made = [] {
        Files f;
        f.root = fs::temp_directory_path() / ("orvella-import-bench-" + std::to_string(::getpid()));
        fs::remove_all(f.root);
        fs::create_directories(f.root / "chosen");
        constexpr int layers = 81;
        std::string dilations;
        for (int i = 0; i < layers; ++i)
            dilations += (i ? "," : "") + std::to_string(1 << (i % 10));
        // The input's mix, each layer's taps, biases, mix-in and 1x1, the
        // head and its scale.
        constexpr int weight_count = 16 + layers * (16 * 16 * 3 + 16 + 16 + 16 * 16 + 16) + 16 + 1;
        std::string weights;
        for (int i = 0; i < weight_count; ++i)
            weights += i ? ", 0.12345678" : "0.12345678";
        for (int i = 0; i < 200; ++i) {
            const fs::path p = f.root / "chosen" / ("take " + std::to_string(i) + ".nam");
            std::ofstream(p, std::ios::binary)
                << R"({"version": "0.5.0", "metadata": {"name": "Gear )" << i % 40
                << R"(", "gear_type": "amp"}, "architecture": "WaveNet", "config": {"layers": [{"input_size": 1, )"
                << R"("condition_size": 1, "head_size": 1, "channels": 16, "kernel_size": 3, "dilations": [)"
                << dilations << R"(], "activation": "Tanh", "gated": false, "head_bias": false}], "head": null, )"
                << R"("head_scale": 1.0}, "weights": [)" << weights << "]}";
            f.chosen.push_back(p);
        }
        return f;
    }();
    static const RemovedAtExit cleanup{ made.root };
    return made;
}

void copy_plainly(const std::vector<fs::path>& chosen, const fs::path& into) {
    for (const fs::path& file : chosen) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const Result<ui::CaptureInfo> info = ui::read_capture(file, text.str());
        benchmark::DoNotOptimize(info);
        fs::copy_file(file, into / file.filename(), fs::copy_options::overwrite_existing);
    }
}

void BM_ImportOverReadAndCopy(benchmark::State& state) {
    const Files& f = files();
    const ui::CapturePlaces places{ f.root / "config", std::nullopt };
    const fs::path peer = f.root / "peer";
    fs::create_directories(peer);
    // Warm: the files in the page cache, the folders made.
    benchmark::DoNotOptimize(ui::import_captures(places, f.chosen));
    copy_plainly(f.chosen, peer);

    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration theirs{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const ui::CaptureImport done = ui::import_captures(places, f.chosen);
        const auto middle = Clock::now();
        copy_plainly(f.chosen, peer);
        ours += middle - start;
        theirs += Clock::now() - middle;
        if (!done.done)
            state.SkipWithError("the import failed");
    }
    const double runs = static_cast<double>(state.iterations());
    const auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / runs; };
    state.counters["import_ms"] = ms(ours);
    state.counters["peer_ms"] = ms(theirs);
    state.counters["ratio"] = ms(theirs) > 0.0 ? ms(ours) / ms(theirs) : 0.0;
}
BENCHMARK(BM_ImportOverReadAndCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace orvella
