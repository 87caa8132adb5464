/*
 * Checks two clean-up passes over a Project: one moves MIDI content that begins before the
 * timeline, the other gives repeated insert ids new numbers. Tracks sit in shared boxes that are
 * copied on write, so a Project copied beforehand keeps the old state. The tests use such copies
 * in two ways: equality shows that no value changed, and same_box shows that a pass did not even
 * ask for write access. The last test runs both passes again after an edit, since they remember
 * what they have already looked at.
 */
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

// The clip must have notes: both the optional and the shared list are dereferenced without a
// check.
std::vector<std::uint64_t> note_starts(const Clip& c) {
    std::vector<std::uint64_t> out;
    for (const auto& n : **c.notes)
        out.push_back(n.start);
    return out;
}

TEST(NormalizeMidiClips, MovesTheOriginToTheTimelineStart) {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("m");
    // The content begins at start minus offset, 1000 - 1500 = -500. Moving it to 0 takes 500 off
    // the offset and off every time: the note at 200 is dropped, 500 becomes 0 and 900 becomes
    // 400. The control points test the edge, where 499 goes and 500 stays as 0.
    Clip midi{ .id = 10,
               .start = 1000,
               .offset = 1500,
               .length = 2000,
               .controls = Shared<ControlList>(
                   { ControlPoint{ .time = 499 }, ControlPoint{ .time = 500 } }),
               .notes = Shared<NoteList>(
                   { Note{ .start = 200 }, Note{ .start = 500 }, Note{ .start = 900 } }) };
    // This clip lies in a take and has no notes. Its offset still has to drop from 20 to 10.
    Clip empty{ .id = 11, .start = 10, .offset = 20, .notes = Shared<NoteList>() };
    Track& track = *p.track_mut(t);
    track.clips = { midi };
    track.takes = { Playlist{ .name = "T", .clips = { empty } } };
    Project snapshot = p;

    p.normalize_midi_clips();
    const Clip& c = p.track(t)->clips[0];
    EXPECT_EQ(c.offset, 1000u);
    EXPECT_EQ(note_starts(c),
              (std::vector<std::uint64_t>{ 0, 400 })); // still heard at 1000 and 1400
    ASSERT_EQ((*c.controls)->size(), 1u);
    EXPECT_EQ((*c.controls)->at(0).time, 0u);
    const Clip& e = p.track(t)->takes[0].clips[0];
    EXPECT_EQ(e.offset, 10u);
    EXPECT_TRUE((*e.notes)->empty());
    // The snapshot keeps the old content.
    EXPECT_EQ(note_starts(snapshot.track(t)->clips[0]),
              (std::vector<std::uint64_t>{ 200, 500, 900 }));
}

TEST(NormalizeMidiClips, LeavesNormalTracksUncopied) {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("m");
    // With start equal to offset the content begins exactly at 0, which needs no change. The
    // second clip would begin at -5000, but it has no notes.
    p.track_mut(t)->clips = {
        Clip{ .id = 1, .start = 100, .offset = 100, .notes = Shared<NoteList>() },
        Clip{ .id = 2, .start = 0, .offset = 5000, .length = 10 }
    }; // audio: untouched
    Project snapshot = p;
    p.normalize_midi_clips();
    p.dedupe_insert_ids();
    // Equality alone would miss a needless copy. The snapshot shares the box, so any write access
    // would have separated the two.
    EXPECT_TRUE(p.tracks[0].same_box(snapshot.tracks[0]));
    EXPECT_EQ(p, snapshot);
}

TEST(DedupeInsertIds, RenumbersLaterCopiesAndRetargetsTheirLanes) {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("a");
    Clip clip{ .id = 2,
               .length = 100,
               .inserts = { Insert{ .id = 7 } },
               .automation = {
                   AutomationLane{ .target = AutomationTarget::param_of(7, "gain") } } };
    p.track_mut(t)->clips = { clip, clip };
    // The clips get different ids so that insert 7 is the only repeated one.
    p.track_mut(t)->clips[1].id = 3;
    p.next_id = 20;
    p.dedupe_insert_ids();
    const Track& track = *p.track(t);
    EXPECT_EQ(track.clips[0].inserts[0].id, 7u);
    EXPECT_EQ(track.clips[0].automation[0].target.id, 7u);
    // The first holder keeps 7 and the later copy takes next_id. The lane in the same clip has to
    // follow, or it would control the insert of the first clip.
    EXPECT_EQ(track.clips[1].inserts[0].id, 20u);
    EXPECT_EQ(track.clips[1].automation[0].target.id, 20u);
    EXPECT_EQ(p.next_id, 21u);
}

