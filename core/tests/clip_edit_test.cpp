/*
 * Checks the clip edits of Project: moving, duplicating, splitting, trimming, stretching,
 * slipping, healing and carving. The Lanes fixture builds a small project and places clips
 * directly in a lane; a test then runs an edit and compares the start and end of what is left,
 * together with ids, offsets and fades. Times are in samples of the 48 kHz project. Several tests
 * copy the fixture before an edit, so that two outcomes can be compared from one starting state
 * with the same ids.
 */
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace orvella {
namespace {

using Span = std::tuple<std::uint64_t, std::uint64_t>; // start, end

// A project with audio tracks whose main lanes hold clips of one long source.
struct Lanes {
    Project p = Project::create("p", 48000);
    std::vector<std::uint64_t> tracks;

    // The source has the project's rate, so its frames and project samples count alike. Setting
    // next_id to 1000 keeps later ids clear of source id 900.
    explicit Lanes(std::size_t count = 1) {
        p.sources[900] =
            Source{ .path = "a.wav", .channels = 1, .sample_rate = 48000, .frames = 1'000'000 };
        p.next_id = 1000;
        for (std::size_t i = 0; i < count; ++i)
            tracks.push_back(p.add_track("t"));
    }
    // Appends without carving, crossfading or sorting, so a test can set up overlaps that an edit
    // would have resolved. The track argument is an index into tracks, not a track id.
    std::uint64_t clip(std::size_t track, std::uint64_t start, std::uint64_t length,
                       std::uint64_t offset = 0) {
        std::uint64_t id = p.alloc_id();
        Track& t = *p.track_mut(tracks[track]);
        t.clips.push_back(
            Clip{ .id = id, .source = 900, .start = start, .offset = offset, .length = length });
        return id;
    }
    // Keeps the order of the lane instead of sorting, so comparing spans also checks the order in
    // which an edit leaves the clips.
    std::vector<Span> spans(std::size_t track) const {
        std::vector<Span> out;
        for (const auto& c : p.track(tracks[track])->clips)
            out.emplace_back(c.start, c.end());
        return out;
    }
    // The id must name a clip that is present, since the lookup result is dereferenced unchecked.
    const Clip& at(std::uint64_t id) const { return *p.clip(id); }
};

TEST(MoveClips, ClampsTimeAndTracks) {
    Lanes l(3);
    track_make_mut(l.p.tracks[2]).kind = TrackKind::Bus;
    std::uint64_t a = l.clip(0, 5000, 100);
    l.p.move_clips({ a }, -5100, 0);
    EXPECT_EQ(l.at(a).start, 0u);
    l.p.move_clips({ a }, 10, 7); // past the last track, which is a bus: stays, but moves in time
    EXPECT_EQ(l.p.track_of_clip(a), l.tracks[0]);
    EXPECT_EQ(l.at(a).start, 10u);
    l.p.move_clips({ a }, 0, 1);
    EXPECT_EQ(l.p.track_of_clip(a), l.tracks[1]);
    l.p.move_clips({ a }, 0, -9);
    EXPECT_EQ(l.p.track_of_clip(a), l.tracks[0]);
    // The lowest 64-bit value has no positive counterpart, so negating it would overflow. It must
    // simply clamp to the first track while the time shift still applies: 10 + 5 = 15.
    l.p.move_clips({ a }, 5, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(l.at(a).start, 15u);
}

TEST(MoveClips, CarvesWhatTheMovedClipCovers) {
    Lanes l;
    std::uint64_t y = l.clip(0, 0, 5000);
    std::uint64_t x = l.clip(0, 10000, 1000);
    l.p.track_mut(l.tracks[0])->clips[0].fade_out = 300;
    // X lands on 1000..2000, wholly inside Y, and cuts it in two. The left piece keeps Y's id; the
    // right one starts at 2000 with offset 2000, so its material stays where it was. Y's fade-out
    // belongs to its end and goes with the right piece, and the new inner edges get no fades.
    l.p.move_clips({ x }, -9000, 0);
    EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 0, 1000 }, { 1000, 2000 }, { 2000, 5000 } }));
    EXPECT_EQ(l.at(y).fade_out, 0u);
    const Clip& right = l.p.track(l.tracks[0])->clips[2];
    EXPECT_GE(right.id, 1002u); // a fresh id
    EXPECT_EQ(right.offset, 2000u);
    EXPECT_EQ(right.fade_in, 0u);
    EXPECT_EQ(right.fade_out, 300u);
    // Exactly one id was used up, the one for the right piece.
    EXPECT_EQ(l.p.next_id, right.id + 1);
}

