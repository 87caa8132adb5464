// Playlists, recording over a lane, take lanes, comping and rating.
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace orvella {
namespace {

using Span = std::tuple<std::uint64_t, std::uint64_t>; // start, end

// One track and two long sources. Source 900 normally stands for the lane's material and 901 for
// whatever is recorded or comped over it, so a test can tell the two apart after cutting.
struct Lanes {
    Project p = Project::create("p", 48000);
    std::uint64_t t = 0;

    explicit Lanes(std::uint32_t rate = 48000) {
        p.sample_rate = rate;
        p.sources[900] = Source{ .path = "a.wav", .channels = 1, .sample_rate = rate, .frames = 1'000'000 };
        p.sources[901] = Source{ .path = "b.wav", .channels = 1, .sample_rate = rate, .frames = 1'000'000 };
        t = p.add_track("Drums");
        // Clip ids start well above the source ids 900 and 901, so the two ranges cannot be
        // confused in a failure.
        p.next_id = 1000;
    }
    // This draws an id but places the clip nowhere. The test either lays it on the lane or stores
    // it in a playlist or take.
    Clip make(std::uint64_t start, std::uint64_t length, std::uint64_t offset = 0,
              std::uint64_t source = 900) {
        return Clip{ .id = p.alloc_id(), .source = source, .start = start, .offset = offset,
                     .length = length };
    }
    // The clip goes on the lane without cutting its neighbours, unlike place_clip_over. The sort
    // keeps the lane ordered by start, and being stable it leaves clips with equal starts in the
    // order they were laid.
    std::uint64_t lay(Clip c) {
        Track& track = *p.track_mut(t);
        track.clips.push_back(c);
        std::stable_sort(track.clips.begin(), track.clips.end(),
                         [](const Clip& a, const Clip& b) { return a.start < b.start; });
        return c.id;
    }
    const Track& track() const { return *p.track(t); }
    std::vector<Span> spans() const {
        std::vector<Span> out;
        for (const auto& c : track().clips)
            out.emplace_back(c.start, c.end());
        return out;
    }
    // The result is dereferenced unchecked, so the id must belong to an existing clip.
    const Clip& at(std::uint64_t id) const { return *p.clip(id); }
};

std::vector<std::string> names(const std::vector<Playlist>& lanes) {
    std::vector<std::string> out;
    for (const auto& l : lanes)
        out.push_back(l.name);
    return out;
}

TEST(Playlists, NewPlaylistNamesByCount) {
    // The number is the count of stored playlists plus two, one for the lane being put away and
    // one for the new lane. It has at least two digits: 0 stored gives 02, 9 gives 11 and 98 gives
    // 100.
    const std::pair<std::size_t, const char*> cases[] = { { 0, "Drums.02" }, { 2, "Drums.04" },
                                                          { 9, "Drums.11" }, { 98, "Drums.100" } };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(expected);
        Lanes l;
        std::uint64_t c = l.lay(l.make(0, 100));
        l.p.track_mut(l.t)->alternates.resize(stored);
        l.p.track_mut(l.t)->playlist = "Verse take";
        l.p.new_playlist(l.t);
        EXPECT_EQ(l.track().playlist, expected);
        EXPECT_TRUE(l.track().clips.empty());
        ASSERT_EQ(l.track().alternates.size(), stored + 1);
        EXPECT_EQ(l.track().alternates.back().name, "Verse take");
        // The clip keeps its id when its lane is put away, because the lane is moved into the
        // store and not copied.
        EXPECT_EQ(l.track().alternates.back().clips.at(0).id, c);
    }
}

TEST(Playlists, SwitchCyclesAndUseSwapsInPlace) {
    Lanes l;
    Project before = l.p;
    l.p.switch_playlist(l.t);
    l.p.use_playlist(l.t, 0);
    l.p.switch_playlist(999);
    EXPECT_EQ(l.p, before); // nothing stored, nothing to switch to

    Track& track = *l.p.track_mut(l.t);
    track.playlist = "C";
    track.alternates = { Playlist{ .name = "A", .clips = {} }, Playlist{ .name = "B", .clips = {} } };
    l.lay(l.make(0, 10));
    // Each switch takes the first stored playlist and puts the current one at the back. From C
    // with A, B it goes to A with B, C and then to B with C, A.
    l.p.switch_playlist(l.t);
    l.p.switch_playlist(l.t);
    EXPECT_EQ(l.track().playlist, "B");
    EXPECT_EQ(names(l.track().alternates), (std::vector<std::string>{ "C", "A" }));
    EXPECT_EQ(l.track().alternates[0].clips.size(), 1u); // C's clip went with it

    before = l.p;
    // Index 2 is one past the last stored playlist and must change nothing.
    l.p.use_playlist(l.t, 2);
    EXPECT_EQ(l.p, before);
    // Unlike a switch, use_playlist trades places: A leaves slot 1 and B goes into that same slot,
    // so the order of the others stays.
    l.p.use_playlist(l.t, 1);
    EXPECT_EQ(l.track().playlist, "A");
    EXPECT_EQ(names(l.track().alternates), (std::vector<std::string>{ "C", "B" }));
}

TEST(PlaceClipOver, CutsBackWhatTheClipCovers) {
    // One lane clip 1000..5000 (fades 300 and 400), a new clip S..E on top.
    struct Case {
        std::uint64_t s, e;
        std::vector<Span> lane;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> fades; // per clip, lane order
        // The lane is stored as a playlist only if the new clip really covers something. Clips
        // that merely touch, ending at 1000 or starting at 5000, store nothing.
        bool stored;
    };
    // A clip cut in two keeps its fade-in on the left part and its fade-out on the right. Fades
    // shrink to fit: with 0..4800 on top only 200 samples remain, so the fade-in of 300 becomes
    // 200 and nothing is left for the fade-out.
    const Case cases[] = {
        { 5000, 6000, { { 1000, 5000 }, { 5000, 6000 } }, { { 300, 400 }, { 0, 0 } }, false },
        { 0, 1000, { { 0, 1000 }, { 1000, 5000 } }, { { 0, 0 }, { 300, 400 } }, false },
        { 2000, 3000, { { 1000, 2000 }, { 2000, 3000 }, { 3000, 5000 } },
          { { 300, 0 }, { 0, 0 }, { 0, 400 } }, true },
        { 4900, 6000, { { 1000, 4900 }, { 4900, 6000 } }, { { 300, 400 }, { 0, 0 } }, true },
        { 1100, 4950, { { 1000, 1100 }, { 1100, 4950 }, { 4950, 5000 } },
          { { 100, 0 }, { 0, 0 }, { 0, 50 } }, true },
        { 0, 1200, { { 0, 1200 }, { 1200, 5000 } }, { { 0, 0 }, { 300, 400 } }, true },
        { 0, 4800, { { 0, 4800 }, { 4800, 5000 } }, { { 0, 0 }, { 200, 0 } }, true },
        { 500, 6000, { { 500, 6000 } }, { { 0, 0 } }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << ".." << c.e);
        Lanes l;
        Clip old = l.make(1000, 4000, 50);
        old.fade_in = 300;
        old.fade_out = 400;
        std::uint64_t old_id = l.lay(old);
        // With one playlist already there, the stored copy has to land at index 1 and be called
        // take 2.
        l.p.track_mut(l.t)->alternates.push_back(Playlist{ .name = "kept", .clips = {} });
        std::uint64_t id = l.p.place_clip_over(l.t, l.make(c.s, c.e - c.s, 0, 901));
        EXPECT_EQ(l.spans(), c.lane);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> fades;
        for (const auto& clip : l.track().clips)
            fades.emplace_back(clip.fade_in, clip.fade_out);
        EXPECT_EQ(fades, c.fades);
        EXPECT_EQ(l.p.clip(id)->source, 901u);
        const auto& alternates = l.track().alternates;
        ASSERT_EQ(alternates.size(), c.stored ? 2u : 1u);
        if (c.stored) {
            EXPECT_EQ(alternates[1].name, "Drums take 2");
            // The stored copy is the lane as it was before the cut, with the old id and the full
            // length of 4000.
            EXPECT_EQ(alternates[1].clips.at(0).id, old_id);
            EXPECT_EQ(alternates[1].clips.at(0).length, 4000u);
        }
        for (const auto& clip : l.track().clips) {
            if (clip.source == 900) {
                // Start minus offset is where the source's first sample would fall: 1000 - 50 =
                // 950. A right part starting at 3000 must therefore have offset 2050, or its audio
                // would shift.
                EXPECT_EQ(clip.start - clip.offset, 950u); // the material stays in place
            }
        }
    }
}

TEST(PlaceClipOver, SplitGivesTheRightPartAFreshId) {
    Lanes l;
    std::uint64_t old = l.lay(l.make(0, 10000));
    std::uint64_t id = l.p.place_clip_over(l.t, l.make(4000, 1000));
    // The call draws two ids, first the one for the placed clip and then the one for the right
    // part. The left part keeps the old id, so references to the clip still find it.
    EXPECT_EQ(l.p.next_id, id + 2);
    ASSERT_EQ(l.track().clips.size(), 3u);
    EXPECT_EQ(l.track().clips[0].id, old);
    EXPECT_EQ(l.track().clips[2].id, id + 1);
    EXPECT_EQ(l.track().clips[2].offset, 5000u);
}

TEST(PlaceClipOver, MissingTrackStillUsesTheId) {
    Lanes l;
    Project before = l.p;
    // The clip comes without an id, since place_clip_over assigns one. That happens even when the
    // track does not exist, so the counter moves while the tracks stay as they were.
    std::uint64_t id = l.p.place_clip_over(999, Clip{ .length = 10 });
    EXPECT_EQ(id, before.next_id);
    EXPECT_EQ(l.p.next_id, before.next_id + 1);
    EXPECT_EQ(l.p.tracks, before.tracks);
}

TEST(RecordedTakes, FirstRecordingKeepsWhatItCovered) {
    Lanes l;
    std::uint64_t under = l.lay(l.make(0, 10000));
    std::uint64_t beside = l.lay(l.make(20000, 1000));
    l.p.track_mut(l.t)->alternates.push_back(Playlist{ .name = "Alt", .clips = {} });
    // The recording covers 5000..7000, inside the first clip only. The clip at 20000 is not
    // touched and must not turn up in "Before recording".
    auto first = l.p.add_recorded_clip(l.t, l.make(5000, 2000, 0, 901), 3, { 7 });
    ASSERT_TRUE(first);
    const Track& t = l.track();
    // The covered material goes to a take lane here, so no playlist is added as a plain
    // place_clip_over would do.
    EXPECT_EQ(names(t.alternates), std::vector<std::string>{ "Alt" });
    EXPECT_EQ(names(t.takes), (std::vector<std::string>{ "Before recording", "Take 1" }));
    EXPECT_TRUE(t.show_takes);
    ASSERT_EQ(t.takes[0].clips.size(), 1u);
    // The copy needs an id of its own because the original clip is still on the lane, cut back.
    EXPECT_NE(t.takes[0].clips[0].id, under);
    EXPECT_EQ(t.takes[0].clips[0].length, 10000u); // as it was before the recording
    const Clip& take = t.takes[1].clips.at(0);
    // The lane clip and its copy on the take lane are separate clips with separate ids, but they
    // carry equal take records.
    EXPECT_NE(take.id, *first);
    ASSERT_TRUE(take.take);
    EXPECT_EQ(take.take->number, 1u);
    EXPECT_EQ(take.take->clipped, 3u);
    EXPECT_EQ(take.take->dropouts, std::vector<std::uint64_t>{ 7 });
    EXPECT_EQ(l.at(*first).take, take.take);
    EXPECT_EQ(l.p.clip(beside)->start, 20000u);

    // Later passes are numbered on; "Before recording" is not made again.
    auto second = l.p.add_recorded_clip(l.t, l.make(0, 1000, 0, 901), 0, {});
    EXPECT_EQ(names(l.track().takes),
              (std::vector<std::string>{ "Before recording", "Take 1", "Take 2" }));
    EXPECT_EQ(l.at(*second).take->number, 2u);
    EXPECT_EQ(names(l.track().alternates), std::vector<std::string>{ "Alt" });
}

// Nothing was covered, so there is no "Before recording" lane and the single take lane is not
// opened.
TEST(RecordedTakes, EmptyTrackGetsOneTakeLaneHidden) {
    Lanes l;
    auto id = l.p.add_recorded_clip(l.t, l.make(0, 100), 0, {});
    ASSERT_TRUE(id);
    EXPECT_EQ(names(l.track().takes), std::vector<std::string>{ "Take 1" });
    EXPECT_FALSE(l.track().show_takes);
    EXPECT_TRUE(l.track().alternates.empty());

    Project before = l.p;
    EXPECT_EQ(l.p.add_recorded_clip(999, l.make(0, 100), 0, {}), std::nullopt);
    // Only the tracks are compared, because make has already drawn an id from the project.
    EXPECT_EQ(l.p.tracks, before.tracks);
}

TEST(RecordedTakes, TakeNumberFollowsTheRecordsOnAnyLane) {
    Lanes l;
    Clip stored = l.make(0, 10);
    // The highest take number so far sits on a stored playlist, not on the lane or a take lane.
    // The next recording must still count on from 6.
    stored.take = TakeInfo{ .number = 6 };
    l.p.track_mut(l.t)->alternates.push_back(Playlist{ .name = "x", .clips = { stored } });
    auto id = l.p.add_recorded_clip(l.t, l.make(100, 10), 0, {});
    EXPECT_EQ(l.at(*id).take->number, 7u);
    EXPECT_EQ(l.track().takes.back().name, "Take 1"); // the lane counts lanes
}

TEST(RecordedTakes, SectionIsTheLastNamedMarkerAtOrBefore) {
    struct Case {
        std::vector<Marker> markers;
        std::optional<std::string> section;
    };
    // The recording starts at 5000. A marker exactly there counts and one at 5001 does not, an
    // unnamed marker is passed over, and of two at the same position the later one in the list
    // wins.
    const Case cases[] = {
        { {}, std::nullopt },
        { { { 1, 5000, "Verse" } }, "Verse" },
        { { { 1, 5001, "Late" } }, std::nullopt },
        { { { 1, 100, "Intro" }, { 2, 200, "" } }, "Intro" },
        { { { 1, 100, "Intro" }, { 2, 4000, "Verse" }, { 3, 6000, "Chorus" } }, "Verse" },
        { { { 1, 4000, "A" }, { 2, 4000, "B" } }, "B" },
    };
    for (const auto& c : cases) {
        Lanes l;
        l.p.markers = c.markers;
        auto id = l.p.add_recorded_clip(l.t, l.make(5000, 10), 0, {});
        EXPECT_EQ(l.at(*id).take->section, c.section);
    }
}

TEST(CompTakes, CrossfadeLengthFollowsTheRange) {
    struct Case {
        std::uint32_t rate;
        std::uint64_t start, end;
        // This is the length x by which the range grows at either edge: rate / 100 / 2, so 240 at
        // 48 kHz and 220 at 44.1 kHz after rounding down. The range must be longer than twice rate
        // / 100, which is 960 and 882 samples, or x is 0 and the cuts are hard.
        std::uint64_t x;
    };
    const Case cases[] = {
        { 48000, 10000, 10500, 0 },   { 48000, 10000, 10960, 0 }, { 48000, 10000, 10961, 240 },
        { 44100, 10000, 10883, 220 }, { 44100, 10000, 10882, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.start << ".." << c.end);
        Lanes l(c.rate);
        std::uint64_t under = l.lay(l.make(0, 100000));
        l.p.track_mut(l.t)->takes.push_back(
            Playlist{ .name = "Take 1", .clips = { l.make(0, 100000, 0, 901) } });
        auto ids = l.p.comp_takes(l.t, 0, c.start, c.end);
        ASSERT_EQ(ids.size(), 1u);
        const std::uint64_t s0 = c.start >= c.x ? c.start - c.x : 0;
        const Clip& piece = l.at(ids[0]);
        // For 10000..10961 with x = 240 the piece becomes 9760..11201. The lane clip ends at 10240
        // on the left and starts again at 10721 on the right, so each overlap is 480 long, as are
        // the fades.
        EXPECT_EQ(Span(piece.start, piece.end()), Span(s0, c.end + c.x));
        EXPECT_EQ(piece.fade_in, 2 * c.x);
        EXPECT_EQ(piece.fade_out, 2 * c.x);
        // The lane clip runs on under the piece by 2x on both sides.
        EXPECT_EQ(l.spans(), (std::vector<Span>{ { 0, s0 + 2 * c.x }, { s0, c.end + c.x },
                                                 { c.end - c.x, 100000 } }));
        EXPECT_EQ(l.at(under).fade_out, 2 * c.x);
        EXPECT_EQ(l.track().clips[2].fade_in, 2 * c.x);
        // The lane clip starts at 0 with offset 0, so the offset of its right part equals its
        // start.
        EXPECT_EQ(l.track().clips[2].offset, c.end - c.x);
    }

    // Near the song's start the piece stops at 0 and only the later edge crossfades.
    Lanes l;
    l.lay(l.make(0, 100000));
    l.p.track_mut(l.t)->takes.push_back(
        Playlist{ .name = "Take 1", .clips = { l.make(0, 100000, 0, 901) } });
    // The start 100 - 240 would fall below zero, so the piece begins at 0 and no left part of the
    // lane clip remains. The other edge behaves as usual: the piece runs to 2240 and the lane clip
    // resumes at 1760.
    auto ids = l.p.comp_takes(l.t, 0, 100, 2000);
    EXPECT_EQ(l.spans(), (std::vector<Span>{ { 0, 2240 }, { 1760, 100000 } }));
    EXPECT_EQ(l.at(ids.at(0)).fade_in, 480u);
}

TEST(CompTakes, NeighboursExtendOnlyOverTheSameUnstretchedMaterial) {
    struct Case {
        const char* name;
        double stretch;
        std::uint64_t frames;  // of the lane clip's source
        std::uint64_t offset;  // of the lane clip
        // Left means the part before the piece runs on beneath it, and right means the part after
        // it starts earlier.
        bool left, right;      // extended
    };
    const Case cases[] = {
        { "plain", 1.0, 1'000'000, 0, true, true },
        { "stretched", 1.5, 1'000'000, 0, false, false },
        // The left part ends at 5000 and needs 480 more samples of material.
        { "short source", 1.0, 5479, 0, false, true },
        { "exactly enough", 1.0, 5480, 0, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lanes l;
        l.p.sources[900].frames = c.frames;
        Clip under = l.make(0, 10240, c.offset);
        under.stretch = c.stretch;
        l.lay(under);
        l.p.track_mut(l.t)->takes.push_back(
            Playlist{ .name = "Take 1", .clips = { l.make(0, 20000, 0, 901) } });
        // With x = 240 the piece is 5000..7240. The left part needs material up to 5480, which
        // 5479 frames just miss. The right part reaches back to 6760 and only needs earlier
        // material, so the short source does not stop it.
        auto ids = l.p.comp_takes(l.t, 0, 5240, 7000);
        ASSERT_EQ(ids.size(), 1u);
        // The piece keeps its own fades even where a neighbour could not be extended.
        EXPECT_EQ(l.at(ids[0]).fade_in, 480u);
        EXPECT_EQ(l.at(ids[0]).fade_out, 480u);
        const auto& lane = l.track().clips;
        ASSERT_EQ(lane.size(), 3u);
        EXPECT_EQ(lane[0].end(), c.left ? 5480u : 5000u);
        EXPECT_EQ(lane[2].start, c.right ? 6760u : 7240u);
    }
}

TEST(CompTakes, MaterialAtAnotherRateLimitsTheExtension) {
    // The lane clip plays its whole source; comping near its end needs 2x of
    // material past the cut. The source's frames are at its own rate.
    struct Case {
        std::uint32_t project_rate, source_rate;
        std::uint64_t frames, length, start;
        bool extended;
    };
    // In the first case x is 220, so the cut is at 43680 and needs material up to 44120, more than
    // the 44100 there are. Starting 100 earlier it needs 44020 and fits. Comparing with the 48000
    // raw frames would wrongly allow both.
    const Case cases[] = {
        // 48 kHz file in a 44.1 kHz project: 44100 samples of material, 48000 frames.
        { 44100, 48000, 48000, 44100, 43900, false },
        { 44100, 48000, 48000, 44100, 43800, true },
        // 44.1 kHz file in a 48 kHz project: 48000 samples of material, 44100 frames.
        { 48000, 44100, 44100, 48000, 47000, true },
        { 48000, 48000, 48000, 48000, 47000, true },
        { 48000, 48000, 47500, 47500, 47300, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.project_rate << "/" << c.source_rate << " " << c.start);
        Lanes l(c.project_rate);
        l.p.sources[900].sample_rate = c.source_rate;
        l.p.sources[900].frames = c.frames;
        l.lay(l.make(0, c.length));
        l.p.track_mut(l.t)->takes.push_back(
            Playlist{ .name = "Take 1", .clips = { l.make(0, 60000, 0, 901) } });
        // This repeats the crossfade length from the project's rate, not the source's. The range
        // of 1000 samples is long enough at both rates for the crossfade to apply.
        const std::uint64_t x = c.project_rate / 100 / 2;
        auto ids = l.p.comp_takes(l.t, 0, c.start, c.start + 1000);
        ASSERT_EQ(ids.size(), 1u);
        // The front clip is the left part of the lane clip. It ends at the cut, or 2x further on
        // if there is material for it.
        EXPECT_EQ(l.track().clips.front().end(), c.start - x + (c.extended ? 2 * x : 0));
    }
}

TEST(CompTakes, PiecesComeFromTheTakeWithoutUsingScratchIds) {
    Lanes l;
    Clip a = l.make(0, 3000, 0, 901);
    Clip b = l.make(3000, 3000, 3000, 901);
    // This fade is longer than the crossfade and must not show up on the piece, because the piece
    // is cut before b ends and gets the 480 of the crossfade.
    b.fade_out = 2000;
    l.p.track_mut(l.t)->takes.push_back(Playlist{ .name = "Take 1", .clips = { a, b } });
    const std::uint64_t next = l.p.next_id;
    auto ids = l.p.comp_takes(l.t, 0, 2000, 5000);
    // The range grows to 1760..5240 and crosses the joint at 3000, so it gives two pieces. Any id
    // used up along the way would leave a gap or shift the first one.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{ next, next + 1 })); // only the pieces' ids
    EXPECT_EQ(l.spans(), (std::vector<Span>{ { 1760, 3000 }, { 3000, 5240 } }));
    EXPECT_EQ(l.track().clips[0].fade_in, 480u);
    EXPECT_EQ(l.track().clips[0].offset, 1760u);
    EXPECT_EQ(l.track().clips[1].fade_out, 480u);
    EXPECT_EQ(l.track().takes[0].clips, (std::vector<Clip>{ a, b })); // the take is untouched

    Project before = l.p;
    // An empty range, a take index past the end and an unknown track all give no ids and leave the
    // project as it was.
    EXPECT_TRUE(l.p.comp_takes(l.t, 0, 5000, 5000).empty());
    EXPECT_TRUE(l.p.comp_takes(l.t, 1, 0, 100).empty());
    EXPECT_TRUE(l.p.comp_takes(999, 0, 0, 100).empty());
    EXPECT_EQ(l.p, before);
}

TEST(CompTakes, WholeTakeCoversItsClips) {
    Lanes l;
    l.p.track_mut(l.t)->takes.push_back(
        Playlist{ .name = "Take 1", .clips = { l.make(1000, 500, 0, 901), l.make(3000, 1000, 0, 901) } });
    l.p.track_mut(l.t)->takes.push_back(Playlist{ .name = "Take 2", .clips = {} });
    EXPECT_TRUE(l.p.comp_whole_take(l.t, 1).empty());
    auto ids = l.p.comp_whole_take(l.t, 0);
    EXPECT_EQ(ids.size(), 2u);
    // The pieces stop at the edges of the take's clips, since it has no material beyond them, and
    // the gap 1500..3000 stays empty.
    EXPECT_EQ(l.spans(), (std::vector<Span>{ { 1000, 1500 }, { 3000, 4000 } }));
}

TEST(CompTake, CopiesOneStoredClipOverTheLane) {
    Lanes l;
    l.lay(l.make(0, 10000));
    Clip stored = l.make(2000, 1000, 0, 901);
    l.p.track_mut(l.t)->alternates.push_back(Playlist{ .name = "Alt", .clips = { stored } });
    const auto alternates = l.track().alternates;
    Project before = l.p;
    // An unknown clip id and a playlist index past the end are both refused without a change.
    EXPECT_EQ(l.p.comp_take(l.t, 0, 12345), std::nullopt);
    EXPECT_EQ(l.p.comp_take(l.t, 1, stored.id), std::nullopt);
    EXPECT_EQ(l.p, before);
    auto id = l.p.comp_take(l.t, 0, stored.id);
    ASSERT_TRUE(id);
    EXPECT_NE(*id, stored.id);
    // The lane is cut exactly at 2000 and 3000. A single stored clip is laid without the widening
    // and crossfades that comp_takes adds.
    EXPECT_EQ(l.spans(), (std::vector<Span>{ { 0, 2000 }, { 2000, 3000 }, { 3000, 10000 } }));
    // The source playlist is only read, and the covered lane is not stored as a further playlist.
    EXPECT_EQ(l.track().alternates, alternates);
}

TEST(Takes, RateAndRemove) {
    Lanes l;
    Clip one = l.make(0, 10);
    one.take = TakeInfo{ .number = 1 };
    Clip two = l.make(20, 10);
    two.take = TakeInfo{ .number = 2, .rating = 1 };
    l.lay(one);
    Track& t = *l.p.track_mut(l.t);
    t.alternates.push_back(Playlist{ .name = "x", .clips = { one } });
    t.takes.push_back(Playlist{ .name = "Take 1", .clips = { one } });
    t.takes.push_back(Playlist{ .name = "Take 2", .clips = { two } });
    t.show_takes = true;

    // The take is found by its number, not by clip or lane index, so every copy of take 1 gets the
    // rating: on the lane, in the playlist and on its take lane. The 7 is limited to 3.
    l.p.rate_take(l.t, 1, 7);
    EXPECT_EQ(l.track().clips[0].take->rating, 3);
    EXPECT_EQ(l.track().alternates[0].clips[0].take->rating, 3);
    EXPECT_EQ(l.track().takes[0].clips[0].take->rating, 3);
    EXPECT_EQ(l.track().takes[1].clips[0].take->rating, 1);
    l.p.rate_take(l.t, 1, 0);
    EXPECT_EQ(l.track().clips[0].take->rating, 0);

    // Index 5 does not exist and is ignored. Removing index 0 then leaves one lane, and only when
    // that goes too is the take view closed.
    l.p.remove_take(l.t, 5);
    l.p.remove_take(l.t, 0);
    EXPECT_EQ(names(l.track().takes), std::vector<std::string>{ "Take 2" });
    EXPECT_TRUE(l.track().show_takes);
    l.p.remove_take(l.t, 0);
    EXPECT_TRUE(l.track().takes.empty());
    EXPECT_FALSE(l.track().show_takes);
}

TEST(LaneList, RangesWhereTheLanePlaysTheTake) {
    Lanes l;
    Clip same = l.make(1000, 1000, 500);      // origin 500
    Clip other_origin = l.make(3000, 1000, 0);
    Clip later = l.make(5000, 1000, 4500);    // origin 500 again
    // Origin, source and range all fit the take, so the notes alone must keep this clip out of the
    // result.
    Clip midi = l.make(6000, 1000, 5500);
    midi.notes = Shared<NoteList>(NoteList{});
    for (const Clip& c : { same, other_origin, later, midi })
        l.lay(c);
    Clip take = l.make(500, 6000, 0); // origin 500, plays 500..6500
    // A clip's origin is its start minus its offset. Lane and take play the same material where
    // source and origin agree and the clips overlap.
    Clip pitched = take;
    pitched.pitch = 1.0f;
    // The offset is larger than the start, so the origin is negative. It must match none of the
    // lane clips, although their ranges overlap.
    Clip before_zero = l.make(0, 4000, 3000); // origin -3000
    Track& t = *l.p.track_mut(l.t);
    t.takes = { Playlist{ .name = "Take 1", .clips = { take } },
                Playlist{ .name = "Take 2", .clips = { pitched, before_zero } } };
    const auto ranges = l.track().lane_list();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], (std::vector<std::pair<std::uint64_t, std::uint64_t>>{ { 1000, 2000 },
                                                                                { 5000, 6000 } }));
    EXPECT_TRUE(ranges[1].empty());

    t.clips.clear();
    // An empty lane still gives one entry per take, so the result can be indexed like the takes.
    EXPECT_EQ(l.track().lane_list(),
              (std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>>(2)));
}

} // namespace
} // namespace orvella
