/*
 * Applies single-setting changes to a track's send through a history and compares the sends and
 * the undo stack. The setter is passed in as a function, so the same send_edit call serves the
 * pre-fader and the mute switch. A change must reach the addressed send alone and go back with one
 * undo, and no step may appear where nothing would differ or the send is missing.
 */
#include "edits/send_edits.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

/** Track A sends pre-fader at -6 dB to a bus, and to a second bus as well. */
struct Sends {
    Project p = Project::create("Sends", 48000);
    std::uint64_t a = 0, bus = 0, other = 0;

    Sends() {
        a = p.add_track("A");
        bus = p.add_track("Bus");
        p.track_mut(bus)->kind = TrackKind::Bus;
        other = p.add_track("Other bus");
        p.track_mut(other)->kind = TrackKind::Bus;
        EXPECT_EQ(p.add_send(a, bus), RoutingError::Ok);
        EXPECT_EQ(p.add_send(a, other), RoutingError::Ok);
        // Both sends get a gain and position unlike those of a newly added send, so a step that
        // reset a setting it should leave alone would show.
        for (TrackSend& s : p.track_mut(a)->sends) {
            s.gain_db = -6.0f;
            s.pre_fader = true;
        }
    }
};

TEST(SendEdits, EachChoiceIsOneStepOnItsSettingAlone) {
    struct Case {
        const char* label;
        SendStep step;
        bool value;
        TrackSend expected; // the send to the bus after the step
    };
    // Declared before the table because the expected sends need its bus id.
    Sends s;
    const Case cases[] = {
        { "Send position", set_send_pre_fader, false,
          { .target = s.bus, .gain_db = -6.0f, .pre_fader = false, .mute = false } },
        { "Mute send", set_send_mute, true, { .target = s.bus, .gain_db = -6.0f, .pre_fader = true, .mute = true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        History h(s.p);
        const std::vector<TrackSend> start = h.project.track(s.a)->sends;
        send_edit(h, c.label, s.a, s.bus, c.step, c.value);
        ASSERT_EQ(h.undo_stack.size(), 1u);
        EXPECT_EQ(h.undo_stack.back().label, c.label);
        const std::vector<TrackSend>& sends = h.project.track(s.a)->sends;
        ASSERT_EQ(sends.size(), 2u);
        EXPECT_EQ(sends[0], c.expected);
        EXPECT_EQ(sends[1], start[1]) << "the other send moved";

        EXPECT_EQ(h.undo(), std::optional<std::string>(c.label));
        EXPECT_EQ(h.project.track(s.a)->sends, start);
    }
}

TEST(SendEdits, TheValueItAlreadyHasOrAMissingSendMakesNoStep) {
    Sends s;
    History h(s.p);
    const std::vector<TrackSend> start = h.project.track(s.a)->sends;
    // The send is already pre-fader and unmuted, so the first two calls ask for what is there.
    send_edit(h, "Send position", s.a, s.bus, set_send_pre_fader, true);
    send_edit(h, "Mute send", s.a, s.bus, set_send_mute, false);
    send_edit(h, "Mute send", s.a, s.a, set_send_mute, true);     // no send to itself
    send_edit(h, "Mute send", 9999, s.bus, set_send_mute, true);   // no such track
    EXPECT_TRUE(h.undo_stack.empty());
    EXPECT_EQ(h.project.track(s.a)->sends, start);
}

} // namespace
} // namespace orvella::ui