TEST(MoveClips, PartialOverlapGetsACrossfadeAndMovingApartClearsIt) {
    Lanes l;
    std::uint64_t y = l.clip(0, 0, 1500);
    std::uint64_t x = l.clip(0, 3000, 1000);
    // X now covers only the end of Y, so nothing is trimmed: the overlap 1000..1500 becomes a
    // crossfade of 500 samples, held as Y's fade-out and X's fade-in.
    l.p.move_clips({ x }, -2000, 0);
    EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 0, 1500 }, { 1000, 2000 } }));
    EXPECT_EQ(l.at(y).fade_out, 500u);
    EXPECT_EQ(l.at(x).fade_in, 500u);

    l.p.move_clips({ x }, 100, 0); // still overlapping: the crossfade follows
    EXPECT_EQ(l.at(y).fade_out, 400u);
    EXPECT_EQ(l.at(x).fade_in, 400u);

    // Moved together, Y stops at 0 while X goes on: X now lies inside Y, the
    // pair is broken and both crossfade fades go back to 0.
    l.p.move_clips({ y, x }, -1100, 0);
    EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 0, 1500 }, { 0, 1000 } }));
    EXPECT_EQ(l.at(y).fade_out, 0u);
    EXPECT_EQ(l.at(x).fade_in, 0u);
}

TEST(MoveClips, MovingOneClipAwayClearsTheCrossfadeOfBoth) {
    struct Case {
        const char* name;
        std::int64_t time_shift, track_shift;
        bool user_fade; // Y's fade-out changed to another length than the crossfade
    };
    // In the row without a time shift X still covers 1000..2000, so the change of track alone must
    // break the pair.
    const Case cases[] = {
        { "later on the same track", 5000, 0, false },
        { "to the next track and later", 7000, 1, false },
        { "to the next track", 0, 1, false },
        { "a fade the user set stays", 5000, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lanes l(2);
        std::uint64_t y = l.clip(0, 0, 1500);
        std::uint64_t x = l.clip(0, 3000, 1000);
        l.p.move_clips({ x }, -2000, 0); // X 1000..2000: crossfaded with Y over 500 samples
        ASSERT_EQ(l.at(x).fade_in, 500u);
        // A fade counts as part of the crossfade only while its length equals the overlap. At 250
        // against 500 it is the user's own and must survive the move.
        if (c.user_fade)
            l.p.clip_mut(y)->fade_out = 250;
        l.p.move_clips({ x }, c.time_shift, c.track_shift);
        EXPECT_EQ(l.at(y).fade_out, c.user_fade ? 250u : 0u);
        EXPECT_EQ(l.at(x).fade_in, 0u);
    }
}

TEST(RefreshCrossfades, ClearsOnlyTheFadesOfBrokenPairs) {
    for (bool user_fade : { false, true }) {
        SCOPED_TRACE(user_fade);
        Lanes l;
        std::uint64_t y = l.clip(0, 0, 1500);
        std::uint64_t x = l.clip(0, 3000, 1000);
        l.p.move_clips({ x }, -2000, 0);
        if (user_fade)
            l.p.clip_mut(y)->fade_out = 250; // another length than the crossfade: the user's own
        // The copies must be taken before the start is changed: afterwards the project no longer
        // shows that the two clips overlapped by 500 samples. Y is in the copies although only X
        // is passed as changed, and its fade is cleared too.
        const std::vector<Clip> earlier = l.p.clone_clips({ y, x });
        l.p.clip_mut(x)->start = 9000;
        l.p.refresh_crossfades({ x }, earlier);
        EXPECT_EQ(l.at(y).fade_out, user_fade ? 250u : 0u);
        EXPECT_EQ(l.at(x).fade_in, 0u);
        EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 0, 1500 }, { 9000, 10000 } }));
    }
}

