// Rendering a project from its file to a 32-bit float WAV: 128 mono tracks,
// one clip each with its own gain and pan (load, decode, render, write),
// with no workers and with seven, against sox mixing the same 128 files
// into two channels with the same gains and pans (`sox -M ... remix`) in
// the same run. Goal: at most 1.2 × sox's time.
//
// The tracks last ORVELLA_RENDER_BENCH_SECONDS seconds (default 30; the
// goal is stated for 180). The files live in a temporary folder that is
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
#include <numbers>
#include <string>
#include <thread>
#include <unistd.h>

using namespace orvella;
using namespace orvella::engine;

namespace {

constexpr int k_tracks = 128;
constexpr std::uint32_t k_rate = 48000;

std::uint64_t seconds() {
    if (const char* s = std::getenv("ORVELLA_RENDER_BENCH_SECONDS"))
        if (const long v = std::atol(s); v > 0)
            return static_cast<std::uint64_t>(v);
    return 30;
}

float track_gain_db(int t) { return -30.0f - static_cast<float>(t % 7); }
float track_pan(int t) { return -0.9f + 1.8f * static_cast<float>(t) / (k_tracks - 1); }

struct Fixture {
    Fixture() {
        folder = std::filesystem::temp_directory_path()
            / ("orvella-render-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "Audio Files");
        const std::uint64_t frames = seconds() * k_rate;
        Project p = Project::create("Bench", k_rate);
        for (int t = 0; t < k_tracks; ++t) {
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
            track.pan = track_pan(t);
        }
        project_file = folder / "Bench.kesto";
        auto json = project_to_json(p);
        (void)write_file_atomically(project_file, json.value());
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::filesystem::path project_file;
    std::vector<std::filesystem::path> files;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void render_file(std::size_t workers) {
    const Fixture& f = fixture();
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
    fixture();
    for (auto _ : state)
        render_file(static_cast<std::size_t>(state.range(0)));
    state.counters["seconds_of_audio"] = static_cast<double>(seconds());
}
BENCHMARK(BM_RenderProjectToWav)->Arg(0)->Arg(7)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_OrvellaRenderCommand(benchmark::State& state) {
    const Fixture& f = fixture();
    const std::string command = std::string("'") + ORVELLA_PROGRAM + "' render '" + f.project_file.string() +
                                "' --output '" + (f.folder / "command.wav").string() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("orvella render failed");
}
BENCHMARK(BM_OrvellaRenderCommand)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_PeerSoxMix(benchmark::State& state) {
    const Fixture& f = fixture();
    std::string command = "sox -M";
    for (const auto& file : f.files)
        command += " '" + file.string() + "'";
    command += " -b 32 -e floating-point '" + (f.folder / "sox.wav").string() + "' remix";
    for (int side = 0; side < 2; ++side) {
        command += ' ';
        for (int t = 0; t < k_tracks; ++t) {
            // Equal-power pan of each track's gain into the two outputs.
            const double angle = (track_pan(t) + 1.0) * std::numbers::pi / 4.0;
            const double g = std::pow(10.0, track_gain_db(t) / 20.0) * (side == 0 ? std::cos(angle) : std::sin(angle));
            command += (t ? "," : "") + std::to_string(t + 1) + "v" + std::to_string(g);
        }
    }
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
}
BENCHMARK(BM_PeerSoxMix)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

} // namespace
