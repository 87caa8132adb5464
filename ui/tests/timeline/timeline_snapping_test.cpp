/*
 * Pins down how timeline positions and moved spans snap. One small project supplies clip edges,
 * markers and a playhead, and each test builds a snap context from settings, that project and a
 * zoom level, then compares results with worked numbers. Targets within a pull distance win over
 * the grid, and the order in which they are gathered settles ties. The grid has no such reach
 * limit: when it applies, a position goes to its nearest line however far that is.
 */
#include "orvella/ui/timeline/snapping.hpp"

#include "support/clip_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella::ui {
namespace {

using test::clip_at;

Marker marker_at(std::uint64_t id, std::uint64_t position) {
    Marker m;
    m.id = id;
    m.position = position;
    return m;
}

// 48 kHz at 120 bpm in 4/4: a beat is 24000 samples, a bar 96000.
Project snap_project() {
    // Clip edges fall at 100000, 150000, 300000 and 301000. The marker at 302000 lies 1000 after
    // the last edge, so 301500 is equally far from both. The tables below depend on these numbers.
    Project p = Project::create("Snap", 48000);
    Track a;
    a.id = 1;
    a.clips.push_back(clip_at(10, 100000, 50000));
    Track b;
    b.id = 2;
    b.clips.push_back(clip_at(20, 300000, 1000));
    p.tracks.emplace_back(std::move(a));
    p.tracks.emplace_back(std::move(b));
    p.markers.push_back(marker_at(30, 302000));
    // Listed later first: the list order decides ties, not the time order.
    p.markers.push_back(marker_at(31, 401000));
    p.markers.push_back(marker_at(32, 400000));
    return p;
}

// Far from every clip and marker, so it attracts only positions meant for it.
constexpr std::uint64_t k_playhead = 700000;

// The default division of 2 is one beat, 24000 samples here. The tables also use 0 for a bar, 1
// for two beats, 4 for 1/16 and 5 for 1/32.
TimelineSettings with(bool snap, bool grid, EditMode mode, GridDivision division = 2) {
    TimelineSettings s;
    s.snap = snap;
    s.grid = grid;
    s.edit_mode = mode;
    s.division = division;
    return s;
}

TEST(Snapping, PullIsNinePixelsAtLeastOneSample) {
    // Nine pixels at 400 samples each are 3600. At 0.05 the product is 0.45, which is raised to 1,
    // as are zero, negative and NaN zooms. A product too large for 64 bits saturates at the
    // maximum.
    struct Case { double spp; std::uint64_t pull; };
    const Case cases[] = {
        { 0.05, 1 }, { 400.0, 3600 }, { 0.0, 1 }, { -5.0, 1 }, { std::nan(""), 1 },
        { 1e300, std::numeric_limits<std::uint64_t>::max() }, { 200000.0, 1800000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spp);
        EXPECT_EQ(snap_pull(c.spp), c.pull);
    }
}

TEST(Snapping, PositionsSnapByTargetsThenGrid) {
    const Project project = snap_project();
    // An array cannot have zero length, so this one holds a dummy element and is passed below as a
    // span of length 0. Both branches of the choice then have the same span type.
    const std::uint64_t none[] = { 0 };
    const std::uint64_t dragged[] = { 10 };
    struct Case {
        const char* what;
        TimelineSettings settings;
        double spp;
        bool exclude_first_clip;
        std::uint64_t t;
        std::uint64_t time;
        SnapKind kind;
    };
    // At 400 samples per pixel the pull is 3600: 103600 is exactly that far from the edge at
    // 100000 and snaps, while 96399 is 3601 away and falls to the beat at 96000. At 0.05 the pull
    // is one sample, which keeps targets out of the way of the grid rounding rows. There an exact
    // half goes later: 48000 is half a bar and becomes 96000, 47999 becomes 0. With clip 10
    // excluded, 100500 goes to 96000, although that is 4500 away.
    const Case cases[] = {
        { "slip, snap off", with(false, true, EditMode::Slip), 400, false, 100001, 100001, SnapKind::None },
        { "shuffle, snap off", with(false, true, EditMode::Shuffle), 400, false, 100001, 100001, SnapKind::None },
        { "exactly the pull attracts", with(true, true, EditMode::Slip), 400, false, 103600, 100000, SnapKind::ClipEdge },
        { "one more goes to the grid", with(true, true, EditMode::Slip), 400, false, 96399, 96000, SnapKind::Grid },
        { "grid target off: unchanged", with(true, false, EditMode::Slip), 400, false, 96399, 96399, SnapKind::None },
        { "grid mode snaps with snap off", with(false, true, EditMode::Grid), 400, false, 100500, 100000, SnapKind::ClipEdge },
        { "grid mode ignores the grid target", with(false, false, EditMode::Grid), 400, false, 96399, 96000, SnapKind::Grid },
        { "excluded clip does not attract", with(true, true, EditMode::Slip), 400, true, 100500, 96000, SnapKind::Grid },
        { "excluded end does not either", with(true, true, EditMode::Slip), 400, true, 150100, 144000, SnapKind::Grid },
        { "clip edge beats an equal marker", with(true, true, EditMode::Slip), 400, false, 301500, 301000, SnapKind::ClipEdge },
        { "earlier listed marker wins a tie", with(true, true, EditMode::Slip), 400, false, 400500, 401000, SnapKind::Marker },
        { "nearer marker wins", with(true, true, EditMode::Slip), 400, false, 400400, 400000, SnapKind::Marker },
        { "playhead", with(true, true, EditMode::Slip), 400, false, 701000, 700000, SnapKind::Playhead },
        { "pull of one sample", with(true, true, EditMode::Slip), 0.05, false, 100001, 100000, SnapKind::ClipEdge },
        { "two samples is out of reach", with(true, true, EditMode::Slip), 0.05, false, 100002, 96000, SnapKind::Grid },
        { "bar halfway goes later", with(true, true, EditMode::Slip, 0), 0.05, false, 48000, 96000, SnapKind::Grid },
        { "bar below halfway", with(true, true, EditMode::Slip, 0), 0.05, false, 47999, 0, SnapKind::Grid },
        { "beat halfway goes later", with(true, true, EditMode::Slip, 2), 0.05, false, 12000, 24000, SnapKind::Grid },
        { "two beats", with(true, true, EditMode::Slip, 1), 0.05, false, 30000, 48000, SnapKind::Grid },
        { "1/32 halfway", with(true, true, EditMode::Slip, 5), 0.05, false, 1500, 3000, SnapKind::Grid },
        { "1/16", with(true, true, EditMode::Slip, 4), 0.05, false, 8000, 6000, SnapKind::Grid },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SnapContext ctx(c.settings, project, k_playhead,
                              c.exclude_first_clip ? std::span<const std::uint64_t>(dragged)
                                                   : std::span<const std::uint64_t>(none, 0),
                              c.spp);
        // Time and kind are compared together, since a right position reached through the wrong
        // target would otherwise pass.
        EXPECT_EQ(ctx.snap(c.t), std::make_pair(c.time, c.kind));
    }
}

TEST(Snapping, TargetsAreGatheredOnlyWhileSnapping) {
    const Project project = snap_project();
    const SnapContext off(with(false, true, EditMode::Slip), project, k_playhead, {}, 400);
    EXPECT_TRUE(off.candidates().empty());
    const SnapContext on(with(true, true, EditMode::Slip), project, k_playhead, {}, 400);
    // Order is part of the contract: clip edges track by track, start before end, then markers in
    // list order, then the playhead. Because the first of two equally near targets wins, 401000
    // must stay ahead of 400000, and sorting by time would change tie results.
    const std::vector<SnapCandidate> expected = {
        { 100000, SnapKind::ClipEdge }, { 150000, SnapKind::ClipEdge }, { 300000, SnapKind::ClipEdge },
        { 301000, SnapKind::ClipEdge }, { 302000, SnapKind::Marker },   { 401000, SnapKind::Marker },
        { 400000, SnapKind::Marker },   { 700000, SnapKind::Playhead },
    };
    EXPECT_EQ(on.candidates(), expected);
    EXPECT_EQ(on.last_kind, SnapKind::None);
}

TEST(Snapping, MovedSpanSnapsByStartOrEnd) {
    const Project project = snap_project();
    // The new start is what the call returns; the last time is the position snapped to, which
    // belongs to the end when the end wins.
    struct Case {
        const char* what;
        bool grid;
        std::uint64_t start, length;
        std::uint64_t new_start, last_time;
        SnapKind last_kind;
    };
    // In the second row the end at 100110 snaps to 100000, less than the length of 100100, so the
    // start is clamped to 0 instead of wrapping below it. For equal distances, 100100 and 300100
    // are both 100 from an edge and the start wins. With 100700 the start is 700 away but the end
    // at 300700 only 300, so the whole span moves 300 later, to 101000.
    const Case cases[] = {
        // The start is 100 from a beat, the end 2900 from a marker.
        { "magnetic end beats a nearer grid start", true, 24100, 173000, 27000, 200000, SnapKind::Marker },
        { "end before the length gives 0", true, 10, 100100, 0, 100000, SnapKind::ClipEdge },
        { "nothing snaps", false, 600000, 10, 600000, 600000, SnapKind::None },
        { "equal distances keep the start", true, 100100, 200000, 100000, 100000, SnapKind::ClipEdge },
        { "nearer end wins", true, 100700, 200000, 101000, 301000, SnapKind::ClipEdge },
        { "only the end snaps", false, 250000, 50200, 250000 - 200, 300000, SnapKind::ClipEdge },
    };
    // The extra marker goes into a copy, so the shared project keeps the targets the other tests
    // list.
    Project with_marker = project;
    with_marker.markers.push_back(marker_at(33, 200000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TimelineSettings s = with(true, c.grid, EditMode::Slip);
        // A fresh context for each row keeps the recorded last time and kind from carrying over.
        // It is not const, because snapping a span updates them.
        SnapContext ctx(s, with_marker, k_playhead, {}, 400);
        EXPECT_EQ(ctx.snap_span(c.start, c.length), c.new_start);
        EXPECT_EQ(ctx.last_time, c.last_time);
        EXPECT_EQ(ctx.last_kind, c.last_kind);
    }
}

} // namespace
} // namespace orvella::ui
