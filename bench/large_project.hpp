#pragma once
// The large project that the model and project-file benchmarks share: 500
// tracks, each with 20 audio clips, 4 inserts of 20 parameters, 2 automation
// lanes of 500 points and one MIDI clip of 500 notes. Built once per program
// on first use and kept; benchmarks copy it when they change it. Its tracks
// of take clips also come in other sizes (take_tracks_project).

#include "orvella/core/project.hpp"

#include <string>
#include <utility>

namespace orvella::bench {

/** The ten-minute stereo take every clip of these projects plays; the
    project's first id, 1.  [any] */
inline void add_take_source(Project& p) {
    p.sources[p.alloc_id()] = Source{
        .path = "Audio Files/take.wav", .channels = 2, .sample_rate = 48000, .frames = 48000 * 600
    };
}

/** The clip at `place` on a track: 90000 samples of the take every 96000,
    with short fades.  [any] */
inline Clip take_clip(std::uint64_t id, int place) {
    return Clip{ .id = id,
                 .source = 1,
                 .name = "take",
                 .start = static_cast<std::uint64_t>(place) * 96000,
                 .offset = 0,
                 .length = 90000,
                 .fade_in = 64,
                 .fade_out = 64 };
}

/** A project of `tracks` tracks of `clips` take clips each.  [any] */
inline Project take_tracks_project(std::string name, int tracks, int clips) {
    Project p = Project::create(std::move(name), 48000);
    add_take_source(p);
    for (int t = 0; t < tracks; ++t) {
        Track& track = *p.track_mut(p.add_track("Track " + std::to_string(t)));
        for (int c = 0; c < clips; ++c)
            track.clips.push_back(take_clip(p.alloc_id(), c));
    }
    return p;
}

inline Project make_large_project() {
    Project p = Project::create("Large", 48000);
    add_take_source(p);
    for (int t = 0; t < 500; ++t) {
        std::uint64_t id = p.add_track("Track " + std::to_string(t));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < 20; ++c)
            track.clips.push_back(take_clip(p.alloc_id(), c));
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
