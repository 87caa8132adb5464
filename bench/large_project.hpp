#pragma once
// The large project that the model and project-file benchmarks share: 500
// tracks, each with 20 audio clips, 4 inserts of 20 parameters, 2 automation
// lanes of 500 points and one MIDI clip of 500 notes. Built once per program
// on first use and kept; benchmarks copy it when they change it.

#include "orvella/core/project.hpp"

#include <string>

namespace orvella::bench {

inline Project make_large_project() {
    Project p = Project::create("Large", 48000);
    p.sources[p.alloc_id()] = Source{
        .path = "Audio Files/take.wav", .channels = 2, .sample_rate = 48000, .frames = 48000 * 600
    };
    const std::uint64_t source = 1;
    for (int t = 0; t < 500; ++t) {
        std::uint64_t id = p.add_track("Track " + std::to_string(t));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < 20; ++c)
            track.clips.push_back(Clip{ .id = p.alloc_id(),
                                        .source = source,
                                        .name = "take",
                                        .start = static_cast<std::uint64_t>(c) * 96000,
                                        .offset = 0,
                                        .length = 90000,
                                        .fade_in = 64,
                                        .fade_out = 64 });
        for (int i = 0; i < 4; ++i) {
            Insert insert{ .id = p.alloc_id(), .effect = "eq" };
            for (int k = 0; k < 20; ++k)
                insert.params["param " + std::to_string(k)] = 0.5f * k;
            track.inserts.push_back(std::move(insert));
        }
        for (auto target : { AutomationTarget::gain(), AutomationTarget::pan() }) {
            AutomationLane lane{ .target = target };
            for (int k = 0; k < 500; ++k)
                lane.points.push_back(
                    { .time = static_cast<std::uint64_t>(k) * 4800, .value = 0.001f * k });
            track.automation.push_back(std::move(lane));
        }
        NoteList notes;
        for (int n = 0; n < 500; ++n)
            notes.push_back({ .start = static_cast<std::uint64_t>(n) * 2400,
                              .length = 1200,
                              .key = static_cast<std::uint8_t>(36 + n % 48),
                              .velocity = 100 });
        p.add_midi_clip(id, 2'000'000, 1'200'000, std::move(notes));
    }
    return p;
}

inline const Project& large_project() {
    static const Project project = make_large_project();
    return project;
}

} // namespace orvella::bench