TEST(DuplicateClips, LandRightAfterTheSelection) {
    Lanes l(2);
    std::uint64_t a = l.clip(0, 0, 1000);
    std::uint64_t b = l.clip(1, 500, 2500);
    std::uint64_t next = l.p.next_id;
    // The selection spans 0..3000 over both tracks, so each copy is shifted by 3000 and the
    // distance between the clips is kept. The unknown id neither yields a copy nor stops the
    // others.
    auto copies = l.p.duplicate_clips({ b, a, 424242 });
    EXPECT_EQ(copies, (std::vector<std::uint64_t>{ next, next + 1 }));
    EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 0, 1000 }, { 3000, 4000 } }));
    EXPECT_EQ(l.spans(1), (std::vector<Span>{ { 500, 3000 }, { 3500, 6000 } }));
    EXPECT_EQ(l.p.duplicate_clips({ 424242 }), std::vector<std::uint64_t>{});
}

// A copy replaces what it lands on: a clip it covers in part is trimmed back
// to the copy's edge with its material left in place, never left overlapping.
TEST(DuplicateClips, CarveWhatTheCopyCovers) {
    struct Case {
        const char* what;
        std::uint64_t at;                   // where the copy of 0..1000 starts
        std::uint64_t other_start, other_length;
        std::optional<Span> other_after;    // none: removed
        std::uint64_t other_offset_after;   // the other clip's offset of 100, moved with its start
    };
    // Where the copy at 2000..3000 covers the start of a clip at 2500..3500, the clip begins at
    // 3000 and its offset grows by the same 500, from 100 to 600. Losing its end leaves the offset
    // at 100.
    const Case cases[] = {
        { "copy covers its start", 2000, 2500, 1000, Span{ 3000, 3500 }, 600 },
        { "copy covers its end", 2000, 1500, 1000, Span{ 1500, 2000 }, 100 },
        { "copy covers it whole", 2000, 2200, 500, std::nullopt, 0 },
        { "copy starts where it starts", 2000, 2000, 1500, Span{ 3000, 3500 }, 1100 },
        { "copy ends where it ends", 2000, 1000, 2000, Span{ 1000, 2000 }, 100 },
        { "ten samples left over are dropped", 2000, 2500, 510, std::nullopt, 0 },
        // What sticks out past the copy stays only as a piece of 16 samples or more.
        { "fifteen samples on the right are dropped", 2000, 2500, 515, std::nullopt, 0 },
        { "sixteen samples on the right are kept", 2000, 2500, 516, Span{ 3000, 3016 }, 600 },
        { "ten samples on the left are dropped", 2000, 1990, 500, std::nullopt, 0 },
        { "fifteen samples on the left are dropped", 2000, 1985, 500, std::nullopt, 0 },
        { "sixteen samples on the left are kept", 2000, 1984, 500, Span{ 1984, 2000 }, 100 },
        { "right after the selection", 1000, 1500, 1000, Span{ 2000, 2500 }, 600 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lanes l;
        std::uint64_t a = l.clip(0, 0, 1000);
        l.clip(0, c.other_start, c.other_length, 100);
        // Without a position the copy goes right behind the selection, which ends at 1000 here, so
        // the row with 1000 tests that default.
        const std::optional<std::uint64_t> at = c.at == 1000 ? std::nullopt : std::optional(c.at);
        const auto copies = l.p.duplicate_clips({ a }, at);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(l.at(copies[0]).start, c.at);
        const Track& track = *l.p.track(l.tracks[0]);
        for (std::size_t i = 1; i < track.clips.size(); ++i)
            EXPECT_LE(track.clips[i - 1].end(), track.clips[i].start) << "clips overlap on one track";
        // A clip whose start the copy covers may come back as a piece with an id of its own.
        const Clip* left = nullptr;
        for (const Clip& clip : track.clips)
            if (clip.id != a && clip.id != copies[0])
                left = &clip;
        // The original and its copy are there in every row; the third clip is what remains of the
        // other one.
        ASSERT_EQ(track.clips.size(), c.other_after ? 3u : 2u);
        ASSERT_EQ(left != nullptr, c.other_after.has_value());
        if (left == nullptr)
            continue;
        EXPECT_EQ(Span(left->start, left->end()), *c.other_after);
        EXPECT_EQ(left->offset, c.other_offset_after);
        EXPECT_EQ(left->fade_in, 0u);
        EXPECT_EQ(l.at(copies[0]).fade_in + l.at(copies[0]).fade_out, 0u) << "no crossfade with a trimmed clip";
    }
}

TEST(RemoveClips, ShuffleClosesTheGaps) {
    Lanes l;
    std::uint64_t a = l.clip(0, 0, 1000);
    std::uint64_t b = l.clip(0, 2000, 1000);
    l.clip(0, 4000, 1000);
    Lanes plain = l;
    // The last clip moves left by the length of what was removed, 1000 + 1000, from 4000 to 2000.
    // The space that was empty before the edit is not closed.
    l.p.remove_clips({ a, b }, true);
    EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 2000, 3000 } }));
    plain.p.remove_clips({ a, b }, false);
    EXPECT_EQ(plain.spans(0), (std::vector<Span>{ { 4000, 5000 } }));
}