TEST(DedupeInsertIds, CollisionsWithTrackAndMasterChains) {
    Project p = Project::create("p", 48000);
    std::uint64_t a = p.add_track("a");
    std::uint64_t b = p.add_track("b");
    p.master.inserts = { Insert{ .id = 5 } };
    // Track chains repeating an id are never renumbered.
    p.track_mut(a)->inserts = { Insert{ .id = 8 }, Insert{ .id = 8 } };
    Insert nested{ .id = 9, .effect = "parallel" };
    // The collision is hidden one level down: the insert in the branch repeats id 5 of the master
    // chain. Only that one becomes 40, while the enclosing insert 9 is unique and stays.
    nested.branches.push_back({ .name = "A", .inserts = { Insert{ .id = 5 } } });
    p.track_mut(b)->clips = { Clip{ .id = 3, .inserts = { nested } } };
    p.next_id = 40;
    Project untouched_a = p;
    p.dedupe_insert_ids();
    EXPECT_EQ(p.track(b)->clips[0].inserts[0].id, 9u);
    EXPECT_EQ(p.track(b)->clips[0].inserts[0].branches[0].inserts[0].id, 40u);
    EXPECT_EQ(p.track(a)->inserts[1].id, 8u);
    EXPECT_TRUE(p.tracks[0].same_box(untouched_a.tracks[0]));
    EXPECT_EQ(p.next_id, 41u);
}

TEST(DedupeInsertIds, NothingToDoChangesNothing) {
    Project p = Project::create("p", 48000);
    std::uint64_t a = p.add_track("a");
    p.track_mut(a)->inserts = { Insert{ .id = 8 }, Insert{ .id = 8 } };
    Project snapshot = p;
    p.dedupe_insert_ids();
    EXPECT_EQ(p, snapshot);
    EXPECT_TRUE(p.tracks[0].same_box(snapshot.tracks[0]));
}

// The passes remember what they found in a track box; an edit of the track
// (a new box, or the same box made mutable) must be looked at again.
TEST(NormalizePasses, AnEditAfterAPassIsStillNormalised) {
    // Set by each call of the lambda below, which captures it by reference, so it always names the
    // track of the latest project.
    std::uint64_t a = 0;
    const auto normalised = [&] {
        Project p = Project::create("p", 48000);
        a = p.add_track("a");
        const std::uint64_t b = p.add_track("b");
        p.track_mut(a)->clips = { Clip{ .id = 10, .start = 100, .offset = 100, .notes = Shared<NoteList>() } };
        p.track_mut(b)->inserts = { Insert{ .id = 30 } };
        p.normalize_midi_clips();
        p.dedupe_insert_ids();
        return p;
    };
    // An edit reaches the box in two ways. While a snapshot shares it, the write creates a new box
    // at another address; otherwise the same box changes in place, and its address says nothing
    // about the edit.
    for (const bool snapshot_held : { true, false }) {
        SCOPED_TRACE(snapshot_held ? "shared box, copied on write" : "unique box, changed in place");
        Project q = normalised();
        std::optional<Project> snapshot;
        if (snapshot_held)
            snapshot = q;
        const Track* before = &*q.tracks[0];
        q.track_mut(a)->clips[0].offset = 300; // MIDI content now starts before the timeline
        q.track_mut(a)->clips[0].inserts = { Insert{ .id = 30 } }; // a clip effect reusing a track's id
        EXPECT_EQ(&*q.tracks[0] == before, !snapshot_held);
        q.normalize_midi_clips();
        q.dedupe_insert_ids();
        // The content began at 100 - 300 = -200, so the offset goes back to 100. Id 30 belongs to
        // the insert of track b, so the clip effect must get another one.
        EXPECT_EQ(q.track(a)->clips[0].offset, 100u);
        EXPECT_NE(q.track(a)->clips[0].inserts[0].id, 30u);
    }
}

} // namespace
} // namespace orvella
