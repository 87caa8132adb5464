// Rendering a project from its file to a 32-bit float WAV: N = 8, 32 and
// 128 mono tracks, one clip each with its own gain and pan (load, decode,
// render, write), with no workers, with seven and through the `orvella
// render` command, against a plain peer of our own in the same run: it
// decodes the same files with our media layer, sums them with the same gains
// and a constant-power pan in a plain loop and writes the float WAV with a
// plain writer. Goals at N = 128: without workers at most 1.0 x the peer's
// time; with seven workers at most 1.1 x the time without them
// (`engine7/engine0`): the render's pacer keeps the workers only where a
// block with them takes at most two thirds of the time of one without,
// which a mix of plain tracks never reaches, so such a mix runs on one
// thread either way; and the process CPU time with workers at most 1.5 x
// the CPU time without. At N = 8 the run with workers is never slower than
// the run without.
//
// BM_RenderRounds runs the four in interleaved rounds (the order rotates
// each round) and reports the median wall and CPU seconds of each, the
// ratios of the medians, and `engine7/engine0`, the median of the two
// engine runs' ratio within each round, which a drifting load on the machine
// moves least. The machine is shared, so only ratios taken in one run mean
// anything; small mixes render in a fraction of a second and get more
// rounds (ORVELLA_RENDER_BENCH_ROUNDS sets the count for every size).
// `cpu` is the CPU time of the whole process (loader threads and workers
// included) or of the child that ran.
//
// The tracks last ORVELLA_RENDER_BENCH_SECONDS seconds (default 30, to keep
// a run of all three sizes within minutes; the goals are stated for 180). The
// files, and the command's decoded cache, live in a temporary folder that is
// removed at the end.
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/wav_writer.hpp"
#include "mono_tracks_project.hpp"
#include "offline_media.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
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

int rounds_for(int tracks) {
    if (const char* s = std::getenv("ORVELLA_RENDER_BENCH_ROUNDS"))
        if (const int v = std::atoi(s); v > 0)
            return v;
    return std::clamp(384 / tracks, 3, 15);
}

std::uint64_t seconds() {
    if (const char* s = std::getenv("ORVELLA_RENDER_BENCH_SECONDS"))
        if (const long v = std::atol(s); v > 0)
            return static_cast<std::uint64_t>(v);
    return 30;
}

float track_gain_db(int t) { return bench::mix_track_gain_db(t); }
float track_pan(int t, int tracks) { return bench::mix_track_pan(t, tracks); }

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
        const std::uint64_t frames = seconds() * k_rate;
        project_file = bench::save_mono_tracks_project(folder, tracks, k_rate, frames,
            [&](const std::filesystem::path& path, int t) {
                auto writer = media::WavWriter::create(path, 1, k_rate, 1, 16);
                if (!writer)
                    return false;
                const double hz = 55.0 * (1.0 + t % 24);
                for (std::uint64_t i = 0; i < frames; ++i) {
                    const double x = 0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / k_rate);
                    (void)writer.value().write_int_sample(static_cast<std::int32_t>(std::lround(x * 32767.0)));
                    writer.value().end_frame();
                }
                return std::move(writer.value()).finish().ok();
            },
            files);
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    /** `orvella render` of the project, its decoded cache in the folder:
        left in the user's own, every run's 16-bit tracks stayed there
        decoded, gigabytes of them.  */
    std::string render_command() const {
        return "XDG_CACHE_HOME='" + (folder / "cache").string() + "' '" + ORVELLA_PROGRAM + "' render '" +
               project_file.string() + "' --output '" + (folder / "command.wav").string() + "' > /dev/null";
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
    auto bytes = read_whole_file(f.project_file, k_max_project_file_bytes);
    Project project = project_from_json(bytes.value()).value();
    MediaPool pool(k_rate, std::nullopt);
    bench::load_media_for_render(pool, project, f.project_file);
    auto render = Render::create(project, pool, f.project_file, { 0, project.end(), 0.0 }, workers);
    while (!render.value()->render(65536)) {
    }
    auto result = render.value()->finish();
    if (result)
        (void)media::write_wav_f32(f.folder / "ours.wav", result->audio);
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
    const std::string command = f.render_command();
    const double cpu0 = cpu_seconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("orvella render failed");
    state.counters["cpu_s"] = (cpu_seconds(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(state.iterations());
}

// The peer: every file decoded by our media layer, summed in a plain loop
// with the gain and a constant-power pan (the law of our fader), and written
// as a float WAV by a plain writer (a header, then the interleaved samples in
// large writes).
bool peer_mix(const Fixture& f) {
    std::vector<float> left, right;
    for (int t = 0; t < f.tracks; ++t) {
        auto decoded = media::decode_file(f.files[static_cast<std::size_t>(t)]);
        if (!decoded)
            return false;
        const auto& x = decoded.value().channels[0];
        if (left.size() < x.size()) {
            left.resize(x.size(), 0.0f);
            right.resize(x.size(), 0.0f);
        }
        const double g = std::pow(10.0, track_gain_db(t) / 20.0);
        const double angle = (track_pan(t, f.tracks) + 1.0) * std::numbers::pi / 4.0;
        const auto gl = static_cast<float>(std::cos(angle) * g * std::numbers::sqrt2);
        const auto gr = static_cast<float>(std::sin(angle) * g * std::numbers::sqrt2);
        for (std::size_t i = 0; i < x.size(); ++i) {
            left[i] += x[i] * gl;
            right[i] += x[i] * gr;
        }
    }
    std::FILE* out = std::fopen((f.folder / "peer.wav").c_str(), "wb");
    if (!out)
        return false;
    const auto data_bytes = static_cast<std::uint32_t>(left.size() * 8);
    auto u32 = [](unsigned char* p, std::uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i)); };
    unsigned char header[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 32, 0, 'd', 'a', 't', 'a' };
    u32(header + 4, 36 + data_bytes);
    u32(header + 24, k_rate);
    u32(header + 28, k_rate * 8);
    u32(header + 40, data_bytes);
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
    std::vector<float> interleaved(2 * 65536);
    for (std::size_t at = 0; ok && at < left.size(); at += 65536) {
        const std::size_t n = std::min<std::size_t>(65536, left.size() - at);
        for (std::size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = left[at + i];
            interleaved[2 * i + 1] = right[at + i];
        }
        ok = std::fwrite(interleaved.data(), sizeof(float), 2 * n, out) == 2 * n;
    }
    return std::fclose(out) == 0 && ok;
}

