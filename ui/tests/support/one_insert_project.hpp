#pragma once
// A project of one track holding one insert, for tests that show the
// insert's effect window.

#include "orvella/core/project.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace orvella::ui::test {

/** Track 1 with the insert `id` of `effect`. */
inline Project one_insert_on_a_track(std::uint64_t id, std::string effect) {
    Project p = Project::create("Insert", 48000);
    Track track;
    track.id = 1;
    track.name = "Track 1";
    track.inserts.push_back(Insert{ .id = id, .effect = std::move(effect) });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 1000;
    return p;
}

} // namespace orvella::ui::test
