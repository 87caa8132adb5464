#pragma once
// Placing a recorded clip on its track. The model's own placement of
// recordings (through the track's playlists and take lanes) comes with the
// recording work; until then a recorded clip goes onto the main lane and cuts
// away what lies under it, as a take recorded over older material does.  [ui]

#include "orvella/core/project.hpp"

#include <algorithm>
#include <tuple>

namespace orvella::ui::detail {

/** Puts the clip (a fresh id given) on the track's main lane; nothing when
    the track is gone.  [ui] */
inline void add_recorded_clip(Project& project, std::uint64_t track_id, Clip clip) {
    if (project.track(track_id) == nullptr)
        return;
    clip.id = project.alloc_id();
    const std::uint64_t id = clip.id;
    Track* track = project.track_mut(track_id);
    track->clips.push_back(std::move(clip));
    project.carve_under(track_id, { id });
    track = project.track_mut(track_id);
    std::stable_sort(track->clips.begin(), track->clips.end(), [](const Clip& a, const Clip& b) {
        return std::tie(a.start, a.id) < std::tie(b.start, b.id);
    });
}

} // namespace orvella::ui::detail
