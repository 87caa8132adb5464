#pragma once
// The project the render benchmarks mix: N mono tracks, one clip each from
// the start over a file of its own in "Audio Files", each track with its own
// gain and pan, saved as "Bench.kesto" in the benchmark's folder.

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_writer.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvella::bench {

inline float mix_track_gain_db(int t) { return -30.0f - static_cast<float>(t % 7); }
inline float mix_track_pan(int t, int tracks) {
    return tracks < 2 ? 0.0f : -0.9f + 1.8f * static_cast<float>(t) / static_cast<float>(tracks - 1);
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
