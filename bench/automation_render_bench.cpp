// What automation costs a render: 128 mono tracks of 180 s at 48 kHz, each
// with its own gain and pan, rendered to memory once as they are and once
// with a gain lane on every track (a ramp or a step every five seconds, so
// every chunk moves and many hold a corner or a step), next to each other.
// The peer is the same render without automation. Goal: automated ÷ plain
// at most 1.15, with no workers and with seven.
//
// Rounds alternate the two (the order flips each round); the printed ratio
// is the median of the rounds' own ratios, which a drifting load on the
// shared machine moves least; `cpu` is the same ratio of the process's CPU
// time, which a busy machine moves less than the wall time. The tracks play 8 float WAV files in turn (a
// float file is read in place, nothing is decoded); they live in a temporary
// folder removed at the end. ORVELLA_AUTOMATION_BENCH_SECONDS sets the
// length (default 180), ORVELLA_AUTOMATION_BENCH_ROUNDS the rounds (5).
#include "orvella/core/project.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/media/wav_writer.hpp"
#include "mono_tracks_project.hpp"
#include "offline_media.hpp"
#include "run_settings.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

using namespace orvella;
using namespace orvella::engine;

namespace {

constexpr std::uint32_t k_rate = 48000;
constexpr int k_tracks = 128;
constexpr int k_files = 8;
constexpr std::uint64_t k_move_seconds = 5;

using orvella::bench::env_count;
using orvella::bench::median;

double cpu_seconds() {
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::uint64_t seconds() { return static_cast<std::uint64_t>(env_count("ORVELLA_AUTOMATION_BENCH_SECONDS", 180)); }
int rounds() { return static_cast<int>(env_count("ORVELLA_AUTOMATION_BENCH_ROUNDS", 5)); }

/** A gain lane that moves every five seconds between -36 and -24 dB,
    ramping and stepping in turn. */
AutomationLane moving_gain(int track, std::uint64_t frames) {
    AutomationLane lane { .target = AutomationTarget::gain() };
    const std::uint64_t every = k_move_seconds * k_rate;
    for (std::uint64_t i = 0; i * every <= frames; ++i) {
        const float db = -36.0f + static_cast<float>((i * 7 + static_cast<std::uint64_t>(track)) % 13);
        lane.points.push_back({ i * every, db, i % 2 == 0 ? CurveShape::Linear : CurveShape::Step, 0.0f });
    }
    return lane;
}

struct Fixture {
    Fixture() {
        folder = std::filesystem::temp_directory_path() / ("orvella-automation-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        frames = seconds() * k_rate;
        for (int f = 0; f < k_files; ++f) {
            const double hz = 55.0 * (1.0 + f);
            std::vector<float> x(frames);
            for (std::uint64_t i = 0; i < frames; ++i)
                x[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / k_rate));
            files.push_back(folder / ("t" + std::to_string(f) + ".wav"));
            if (!media::write_wav_f32(files.back(), media::AudioData::create({ std::move(x) }, k_rate)))
                std::abort();
        }
        plain = Project::create("Bench", k_rate);
        for (int f = 0; f < k_files; ++f)
            plain.sources[static_cast<std::uint64_t>(f + 1)] = orvella::Source { FilePath(files[static_cast<std::size_t>(f)]), 1,
                                                                        k_rate, frames };
        plain.next_id = 100;
        for (int t = 0; t < k_tracks; ++t) {
            const std::uint64_t id = plain.add_track("Track " + std::to_string(t));
            (void)plain.add_audio_clip(id, static_cast<std::uint64_t>(t % k_files + 1), 0);
            Track& track = *plain.track_mut(id);
            track.gain_db = bench::mix_track_gain_db(t);
            track.pan = bench::mix_track_pan(t, k_tracks);
        }
        automated = plain;
        int t = 0;
        for (const auto& track : automated.tracks)
            automated.track_mut(track->id)->automation = { moving_gain(t++, frames) };
        project_file = folder / "Bench.kesto";

        bench::load_media_for_render(pool, plain, project_file);
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    /** Renders a project to memory; its wall time in seconds, and its CPU
        time in `cpu`. */
    double render(const Project& project, std::size_t workers, double& cpu) const {
        const double c0 = cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        auto render = Render::create(project, pool, project_file, { 0, project.end(), 0.0 }, workers);
        if (!render)
            std::abort();
        while (!render.value()->render(65536)) {
        }
        auto result = render.value()->finish();
        benchmark::DoNotOptimize(result);
        if (!result)
            std::abort();
        cpu = cpu_seconds() - c0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    std::filesystem::path folder;
    std::filesystem::path project_file;
    std::vector<std::filesystem::path> files;
    std::uint64_t frames = 0;
    Project plain;
    Project automated;
    MediaPool pool { k_rate, std::nullopt };
};

void BM_AutomatedRenderAgainstPlain(benchmark::State& state) {
    static Fixture f;
    const auto workers = static_cast<std::size_t>(state.range(0));
    std::vector<double> ratio, cpu_ratio, plain_s, automated_s;
    for (auto _ : state) {
        for (int round = 0; round < rounds(); ++round) {
            double a = 0.0, p = 0.0, a_cpu = 0.0, p_cpu = 0.0;
            if (round % 2 == 0) {
                p = f.render(f.plain, workers, p_cpu);
                a = f.render(f.automated, workers, a_cpu);
            } else {
                a = f.render(f.automated, workers, a_cpu);
                p = f.render(f.plain, workers, p_cpu);
            }
            ratio.push_back(a / p);
            cpu_ratio.push_back(a_cpu / p_cpu);
            plain_s.push_back(p);
            automated_s.push_back(a);
        }
    }
    state.counters["automated/plain"] = median(ratio);
    state.counters["cpu automated/plain"] = median(cpu_ratio);
    state.counters["plain_s"] = median(plain_s);
    state.counters["automated_s"] = median(automated_s);
    state.counters["seconds_of_audio"] = static_cast<double>(seconds());
}
BENCHMARK(BM_AutomatedRenderAgainstPlain)->Arg(0)->Arg(7)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
