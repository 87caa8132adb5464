// Peak memory of a render over its length: one mono track of 30 s to 1080 s
// (a ten-second sine laid end to end in clips, held in memory before the
// render starts) rendered whole, against its peer, one copy of the mix (two
// channels of 32-bit floats, the least a render that returns its audio can
// hold). Goal: the peak resident size above the render's start is one copy
// of the mix plus a bounded amount, at most about 0.4 MB per second of
// output at 1080 s (`rss/mix` near 1, `MB_per_s` at most 0.4).
//
// The peak is the kernel's high-water mark of this process (VmHWM), reset
// before each render through /proc/self/clear_refs; where that cannot be
// reset the lengths still run from the shortest up, so each longer render
// raises the mark again. The start is the resident size (VmRSS) just
// before the render is made.
#include "orvella/core/project.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine/media/media_pool.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace orvella;
using namespace orvella::engine;

namespace {

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_clip_frames = 10 * k_rate;

/** A field of /proc/self/status in MB; 0 when it cannot be read. */
double status_mb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024.0; // kB
    return 0.0;
}

/** Resets the high-water mark to the current resident size. */
bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

struct OneTrack {
    Project project = Project::create("Long", k_rate);
    MediaPool pool { k_rate, std::nullopt, [](LoaderJob) {} };

    explicit OneTrack(std::uint64_t seconds) {
        std::vector<float> sine(k_clip_frames);
        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] = static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / k_rate));
        const std::string path = "/media/sine.wav";
        const std::uint64_t source = project.alloc_id();
        project.sources[source] = orvella::Source { FilePath(path), 1, k_rate, sine.size() };
        auto audio = std::make_shared<const AudioData>(AudioData::create({ std::move(sine) }, k_rate));
        pool.add(path);
        LoadResult loaded;
        loaded.key = path;
        loaded.rate = k_rate;
        loaded.outcome = LoadedMedia { audio, audio, nullptr };
        pool.channel()->send(std::move(loaded));
        (void)pool.poll();

        Track track;
        track.id = project.alloc_id();
        track.name = "Sine";
        for (std::uint64_t start = 0; start < seconds * k_rate; start += k_clip_frames) {
            Clip clip;
            clip.id = project.alloc_id();
            clip.source = source;
            clip.start = start;
            clip.length = k_clip_frames;
            track.clips.push_back(clip);
        }
        project.tracks.emplace_back(std::move(track));
    }
};

void BM_RenderPeakMemory(benchmark::State& state) {
    const auto seconds = static_cast<std::uint64_t>(state.range(0));
    OneTrack song(seconds);
    const std::uint64_t frames = seconds * k_rate;
    const double mix_mb = 2.0 * static_cast<double>(frames) * sizeof(float) / (1024.0 * 1024.0);
    double above_start_mb = 0.0;
    for (auto _ : state) {
        const bool reset = reset_peak();
        const double start_mb = status_mb("VmRSS");
        auto render = Render::create(song.project, song.pool, std::nullopt, { 0, frames, 0.0 }, 0);
        if (!render) {
            state.SkipWithError(render.error().message.c_str());
            return;
        }
        while (!(*render)->render(k_render_block)) {
        }
        auto result = (*render)->finish();
        if (!result) {
            state.SkipWithError(result.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(result->audio.frames);
        above_start_mb = status_mb("VmHWM") - start_mb;
        if (!reset)
            state.counters["hwm_not_reset"] = 1;
    }
    state.counters["mix_MB"] = mix_mb;
    state.counters["rss_above_start_MB"] = above_start_mb;
    state.counters["rss/mix"] = above_start_mb / mix_mb;
    state.counters["MB_per_s"] = above_start_mb / static_cast<double>(seconds);
}

} // namespace

// Shortest first, so that a high-water mark that cannot be reset still rises
// with each length.
BENCHMARK(BM_RenderPeakMemory)
    ->Arg(30)
    ->Arg(120)
    ->Arg(360)
    ->Arg(1080)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
