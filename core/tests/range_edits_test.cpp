// Clearing, removing and cropping a passage across the whole project.
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace orvella {
namespace {

using Span = std::tuple<std::uint64_t, std::uint64_t>; // start, end

// A 48000 Hz project with one track and one long mono source. Each test builds its own, so ids
// count up from the same number every time.
struct Song {
    Project p = Project::create("p", 48000);
    std::uint64_t track = 0;
    Song() {
        p.sources[900] = Source{ .path = "a.wav", .channels = 1, .sample_rate = 48000, .frames = 10'000'000 };
        // Ids are handed out from here: the track takes 1000 and the first clip 1001. The tests
        // rely on this to name a piece split off by an edit, such as 1004 after three clips.
        p.next_id = 1000;
        track = p.add_track("t");
    }
    std::uint64_t clip(std::uint64_t start, std::uint64_t length) {
        const std::uint64_t id = p.alloc_id();
        Track& t = *p.track_mut(track);
        // A fade of 10 differs from the 240 samples expected at a cut edge, so the checks can tell
        // an untouched outer edge from a new one.
        t.clips.push_back(Clip{ .id = id, .source = 900, .start = start, .length = length,
                                .fade_in = 10, .fade_out = 10 });
        // Keeps the lane in start order whatever order a test adds clips in. `lane()` reports
        // clips as stored, so the expected lists depend on this.
        std::stable_sort(t.clips.begin(), t.clips.end(),
                         [](const Clip& a, const Clip& b) { return a.start < b.start; });
        return id;
    }
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> lane() const {
        std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> out; // id, start, end
        for (const auto& c : p.track(track)->clips)
            out.emplace_back(c.id, c.start, c.end());
        return out;
    }
    using Lane = std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>>;
};

// Drops the values, so that times can be compared exactly while interpolated values are checked
// with a tolerance.
std::vector<std::uint64_t> times(const std::vector<AutomationPoint>& points) {
    std::vector<std::uint64_t> out;
    for (const auto& p : points)
        out.push_back(p.time);
    return out;
}

TEST(PassageEdits, ClearingLeavesTheGapWithEdgeFades) {
    Song s;
    const auto id = s.clip(0, 144000);
    const auto near = s.clip(200000, 100); // starts 10 samples before the next passage
    const auto inside = s.clip(300000, 50000);
    // With `false` the gap stays open: the part after the cut remains at 96000 and the later clips
    // do not move. The left piece keeps the clip's id and the right piece takes a new one.
    s.p.cut_range_all_tracks(48000, 96000, false);
    EXPECT_EQ(s.lane(), (Song::Lane{ { id, 0, 48000 }, { 1004, 96000, 144000 }, { near, 200000, 200100 },
                                     { inside, 300000, 350000 } }));
    const Clip& left = *s.p.clip(id);
    const Clip& right = *s.p.clip(1004);
    // Only the two edges made by the cut get 240 samples, which is 5 ms at 48000 Hz. The right
    // piece's offset of 96000 skips the source frames of both the left piece and the gap.
    EXPECT_EQ(std::tuple(left.fade_in, left.fade_out), std::tuple(10u, 240u));
    EXPECT_EQ(std::tuple(right.offset, right.fade_in, right.fade_out), std::tuple(96000u, 240u, 10u));
    // One clip was split, so exactly one id was used.
    EXPECT_EQ(s.p.next_id, 1005u);

    // This passage begins 90 samples into `near`, which loses its last 10 samples, and ends 20000
    // samples into `inside`, which loses its start. Neither clip is split, so both keep their ids.
    s.p.cut_range_all_tracks(200090, 320000, false);
    // 10 samples before: no left piece, the right piece is too short; the clip
    // that began inside keeps its id for its right part.
    EXPECT_EQ(s.lane(), (Song::Lane{ { id, 0, 48000 }, { 1004, 96000, 144000 }, { near, 200000, 200090 },
                                     { inside, 320000, 350000 } }));
}

TEST(PassageEdits, MidiClipsKeepTheirFadesAndTakesAreCut) {
    Song s;
    auto midi = *s.p.add_midi_clip(s.track, 0, 10000, {});
    // 5 and 7 differ from each other and from 240, so a kept fade cannot be mistaken for one set
    // by the cut.
    s.p.clip_mut(midi)->fade_out = 5;
    s.p.clip_mut(midi)->fade_in = 7;
    // A take holds its own clips apart from the track's lane, so the edit has to reach them
    // separately.
    s.p.track_mut(s.track)->takes.push_back({ "Take 1", { Clip{ .id = 50, .source = 900, .start = 0, .length = 10000 } } });
    // With `true` the gap closes: the right piece starts at 4000, where the cut began, yet its
    // offset is 6000 because the removed 2000 samples are still skipped.
    s.p.cut_range_all_tracks(4000, 6000, true);
    const auto& clips = s.p.track(s.track)->clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].fade_out, 5u);
    EXPECT_EQ(clips[1].fade_in, 7u);
    EXPECT_EQ(clips[1].start, 4000u);
    EXPECT_EQ(clips[1].offset, 6000u);
    const auto& take = s.p.track(s.track)->takes[0].clips;
    ASSERT_EQ(take.size(), 2u);
    EXPECT_EQ(take[1].start, 4000u);
    EXPECT_EQ(take[1].fade_in, 240u);
}

