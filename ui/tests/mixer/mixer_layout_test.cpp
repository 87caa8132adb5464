// The section heights a mixer pane hands its strips: the rooms split from
// the pane's height, the rows counted on the project, the tall and roomy
// flags, the fader area, the 1-px rule that keeps the layout from
// flickering, and the measures moving on each frame.

#include "mixer/mixer_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::ui {
namespace {

// Feeds update_strip_layout and section_rows plain data, with no window or drawing, and checks the
// numbers they leave in PaneState. The first test takes a fresh state through a table of pane
// heights, the second counts rows on a project that grows step by step, and the third calls the
// layout repeatedly on one state to see what it carries over. Inserts built here skip the
// project's own id handling, so each call passes a distinct id.
Insert effect(std::uint64_t id, std::string key, bool monitor = false) {
    Insert insert;
    insert.id = id;
    insert.effect = std::move(key);
    insert.monitor = monitor;
    return insert;
}

// The fields up to `rows` are what goes in, the rest what must come out. `rows` lists inserts
// first, then sends.
struct LayoutCase {
    const char* name;
    float height;
    bool own_window;
    bool sends_shown_before;
    SectionRows rows;
    float inserts_room;
    float sends_room;
    bool sends_on;
    bool tall;
    bool roomy;
    float inserts_height;
};

TEST(MixerLayout, FirstFramesSplitTheRoomsFromThePaneHeight) {
    // Heights are the pane's, 16 px above the H the rules use.
    const LayoutCase cases[] = {
        { "H 1000 in the main window", 1016.0f, false, true, {}, 150.0f, 90.0f, true, true, true, 18.0f },
        { "H 600, sends hidden before", 616.0f, false, false, {}, 103.0f, 63.0f, true, true, true, 18.0f },
        { "a 500-px pane is not tall", 500.0f, false, true, { 3, 1 }, 83.0f, 51.0f, true, false, false, 0.0f },
        { "detached, tall whatever its height", 300.0f, true, true, { 3, 0 }, 44.0f, 0.0f, false, true, false, 44.0f },
        { "rows fill up to the room", 1016.0f, false, true, { 12, 0 }, 150.0f, 90.0f, true, true, true, 150.0f },
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, because the layout looks at what the previous call stored and
        // one case would otherwise colour the next.
        PaneState state = mixer_windows(nullptr);
        state.in_own_window = c.own_window;
        state.strip_layout.sends_shown = c.sends_shown_before;
        const SectionRooms rooms = update_strip_layout(state, c.height, c.rows);
        EXPECT_EQ(rooms.inserts, c.inserts_room);
        EXPECT_EQ(rooms.sends, c.sends_room);
        EXPECT_EQ(rooms.sends_on, c.sends_on);
        EXPECT_EQ(state.tall, c.tall);
        EXPECT_EQ(state.strip_layout.roomy, c.roomy);
        // A list is 20 px a row with one row to spare, less 2, and never more than its room: no
        // rows give 18, while 12 rows would need 258 and stop at 150. In the pane that isn't tall
        // it is 0.
        EXPECT_EQ(state.strip_layout.inserts_height, c.inserts_height);
        // Having room for sends isn't enough: the 500-px case has it, but as the pane isn't tall,
        // the sends stay hidden.
        EXPECT_EQ(state.strip_layout.sends_shown, c.sends_on && c.tall);
        EXPECT_GE(state.fader_height, c.tall ? 116.0f : 144.0f);
        EXPECT_EQ(state.fader_height, std::round(state.fader_height));
    }
}

TEST(MixerLayout, RowsCountTheBusiestStripLeavingOutTheChannelStripMonitoringAndVcas) {
    Project p = Project::create("Rows", 48000);
    const std::uint64_t busy = p.add_track("Busy");
    const std::uint64_t quiet = p.add_track("Quiet");
    const std::uint64_t bus = p.add_track("Bus");
    const std::uint64_t vca = p.add_track("VCA");
    EXPECT_EQ(section_rows(p), (SectionRows{ 0, 0 })) << "no effects anywhere";

    p.track_mut(bus)->kind = TrackKind::Bus;
    p.track_mut(vca)->kind = TrackKind::Vca;
    // Only the "eq" is left to count: "channel" is skipped by its key and "delay" by its
    // monitoring flag.
    p.track_mut(busy)->inserts = { effect(1, "channel"), effect(2, "eq"), effect(3, "delay", true) };
    EXPECT_EQ(section_rows(p).inserts, 1u) << "the channel strip and a monitoring effect do not count";

    // Three monitoring inserts but two rows, since "channel" is left out here too. No track has a
    // send yet, so the 2 comes from the master alone, and the 1 still comes from the busy track.
    p.master.inserts = { effect(4, "limiter", true), effect(5, "channel", true), effect(6, "eq", true) };
    EXPECT_EQ(section_rows(p), (SectionRows{ 1, 2 })) << "two master monitoring effects give two send rows";

    // Three inserts and three sends would raise the result to 3 and 3 if this strip were counted.
    p.track_mut(vca)->inserts = { effect(7, "eq"), effect(8, "comp"), effect(9, "gate") };
    p.track_mut(vca)->sends = { TrackSend{ .target = bus }, TrackSend{ .target = bus }, TrackSend{ .target = bus } };
    EXPECT_EQ(section_rows(p), (SectionRows{ 1, 2 })) << "a VCA's lists are never shown";

    ASSERT_EQ(p.add_send(quiet, bus), RoutingError::Ok);
    // With the master's list gone, the one real send decides the second number, which drops from 2
    // to 1.
    p.master.inserts.clear();
    EXPECT_EQ(section_rows(p), (SectionRows{ 1, 1 }));

    PaneState state = mixer_windows(nullptr);
    state.in_own_window = false;
    update_strip_layout(state, 1016.0f, SectionRows{ 0, 2 });
    EXPECT_EQ(state.strip_layout.sends_height, 58.0f) << "min(20 x 3 - 2, room 90)";
}

TEST(MixerLayout, ChangesBelowOnePixelKeepTheStoredLayoutAndTheMeasuresMoveOn) {
    PaneState state = mixer_windows(nullptr);
    state.in_own_window = false;
    update_strip_layout(state, 1016.0f, SectionRows{ 1, 1 });
    // A copy, so that the next update can be compared with it. Both heights are 20 x 2 - 2, well
    // inside their rooms of 150 and 90.
    const StripLayout first = state.strip_layout;
    EXPECT_EQ(first.inserts_height, 38.0f);
    EXPECT_EQ(first.sends_height, 38.0f);

    // The master measured its parts; the sections keep their heights while
    // the fixed height only moves by a fraction of a pixel.
    state.measured_top = 300.0f;
    state.measured_bottom = 100.0f;
    state.measured_extra = 50.0f;
    // Filled in to show that an update clears the drop target, so one from an earlier frame can't
    // linger.
    state.insert_drag.strip_target = InsertDropTarget{};
    update_strip_layout(state, 1016.4f, SectionRows{ 1, 1 });
    EXPECT_EQ(state.strip_layout, first);
    EXPECT_EQ(state.measured_top_previous, 300.0f);
    EXPECT_EQ(state.measured_bottom_previous, 100.0f);
    EXPECT_EQ(state.measured_extra_previous, 50.0f);
    // The measures have moved to their `_previous` fields and start again from zero for the next
    // frame.
    EXPECT_EQ(state.measured_top + state.measured_bottom + state.measured_extra, 0.0f);
    EXPECT_FALSE(state.insert_drag.strip_target || state.insert_drag.row_target);
    EXPECT_TRUE(state.fixed_height_with_sends) << "learnt once the pane was tall and measured";

    // The fader area fills the visible part of the scroll area, 1 px short.
    state.scroll_metrics = std::pair{ 700.0f, 800.0f };
    const float before = state.fader_height;
    update_strip_layout(state, 1016.0f, SectionRows{ 1, 1 });
    // 800 visible less 700 of content leaves 100, and holding back one pixel gives 99. In the next
    // call, 801.4 - 800 - 1 is just 0.4, too little to move the fader.
    EXPECT_EQ(state.fader_height, before + 99.0f);
    state.scroll_metrics = std::pair{ 800.0f, 801.4f };
    update_strip_layout(state, 1016.0f, SectionRows{ 1, 1 });
    EXPECT_EQ(state.fader_height, before + 99.0f) << "less than a pixel leaves it";
}

} // namespace
} // namespace orvella::ui