TEST(SplitClips, KeepsPiecesOfAtLeast16Samples) {
    struct Case {
        std::uint64_t at;
        std::vector<Span> lane;
    };
    // A cut that would leave fewer than 16 samples on either side is skipped and the clip stays
    // whole: 1010 leaves 10 on the left, 1985 leaves 15 on the right.
    const Case cases[] = {
        { 1010, { { 1000, 2000 } } },
        { 1016, { { 1000, 1016 }, { 1016, 2000 } } },
        { 1984, { { 1000, 1984 }, { 1984, 2000 } } },
        { 1985, { { 1000, 2000 } } },
        { 1000, { { 1000, 2000 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        Lanes l;
        std::uint64_t id = l.clip(0, 1000, 1000, 50);
        l.p.clip_mut(id)->fade_in = 400;
        l.p.clip_mut(id)->fade_out = 900;
        l.p.split_clips(c.at, { id });
        EXPECT_EQ(l.spans(0), c.lane);
        if (c.lane.size() == 2) {
            const Clip& left = l.p.track(l.tracks[0])->clips[0];
            const Clip& right = l.p.track(l.tracks[0])->clips[1];
            EXPECT_EQ(left.id, id);
            // The outer fades stay with their edges but are cut down to the piece. A cut at 1016
            // reduces the fade-in from 400 to 16, and one at 1984 reduces the fade-out from 900 to
            // 16.
            EXPECT_EQ(left.fade_in, std::min<std::uint64_t>(400, c.at - 1000));
            EXPECT_EQ(left.fade_out, 0u);
            EXPECT_EQ(right.offset, 50 + c.at - 1000);
            EXPECT_EQ(right.fade_in, 0u);
            EXPECT_EQ(right.fade_out, std::min<std::uint64_t>(900, 2000 - c.at));
        }
    }
}

TEST(SplitClips, EmptyIdListSplitsEveryTrack) {
    Lanes l(2);
    l.clip(0, 0, 1000);
    l.clip(1, 0, 1000);
    l.clip(1, 600, 100); // does not span 500
    // The returned ids are those of the right-hand pieces, one for each clip that was really cut.
    auto right = l.p.split_clips(500, {});
    EXPECT_EQ(right.size(), 2u);
    EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 0, 500 }, { 500, 1000 } }));
    EXPECT_EQ(l.spans(1), (std::vector<Span>{ { 0, 500 }, { 500, 1000 }, { 600, 700 } }));
}

TEST(SplitClips, MidiPiecesShareTheirNotes) {
    Lanes l;
    std::uint64_t id = *l.p.add_midi_clip(l.tracks[0], 1000, 1000, { Note{ .start = 700 } });
    auto right = l.p.split_clips(1500, { id });
    ASSERT_EQ(right.size(), 1u);
    // Splitting neither copies nor filters the notes. Both pieces hold the same box, and the
    // offset alone decides which part a piece plays: 1500 + 700 - 500 = 1700.
    EXPECT_TRUE(l.at(id).notes->same_box(*l.at(right[0]).notes));
    EXPECT_EQ(l.at(right[0]).offset, 500u); // the note still sounds at 1700
}

