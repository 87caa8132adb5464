#pragma once
// The project the render benchmarks mix: N mono tracks, one clip each from
// the start over a file of its own in "Audio Files", each track with its own
// gain and pan, saved as "Bench.kesto" in the benchmark's folder.

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_writer.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace orvella::bench {

inline float mix_track_gain_db(int t) { return -30.0f - static_cast<float>(t % 7); }
inline float mix_track_pan(int t, int tracks) {
    return tracks < 2 ? 0.0f : -0.9f + 1.8f * static_cast<float>(t) / static_cast<float>(tracks - 1);
}

/** Left and right gains of track t: the fader's gain and constant-power pan. */
inline std::pair<float, float> mix_track_gains(int t, int tracks) {
    const double g = std::pow(10.0, mix_track_gain_db(t) / 20.0);
    const double angle = (mix_track_pan(t, tracks) + 1.0) * std::numbers::pi / 4.0;
    return { static_cast<float>(std::cos(angle) * g * std::numbers::sqrt2),
             static_cast<float>(std::sin(angle) * g * std::numbers::sqrt2) };
}

/** `sox -M` over one input per track (a file, or "|command" for sox to
    start), each of `channels` channels, mixed with the tracks' gains into a
    32-bit float stereo `output`: track t's first channel to the left, its
    last to the right. */
inline std::vector<std::string> sox_mix_args(const std::string& sox, const std::vector<std::string>& inputs,
                                             int channels, const std::filesystem::path& output) {
    std::vector<std::string> args = { sox, "-V1", "-M" };
    args.insert(args.end(), inputs.begin(), inputs.end());
    for (const char* a : { "-e", "floating-point", "-b", "32" })
        args.emplace_back(a);
    args.push_back(output.string());
    args.emplace_back("remix");
    const int tracks = static_cast<int>(inputs.size());
    std::string left, right;
    char gain[64];
    for (int t = 0; t < tracks; ++t) {
        const auto [gl, gr] = mix_track_gains(t, tracks);
        std::snprintf(gain, sizeof gain, "%s%dv%.9g", t == 0 ? "" : ",", channels * t + 1, static_cast<double>(gl));
        left += gain;
        std::snprintf(gain, sizeof gain, "%s%dv%.9g", t == 0 ? "" : ",", channels * t + channels,
                      static_cast<double>(gr));
        right += gain;
    }
    args.push_back(left);
    args.push_back(right);
    return args;
}

/** Writes track t's file through `write` (false: it could not) and saves
    the project; gives the project file, and each track's file in `files`.
    Aborts when a file cannot be written: the benchmark has nothing to time. */
inline std::filesystem::path save_mono_tracks_project(
    const std::filesystem::path& folder, int tracks, std::uint32_t rate, std::uint64_t frames,
    const std::function<bool(const std::filesystem::path&, int)>& write, std::vector<std::filesystem::path>& files) {
    std::filesystem::create_directories(folder / "Audio Files");
    Project p = Project::create("Bench", rate);
    for (int t = 0; t < tracks; ++t) {
        const std::string name = "Audio Files/t" + std::to_string(t) + ".wav";
        if (!write(folder / name, t))
            std::abort();
        files.push_back(folder / name);
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = orvella::Source{ FilePath(name), 1, rate, frames };
        const std::uint64_t id = p.add_track("Track " + std::to_string(t));
        p.add_audio_clip(id, source, 0);
        Track& track = *p.track_mut(id);
        track.gain_db = mix_track_gain_db(t);
        track.pan = mix_track_pan(t, tracks);
    }
    const std::filesystem::path project_file = folder / "Bench.kesto";
    auto json = project_to_json(p);
    (void)write_file_atomically(project_file, json.value());
    return project_file;
}

} // namespace orvella::bench
