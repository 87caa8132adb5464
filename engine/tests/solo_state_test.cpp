/*
 * Checks which tracks a solo leaves audible, then how a VCA's gain lane is added to a member's own
 * lane. The solo tests build a project through Song, set flags and routing by track id, and read
 * solo_state, which has no value while nothing is soloed and otherwise keeps audible and send_only
 * tracks apart. The curve tests hand point lists straight to automation_points_for_engine and need
 * no project.
 */
#include "project/solo_state.hpp"

#include <gtest/gtest.h>

namespace orvella::engine {
namespace {

struct Song {
    Project project = Project::create("song", 48000);
    // The id returned here is the handle for later edits. A parent has to be added before its
    // children, since its id is an argument.
    std::uint64_t add(const char* name, TrackKind kind = TrackKind::Audio, std::optional<std::uint64_t> parent = {}) {
        std::uint64_t id = project.add_track(name);
        Track* t = project.track_mut(id);
        t->kind = kind;
        t->parent = parent;
        return id;
    }
    Track& at(std::uint64_t id) { return *project.track_mut(id); }
    void send(std::uint64_t from, std::uint64_t to) { at(from).sends.push_back(TrackSend { to }); }
};

using Ids = std::unordered_set<std::uint64_t>;

TEST(SoloState, NothingSoloed) {
    Song s;
    s.add("a");
    EXPECT_FALSE(solo_state(s.project).has_value());
}

TEST(SoloState, SoloThroughAVca) {
    Song s;
    std::uint64_t vca = s.add("vca", TrackKind::Vca);
    std::uint64_t a = s.add("a"), b = s.add("b");
    // The VCA is neither a parent nor a send target of a, so the solo has to reach a through this
    // field alone.
    s.at(a).vca = vca;
    s.at(vca).solo = true;
    auto state = solo_state(s.project);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->contains(a));
    EXPECT_TRUE(state->contains(vca));
    EXPECT_FALSE(state->contains(b));
}

TEST(SoloState, SoloingABus) {
    Song s;
    std::uint64_t top = s.add("top bus", TrackKind::Bus);
    std::uint64_t bus = s.add("bus", TrackKind::Bus, top);
    std::uint64_t deep = s.add("sub bus", TrackKind::Bus, bus);
    std::uint64_t a = s.add("a", TrackKind::Audio, deep);
    std::uint64_t sender = s.add("sender");
    std::uint64_t into_sender = s.add("into sender", TrackKind::Audio, sender);
    std::uint64_t other = s.add("other", TrackKind::Audio, top);
    s.send(sender, bus);
    s.at(bus).solo = true;
    auto state = solo_state(s.project);
    ASSERT_TRUE(state);
    // The solo goes up the tree to top, which bus plays through, and down to deep and a, which
    // feed it. The sender is heard only through its send, so it is kept out of audible, while
    // into_sender plays into the sender in full and counts as audible.
    EXPECT_EQ(state->audible, (Ids { bus, deep, a, top, into_sender }));
    EXPECT_EQ(state->send_only, (Ids { sender }));
    EXPECT_FALSE(state->contains(other)) << "another input of the bus above is silenced";
}

TEST(SoloState, TracksFeedingEachOtherAreWalkedOnce) {
    Song s;
    std::uint64_t a = s.add("a"), b = s.add("b"), c = s.add("c");
    // The sends form a loop, so the walk must stop at tracks it has already seen. Each track is
    // also a sender into the other, yet its own solo wins: both are audible and send_only stays
    // empty.
    s.send(a, b);
    s.send(b, a);
    s.at(a).solo = true;
    s.at(b).solo = true;
    auto state = solo_state(s.project);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->audible, (Ids { a, b }));
    EXPECT_TRUE(state->send_only.empty());
    EXPECT_FALSE(state->contains(c));
}