TEST(SplitTracksAt, CutsAtEveryUsablePosition) {
    Lanes l;
    l.clip(0, 0, 1000);
    l.clip(0, 2000, 100);
    // 8 is too close to the clip's start and 310 is only 10 past the cut at 300. 320 is measured
    // from that cut, not from the skipped 310, so it is 20 away and is made.
    l.p.split_tracks_at({ l.tracks[0] }, { 8, 300, 310, 320, 2050 });
    EXPECT_EQ(l.spans(0),
              (std::vector<Span>{
                  { 0, 300 }, { 300, 320 }, { 320, 1000 }, { 2000, 2050 }, { 2050, 2100 } }));
}

TEST(RangeEdits, SplitAndDelete) {
    Lanes l(2);
    l.clip(0, 0, 4000);
    l.clip(0, 5000, 1000);
    l.clip(1, 0, 4000);
    Lanes keep = l;
    auto inside = l.p.split_range({ l.tracks[0] }, 1000, 2000);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(l.at(inside[0]).start, 1000u);
    EXPECT_EQ(l.spans(1), (std::vector<Span>{ { 0, 4000 } }));

    // An empty range changes nothing, even with shuffle on.
    keep.p.delete_range({ keep.tracks[0] }, 1000, 1000, true);
    EXPECT_EQ(keep.spans(0), (std::vector<Span>{ { 0, 4000 }, { 5000, 6000 } }));
    // The clip is cut at both ends of the range, the middle is dropped and what follows moves 1000
    // earlier: 2000..4000 to 1000..3000, and 5000..6000 to 4000..5000. The track that was not
    // named keeps its timing.
    keep.p.delete_range({ keep.tracks[0] }, 1000, 2000, true);
    EXPECT_EQ(keep.spans(0), (std::vector<Span>{ { 0, 1000 }, { 1000, 3000 }, { 4000, 5000 } }));
    EXPECT_EQ(keep.spans(1), (std::vector<Span>{ { 0, 4000 } }));
}

TEST(RangeEdits, TracksWithoutClipsSplitNothingElsewhere) {
    Lanes l(2);
    l.clip(1, 0, 4000);
    // An empty id list makes split_clips cut on every track. A range over a track without clips
    // must therefore not end in such a call, or the clip on the second track would be cut.
    EXPECT_TRUE(l.p.split_range({ l.tracks[0] }, 1000, 2000).empty());
    EXPECT_EQ(l.spans(1), (std::vector<Span>{ { 0, 4000 } }));
}

TEST(Trim, StartStopsAtTheMaterialAndNearTheEnd) {
    struct Case {
        std::uint64_t to;
        std::uint64_t start, offset, length;
    };
    // The end stays at 2000, so start, offset and length change together. Asked for 5000, the
    // start stops at 1984, where the offset is 300 + 984 = 1284.
    const Case cases[] = {
        { 0, 700, 0, 1300 }, // 1000 earlier asked, 300 given
        { 1500, 1500, 800, 500 },
        { 5000, 1984, 1284, 16 }, // stops 16 samples before the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        Lanes l;
        std::uint64_t id = l.clip(0, 1000, 1000, 300);
        l.p.clip_mut(id)->fade_in = 900;
        l.p.trim_clip_start(id, c.to);
        const Clip& clip = l.at(id);
        EXPECT_EQ(clip.start, c.start);
        EXPECT_EQ(clip.offset, c.offset);
        EXPECT_EQ(clip.length, c.length);
        EXPECT_EQ(clip.end(), 2000u);
        EXPECT_LE(clip.fade_in, clip.length);
    }
}

