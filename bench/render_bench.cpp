// Rendering a project from its file to a 32-bit float WAV: N = 8, 32 and
// 128 mono tracks, one clip each with its own gain and pan (load, decode,
// render, write), with no workers, with seven and through the `orvella
// render` command, against sox mixing the same files into two channels with
// the same gains and pans (`sox -M ... remix`) in the same run. Goals at
// N = 128: without workers at most 1.0 × sox's time, with workers at most
// 0.5 ×, and the process CPU time with workers at most 1.5 × the CPU time
// without. At N = 8 the run with workers is never slower than the run
// without. `cpu_s` is the CPU time of the whole process (loader threads and
// workers included) or of the child that ran.
//
// The tracks last ORVELLA_RENDER_BENCH_SECONDS seconds (default 30; the
// goals are stated for 180). The files live in a temporary folder that is
// removed at the end.
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/atomic_file.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/media/wav_writer.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

using namespace orvella;
using namespace orvella::engine;

namespace {

constexpr std::uint32_t k_rate = 48000;

std::uint64_t seconds() {
    if (const char* s = std::getenv("ORVELLA_RENDER_BENCH_SECONDS"))
        if (const long v = std::atol(s); v > 0)
            return static_cast<std::uint64_t>(v);
    return 30;
}

float track_gain_db(int t) { return -30.0f - static_cast<float>(t % 7); }
float track_pan(int t, int tracks) { return -0.9f + 1.8f * static_cast<float>(t) / static_cast<float>(tracks - 1); }

// CPU seconds of this process or, with RUSAGE_CHILDREN, of its ended children.
double cpu_seconds(int who) {
    rusage u {};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Fixture {
    explicit Fixture(int tracks) : tracks(tracks) {
        folder = std::filesystem::temp_directory_path()
            / ("orvella-render-bench-" + std::to_string(::getpid()) + "-" + std::to_string(tracks));
        std::filesystem::create_directories(folder / "Audio Files");
        const std::uint64_t frames = seconds() * k_rate;
        Project p = Project::create("Bench", k_rate);
        for (int t = 0; t < tracks; ++t) {
            const std::string name = "Audio Files/t" + std::to_string(t) + ".wav";
            auto writer = media::WavWriter::create(folder / name, 1, k_rate, 1, 16);
            if (!writer)
                std::abort();
            const double hz = 55.0 * (1.0 + t % 24);
            for (std::uint64_t i = 0; i < frames; ++i) {
                const double x = 0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / k_rate);
                (void)writer.value().write_int_sample(static_cast<std::int32_t>(std::lround(x * 32767.0)));
                writer.value().end_frame();
            }
            (void)std::move(writer.value()).finish();
            files.push_back(folder / name);
            const std::uint64_t source = p.alloc_id();
            p.sources[source] = orvella::Source { FilePath(name), 1, k_rate, frames };
            const std::uint64_t id = p.add_track("Track " + std::to_string(t));
            p.add_audio_clip(id, source, 0);
            Track& track = *p.track_mut(id);
            track.gain_db = track_gain_db(t);
            track.pan = track_pan(t, tracks);
        }
        project_file = folder / "Bench.kesto";
        auto json = project_to_json(p);
        (void)write_file_atomically(project_file, json.value());
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    int tracks;
    std::filesystem::path folder;
    std::filesystem::path project_file;
    std::vector<std::filesystem::path> files;
};

// One fixture at a time, so that at most one set of files is on disk.
Fixture& fixture(int tracks) {
    static std::unique_ptr<Fixture> f;
    if (!f || f->tracks != tracks) {
        f.reset();
        f = std::make_unique<Fixture>(tracks);
    }
    return *f;
}

void render_file(const Fixture& f, std::size_t workers) {
    auto bytes = read_whole_file(f.project_file);
    Project project = project_from_json(bytes.value()).value();
    MediaPool pool(k_rate, std::nullopt);
    const auto keys = project_media_paths(project, f.project_file);
    pool.sync(keys);
    for (;;) {
        pool.poll();
        const bool ready = std::all_of(keys.begin(), keys.end(), [&](const std::string& k) {
            const MediaEntry* e = pool.entry(k);
            return e != nullptr && e->state != LoadState::Loading;
        });
        if (ready)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto render = Render::create(project, pool, f.project_file, { 0, project.end(), 0.0 }, workers);
    while (!render.value()->render(65536)) {
    }
    RenderResult result = render.value()->finish();
    (void)media::write_wav_f32(f.folder / "ours.wav", result.audio);
}

void BM_RenderProjectToWav(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<int>(state.range(0)));
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    for (auto _ : state)
        render_file(f, static_cast<std::size_t>(state.range(1)));
    state.counters["cpu_s"] = (cpu_seconds(RUSAGE_SELF) - cpu0) / static_cast<double>(state.iterations());
    state.counters["seconds_of_audio"] = static_cast<double>(seconds());
}

void BM_OrvellaRenderCommand(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<int>(state.range(0)));
    const std::string command = std::string("'") + ORVELLA_PROGRAM + "' render '" + f.project_file.string() +
                                "' --output '" + (f.folder / "command.wav").string() + "' > /dev/null";
    const double cpu0 = cpu_seconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("orvella render failed");
    state.counters["cpu_s"] = (cpu_seconds(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(state.iterations());
}

void BM_PeerSoxMix(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<int>(state.range(0)));
    std::string command = "sox -M";
    for (const auto& file : f.files)
        command += " '" + file.string() + "'";
    command += " -b 32 -e floating-point '" + (f.folder / "sox.wav").string() + "' remix";
    for (int side = 0; side < 2; ++side) {
        command += ' ';
        for (int t = 0; t < f.tracks; ++t) {
            // Equal-power pan of each track's gain into the two outputs.
            const double angle = (track_pan(t, f.tracks) + 1.0) * std::numbers::pi / 4.0;
            const double g = std::pow(10.0, track_gain_db(t) / 20.0) * (side == 0 ? std::cos(angle) : std::sin(angle));
            command += (t ? "," : "") + std::to_string(t + 1) + "v" + std::to_string(g);
        }
    }
    const double cpu0 = cpu_seconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
    state.counters["cpu_s"] = (cpu_seconds(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(state.iterations());
}

// Grouped by N so that each set of files is written once; within a group the
// runs follow one another, twice each.
void register_all() {
    for (int tracks : { 8, 32, 128 }) {
        benchmark::RegisterBenchmark("BM_RenderProjectToWav", BM_RenderProjectToWav)
            ->Args({ tracks, 0 })->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark("BM_RenderProjectToWav", BM_RenderProjectToWav)
            ->Args({ tracks, 7 })->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark("BM_OrvellaRenderCommand", BM_OrvellaRenderCommand)
            ->Arg(tracks)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark("BM_PeerSoxMix", BM_PeerSoxMix)
            ->Arg(tracks)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
    }
}
const bool registered = (register_all(), true);

} // namespace
