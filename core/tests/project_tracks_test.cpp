/*
 * Tests the edits that add audio and MIDI clips, remove tracks and prune sources, with attention
 * to what is left behind when one is refused. The add calls return the new clip's id or nothing,
 * and an id may be spent even when no clip results. Removal is checked on RoutedProject, which
 * points at one bus from many places at once, and a snapshot taken beforehand shows which tracks
 * kept their boxes.
 */
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

std::vector<std::uint64_t> lane_ids(const Project& p, std::uint64_t track) {
    std::vector<std::uint64_t> ids;
    for (const auto& c : p.track(track)->clips)
        ids.push_back(c.id);
    return ids;
}

TEST(AddAudioClip, LengthAndNameFromTheSource) {
    struct Case {
        const char* path;
        std::uint32_t rate;
        std::uint64_t frames;
        const char* name;
        std::uint64_t length;
    };
    // Lengths are frames times the project rate over the source rate: 44100 frames at 44100 become
    // 48000, and 3 frames at 96000 become 1.5, then 2. A source rate of 0 leaves the frame count
    // as it is. The name is the last path part without its extension, a leading dot does not start
    // one, and a byte that is not UTF-8 becomes U+FFFD.
    const Case cases[] = {
        { "/x/take.01.wav", 44100, 44100, "take.01", 48000 },
        { "/x/.wav", 0, 44100, ".wav", 44100 },
        { "/", 48000, 10, "", 10 },
        { "a/..", 48000, 10, "..", 10 },
        { "/x/bad\xff.wav", 96000, 3, "bad\xEF\xBF\xBD", 2 }, // 1.5 rounds away from zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Project p = Project::create("p", 48000);
        std::uint64_t t = p.add_track("a");
        p.sources[50] =
            Source{ .path = c.path, .channels = 1, .sample_rate = c.rate, .frames = c.frames };
        p.next_id = 60;
        auto id = p.add_audio_clip(t, 50, 7);
        ASSERT_EQ(id, 60u);
        const Clip& clip = *p.clip(60);
        EXPECT_EQ(clip.name, c.name);
        EXPECT_EQ(clip.length, c.length);
        EXPECT_EQ(clip.start, 7u);
        EXPECT_EQ(clip.source, 50u);
        EXPECT_FALSE(clip.is_midi());
        EXPECT_EQ(clip.stretch, 1.0);
    }
}

TEST(AddAudioClip, RefusalsAndLaneOrder) {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("a");
    p.sources[1] = Source{ .path = "a.wav", .sample_rate = 48000, .frames = 10 };
    Project before = p;
    // The source is looked up before an id is allocated, and the track after it. That order is why
    // the first refusal leaves the project equal to before and the second one moves next_id on.
    EXPECT_EQ(p.add_audio_clip(t, 99, 0), std::nullopt);
    EXPECT_EQ(p, before); // unknown source: nothing at all

    EXPECT_EQ(p.add_audio_clip(999, 1, 0), std::nullopt);
    EXPECT_EQ(p.next_id, before.next_id + 1); // the id was used up
    EXPECT_NE(p, before);

    auto late = p.add_audio_clip(t, 1, 500);
    auto early = p.add_audio_clip(t, 1, 0);
    EXPECT_EQ(lane_ids(p, t), (std::vector<std::uint64_t>{ *late, *early })); // not sorted
}

TEST(AddMidiClip, AllocatesFirstAndSortsTheLane) {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("Keys");
    std::uint64_t at100 = *p.add_midi_clip(t, 100, 10, {});
    std::uint64_t at0 = *p.add_midi_clip(t, 0, 0, {});
    // Two clips start at 0 here, and the newer one lands behind the older, so equal starts keep
    // their order of arrival. Sorting applies to the lane, not to the notes.
    std::uint64_t fresh = *p.add_midi_clip(t, 0, 5, { Note{ .key = 1 }, Note{ .key = 0 } });
    EXPECT_EQ(lane_ids(p, t), (std::vector<std::uint64_t>{ at0, fresh, at100 }));
    // A requested length of 0 is raised to 1.
    EXPECT_EQ(p.clip(at0)->length, 1u);
    const Clip& c = *p.clip(fresh);
    EXPECT_EQ(c.name, "Keys");
    EXPECT_EQ(c.source, 0u);
    ASSERT_TRUE(c.is_midi());
    EXPECT_EQ((*c.notes)->at(0).key, 1); // kept in the given order
    std::uint64_t next = p.next_id;
    EXPECT_EQ(p.add_midi_clip(999, 0, 5, {}), std::nullopt);
    EXPECT_EQ(p.next_id, next + 1);
}

