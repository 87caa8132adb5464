// Duplicating tracks, print tracks and markers.
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orvella {
namespace {

using Ids = std::vector<std::uint64_t>;

// Ids in the project's track order, so a comparison checks where a new track was placed as well as
// that it exists.
Ids track_ids(const Project& p) {
    Ids out;
    for (const auto& t : p.tracks)
        out.push_back(t->id);
    return out;
}

// The ids of a track and of its clips, their effects and its inserts.
std::multiset<std::uint64_t> ids_of(const Track& t) {
    // A multiset keeps repeated ids, which a set would hide.
    std::multiset<std::uint64_t> ids{ t.id };
    t.for_each_clip([&](const Clip& c) {
        ids.insert(c.id);
        for_each_insert(c.inserts, [&](const Insert& i) { ids.insert(i.id); });
    });
    for_each_insert(t.inserts, [&](const Insert& i) { ids.insert(i.id); });
    return ids;
}

// The copy is compared id by id, because automation lanes name inserts by id: a lane that kept its
// old id would go on pointing at the original track's effect.
TEST(DuplicateTrack, CopiesWithFreshIdsAndRepointedLanes) {
    Project p = Project::create("p", 48000);
    std::uint64_t bass = p.add_track("Bass");
    std::uint64_t after = p.add_track("Keys");
    ChainOwner owner = ChainOwner::track(bass);
    std::uint64_t eq = *p.add_insert(owner, "eq", {});
    std::uint64_t chain = *p.add_parallel_chain(owner, 1);
    std::uint64_t deep = *p.add_insert(owner, "delay", {});
    // The delay is moved into the second branch of the parallel chain, so that the renumbering has
    // to reach a nested insert too.
    p.move_insert(owner, deep, 0, std::pair{ chain, std::size_t{ 1 } });
    p.sources[500] = Source{ .path = "a.wav", .channels = 1, .sample_rate = 48000, .frames = 100 };
    std::uint64_t clip = *p.add_audio_clip(bass, 500, 0);
    std::uint64_t clip_fx = *p.add_insert(ChainOwner::clip(clip), "eq", {});
    Track& t = *p.track_mut(bass);
    // The same clip stands in the current lane, an alternate and a take. In the copy these three
    // must get separate ids.
    t.alternates.push_back(Playlist{ .name = "Alt", .clips = { t.clips[0] } });
    t.takes.push_back(Playlist{ .name = "Take 1", .clips = { t.clips[0] } });
    // Solo and arm are expected to be off in the copy, while mute carries over.
    t.solo = true;
    t.armed = true;
    t.mute = true;
    t.sends.push_back(TrackSend{ .target = after });
    // The lanes cover four cases: an insert at the top level, a nested one, an id that belongs to
    // no insert here, and a send.
    t.automation = { AutomationLane{ .target = AutomationTarget::param_of(eq, "gain") },
                     AutomationLane{ .target = AutomationTarget::param_of(deep, "mix") },
                     AutomationLane{ .target = AutomationTarget::param_of(4242, "x") },
                     AutomationLane{ .target = AutomationTarget::send(after) } };
    p.groups.push_back(TrackGroup{ .name = "g", .tracks = { bass } });

    // Read before the call, so that the expected ids can be written as distances from it.
    const std::uint64_t next = p.next_id;
    auto copy_id = p.duplicate_track(bass);
    // An empty result also fails this comparison, which makes the dereferences below valid.
    ASSERT_EQ(copy_id, next);
    EXPECT_EQ(track_ids(p), (Ids{ bass, *copy_id, after }));
    const Track& copy = *p.track(*copy_id);
    EXPECT_EQ(copy.name, "Bass (copy)");
    EXPECT_FALSE(copy.solo);
    EXPECT_FALSE(copy.armed);
    EXPECT_TRUE(copy.mute);
    EXPECT_EQ(copy.sends, p.track(bass)->sends);
    // Ids in order: track, current lane, playlists, takes, inserts in pre-order.
    EXPECT_EQ(copy.clips[0].id, next + 1);
    EXPECT_EQ(copy.alternates[0].clips[0].id, next + 2);
    EXPECT_EQ(copy.takes[0].clips[0].id, next + 3);
    ASSERT_EQ(copy.inserts.size(), 2u);
    // Pre-order puts the chain at `next + 5`, ahead of the delay inside it at `next + 6`.
    EXPECT_EQ(copy.inserts[0].id, next + 4);
    EXPECT_EQ(copy.inserts[1].id, next + 5);
    EXPECT_EQ(copy.inserts[1].branches[1].inserts[0].id, next + 6);
    EXPECT_EQ(copy.clips[0].inserts[0].id, clip_fx); // left for the normalisation pass
    EXPECT_EQ(copy.automation[0].target, AutomationTarget::param_of(next + 4, "gain"));
    EXPECT_EQ(copy.automation[1].target, AutomationTarget::param_of(next + 6, "mix"));
    // Ids that were not renumbered stay as they are. That holds for the unknown 4242 and for the
    // send, whose target is another track that was not copied.
    EXPECT_EQ(copy.automation[2].target, AutomationTarget::param_of(4242, "x"));
    EXPECT_EQ(copy.automation[3].target, AutomationTarget::send(after));
    // Duplicating a group member does not add the copy to the group.
    EXPECT_EQ(p.groups[0].tracks, Ids{ bass });

    // The original's lanes share clips (and so clip effects); the copy shares
    // nothing with it once the normalisation has renumbered the effects.
    p.dedupe_insert_ids();
    // Collected over the whole project, so an id shared by two tracks counts twice.
    std::multiset<std::uint64_t> ids;
    for (const auto& track : p.tracks)
        ids.merge(ids_of(*track));
    // The clip effect's first id is left out of this check; the copy's other ids must occur once
    // in the project.
    for (std::uint64_t id : ids_of(*p.track(*copy_id)))
        if (id != clip_fx) {
            EXPECT_EQ(ids.count(id), 1u) << id;
        }

    // An unknown track gives no id and uses none up, since the comparison covers the whole
    // project.
    Project before = p;
    EXPECT_EQ(p.duplicate_track(999), std::nullopt);
    EXPECT_EQ(p, before);
}

// The bus stands directly before its members, so a copy placed right after it would come between
// them. It goes behind `b`, the last member, instead. The members stay routed to the original and
// the copy has no parent.
TEST(DuplicateTrack, BusCopyGoesAfterItsMembers) {
    Project p = Project::create("p", 48000);
    std::uint64_t a = p.add_track("a");
    std::uint64_t b = p.add_track("b");
    std::uint64_t other = p.add_track("other");
    std::uint64_t bus = p.route_to_new_bus({ a, b }, "Bus").value();
    ASSERT_EQ(track_ids(p), (Ids{ bus, a, b, other }));
    auto copy = p.duplicate_track(bus);
    EXPECT_EQ(track_ids(p), (Ids{ bus, a, b, *copy, other }));
    EXPECT_EQ(p.track(a)->parent, bus);
    EXPECT_EQ(p.track(*copy)->parent, std::nullopt);
}

// The print track is placed right after its source and takes over its colour, stereo setting and
// master send. The last argument is expected back as its mute state.
TEST(PrintTrack, MadeOnceAndGroupedWithItsSource) {
    Project p = Project::create("p", 48000);
    std::uint64_t src = p.add_track("Guitar");
    std::uint64_t next = p.add_track("Next");
    Track& s = *p.track_mut(src);
    s.color = { 1, 2, 3 };
    s.stereo = true;
    s.master_send = false;
    auto print = p.ensure_print_track(src, "Guitar (print)", true);
    EXPECT_EQ(track_ids(p), (Ids{ src, print, next }));
    const Track& t = *p.track(print);
    EXPECT_EQ(t.name, "Guitar (print)");
    EXPECT_EQ(t.color, (Color{ 1, 2, 3 }));
    EXPECT_TRUE(t.stereo);
    EXPECT_FALSE(t.master_send);
    EXPECT_TRUE(t.mute);
    EXPECT_EQ(t.printed_from, src);
    ASSERT_EQ(p.groups.size(), 1u);
    // The new group takes the source's name and colour and links only edits; the other properties
    // stay at their defaults.
    EXPECT_EQ(p.groups[0],
              (TrackGroup{ .name = "Guitar", .color = { 1, 2, 3 }, .tracks = { src, print },
                           .active = true, .edit = true }));

    Project before = p;
    // A second call finds the existing print track and returns it. The new name and mute value are
    // ignored, as the unchanged project shows.
    EXPECT_EQ(p.ensure_print_track(src, "again", false), print);
    EXPECT_EQ(p, before);
    // For an unknown source the given id itself comes back and nothing is added, so the result
    // alone does not prove that a track exists.
    EXPECT_EQ(p.ensure_print_track(999, "none", false), 999u);
    EXPECT_EQ(p, before);

    // A source already in a group gets no new one.
    std::uint64_t second = p.add_track("Bass");
    p.groups[0].tracks.push_back(second);
    p.ensure_print_track(second, "Bass (print)", false);
    EXPECT_EQ(p.groups.size(), 1u);
    // The three are the source, its print track and `second`. The print track just made for
    // `second` does not join the group.
    EXPECT_EQ(p.groups[0].tracks.size(), 3u);
}

// A new name uses the number of markers plus one, whatever the existing names say: with three
// markers the next is "Marker 4", even beside a "Marker 9".
TEST(Markers, NamedByCountAndOrderedByPositionThenId) {
    Project p = Project::create("p", 48000);
    p.markers = { Marker{ 1, 100, "Intro" }, Marker{ 2, 200, "Marker 9" }, Marker{ 3, 500, "" } };
    p.next_id = 10;
    std::uint64_t m = p.add_marker(200);
    std::uint64_t early = p.add_marker(0);
    ASSERT_EQ(p.markers.size(), 5u);
    EXPECT_EQ(p.markers[0], (Marker{ early, 0, "Marker 5" }));
    // Two markers share position 200, and the lower id, 2, comes before the new one.
    EXPECT_EQ(p.markers[3], (Marker{ m, 200, "Marker 4" }));
    EXPECT_EQ(p.markers[2].id, 2u);

    // A repeated id is set up on purpose: removing 2 must take out both markers that carry it,
    // while removing the unknown 77 changes nothing.
    p.markers.push_back(Marker{ 2, 900, "again" });
    Project before = p;
    p.remove_marker(77);
    EXPECT_EQ(p, before);
    p.remove_marker(2);
    std::vector<std::uint64_t> left;
    for (const auto& marker : p.markers)
        left.push_back(marker.id);
    EXPECT_EQ(left, (Ids{ early, 1, m, 3 }));
}

} // namespace
} // namespace orvella
