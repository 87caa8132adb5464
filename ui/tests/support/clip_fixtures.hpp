#pragma once
// Clips laid straight into a project, for tests that need an arrangement
// without going through the edit history.

#include "orvella/core/project.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvella::ui::test {

/** A clip of no source, `length` samples from `start`. */
inline Clip clip_at(std::uint64_t id, std::uint64_t start, std::uint64_t length) {
    Clip c;
    c.id = id;
    c.start = start;
    c.length = length;
    return c;
}

/** Puts clips on a track's main lane in time order, keeping ids below next_id. */
inline void place(Project& p, std::uint64_t track, std::vector<Clip> clips) {
    auto& lane = p.track_mut(track)->clips;
    for (Clip& c : clips) {
        p.next_id = std::max(p.next_id, c.id + 1);
        lane.push_back(std::move(c));
    }
    std::sort(lane.begin(), lane.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
}

} // namespace orvella::ui::test