TEST(Trim, EndStopsAtTheMaterial) {
    Lanes l;
    // The offset leaves just 1000 of the source's 1,000,000 frames, so the clip already reaches
    // the end of its material.
    std::uint64_t id = l.clip(0, 1000, 1000, 999'000);
    l.p.trim_clip_end(id, 1'000'000);
    EXPECT_EQ(l.at(id).length, 1000u); // exactly the material left
    l.p.trim_clip_end(id, 0);
    EXPECT_EQ(l.at(id).length, 16u);
    l.p.clip_mut(id)->source = 12345; // unknown source: unlimited
    l.p.trim_clip_end(id, 5'000'000);
    EXPECT_EQ(l.at(id).end(), 5'000'000u);

    // A 44.1 kHz source of 44100 frames shows 48000 samples at 48 kHz.
    Lanes r;
    r.p.sources[900].sample_rate = 44100;
    r.p.sources[900].frames = 44100;
    std::uint64_t c = r.clip(0, 0, 100);
    r.p.trim_clip_end(c, 100000);
    EXPECT_EQ(r.at(c).length, 48000u);
}

TEST(Stretch, LimitsAndRounding) {
    struct Case {
        std::uint64_t to;
        double stretch;
        std::uint64_t length;
    };
    // The clip starts at 0, so the target equals the wanted length. 5 / 1000 is raised to the
    // lower limit 0.1, and 20000 / 1000 is lowered to the upper limit 10.
    const Case cases[] = { { 5, 0.1, 100 }, { 20000, 10.0, 10000 }, { 1500, 1.5, 1500 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        Lanes l;
        std::uint64_t id = l.clip(0, 0, 1000, 301);
        // The two fades fill the clip exactly. Scaled by 1.5 and rounded separately they would
        // come to 1499 + 2 = 1501, one more than the new length, so their sum has to be limited.
        l.p.clip_mut(id)->fade_in = 999;
        l.p.clip_mut(id)->fade_out = 1;
        l.p.stretch_clip(id, c.to);
        const Clip& clip = l.at(id);
        EXPECT_DOUBLE_EQ(clip.stretch, c.stretch);
        EXPECT_EQ(clip.length, c.length);
        // Halves round away from zero: 301 * 1.5 = 451.5 gives 452.
        EXPECT_EQ(clip.offset, static_cast<std::uint64_t>(std::llround(301 * c.stretch)));
        EXPECT_LE(clip.fade_in + clip.fade_out, clip.length);
    }
    Lanes l;
    std::uint64_t midi = *l.p.add_midi_clip(l.tracks[0], 0, 1000, {});
    // Stretch and pitch do not apply to MIDI clips, and comparing whole projects shows that
    // nothing else changed either.
    Project before = l.p;
    l.p.stretch_clip(midi, 2000);
    l.p.set_clips_pitch({ midi }, 3);
    EXPECT_EQ(l.p, before);
}

TEST(Pitch, ClampedToTwoOctaves) {
    Lanes l;
    std::uint64_t a = l.clip(0, 0, 100);
    // The limit is 24 semitones each way, and the unknown id is passed over without keeping the
    // known clip from changing.
    l.p.set_clips_pitch({ a, 777 }, 30);
    EXPECT_EQ(l.at(a).pitch, 24.0f);
    l.p.set_clips_pitch({ a }, -30);
    EXPECT_EQ(l.at(a).pitch, -24.0f);
}

TEST(Slip, MaterialSlidesUnderTheClip) {
    Lanes l;
    std::uint64_t id = l.clip(0, 5000, 1000, 500);
    // A positive shift moves the material later under a fixed window, so the offset falls from 500
    // to 300. It stops at 0 and, the other way, at 1,000,000 - 1000 = 999,000, where the window
    // still lies fully on the material.
    l.p.slip_clip(id, 200);
    EXPECT_EQ(l.at(id).offset, 300u);
    l.p.slip_clip(id, 1000);
    EXPECT_EQ(l.at(id).offset, 0u);
    l.p.slip_clip(id, -5'000'000);
    EXPECT_EQ(l.at(id).offset, 999'000u);
    EXPECT_EQ(l.at(id).start, 5000u);
    EXPECT_EQ(l.at(id).length, 1000u);
}

TEST(Heal, JoinsPiecesOfTheSameRecordingInPlace) {
    Lanes l;
    std::uint64_t id = l.clip(0, 0, 4000);
    l.p.clip_mut(id)->fade_out = 70;
    auto right = l.p.split_clips(1000, { id });
    l.p.clip_mut(right[0])->fade_out_shape = FadeShape::Slow;
    Lanes moved = l, gain = l;
    // The left piece keeps its id and takes over the fade-out and its shape from the right one,
    // whose end is now its own. The result counts the joins made.
    EXPECT_EQ(l.p.heal_clips({ l.tracks[0] }, 0, 5000), 1u);
    EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 0, 4000 } }));
    EXPECT_EQ(l.at(id).fade_out, 70u);
    EXPECT_EQ(l.at(id).fade_out_shape, FadeShape::Slow);

    // Start minus offset is 0 for the left piece but 1500 - 1000 = 500 for the moved one. The
    // recording no longer runs on in place, so they stay apart.
    moved.p.move_clips({ right[0] }, 500, 0);
    EXPECT_EQ(moved.p.heal_clips({ moved.tracks[0] }, 0, 10000), 0u);
    gain.p.clip_mut(right[0])->gain_db = -1.0f;
    EXPECT_EQ(gain.p.heal_clips({ gain.tracks[0] }, 0, 10000), 0u);

    Lanes outside = l;
    std::uint64_t again = outside.p.split_clips(1000, { id })[0];
    (void)again;
    EXPECT_EQ(outside.p.heal_clips({ outside.tracks[0] }, 2000, 3000),
              0u); // junction outside the range
}

