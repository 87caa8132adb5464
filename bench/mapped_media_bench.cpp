// Long projects in bounded memory: `orvella render` of N mono tracks with
// their decoded audio in mapped cache files, against `sox -M` merging the
// same files and `remix` mixing them down with the same gains and pan, in
// the same run.
//
// BM_MappedRenderRounds (N = 8 and 128, tracks of
// ORVELLA_MAPPED_BENCH_SECONDS, default 60): first a cold render (empty
// decoded cache: every file is decoded into it), then rounds alternating a
// warm render (the cache is there: nothing is decoded) and sox. Reported:
// the median wall seconds, `warm/sox` (goals: at most 0.5 at N = 128, 1.0 at
// N = 8), the peak resident size of the cold and the warm render (goal at
// N = 128 and 60 s: under 400 MB), and `decoded_warm`, the cache files the
// warm renders wrote (goal 0).
//
// BM_LongProject (64 tracks of 20 minutes, about 15 GB decoded): opens and
// renders the project cold and warm and plays it for 10 s on the dummy
// back-end, each in its own process, and reports their peak resident sizes
// (goal: each under 1.5 GB). It needs about 24 GB of disk in the temporary
// folder (sources and cache) and is skipped with less;
// ORVELLA_LONG_BENCH_MINUTES shortens the tracks (default 20).
//
// Peak resident sizes are the children's own ru_maxrss (wait4); the
// machine is shared, so only the ratios of one run compare.
#include "mono_tracks_project.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace orvella;

namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t k_rate = 48000;

std::uint64_t seconds_per_track() {
    if (const char* s = std::getenv("ORVELLA_MAPPED_BENCH_SECONDS"))
        if (const long v = std::atol(s); v > 0)
            return static_cast<std::uint64_t>(v);
    return 60;
}

using bench::mix_track_gain_db;
using bench::mix_track_pan;

// A 16-bit mono WAV of a sine, written in large blocks.
bool write_tone(const fs::path& path, std::uint64_t frames, double hz) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    auto u32 = [](unsigned char* p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>(v >> (8 * i));
    };
    const auto bytes = static_cast<std::uint32_t>(frames * 2);
    unsigned char header[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a' };
    u32(header + 4, 36 + bytes);
    u32(header + 24, k_rate);
    u32(header + 28, k_rate * 2);
    u32(header + 40, bytes);
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
    std::vector<std::int16_t> block(1 << 16);
    const double step = 2.0 * std::numbers::pi * hz / k_rate;
    for (std::uint64_t at = 0; ok && at < frames; at += block.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), frames - at));
        for (std::size_t i = 0; i < n; ++i)
            block[i] = static_cast<std::int16_t>(std::lround(16383.0 * std::sin(step * static_cast<double>(at + i))));
        ok = std::fwrite(block.data(), 2, n, out) == n;
    }
    return std::fclose(out) == 0 && ok;
}

struct Fixture {
    Fixture(int tracks, std::uint64_t seconds) : tracks(tracks) {
        folder = fs::temp_directory_path() / ("orvella-mapped-bench-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(tracks) + "x" + std::to_string(seconds));
        cache = folder / "cache";
        const std::uint64_t frames = seconds * k_rate;
        project_file = bench::save_mono_tracks_project(folder, tracks, k_rate, frames,
            [&](const fs::path& path, int t) { return write_tone(path, frames, 55.0 * (1.0 + t % 24) + 0.1 * t); },
            files);
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void clear_cache() const {
        std::error_code ignored;
        fs::remove_all(cache, ignored);
    }
    // Decoded cache files written since `since`.
    std::size_t cache_files_since(fs::file_time_type since) const {
        std::size_t count = 0;
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(cache, ignored))
            if (entry.path().extension() == ".f32" && entry.last_write_time(ignored) > since)
                ++count;
        return count;
    }

    int tracks;
    fs::path folder, cache, project_file;
    std::vector<fs::path> files;
};

struct Run {
    bool ok = false;
    double wall_s = 0;
    double max_rss_mb = 0;
};

// Runs a program with XDG_CACHE_HOME set to `cache` and waits for it,
// taking its own resource use.
Run run(const std::vector<std::string>& args, const fs::path& cache) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).rfind("XDG_CACHE_HOME=", 0) != 0)
            env_text.emplace_back(*e);
    env_text.push_back("XDG_CACHE_HOME=" + cache.string());
    std::vector<char*> env;
    for (auto& e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> argv_text = args;
    std::vector<char*> argv;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Run r;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return r;
    r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.max_rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return r;
}

Run render(const Fixture& f) {
    return run({ ORVELLA_PROGRAM, "render", f.project_file.string(), "--output", (f.folder / "ours.wav").string() },
               f.cache);
}

