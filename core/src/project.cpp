#include "orvella/core/project.hpp"

#include <algorithm>

namespace orvella {

Project Project::create(std::string name, std::uint32_t sample_rate) {
    Project project;
    project.name = std::move(name);
    project.sample_rate = sample_rate;
    return project;
}

std::uint64_t Project::end() const noexcept {
    std::uint64_t latest = 0;
    for (const auto& track : tracks)
        for (const auto& clip : track->clips)
            latest = std::max(latest, clip.end());
    return latest;
}

std::uint64_t Project::add_track(std::string track_name) {
    Track track;
    track.id = alloc_id();
    track.color = k_track_palette[tracks.size() % k_track_palette.size()];
    track.name = std::move(track_name);
    tracks.emplace_back(std::move(track));
    return tracks.back()->id;
}

} // namespace orvella