TEST(Heal, FillsAGapWithTheMaterialBetween) {
    Lanes l;
    std::uint64_t a = l.clip(0, 0, 1000, 100);
    // Both clips have a start 100 below their offset, so they are windows on one recording in the
    // same place, and the gap 1000..1500 can be filled from it.
    l.clip(0, 1500, 500, 1600);
    EXPECT_EQ(l.p.heal_clips({ l.tracks[0] }, 0, 3000), 1u);
    EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 0, 2000 } }));
    EXPECT_EQ(l.at(a).offset, 100u);
}

TEST(CarveUnder, RemovesCoveredClipsKeepsOtherMovers) {
    Lanes l;
    l.clip(0, 100, 100);
    l.clip(0, 300, 100);
    std::uint64_t other = l.clip(0, 400, 100); // a mover too: never carved
    std::uint64_t mover = l.clip(0, 50, 500);
    Project before = l.p;
    l.p.carve_under(999, { mover }); // unknown track: nothing
    EXPECT_EQ(l.p, before);
    // The mover spans 50..550. The two plain clips lie wholly inside it and vanish, which uses no
    // new id.
    l.p.carve_under(l.tracks[0], { mover, other });
    EXPECT_EQ(l.spans(0), (std::vector<Span>{ { 50, 550 }, { 400, 500 } }));
    EXPECT_EQ(l.p.next_id, before.next_id);
}

TEST(CarveUnder, LeavesNoSliverShorterThan16Samples) {
    struct Case {
        std::uint64_t mover_start, mover_length;
        std::vector<Span> lane;
    };
    // Each mover lies inside the clip 0..2000, so both sides are tested at once. A remainder of
    // exactly 16 samples is kept.
    const Case cases[] = {
        { 10, 1000, { { 10, 1010 }, { 1010, 2000 } } }, // 10-sample left sliver dropped
        { 16, 1000, { { 0, 16 }, { 16, 1016 }, { 1016, 2000 } } },
        { 500, 1490, { { 0, 500 }, { 500, 1990 } } }, // 10-sample right sliver dropped
        { 500, 1484, { { 0, 500 }, { 500, 1984 }, { 1984, 2000 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mover_start);
        Lanes l;
        l.clip(0, 0, 2000);
        std::uint64_t m = l.clip(0, c.mover_start, c.mover_length);
        l.p.carve_under(l.tracks[0], { m });
        EXPECT_EQ(l.spans(0), c.lane);
    }
}

TEST(CrossfadePairs, OnlyNeighboursThatOverlapTheEnd) {
    std::vector<Clip> lane{ Clip{ .id = 1, .start = 0, .length = 100 },
                            Clip{ .id = 2, .start = 50, .length = 100 },
                            Clip{ .id = 3, .start = 60, .length = 10 },
                            Clip{ .id = 4, .start = 65, .length = 100 } };
    // Clip 3 ends at 70, inside clip 2, so those two are no pair. Clips 2 and 4 overlap past an
    // end but are not neighbours. Clips 3 and 4 share 65..70, hence 5.
    EXPECT_EQ(crossfade_pairs(lane), (std::vector<CrossfadePair>{ { 1, 2, 50 }, { 3, 4, 5 } }));
}

} // namespace
} // namespace orvella
