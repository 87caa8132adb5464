/*
 * Checks the timeline's geometry and labels without drawing: small projects are built in memory,
 * passed to layout and query functions, and compared with sums worked out by hand. The row tests
 * share one three-track project and call lay_out_rows before asking the view what lies at a
 * position, since that call fills the rows. The other tests mostly run tables of cases through
 * free functions, so a changed size, limit or label rule shows up as one failing row.
 */
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace orvella::ui {
namespace {

// The height is a factor, not pixels: an ordinary lane is 84 px high at 1.0. The kind matters only
// to the master strip, where a Gain lane is sized and shown by rules of its own.
AutomationLane lane(float height, bool visible, AutomationTarget::Kind kind = AutomationTarget::Kind::Pan) {
    AutomationLane l;
    l.target.kind = kind;
    l.height = height;
    l.visible = visible;
    return l;
}

// The height multiplies the view's track height, 72 px by default, so 2.0 gives a 144 px row.
Track track(std::uint64_t id, float height) {
    Track t;
    t.id = id;
    t.height = height;
    return t;
}

TEST(TimelineView, FreshViewStartsAtItsDefaults) {
    const TimelineView v = TimelineView::create(nullptr);
    EXPECT_EQ(v.samples_per_pixel, 400.0);
    EXPECT_EQ(v.scroll_samples, 0.0);
    EXPECT_EQ(v.track_height, 72.0f);
    EXPECT_EQ(v.header_width, 240.0f);
    EXPECT_EQ(v.waveform_zoom, 1.0f);
    EXPECT_EQ(v.overview_drag, 255);
    EXPECT_EQ(v.automation_shape_request, 254);
    // A fresh clip area does not contain even its own centre, so a position tested against it
    // before any layout counts as outside.
    EXPECT_FALSE(v.clip_area.contains(v.clip_area.center()));
    EXPECT_FALSE(v.track_at_y({}, 0.0f));
}

// Rows: a plain track (72), a track of height 2.0 with three shown takes
// and lanes of 1.0 and 2.0 (144 + 108 + 252), and a third plain track.
Project rows_project() {
    Project p = Project::create("Rows", 48000);
    p.tracks.emplace_back(track(1, 1.0f));
    Track t = track(2, 2.0f);
    t.show_takes = true;
    t.takes.resize(3);
    t.show_automation = true;
    // The hidden lane sits between two shown ones on purpose: if it were counted, its 0.5 × 84 =
    // 42 px would push the third track from 576 down to 618.
    t.automation = { lane(1.0f, true), lane(0.5f, false), lane(2.0f, true) };
    p.tracks.emplace_back(std::move(t));
    p.tracks.emplace_back(track(3, 1.0f));
    return p;
}

TEST(TimelineView, RowsCountTakesAndShownLanes) {
    TimelineView v = TimelineView::create(nullptr);
    const Project p = rows_project();
    lay_out_rows(v, p);
    // Takes and lanes appear only as the gap before the next top, not in row_heights: three takes
    // of 36 px make 108, and lanes of 84 and 168 px make 252.
    EXPECT_EQ(v.row_tops, (std::vector<float>{ 0, 72, 72 + 144 + 108 + 252 }));
    EXPECT_EQ(v.row_heights, (std::vector<float>{ 72, 144, 72 }));
    EXPECT_EQ(v.content_height, 72 + 144 + 108 + 252 + 72);
}

// Compares the end with the project's own end after every edit, so an answer kept from an earlier
// state of the tracks would be caught.
TEST(TimelineView, TheProjectEndFollowsEveryChangeOfTheTracks) {
    Project p = Project::create("End", 48000);
    for (std::uint64_t id = 1; id <= 2; ++id) {
        Track t = track(id, 1.0f);
        // The clips end at 1000 + 500 = 1500 and 2000 + 500 = 2500, so the second track decides
        // the first answer.
        t.clips.push_back(Clip{ .id = 10 + id, .source = 1, .start = 1000 * id, .offset = 0, .length = 500 });
        p.tracks.emplace_back(std::move(t));
    }
    EXPECT_EQ(project_end(p), 2500u);
    // Each step changes what the end is, the first in place through the
    // project's own handle; asked twice, as in two frames.
    const std::vector<std::pair<const char*, std::function<void(Project&)>>> steps{
        { "a clip longer", [](Project& q) { q.track_mut(2)->clips[0].length = 9000; } },
        { "a clip moved", [](Project& q) { q.track_mut(1)->clips[0].start = 20000; } },
        { "a clip added", [](Project& q) { q.track_mut(2)->clips.push_back(Clip{ .id = 30, .start = 40000, .length = 1 }); } },
        { "a track removed", [](Project& q) { q.tracks.erase(q.tracks.begin() + 1); } },
        { "a track added", [](Project& q) {
             Track t = track(5, 1.0f);
             t.clips.push_back(Clip{ .id = 40, .start = 90000, .length = 10 });
             q.tracks.emplace_back(std::move(t));
         } },
        { "the last track emptied", [](Project& q) { q.track_mut(5)->clips.clear(); } },
    };
    // The steps build on one another, so their order matters. The end runs 11000, 20500, 40001,
    // 20500, 90010, 20500, and so has to shrink as well as grow.
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change(p);
        EXPECT_EQ(project_end(p), p.end());
        EXPECT_EQ(project_end(p), p.end());
    }
    // Another project asked in between, then this one again.
    const Project other = rows_project();
    // This project has no clips, hence 0. Asking about it must not disturb the next answer for the
    // first project, whose moved clip ends at 20000 + 500.
    EXPECT_EQ(project_end(other), 0u);
    EXPECT_EQ(project_end(p), 20500u);
}

// A position is measured from the top of the visible rows, so the content position is y +
// scroll_y. A hit carries the track's id and either the offset into its row or the index of the
// take lane.
TEST(TimelineView, TrackAndTakeLaneUnderAPosition) {
    TimelineView v = TimelineView::create(nullptr);
    const Project p = rows_project();
    lay_out_rows(v, p);
    struct Case {
        float scroll_y, y;
        std::optional<TrackHit> track;
        std::optional<TakeLaneHit> take;
    };
    // Boundaries belong to the row below: 71.5 is still track 1 and 72 is track 2 at offset 0.
    // With scroll 10, y = -10 is content 0 and hits, while -11 misses. Take lanes start at 72 +
    // 144 = 216, so 289 lies 73 px in, which is lane 2.
    const Case cases[] = {
        { 0, -1, std::nullopt, std::nullopt },
        { 10, -11, std::nullopt, std::nullopt },
        { 10, -10, TrackHit{ 1, 0 }, std::nullopt },
        { 0, 71.5f, TrackHit{ 1, 71.5f }, std::nullopt },
        { 0, 72, TrackHit{ 2, 0 }, std::nullopt },
        { 0, 215.5f, TrackHit{ 2, 143.5f }, std::nullopt },
        { 0, 216, std::nullopt, TakeLaneHit{ 2, 0 } },            // first take lane
        { 0, 216 + 36 * 2 + 1, std::nullopt, TakeLaneHit{ 2, 2 } },
        { 0, 216 + 108, std::nullopt, std::nullopt },              // automation lanes
        { 0, 576, TrackHit{ 3, 0 }, std::nullopt },
        { 0, 647.5f, TrackHit{ 3, 71.5f }, std::nullopt },
        { 0, 648, std::nullopt, std::nullopt },                    // content_height
        { 100, 548, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scroll_y << " " << c.y);
        // Scrolling needs no new layout, because the rows are laid out in content positions.
        v.scroll_y = c.scroll_y;
        EXPECT_EQ(v.track_at_y(p.tracks, c.y), c.track);
        EXPECT_EQ(v.take_lane_at(p.tracks, c.y), c.take);
    }
}

TEST(TimelineView, HiddenTakesHaveNoLanes) {
    TimelineView v = TimelineView::create(nullptr);
    Project p = rows_project();
    // The takes stay in the track and only their display is switched off, so the row must lose its
    // 108 px while the playlists remain.
    p.tracks[1].make_mut().show_takes = false;
    lay_out_rows(v, p);
    EXPECT_EQ(v.row_tops[2], 72 + 144 + 252);
    EXPECT_FALSE(v.take_lane_at(p.tracks, 72 + 10));
    // 217 was inside the first take lane while takes were shown; now an automation lane is there.
    EXPECT_FALSE(v.take_lane_at(p.tracks, 72 + 144 + 1));
}

TEST(TimelineView, TrackHeightsClampPerTrack) {
    struct Case { float base, factor, px; };
    // Base times factor is held between 40 and 600: 72 × 0.1 = 7.2 becomes 40, and 600 × 1.5 = 900
    // becomes 600.
    const Case cases[] = { { 72, 2.0f, 144 }, { 72, 0.1f, 40 }, { 600, 1.5f, 600 }, { 40, 1.0f, 40 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(own_track_height(c.base, track(1, c.factor)), c.px);
    }
}

TEST(TimelineView, LaneHeightsCountOnlyShownLanes) {
    struct Case { bool shown; std::vector<AutomationLane> lanes; std::vector<std::size_t> visible; float px; };
    // Each shown lane is clamped to 40..320 px before the sum: 0.25 × 84 = 21 becomes 40, and 5 ×
    // 84 = 420 becomes 320. The indices are positions in the full lane list, so skipping a hidden
    // first lane gives 1, not 0. Switching automation off hides even lanes marked visible.
    const Case cases[] = {
        { true, { lane(1.0f, true), lane(2.0f, true) }, { 0, 1 }, 252 },
        { true, { lane(0.25f, true) }, { 0 }, 40 },
        { true, { lane(5.0f, true) }, { 0 }, 320 },
        { true, { lane(1.0f, false), lane(1.0f, true) }, { 1 }, 84 },
        { false, { lane(1.0f, true), lane(2.0f, true) }, {}, 0 },
        { true, {}, {}, 0 },
    };
    for (const auto& c : cases) {
        Track t = track(1, 1.0f);
        t.show_automation = c.shown;
        t.automation = c.lanes;
        EXPECT_EQ(visible_lane_indices(t), c.visible);
        EXPECT_EQ(lanes_height(t), c.px);
    }
}

TEST(TimelineView, TakeLabels) {
    auto recorded = [](std::uint32_t number, std::optional<std::string> section) {
        Clip c;
        c.take = TakeInfo{};
        c.take->number = number;
        c.take->section = std::move(section);
        return c;
    };
    struct Case { std::string name; std::vector<Clip> clips; std::string label; };
    // The first clip that carries take details decides the label and overrides the playlist's
    // name, so "Main" takes number 2 and not 5. Without such a clip the name is shown as it is,
    // near misses like "Take " and "Takeover" included.
    const Case cases[] = {
        { "Take 3", { Clip{} }, "Take 3" },
        { "Takeover", {}, "Takeover" },
        { "Take", {}, "Take" },
        { "Take ", {}, "Take " },
        { "Take x7", {}, "Take x7" },
        { "Before recording", {}, "Before recording" },
        { "Main", { Clip{}, recorded(2, "Chorus"), recorded(5, std::nullopt) }, "Chorus · Take 2" },
        { "Take 9", { recorded(4, std::nullopt) }, "Take 4" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Playlist p;
        p.name = c.name;
        p.clips = c.clips;
        EXPECT_EQ(take_label(p), c.label);
    }
}

TEST(TimelineView, TakeLabelsTranslateTheirTemplateNotTheSection) {
    Playlist recorded;
    Clip c;
    c.take = TakeInfo{};
    c.take->number = 2;
    c.take->section = "Chorus";
    recorded.clips.push_back(c);
    Playlist named;
    named.name = "Take 3";
    Playlist before;
    before.name = "Before recording";
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    // The labels must be built while French is active. English is set back before the checks,
    // because the language is not tied to any object of this test and would carry over to later
    // ones.
    const std::string labels[] = { take_label(recorded), take_label(named), take_label(before) };
    editors::set_language(editors::InterfaceLanguage::English);
    EXPECT_EQ(labels[0], "Chorus · Prise 2");
    EXPECT_EQ(labels[1], "Prise 3");
    EXPECT_EQ(labels[2], "Avant l'enregistrement");
}

TEST(TimelineView, PaneLayout) {
    struct Case {
        editors::Rect area;
        float header_width;
        float master;
        float column;
        editors::Rect clip_area;
    };
    // The header column is at least 150, even in an area 200 wide, and at most 420; an area 500
    // wide holds it to 300. The clip area starts 34 plus the master strip below the area's top and
    // ends 26 above its bottom: 0 + 34 + 105 = 139 and 400 - 26 = 374 in the fourth case.
    const Case cases[] = {
        { { { 0, 32 }, { 1000, 632 } }, 240, 0, 240, { { 240, 66 }, { 1000, 606 } } },
        { { { 0, 0 }, { 200, 400 } }, 240, 0, 150, { { 150, 34 }, { 200, 374 } } },
        { { { 0, 0 }, { 249, 400 } }, 100, 0, 150, { { 150, 34 }, { 249, 374 } } },
        { { { 10, 0 }, { 510, 400 } }, 400, 105, 300, { { 310, 139 }, { 510, 374 } } },
        { { { 0, 0 }, { 2000, 400 } }, 500, 0, 420, { { 420, 34 }, { 2000, 374 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.width());
        const TimelineLayout l = timeline_layout(c.area, c.header_width, c.master);
        EXPECT_EQ(l.header_column_width, c.column);
        EXPECT_EQ(l.clip_area, c.clip_area);
        EXPECT_EQ(l.ruler, (editors::Rect{ { c.clip_area.min.x, c.area.min.y }, { c.area.max.x, c.area.min.y + 34 } }));
        EXPECT_EQ(l.overview.height(), 26);
    }
}

TEST(TimelineView, MasterLanesStrip) {
    struct Case { std::vector<AutomationLane> lanes; float px; };
    // The Gain lane is 105 px at 1.0 and counts even when it is hidden or absent from the list;
    // other lanes are 84 px and count only when visible. The 40..320 limits apply to both: 0.1 ×
    // 105 = 10.5 becomes 40, and 9 × 84 = 756 becomes 320.
    const Case cases[] = {
        { {}, 105 },
        { { lane(2.0f, false, AutomationTarget::Kind::Gain) }, 210 },
        { { lane(1.0f, true), lane(1.0f, true, AutomationTarget::Kind::Gain), lane(1.0f, false) }, 105 + 84 },
        { { lane(0.1f, true, AutomationTarget::Kind::Gain), lane(9.0f, true) }, 40 + 320 },
    };
    for (const auto& c : cases) {
        Master m;
        m.automation = c.lanes;
        EXPECT_EQ(master_lanes_height(m), c.px);
    }
}

} // namespace
} // namespace orvella::ui