TEST(PassageEdits, RemovingASectionMovesEverythingBack) {
    Song s;
    const auto id = s.clip(0, 144000);
    const auto later = s.clip(200000, 1000);
    s.p.track_mut(s.track)->automation.push_back({ AutomationTarget::gain(), { { 0, 0.0f }, { 100000, 1.0f } } });
    s.p.master.automation.push_back({ AutomationTarget::gain(), { { 50000, 3.0f }, { 96000, 4.0f, CurveShape::Step, 0.5f }, { 97000, 5.0f } } });
    s.p.markers = { { 1, 47999, "a" }, { 2, 48000, "b" }, { 3, 96000, "c" } };
    s.p.loop_range = SampleRange{ 50000, 90000 };
    s.p.punch_range = SampleRange{ 40000, 100000 };
    const TempoMap tempo = s.p.tempo;

    // The section is half open. The marker at 48000 goes, the one at 96000 survives and moves back
    // by the removed length of 48000. The loop lies wholly inside and is cleared, while the punch
    // range spans the section and shrinks by 48000.
    s.p.remove_section(48000, 96000);
    EXPECT_EQ(s.lane(), (Song::Lane{ { id, 0, 48000 }, { 1003, 48000, 96000 }, { later, 152000, 153000 } }));
    const auto& track_points = s.p.track(s.track)->automation[0].points;
    // Two points are set at the join so that the ramp jumps there instead of sloping: 47999 holds
    // the value the curve had at 48000 (0.48), and 48000 takes the value it had at 96000 (0.96).
    // The last point moves from 100000 to 52000.
    EXPECT_EQ(times(track_points), (std::vector<std::uint64_t>{ 0, 47999, 48000, 52000 }));
    EXPECT_NEAR(track_points[1].value, 0.48f, 1e-6f);
    EXPECT_NEAR(track_points[2].value, 0.96f, 1e-6f);
    // Nothing before the cut: no holding point. The point at the section's
    // end lands on the cut's time and takes the place of the one set there.
    const auto& master_points = s.p.master.automation[0].points;
    EXPECT_EQ(times(master_points), (std::vector<std::uint64_t>{ 48000, 49000 }));
    EXPECT_EQ(master_points[0], (AutomationPoint{ 48000, 4.0f, CurveShape::Step, 0.5f }));
    ASSERT_EQ(s.p.markers.size(), 2u);
    EXPECT_EQ(s.p.markers[1].position, 48000u);
    EXPECT_FALSE(s.p.loop_range);
    EXPECT_EQ(s.p.punch_range, (SampleRange{ 40000, 52000 }));
    EXPECT_EQ(s.p.tempo, tempo); // one tempo and one signature: untouched

    Song g;
    g.p.track_mut(g.track)->automation.push_back({ AutomationTarget::gain(), { { 0, 0.0f }, { 100000, 1.0f } } });
    g.p.remove_section(40000, 60000);
    const auto& points = g.p.track(g.track)->automation[0].points;
    EXPECT_EQ(times(points), (std::vector<std::uint64_t>{ 0, 39999, 40000, 80000 }));
    EXPECT_NEAR(points[1].value, 0.4f, 1e-6f);
    EXPECT_NEAR(points[2].value, 0.6f, 1e-6f);
    EXPECT_EQ(points[3].value, 1.0f);

    // An empty range and a reversed one must both leave the whole project equal to what it was.
    const Project before = g.p;
    g.p.remove_section(10, 10);
    g.p.crop_to_range(20, 5);
    EXPECT_EQ(g.p, before);
}

