// Long seeded sessions of random clip edits through the undo history: every
// step keeps the lane invariants, and undoing everything gives back the
// starting project exactly, redoing everything the final one.
#include "orvella/core/history.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace orvella {
namespace {

// Builds three tracks with the same layout: four audio clips and one MIDI clip each, fifteen clips
// in all.
Project starting_project() {
    Project p = Project::create("Session", 48000);
    p.sources[1] =
        Source{ .path = "a.wav", .channels = 2, .sample_rate = 44100, .frames = 2'000'000 };
    for (int t = 0; t < 3; ++t) {
        std::uint64_t track = p.add_track("T" + std::to_string(t));
        for (int c = 0; c < 4; ++c) {
            std::uint64_t id = *p.add_audio_clip(track, 1, static_cast<std::uint64_t>(c) * 30000);
            Clip& clip = *p.clip_mut(id);
            // Clips start 30000 apart and grow from 20000 to 35000, so the gaps shrink from 10000
            // to 5000 to none: the third clip ends at 90000, just where the fourth starts.
            clip.length = 20000 + 5000 * c;
            clip.offset = 1000 * c;
            clip.inserts = { Insert{ .id = 7, .effect = "eq" } }; // repeated on purpose
        }
        p.add_midi_clip(track, 200000, 40000, { Note{ .start = 100, .length = 50, .key = 60 } });
    }
    // The kind changes after the clips are added, so the edits also meet a Bus track holding five
    // clips.
    track_make_mut(p.tracks[2]).kind = TrackKind::Bus;
    p.normalize_midi_clips();
    // All twelve audio clips carry insert id 7 up to here; check_invariants would fail on the
    // starting project without this.
    p.dedupe_insert_ids();
    return p;
}

// The id sets span all tracks, so a clip id repeated on another track fails too. Clip and effect
// ids are kept apart: one number may serve as both.
void check_invariants(const Project& p) {
    std::set<std::uint64_t> clip_ids, effect_ids;
    for (const auto& track : p.tracks) {
        for (const auto& clip : track->clips) {
            EXPECT_TRUE(clip_ids.insert(clip.id).second) << "clip id " << clip.id << " repeats";
            EXPECT_GE(clip.length, 16u) << "clip " << clip.id;
            EXPECT_LE(clip.fade_in, clip.length) << "clip " << clip.id;
            // The two fades may meet but not overlap: with a length of 100 and a fade-in of 60,
            // the fade-out may be at most 40.
            EXPECT_LE(clip.fade_out, clip.length - clip.fade_in) << "clip " << clip.id;
            for_each_insert(clip.inserts, [&](const Insert& i) {
                EXPECT_TRUE(effect_ids.insert(i.id).second) << "effect id " << i.id << " repeats";
            });
        }
    }
    EXPECT_GT(p.next_id, p.max_id());
}

std::vector<std::uint64_t> all_clip_ids(const Project& p) {
    std::vector<std::uint64_t> ids;
    for (const auto& track : p.tracks)
        for (const auto& clip : track->clips)
            ids.push_back(clip.id);
    return ids;
}

TEST(EditSession, RandomEditsKeepInvariantsAndUndoExactly) {
    for (unsigned seed : { 1u, 2u, 3u, 4u }) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap to the largest value; hence the
        // break on an empty project below.
        auto pick = [&](std::uint64_t n) {
            return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng);
        };
        History h(starting_project());
        const Project start = h.project;
        check_invariants(start);

        for (int step = 0; step < 150; ++step) {
            std::vector<std::uint64_t> ids = all_clip_ids(h.project);
            if (ids.empty())
                break;
            std::uint64_t some = ids[pick(ids.size())];
            // May be the same clip as `some`, so edits that take both also meet a repeated id.
            std::uint64_t other = ids[pick(ids.size())];
            std::uint64_t track = h.project.tracks[pick(h.project.tracks.size())]->id;
            std::uint64_t at = pick(400000);
            // From -40000 to 39999; as a pitch below, -40.0 to 39.999.
            std::int64_t shift = static_cast<std::int64_t>(pick(80000)) - 40000;
            int op = static_cast<int>(pick(12));
            SCOPED_TRACE(op);
            h.edit("edit", std::nullopt, [&](Project& p) {
                switch (op) {
                case 0:
                    // The last argument is -1, 0 or 1.
                    p.move_clips({ some, other }, shift, static_cast<std::int64_t>(pick(3)) - 1);
                    break;
                case 1:
                    p.duplicate_clips({ some });
                    break;
                case 2:
                    p.remove_clips({ some }, pick(2) == 1);
                    break;
                case 3:
                    p.split_clips(at, pick(2) ? std::vector<std::uint64_t>{ some }
                                              : std::vector<std::uint64_t>{});
                    break;
                case 4:
                    // The first two cuts lie 8 apart, closer than the 16 that check_invariants
                    // demands of a clip.
                    p.split_tracks_at({ track }, { at, at + 8, at + 5000 });
                    break;
                case 5:
                    // The range is empty when the pick gives 0.
                    p.delete_range({ track }, at, at + pick(30000), pick(2) == 1);
                    break;
                case 6:
                    p.trim_clip_start(some, at);
                    break;
                case 7:
                    p.trim_clip_end(some, at);
                    break;
                case 8:
                    // The length asked for can be 0 or anything else under 16, yet the clip must
                    // keep at least 16.
                    p.stretch_clip(some, pick(60000));
                    break;
                case 9:
                    p.slip_clip(some, shift);
                    break;
                case 10:
                    p.heal_clips({ track }, 0, 400000);
                    break;
                default:
                    p.set_clips_pitch({ some, other }, static_cast<float>(shift) / 1000.0f);
                    break;
                }
            });
            check_invariants(h.project);
            // EXPECT failures don't stop the test, so it ends at the first bad step, where the
            // traces name the seed and op.
            if (testing::Test::HasFailure())
                return;
        }
        EXPECT_GT(h.undo_stack.size(), 75u); // most random edits change something
        // Copied before the undo loop, which takes h.project back to the start.
        const Project end = h.project;
        while (h.undo()) {
        }
        EXPECT_EQ(h.project, start);
        while (h.redo()) {
        }
        EXPECT_EQ(h.project, end);
    }
}

} // namespace
} // namespace orvella
