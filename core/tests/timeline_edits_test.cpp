// Crossfades, fades over a range, inserted silence, retiming and strip silence.
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace orvella {
namespace {

using Span = std::tuple<std::uint64_t, std::uint64_t>; // start, end

// A project with audio tracks whose clips play one long source.
struct Timeline {
    // At 48000 samples a second, the round positions below are easy to read as time: 48000 is one
    // second, 96000 two.
    Project p = Project::create("p", 48000);
    // Track ids in the order of creation; the helpers take a position in this list, not an id.
    std::vector<std::uint64_t> tracks;

    // The source is written straight into the project under id 900, so `next_id` is raised to 1000
    // to keep allocated ids clear of it. `frames` is the length of that source and so the limit on
    // how far a clip's end can be stretched.
    explicit Timeline(std::size_t count = 1, std::uint64_t frames = 1'000'000) {
        p.sources[900] = Source{ .path = "a.wav", .channels = 1, .sample_rate = 48000, .frames = frames };
        p.next_id = 1000;
        for (std::size_t i = 0; i < count; ++i)
            tracks.push_back(p.add_track("t"));
    }
    // Puts a clip on the lane directly, without the checks of an editing call, so a case can start
    // from overlaps and offsets of its own choosing. `offset` is where in the source the clip
    // begins, which is also how much material lies before its start.
    std::uint64_t clip(std::size_t track, std::uint64_t start, std::uint64_t length,
                       std::uint64_t offset = 0) {
        std::uint64_t id = p.alloc_id();
        Track& t = *p.track_mut(tracks[track]);
        t.clips.push_back(Clip{ .id = id, .source = 900, .start = start, .offset = offset, .length = length });
        // The lane is kept in order of start, since the edits under test work on neighbours. A
        // stable sort leaves clips with equal starts in the order they were added.
        std::stable_sort(t.clips.begin(), t.clips.end(),
                         [](const Clip& a, const Clip& b) { return a.start < b.start; });
        return id;
    }
    // Looks the clip up again on each call, so it shows the state after an edit. The id must
    // exist, because the result is dereferenced unchecked.
    const Clip& at(std::uint64_t id) const { return *p.clip(id); }
    // The end is exclusive: a clip at 0 with length 1000 gives 0 and 1000, so touching clips share
    // a number.
    Span span(std::uint64_t id) const { return { at(id).start, at(id).end() }; }
    // Spans come out in lane order, so comparing them also checks the order of the clips.
    std::vector<Span> spans(std::size_t track) const {
        std::vector<Span> out;
        for (const auto& c : p.track(tracks[track])->clips)
            out.emplace_back(c.start, c.end());
        return out;
    }
};

TEST(Crossfade, AroundTheJunction) {
    struct Case {
        const char* what;
        std::uint64_t l_start, l_len, l_offset, r_start, r_len, r_offset, frames, length;
        Span left, right;
        // The overlap really reached, expected as both the left fade-out and the right fade-in. It
        // can be less than the length asked for: with a source of 1000 frames the left clip cannot
        // grow, so 200 yields only the 100 samples from 900 to 1000.
        std::uint64_t fades;
    };
    const Case cases[] = {
        { "touching", 0, 1000, 0, 1000, 1000, 5000, 1'000'000, 200, { 0, 1100 }, { 900, 2000 }, 200 },
        { "overlapping by 100", 0, 1050, 0, 950, 1050, 5000, 1'000'000, 300, { 0, 1150 }, { 850, 2000 }, 300 },
        // The left clip's material ends at its end: only the right clip moves.
        { "no material after L", 0, 1000, 0, 1000, 1000, 5000, 1000, 200, { 0, 1000 }, { 900, 2000 }, 100 },
        { "length 0 meets at the centre", 0, 1050, 0, 950, 1050, 5000, 1'000'000, 0, { 0, 1000 },
          { 1000, 2000 }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Timeline t(1, c.frames);
        auto l = t.clip(0, c.l_start, c.l_len, c.l_offset);
        auto r = t.clip(0, c.r_start, c.r_len, c.r_offset);
        EXPECT_TRUE(t.p.crossfade(l, r, c.length));
        EXPECT_EQ(t.span(l), c.left);
        EXPECT_EQ(t.span(r), c.right);
        EXPECT_EQ(t.at(l).fade_out, c.fades);
        EXPECT_EQ(t.at(r).fade_in, c.fades);
    }
}

// Anything but a junction of neighbours is refused and left as it was: the
// trims would stretch a clip over the clip between, or across tracks.
TEST(Crossfade, OnlyNeighboursOfOneLaneMeet) {
    // `other` begins at 3000, exactly where `c` ends, so that pair is refused for its tracks alone
    // and not for a gap.
    Timeline t(2);
    const auto a = t.clip(0, 0, 1000);
    const auto b = t.clip(0, 1000, 1000);
    const auto c = t.clip(0, 2000, 1000);
    const auto other = t.clip(1, 3000, 1000);
    struct Case {
        std::uint64_t left, right;
        std::string error;
    };
    // One message covers a pair on different tracks, a pair in the wrong order and a clip paired
    // with itself.
    const std::string order = "the two clips must be on the same track, `left` before `right`";
    const Case cases[] = {
        { a, c, "clip " + std::to_string(b) + " lies between clip " + std::to_string(a) + " and clip " + std::to_string(c) },
        { c, other, order },
        { b, a, order },
        { a, a, order },
        { 5, a, "no clip 5" },
        { a, 6, "no clip 6" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.error);
        // A copy of the whole project is compared afterwards, so a refused call that had trimmed
        // one clip before failing would be caught.
        const Project before = t.p;
        const auto made = t.p.crossfade(k.left, k.right, 100);
        // The test must stop here if the call succeeded, as the next line reads the error.
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().message, k.error);
        EXPECT_EQ(t.p, before);
    }
    // The refusals leave the project usable: the junction at 2000 takes 50 samples on either side,
    // so `b` now ends at 2050.
    EXPECT_TRUE(t.p.crossfade(b, c, 100));
    EXPECT_EQ(t.span(b), Span(1000, 2050));
}

// Both clips move to one clamped junction, so no gap opens when a limit cuts the shift short. A
// shift of 5000 stops at 2000 - 16 = 1984, and one of -5000 stops at 1000 - 300 = 700, where the
// right clip's material begins.
TEST(Crossfade, MovingTheJunctionStopsAtTheLimits) {
    struct Case {
        std::int64_t shift;
        Span left, right;
    };
    // L 0..1000 (material to spare), R 1000..2000 with offset 300.
    const Case cases[] = {
        { 100, { 0, 1100 }, { 1100, 2000 } },
        { 5000, { 0, 1984 }, { 1984, 2000 } },  // R keeps 16 samples
        { -200, { 0, 800 }, { 800, 2000 } },
        { -5000, { 0, 700 }, { 700, 2000 } },   // R cannot start before its material
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        Timeline t;
        auto l = t.clip(0, 0, 1000);
        // The offset of 300 is what sets the lower limit. The left clip has a million frames to
        // draw on and does not limit these shifts.
        auto r = t.clip(0, 1000, 1000, 300);
        t.p.move_crossfade(l, r, c.shift);
        EXPECT_EQ(t.span(l), c.left);
        EXPECT_EQ(t.span(r), c.right);
    }
}

TEST(FadeRange, CrossfadesJunctionsAndFadesEdges) {
    Timeline t;
    auto a = t.clip(0, 0, 1000);
    auto b = t.clip(0, 1000, 1000, 5000);
    auto lone = t.clip(0, 5000, 1000);
    t.p.fade_range({ t.tracks[0] }, 900, 1100);
    EXPECT_EQ(t.span(a), Span(0, 1100));
    EXPECT_EQ(t.span(b), Span(900, 2000));
    EXPECT_EQ(t.at(a).fade_out, 200u);
    EXPECT_EQ(t.at(b).fade_in, 200u);

    // Track 999 does not exist and is passed over without stopping the rest. Of 4800..5300 only
    // 5000..5300 lies in the clip, hence a fade of 300.
    t.p.fade_range({ t.tracks[0], 999 }, 4800, 5300); // over the lone clip's start
    EXPECT_EQ(t.at(lone).fade_in, 300u);
    // The clip ends at 6000, so 5900..6500 leaves a fade-out of 100.
    t.p.fade_range({ t.tracks[0] }, 5900, 6500); // over its end
    EXPECT_EQ(t.at(lone).fade_out, 100u);

    // An empty range and an empty track list both change nothing, even with the range placed right
    // on the clip's end.
    const Project before = t.p;
    t.p.fade_range({ t.tracks[0] }, 6000, 6000);
    t.p.fade_range({}, 0, 100);
    EXPECT_EQ(t.p, before);
}

// Silence of 48000 samples goes in at 96000. A clip that spans the point is split there, and
// whatever starts at or after it moves by 48000; the master's automation and the loop range stay.
TEST(InsertSilence, MovesLaterClipsMarkersAndTrackLanesOnly) {
    Timeline t(2);
    auto spanning = t.clip(0, 48000, 96000);
    auto later = t.clip(1, 96000, 1000);
    auto earlier = t.clip(1, 0, 1000);
    Track& track = *t.p.track_mut(t.tracks[0]);
    // Points before, at and after the insertion show that a point exactly at 96000 moves too.
    track.automation.push_back({ AutomationTarget::gain(), { { 0, 0.0f }, { 96000, 1.0f }, { 100000, 2.0f } } });
    t.p.master.automation.push_back({ AutomationTarget::gain(), { { 100000, 1.0f } } });
    // The two markers are one sample apart, to pin the same limit: 95999 stays and 96000 moves.
    t.p.markers = { { 1, 95999, "a" }, { 2, 96000, "b" } };
    t.p.loop_range = SampleRange{ 96000, 200000 };
    const std::uint64_t ids_before = t.p.next_id;

    t.p.insert_silence(96000, 48000);
    EXPECT_EQ(t.spans(0), (std::vector<Span>{ { 48000, 96000 }, { 144000, 192000 } }));
    // The right half must play on from where the cut fell, 96000 - 48000 = 48000 samples into the
    // clip.
    EXPECT_EQ(t.p.track(t.tracks[0])->clips[1].offset, 48000u);
    // Only the right half of the split takes a new id; the left half keeps the old one.
    EXPECT_EQ(t.p.next_id, ids_before + 1);
    EXPECT_EQ(t.span(spanning), Span(48000, 96000));
    EXPECT_EQ(t.span(later), Span(144000, 145000));
    EXPECT_EQ(t.span(earlier), Span(0, 1000));
    const auto& points = t.p.track(t.tracks[0])->automation[0].points;
    EXPECT_EQ(points[0].time, 0u);
    EXPECT_EQ(points[1].time, 144000u);
    EXPECT_EQ(points[2].time, 148000u);
    EXPECT_EQ(t.p.master.automation[0].points[0].time, 100000u);
    EXPECT_EQ(t.p.markers[0].position, 95999u);
    EXPECT_EQ(t.p.markers[1].position, 144000u);
    EXPECT_EQ(t.p.loop_range, (SampleRange{ 96000, 200000 }));

    // Position 10 lies inside the clip at 0..1000, so this also shows that a length of zero does
    // not split it.
    const Project before = t.p;
    t.p.insert_silence(10, 0);
    EXPECT_EQ(t.p, before);
}

// The new tempo makes a beat twice as long in samples, so the MIDI clip's start, length, notes and
// controls double. The audio clip, the marker and the loop range keep their sample positions.
TEST(Retime, MidiKeepsItsBeatsAudioItsSamples) {
    Timeline t;
    auto audio = t.clip(0, 48000, 24000);
    // The second note is a single sample long, which shows that even the shortest length is
    // scaled, from 1 to 2.
    NoteList notes{ Note{ .start = 0, .length = 12000, .key = 60 }, Note{ .start = 24000, .length = 1, .key = 62 } };
    auto midi = *t.p.add_midi_clip(t.tracks[0], 96000, 48000, notes);
    t.p.clip_mut(midi)->controls = Shared<ControlList>(ControlList{ { 6000, 7, 0.5f } });
    t.p.markers = { { 1, 48000, "m" } };
    t.p.loop_range = SampleRange{ 0, 96000 };
    const Project snapshot = t.p; // shares the note list, as an undo step does

    t.p.retime_to_tempo(TempoMap::constant(4, 4, 60.0));
    const Clip& c = t.at(midi);
    EXPECT_EQ(std::tuple(c.start, c.length, c.offset), std::tuple(192000u, 96000u, 0u));
    EXPECT_EQ((**c.notes)[0].length, 24000u);
    EXPECT_EQ((**c.notes)[1].start, 48000u);
    EXPECT_EQ((**c.notes)[1].length, 2u);
    EXPECT_EQ((**c.controls)[0].time, 12000u);
    EXPECT_EQ(t.span(audio), Span(48000, 72000));
    EXPECT_EQ(t.p.markers[0].position, 48000u);
    EXPECT_EQ(t.p.loop_range, (SampleRange{ 0, 96000 }));
    EXPECT_EQ(t.p.tempo, TempoMap::constant(4, 4, 60.0));

    // The snapshot must still hold the old times. Writing the new ones into the shared lists,
    // instead of into fresh copies, would change them here as well.
    const Clip& kept = *snapshot.clip(midi);
    EXPECT_EQ((**kept.notes)[1].start, 24000u);
    EXPECT_EQ((**kept.controls)[0].time, 6000u);
}

// The regions cut the clip into pieces: Strip keeps those inside a region, Extract those outside,
// and Separate keeps both. A mode value outside these three acts like Separate.
TEST(StripSilence, FivePiecesAndTheThreeModes) {
    struct Case {
        StripSilenceMode mode;
        std::vector<SampleRange> regions;
        std::vector<Span> left;
    };
    // Two regions inside a clip of 0..5000 make five pieces, with a gap before, between and after
    // them.
    const std::vector<SampleRange> two{ { 1000, 2000 }, { 3000, 4000 } };
    const Case cases[] = {
        { StripSilenceMode::Strip, two, { { 1000, 2000 }, { 3000, 4000 } } },
        { StripSilenceMode::Extract, two, { { 0, 1000 }, { 2000, 3000 }, { 4000, 5000 } } },
        { StripSilenceMode::Separate, two,
          { { 0, 1000 }, { 1000, 2000 }, { 2000, 3000 }, { 3000, 4000 }, { 4000, 5000 } } },
        { static_cast<StripSilenceMode>(7), two,
          { { 0, 1000 }, { 1000, 2000 }, { 2000, 3000 }, { 3000, 4000 }, { 4000, 5000 } } },
        { StripSilenceMode::Strip, {}, {} },
        { StripSilenceMode::Extract, {}, { { 0, 5000 } } },
        { StripSilenceMode::Strip, { { 0, 5000 } }, { { 0, 5000 } } },
        { StripSilenceMode::Extract, { { 0, 9000 } }, {} },
        // Touching regions cut once; a point 10 samples from an edge cuts nothing.
        { StripSilenceMode::Separate, { { 100, 2500 }, { 2500, 4990 } }, { { 0, 100 }, { 100, 2500 }, { 2500, 5000 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " with " << c.regions.size());
        Timeline t;
        auto id = t.clip(0, 0, 5000);
        // The returned ids name the surviving pieces in time order, which the loop below checks
        // against the expected spans.
        auto kept = t.p.strip_silence(id, c.regions, c.mode);
        EXPECT_EQ(t.spans(0), c.left);
        // Sizes must match before the loop indexes both lists.
        ASSERT_EQ(kept.size(), c.left.size());
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(t.span(kept[i]), c.left[i]);
        // The original id stays with the piece at the clip's start. It is expected only when that
        // piece survives, which Strip with a first region at 1000 does not allow.
        if (!kept.empty() && std::get<0>(c.left[0]) == 0) {
            EXPECT_EQ(kept[0], id);
        }
    }
    Timeline t;
    EXPECT_TRUE(t.p.strip_silence(42, { { 0, 1 } }, StripSilenceMode::Strip).empty());
}

} // namespace
} // namespace orvella