// Tracks: bus A (into bus B), bus B (to master), member M (into A, VCA V,
// send to A, send lane to A), V, S whose nested insert sidechains from A.
struct RoutedProject {
    Project p = Project::create("p", 48000);
    std::uint64_t a, b, m, v, s;
    RoutedProject() {
        a = p.add_track("A");
        b = p.add_track("B");
        m = p.add_track("M");
        v = p.add_track("V");
        s = p.add_track("S");
        p.track_mut(a)->parent = b;
        Track& mt = *p.track_mut(m);
        mt.parent = a;
        mt.vca = v;
        // The send and the automation lane that target A each have a neighbour that does not,
        // which has to survive the removal.
        mt.sends = { { .target = a }, { .target = b } };
        mt.automation = { { .target = AutomationTarget::send(a) },
                          { .target = AutomationTarget::gain() } };
        Insert container{ .id = 100, .effect = "parallel" };
        container.branches.push_back(
            { .name = "A", .inserts = { Insert{ .id = 101, .sidechain = a } } });
        p.track_mut(s)->inserts.push_back(container);
        p.track_mut(s)->clips.push_back(
            Clip{ .id = 102, .inserts = { Insert{ .id = 103, .sidechain = a } } });
        p.master.inserts.push_back(Insert{ .id = 104, .sidechain = a });
        // Two bindings refer to A, one by its track and one by its target; the third, with
        // controller 7, is the one that stays.
        p.midi_map = { { .track = a },
                       { .target = AutomationTarget::send(a) },
                       { .controller = 7, .track = m } };
        p.groups = { { .name = "only A", .tracks = { a } },
                     { .name = "A and M", .tracks = { a, m } } };
    }
};

TEST(RemoveTrack, RepairsEveryReference) {
    RoutedProject r;
    Project snapshot = r.p;
    ASSERT_TRUE(r.p.remove_track(r.a));
    const Project& p = r.p;
    EXPECT_EQ(p.track(r.a), nullptr);
    EXPECT_EQ(p.track(r.m)->parent, r.b); // rerouted where the bus went
    EXPECT_EQ(p.track(r.m)->vca, r.v);
    EXPECT_EQ(p.track(r.m)->sends, (std::vector<TrackSend>{ { .target = r.b } }));
    ASSERT_EQ(p.track(r.m)->automation.size(), 1u);
    EXPECT_EQ(p.track(r.m)->automation[0].target, AutomationTarget::gain());
    // Clearing reaches an insert inside a parallel branch, not just the top of the chain.
    EXPECT_EQ(p.track(r.s)->inserts[0].branches[0].inserts[0].sidechain, std::nullopt);
    EXPECT_EQ(p.track(r.s)->clips[0].inserts[0].sidechain, r.a); // clip effects are not visited
    EXPECT_EQ(p.master.inserts[0].sidechain, std::nullopt);
    ASSERT_EQ(p.midi_map.size(), 1u);
    EXPECT_EQ(p.midi_map[0].controller, 7);
    ASSERT_EQ(p.groups.size(), 2u); // an emptied group stays
    EXPECT_TRUE(p.groups[0].tracks.empty());
    EXPECT_EQ(p.groups[1].tracks, (std::vector<std::uint64_t>{ r.m }));
    // Untouched tracks keep their boxes; the snapshot keeps its version.
    EXPECT_TRUE(p.tracks[0].same_box(snapshot.tracks[1]));
    EXPECT_EQ(snapshot.track(r.m)->parent, r.a);

    EXPECT_FALSE(r.p.remove_track(r.a));
}

// Removing a bus hands its own parent to its members, and B has none, so A ends up without one.
// M's VCA link is likewise empty once V is gone.
TEST(RemoveTrack, BusToMasterLeavesMembersWithoutParent) {
    RoutedProject r;
    r.p.remove_track(r.b);
    EXPECT_EQ(r.p.track(r.a)->parent, std::nullopt);
    r.p.remove_track(r.v);
    EXPECT_EQ(r.p.track(r.m)->vca, std::nullopt);
}

TEST(PruneSources, KeepsWhatAnyLaneOrFreezeUses) {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("a");
    for (std::uint64_t id : { 1, 2, 3, 4, 5 })
        p.sources[id] = Source{ .path = "x.wav" };
    Track& track = *p.track_mut(t);
    track.clips.push_back(Clip{ .id = 10, .source = 1 });
    track.takes.push_back({ .name = "T", .clips = { Clip{ .id = 11, .source = 2 } } });
    track.frozen = Frozen{ .source = 3 };
    // An empty note list still makes this a MIDI clip, so its source 4 does not count as used.
    // Source 5 is not referred to at all, and both are dropped.
    track.clips.push_back(Clip{ .id = 12, .source = 4, .notes = Shared<NoteList>() });
    p.prune_sources();
    std::vector<std::uint64_t> kept;
    for (const auto& [id, s] : p.sources)
        kept.push_back(id);
    EXPECT_EQ(kept, (std::vector<std::uint64_t>{ 1, 2, 3 }));
}

} // namespace
} // namespace orvella