void BM_PeerPlainMix(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<int>(state.range(0)));
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    for (auto _ : state)
        if (!peer_mix(f))
            state.SkipWithError("plain mix failed");
    state.counters["cpu_s"] = (cpu_seconds(RUSAGE_SELF) - cpu0) / static_cast<double>(state.iterations());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The four contenders in rounds: engine without workers, engine with seven,
// the command, the peer; each round starts one further along.
void BM_RenderRounds(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<int>(state.range(0)));
    const int k_rounds = rounds_for(f.tracks);
    constexpr std::array<const char*, 4> k_names = { "engine0", "engine7", "command", "peer" };
    std::array<std::vector<double>, 4> wall, cpu;
    const std::string command = f.render_command();
    for (auto _ : state) {
        for (int round = 0; round < k_rounds; ++round) {
            for (int k = 0; k < 4; ++k) {
                const int which = (k + round) % 4;
                const int who = which == 2 ? RUSAGE_CHILDREN : RUSAGE_SELF;
                const double c0 = cpu_seconds(who);
                const auto t0 = std::chrono::steady_clock::now();
                bool ok = true;
                if (which == 0)
                    render_file(f, 0);
                else if (which == 1)
                    render_file(f, 7);
                else if (which == 2)
                    ok = std::system(command.c_str()) == 0;
                else
                    ok = peer_mix(f);
                if (!ok)
                    state.SkipWithError("a contender failed");
                wall[which].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                cpu[which].push_back(cpu_seconds(who) - c0);
            }
        }
    }
    std::vector<double> paired;
    for (std::size_t r = 0; r < wall[0].size(); ++r)
        paired.push_back(wall[1][r] / wall[0][r]);
    state.counters["engine7/engine0"] = median(paired);
    for (int k = 0; k < 4; ++k) {
        state.counters[std::string(k_names[k]) + "_s"] = median(wall[k]);
        state.counters[std::string(k_names[k]) + "_cpu"] = median(cpu[k]);
    }
    const double peer = median(wall[3]);
    state.counters["engine0/peer"] = median(wall[0]) / peer;
    state.counters["engine7/peer"] = median(wall[1]) / peer;
    state.counters["command/peer"] = median(wall[2]) / peer;
    state.counters["cpu7/cpu0"] = median(cpu[1]) / median(cpu[0]);
    state.counters["seconds_of_audio"] = static_cast<double>(seconds());
}

// Grouped by N so that each set of files is written once; within a group the
// runs follow one another, twice each, then the interleaved rounds.
void register_all() {
    for (int tracks : { 8, 32, 128 }) {
        benchmark::RegisterBenchmark("BM_RenderProjectToWav", BM_RenderProjectToWav)
            ->Args({ tracks, 0 })->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark("BM_RenderProjectToWav", BM_RenderProjectToWav)
            ->Args({ tracks, 7 })->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark("BM_OrvellaRenderCommand", BM_OrvellaRenderCommand)
            ->Arg(tracks)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark("BM_PeerPlainMix", BM_PeerPlainMix)
            ->Arg(tracks)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark("BM_RenderRounds", BM_RenderRounds)
            ->Arg(tracks)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
    }
}
const bool registered = (register_all(), true);

} // namespace
