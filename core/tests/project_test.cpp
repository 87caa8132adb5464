/*
 * Pins down how a project behaves in memory: what a new one holds, how ids are handed out, what
 * counts as equal, which lanes lookups search and when tracks are copied. Copying a Project shares
 * the boxes its tracks live in, and asking for a writable track, clip or insert first gives that
 * project its own box if another copy still holds it. The copy-on-write tests therefore take the
 * snapshot before the edit and then compare both values and boxes.
 */
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella {
namespace {

TEST(Project, CreateGivesTheDefaults) {
    Project p = Project::create("Untitled", 48000);
    EXPECT_EQ(p.name, "Untitled");
    EXPECT_EQ(p.sample_rate, 48000u);
    EXPECT_EQ(p.tempo.tempos(), (std::vector<TempoPoint>{ { 0.0, 120.0 } }));
    EXPECT_EQ(p.tempo.signatures(), (std::vector<TimeSignature>{ { 0, 4, 4 } }));
    EXPECT_TRUE(p.sources.empty() && p.tracks.empty() && p.markers.empty() && p.extensions.empty());
    EXPECT_FALSE(p.loop_range || p.punch_range || p.reference);
    EXPECT_EQ(p.master, Master{});
    EXPECT_EQ(p.master.automation_mode, AutomationMode::Read);
    EXPECT_EQ(p.metronome.gain_db, -6.0f);
    EXPECT_TRUE(p.metronome.accent && p.metronome.compound);
    EXPECT_EQ(p.metronome.subdivision, 1u);
    EXPECT_EQ(p.console, (Console{ ConsoleModel::Clean, 50.0f }));
    EXPECT_EQ(p.next_id, 1u);
    EXPECT_EQ(p.end(), 0u);
}

TEST(Project, AddTrackTakesIdAndPaletteColour) {
    Project p = Project::create("p", 48000);
    for (int i = 0; i < 9; ++i)
        p.add_track("T" + std::to_string(i));
    // The ninth track gets the first colour again, so the palette starts over after eight: 8 mod 8
    // is entry 0.
    EXPECT_EQ(p.tracks[0]->color, (Color{ 86, 156, 214 }));
    EXPECT_EQ(p.tracks[1]->color, (Color{ 214, 157, 86 }));
    EXPECT_EQ(p.tracks[8]->color, (Color{ 86, 156, 214 }));
    // The colour follows the number of tracks, not the id.
    p.next_id = 100;
    p.tracks.resize(2);
    std::uint64_t id = p.add_track("x");
    EXPECT_EQ(id, 100u);
    EXPECT_EQ(p.tracks[2]->color, (Color{ 120, 190, 110 }));
    const Track& t = *p.tracks[2];
    EXPECT_EQ(t.playlist, "Main");
    EXPECT_TRUE(t.master_send);
    EXPECT_EQ(t.height, 1.0f);
    EXPECT_EQ(t.kind, TrackKind::Audio);
    EXPECT_EQ(t.monitor, MonitorMode::Auto);
    EXPECT_FALSE(t.parent || t.vca || t.frozen || t.prepared);
}

// The end is the largest start plus length over the main lanes: 100 + 50 = 150 beats 20 + 50 = 70,
// even though the clip ending at 70 was appended last. The take's 5000 does not count.
TEST(Project, EndCountsOnlyMainLanes) {
    Project p = Project::create("p", 48000);
    std::uint64_t a = p.add_track("a");
    Track* t = p.track_mut(a);
    t->takes.push_back(
        Playlist{ .name = "Take", .clips = { Clip{ .id = 9, .start = 0, .length = 5000 } } });
    EXPECT_EQ(p.end(), 0u);
    t->clips.push_back(Clip{ .id = 10, .start = 100, .length = 50 });
    t->clips.push_back(Clip{ .id = 11, .start = 20, .length = 50 });
    EXPECT_EQ(p.end(), 150u);
}

// Builds a project with one track holding one clip, for equality cases.
Project small_project() {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("a");
    p.sources[5] =
        Source{ .path = "media/a.wav", .channels = 2, .sample_rate = 48000, .frames = 100 };
    p.track_mut(t)->clips.push_back(Clip{ .id = 3, .source = 5, .length = 100 });
    return p;
}

TEST(Project, EqualityComparesEveryField) {
    using Edit = void (*)(Project&);
    struct Case {
        const char* name;
        Edit edit;
        bool equal;
    };
    // Two rows change the stored value and still expect equality: -0.0f equals 0.0f as a float,
    // and paths compare by their parts, so the dot, the doubled separator and the trailing one
    // make no difference.
    const Case cases[] = {
        { "copy", [](Project&) {}, true },
        { "next_id", [](Project& p) { p.next_id++; }, false },
        { "show_automation", [](Project& p) { track_make_mut(p.tracks[0]).show_automation = true; },
          false },
        { "collapsed", [](Project& p) { track_make_mut(p.tracks[0]).collapsed = true; }, false },
        { "negative zero gain", [](Project& p) { track_make_mut(p.tracks[0]).gain_db = -0.0f; },
          true },
        { "path with dot and doubled separator",
          [](Project& p) { p.sources[5].path = "media/.//a.wav/"; }, true },
        { "different path", [](Project& p) { p.sources[5].path = "media/b.wav"; }, false },
        { "tempo", [](Project& p) { p.tempo = TempoMap::constant(3, 4, 120); }, false },
        { "extension kind", [](Project& p) { p.extensions["x"] = JsonValue{ 1.0 }; }, false },
        { "clip fade", [](Project& p) { p.clip_mut(3)->fade_in = 1; }, false },
        { "console amount", [](Project& p) { p.console.amount = 50.5f; }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = small_project();
        // Both sides start with the integer 1, so the extension kind row, which writes 1.0, shows
        // that an integer and a floating number of the same value differ.
        p.extensions["x"] = JsonValue{ 1 };
        Project copy = p;
        c.edit(copy);
        EXPECT_EQ(p == copy, c.equal);
    }
}

// Both projects hold the same box, where comparing pointers alone would report equality. NaN
// differs from itself, so the comparison has to look at the values; the same_box assertion makes
// sure that this is the case being tested.
TEST(Project, NanNeverEqualsEvenInASharedTrack) {
    Project p = small_project();
    track_make_mut(p.tracks[0]).pan = std::nanf("");
    Project copy = p;
    ASSERT_TRUE(copy.tracks[0].same_box(p.tracks[0]));
    EXPECT_NE(p, copy);
}

TEST(Project, RememberedSelfEqualityForgottenOnChange) {
    Project p = small_project();
    EXPECT_EQ(p, p); // the shared box now remembers that it equals itself
    track_make_mut(p.tracks[0]).gain_db = std::nanf(""); // unique box, changed in place
    // Both sides are still the same box, so a remembered result that outlived the edit would give
    // equal here.
    EXPECT_NE(p, p);
    track_make_mut(p.tracks[0]).gain_db = 0.0f;
    EXPECT_EQ(p, p);
    Project copy = p;
    EXPECT_EQ(p, copy);
    track_make_mut(copy.tracks[0]).clips[0].gain_db = std::nanf(""); // shared box, copied first
    EXPECT_NE(p, copy);
    EXPECT_EQ(p, p);
}

TEST(Ids, AllocationSaturates) {
    Project p = Project::create("p", 48000);
    EXPECT_EQ(p.alloc_id(), 1u);
    EXPECT_EQ(p.next_id, 2u);
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // At the top value the counter stays put and the same id comes out twice, where adding 1 would
    // wrap to 0.
    p.next_id = max;
    EXPECT_EQ(p.alloc_id(), max);
    EXPECT_EQ(p.alloc_id(), max);
    EXPECT_EQ(p.next_id, max);
}

TEST(Ids, MaxIdReachesEveryChainAtAnyDepth) {
    EXPECT_EQ(Project::create("p", 48000).max_id(), 0u);
    // The largest id sits two branches down, 20 then 21 then 500, so a search that stops at the
    // first level would miss it and report the marker's 60.
    Insert deep{ .id = 500 };
    Insert container{ .id = 20, .effect = "parallel" };
    container.branches.push_back(
        { .name = "A",
          .inserts = { Insert{ .id = 21,
                               .effect = "parallel",
                               .branches = { Branch{ .name = "B", .inserts = { deep } } } } } });

    using Place = void (*)(Project&, const Insert&);
    const Place places[] = {
        [](Project& p, const Insert& i) { p.track_mut(p.tracks[0]->id)->inserts.push_back(i); },
        [](Project& p, const Insert& i) { p.master.inserts.push_back(i); },
        [](Project& p, const Insert& i) { p.clip_mut(3)->inserts.push_back(i); },
        [](Project& p, const Insert& i) {
            p.track_mut(p.tracks[0]->id)
                ->alternates.push_back(
                    Playlist{ .name = "B", .clips = { Clip{ .id = 4, .inserts = { i } } } });
        },
    };
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(i);
        Project p = small_project();
        p.markers.push_back({ .id = 60 });
        EXPECT_EQ(p.max_id(), 60u);
        places[i](p, container);
        EXPECT_EQ(p.max_id(), 500u);
    }
}

TEST(Lookups, SearchOnlyMainLanes) {
    Project p = small_project();
    std::uint64_t second = p.add_track("b");
    p.track_mut(second)->alternates.push_back(Playlist{
        .name = "Alt", .clips = { Clip{ .id = 77, .inserts = { Insert{ .id = 78 } } } } });
    // Clip id 3 now exists on both tracks. The first track in order wins, and the empty name
    // checked below shows that its clip was the one returned.
    p.track_mut(second)->clips.push_back(Clip{ .id = 3, .name = "same id, later track" });
    EXPECT_EQ(p.clip(77), nullptr);
    EXPECT_EQ(p.clip_mut(77), nullptr);
    EXPECT_EQ(p.track_of_clip(77), std::nullopt);
    EXPECT_TRUE(p.inserts(ChainOwner::clip(77)).empty());
    EXPECT_EQ(p.track_of_clip(3), p.tracks[0]->id);
    EXPECT_EQ(p.clip(3)->name, "");
    EXPECT_TRUE(p.inserts(ChainOwner::track(999)).empty());
    EXPECT_EQ(p.insert(ChainOwner::master(), 1), nullptr);
}

TEST(CopyOnWrite, SnapshotKeepsItsTrack) {
    Project p = small_project();
    p.add_track("b");
    Project snapshot = p;
    ASSERT_TRUE(snapshot.tracks[0].same_box(p.tracks[0]));

    // The snapshot still holds the box, so this call copies track 0 for p alone. Track b is not
    // asked for and stays shared.
    Track& t = track_make_mut(p.tracks[0]);
    t.gain_db = -6.0f;
    EXPECT_EQ(snapshot.tracks[0]->gain_db, 0.0f);
    EXPECT_FALSE(snapshot.tracks[0].same_box(p.tracks[0]));
    EXPECT_TRUE(snapshot.tracks[1].same_box(p.tracks[1]));
    // The entry is now unique: a second call changes it in place.
    EXPECT_EQ(&track_make_mut(p.tracks[0]), &t);

    Project only_gain = snapshot;
    track_make_mut(only_gain.tracks[0]).gain_db = -6.0f;
    EXPECT_EQ(p, only_gain);
}

TEST(CopyOnWrite, NotesOfACopiedTrackStayWithTheSnapshot) {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("m");
    std::uint64_t c = *p.add_midi_clip(t, 0, 100, { Note{ .start = 0, .length = 10, .key = 60 } });
    Project snapshot = p;
    // clip_mut gives p its own track, but the clip in it still points to the same note list.
    // notes_make_mut is a second separation step; writing the note without it would change the
    // snapshot too.
    Clip* clip = p.clip_mut(c);
    ASSERT_TRUE(clip->notes->same_box(*snapshot.clip(c)->notes)); // the track copy shares the list
    notes_make_mut(*clip->notes)[0].key = 64;
    EXPECT_EQ((*snapshot.clip(c)->notes)->at(0).key, 60);
    EXPECT_EQ((*p.clip(c)->notes)->at(0).key, 64);
}

// The track is made unique before its chain is searched, so a miss returns null and still ends the
// sharing.
TEST(CopyOnWrite, InsertMutCopiesTheTrackEvenWhenNotFound) {
    Project p = small_project();
    p.track_mut(p.tracks[0]->id)->inserts.push_back(Insert{ .id = 9, .effect = "eq" });
    Project snapshot = p;
    EXPECT_EQ(p.insert_mut(ChainOwner::track(p.tracks[0]->id), 12345), nullptr);
    EXPECT_FALSE(p.tracks[0].same_box(snapshot.tracks[0]));
    EXPECT_EQ(p.insert_mut(ChainOwner::track(999), 9), nullptr);

    // A fresh copy makes the box shared again; without it the bypass edit would happen in place,
    // with no second owner to compare against.
    Project s2 = p;
    p.insert_mut(ChainOwner::track(p.tracks[0]->id), 9)->bypass = true;
    EXPECT_FALSE(s2.insert(ChainOwner::track(p.tracks[0]->id), 9)->bypass);
    EXPECT_TRUE(p.insert(ChainOwner::track(p.tracks[0]->id), 9)->bypass);
}

} // namespace
} // namespace orvella