Run sox_mix(const Fixture& f) {
    std::vector<std::string> args = { "sox", "-M" };
    for (const auto& file : f.files)
        args.push_back(file.string());
    args.insert(args.end(), { "-e", "floating-point", "-b", "32", (f.folder / "sox.wav").string() });
    // The constant-power pan of our fader: the same gains per side.
    std::string left, right;
    for (int t = 0; t < f.tracks; ++t) {
        const double g = std::pow(10.0, mix_track_gain_db(t) / 20.0);
        const double angle = (mix_track_pan(t, f.tracks) + 1.0) * std::numbers::pi / 4.0;
        char l[64], r[64];
        std::snprintf(l, sizeof l, "%s%dv%.6f", t == 0 ? "" : ",", t + 1, std::cos(angle) * g * std::numbers::sqrt2);
        std::snprintf(r, sizeof r, "%s%dv%.6f", t == 0 ? "" : ",", t + 1, std::sin(angle) * g * std::numbers::sqrt2);
        left += l;
        right += r;
    }
    args.insert(args.end(), { "remix", left, right });
    return run(args, f.cache);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_MappedRenderRounds(benchmark::State& state) {
    const int tracks = static_cast<int>(state.range(0));
    const Fixture f(tracks, seconds_per_track());
    const int rounds = tracks <= 8 ? 7 : 3;
    std::vector<double> warm, sox, warm_rss;
    Run cold;
    std::size_t decoded_warm = 0;
    for (auto _ : state) {
        f.clear_cache();
        cold = render(f);
        if (!cold.ok)
            state.SkipWithError("the cold render failed");
        const auto after_cold = fs::file_time_type::clock::now();
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                if ((k + round) % 2 == 0) {
                    const Run r = render(f);
                    if (!r.ok)
                        state.SkipWithError("a warm render failed");
                    warm.push_back(r.wall_s);
                    warm_rss.push_back(r.max_rss_mb);
                } else {
                    const Run r = sox_mix(f);
                    if (!r.ok)
                        state.SkipWithError("sox failed (scripts/install-deps installs it)");
                    sox.push_back(r.wall_s);
                }
            }
        }
        decoded_warm = f.cache_files_since(after_cold);
    }
    state.counters["cold_s"] = cold.wall_s;
    state.counters["warm_s"] = median(warm);
    state.counters["sox_s"] = median(sox);
    state.counters["warm/sox"] = median(warm) / median(sox);
    state.counters["cold_maxrss_MB"] = cold.max_rss_mb;
    state.counters["warm_maxrss_MB"] = *std::max_element(warm_rss.begin(), warm_rss.end());
    state.counters["decoded_warm"] = static_cast<double>(decoded_warm);
    state.counters["seconds_of_audio"] = static_cast<double>(seconds_per_track());
}

void BM_LongProject(benchmark::State& state) {
    constexpr int k_tracks = 64;
    std::uint64_t minutes = 20;
    if (const char* m = std::getenv("ORVELLA_LONG_BENCH_MINUTES"))
        if (const long v = std::atol(m); v > 0)
            minutes = static_cast<std::uint64_t>(v);
    const std::uint64_t k_seconds = minutes * 60;
    // Sources (16-bit) and their decoded cache (32-bit float), and a margin.
    const double needed = 64.0 * static_cast<double>(k_seconds) * k_rate * 6.0 + 2e9;
    struct statvfs disk {};
    const fs::path temp = fs::temp_directory_path();
    if (::statvfs(temp.c_str(), &disk) != 0 ||
        static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) < needed) {
        state.SkipWithError("not enough free disk in the temporary folder");
        return;
    }
    const Fixture f(k_tracks, k_seconds);
    Run cold, warm, play;
    for (auto _ : state) {
        f.clear_cache();
        cold = render(f);
        warm = render(f);
        play = run({ ORVELLA_PROGRAM, "play", f.project_file.string(), "--backend", "dummy", "--seconds", "10" },
                   f.cache);
        if (!cold.ok || !warm.ok || !play.ok)
            state.SkipWithError("a run failed");
    }
    state.counters["cold_render_s"] = cold.wall_s;
    state.counters["warm_render_s"] = warm.wall_s;
    state.counters["cold_maxrss_MB"] = cold.max_rss_mb;
    state.counters["warm_maxrss_MB"] = warm.max_rss_mb;
    state.counters["play_maxrss_MB"] = play.max_rss_mb;
    state.counters["minutes_per_track"] = static_cast<double>(minutes);
}

BENCHMARK(BM_MappedRenderRounds)->Arg(8)->Arg(128)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LongProject)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