TEST(SoloState, DeletingASoloedTrackEndsTheSolo) {
    Song s;
    std::uint64_t a = s.add("a");
    s.add("b");
    s.at(a).solo = true;
    ASSERT_TRUE(solo_state(s.project));
    ASSERT_TRUE(s.project.remove_track(a));
    EXPECT_FALSE(solo_state(s.project));
}

AutomationPoint pt(std::uint64_t t, float v, CurveShape shape = CurveShape::Linear) { return { t, v, shape, 0.0f }; }

TEST(VcaCurve, LinearLanesMergeTheirTimes) {
    std::vector<AutomationPoint> own { pt(0, -6), pt(1000, 0) };
    std::vector<AutomationPoint> vca { pt(500, -3), pt(2000, 3) };
    auto out = automation_points_for_engine(&own, vca, 960, 0.0f);
    ASSERT_EQ(out.size(), 4u);
    const std::uint64_t times[] = { 0, 500, 1000, 2000 };
    // Outside its points a lane holds its end value. At 0 that gives -6 + -3 = -9, at 500 it is -3
    // + -3 = -6, at 1000 the VCA has climbed to -1 over an own lane at 0, and at 2000 the own lane
    // still holds 0 under the VCA's 3.
    const float values[] = { -9.0f, -6.0f, 0.0f - 3.0f + 6.0f * 500.0f / 1500.0f, 3.0f };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].time, times[i]);
        EXPECT_NEAR(out[i].value, values[i], 1e-5);
        EXPECT_EQ(out[i].shape, CurveShape::Linear);
    }
}

// A step of the VCA's lane, or of the member's own, lands on its frame in
// the sum; sampled as a curve, it had become a 20 ms ramp ending there.
TEST(VcaCurve, StepsStayStepsInTheSum) {
    struct Case {
        const char* name;
        bool own_lane;
        CurveShape vca_shape, own_shape;
    };
    const Case cases[] = {
        { "a VCA step", false, CurveShape::Step, CurveShape::Linear },
        { "a VCA step over the member's ramp", true, CurveShape::Step, CurveShape::Linear },
        { "the member's step under the VCA's ramp", true, CurveShape::Linear, CurveShape::Step },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AutomationPoint> vca { pt(0, 0, c.vca_shape), pt(72000, -20) };
        const std::vector<AutomationPoint> own { pt(0, -6, c.own_shape), pt(72000, 0) };
        const auto out = automation_points_for_engine(c.own_lane ? &own : nullptr, vca, 960, -2.0f);
        // Frames 71999 and 72000 stand on either side of the step: in the first case the sum is -2
        // at one and -22 at the next, so a ramp of even a few frames would miss the tolerance.
        for (std::uint64_t t : { 0ull, 36000ull, 71999ull, 72000ull, 80000ull }) {
            SCOPED_TRACE(t);
            const float expect = (c.own_lane ? *automation_value_at(own, t) : -2.0f) + *automation_value_at(vca, t);
            EXPECT_NEAR(*automation_value_at(out, t), expect, 1e-3);
        }
    }
}

TEST(VcaCurve, CurvedSegmentsAreSampled) {
    std::vector<AutomationPoint> vca { pt(0, 0, CurveShape::Smooth), pt(48000, -12) };
    auto out = automation_points_for_engine(nullptr, vca, 48000 / 50, -2.0f);
    // The 48000 frames are cut every 960, which makes 50 intervals and 51 points with both ends
    // included.
    ASSERT_EQ(out.size(), 51u);
    EXPECT_EQ(out[1].time, 960u);
    EXPECT_EQ(out[49].time, 47040u);
    EXPECT_EQ(out[50].time, 48000u);
    EXPECT_FLOAT_EQ(out[0].value, -2.0f) << "the track's own gain without a lane";
    EXPECT_FLOAT_EQ(out[50].value, -14.0f);
    EXPECT_NEAR(out[25].value, -2.0f - 6.0f, 1e-4) << "half-way on the smooth curve";
}

} // namespace
} // namespace orvella::engine