TEST(PassageEdits, RemovingASectionFromTheTempoMap) {
    Song s;
    // 120 bpm, 90 bpm from beat 4 (96000), 150 bpm from beat 12; 3/4 from bar 4.
    s.p.tempo = TempoMap({ { 0.0, 120.0 }, { 4.0, 90.0 }, { 12.0, 150.0 } },
                         { { 0, 4, 4 }, { 4, 3, 4 } });
    // Remove beats 2..6: from 48000 to 96000 + 2 beats at 90 bpm (64000).
    s.p.remove_section(48000, 160000);
    const auto& tempos = s.p.tempo.tempos();
    ASSERT_EQ(tempos.size(), 3u);
    EXPECT_EQ(tempos[1].beat, 2.0);
    EXPECT_EQ(tempos[1].bpm, 90.0); // the tempo in force at the end starts at the cut
    EXPECT_NEAR(tempos[2].beat, 8.0, 1e-9);
    const auto& sigs = s.p.tempo.signatures();
    ASSERT_EQ(sigs.size(), 2u);
    EXPECT_EQ(sigs[1].bar, 3u); // bar 4 (0-based) moves back by one bar
    EXPECT_EQ(sigs[1].numerator, 3u);
}

TEST(PassageEdits, CropKeepsOnlyThePassage) {
    Song s;
    const auto id = s.clip(0, 300000);
    s.p.track_mut(s.track)->automation.push_back(
        { AutomationTarget::gain(), { { 0, 0.0f }, { 100000, 1.0f }, { 300000, 3.0f } } });
    s.p.track_mut(s.track)->automation.push_back({ AutomationTarget::pan(), { { 0, 0.5f } } });
    s.p.markers = { { 1, 100000, "in" }, { 2, 200000, "out" } };
    s.p.loop_range = SampleRange{ 150000, 250000 };

    // Positions become relative to 96000 and the new length is 96000. The marker at 200000 is past
    // the end and goes, and the loop's end is clamped from 250000 to 192000 before it shifts.
    s.p.crop_to_range(96000, 192000);
    EXPECT_EQ(s.p.end(), 96000u);
    const auto& clips = s.p.track(s.track)->clips;
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].offset, 96000u);
    EXPECT_EQ(clips[0].id, id); // it began where the removed lead-in begins: its own id stays
    const auto& gain = s.p.track(s.track)->automation[0].points;
    // The crop sets points at both ends so the curve keeps its shape inside: 0.96 at the start,
    // and at the end 1.0 + 2.0 * 92000 / 200000 = 1.92. The pan curve, with one point before the
    // passage, needs just a point at 0.
    EXPECT_EQ(times(gain), (std::vector<std::uint64_t>{ 0, 4000, 96000 }));
    EXPECT_NEAR(gain[0].value, 0.96f, 1e-6f);
    EXPECT_NEAR(gain[2].value, 1.92f, 1e-6f); // the value at 192000
    EXPECT_EQ(times(s.p.track(s.track)->automation[1].points), (std::vector<std::uint64_t>{ 0 }));
    ASSERT_EQ(s.p.markers.size(), 1u);
    EXPECT_EQ(s.p.markers[0].position, 4000u);
    EXPECT_EQ(s.p.loop_range, (SampleRange{ 54000, 96000 }));
}

} // namespace
} // namespace orvella
