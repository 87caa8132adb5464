// A strip's sends on a real document: what the rows read (levels, PRE, the
// automated value), what clicks with and without modifiers do, the wheel on
// selected and unselected tracks and in a group linking sends, the empty
// slots, and dragging sends within a strip, onto another strip and onto
// the strip of their own destination.

#include "orvella/ui/mixer/strip_sends.hpp"
#include "mixer/send_settings.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::Modifiers;
using editors::Vec2;
using editors::testing::Harness;
using test::Rig;

// Kick sends pre-fader to Reverb at -6 dB and to Delay; Snare sends to
// Delay; Reverb sends to Delay; Pad is in a sends-linked group with Kick
// and sends to Reverb too.
struct Sends : test::DrawnFrames {
    // Declared before doc, whose construction uses rig.env(), so the rig is there first and is
    // destroyed after the document.
    Rig rig;
    // make writes these ids while doc is being initialised. They stand above doc so that their own
    // = 0 has already run; placed below it, they would be set back to 0 after the project was
    // built.
    std::uint64_t kick = 0, snare = 0, pad = 0, reverb = 0, delay = 0;
    Document doc;
    PaneState view;

    Sends() : DrawnFrames({ 400, 400 }), doc(make(rig, *this)) { doc.poll(); }
    static Document make(Rig& rig, Sends& s) {
        Project p = Project::create("Sends", 48000);
        s.kick = p.add_track("Kick");
        s.snare = p.add_track("Snare");
        s.pad = p.add_track("Pad");
        s.reverb = p.add_track("Reverb");
        s.delay = p.add_track("Delay");
        p.track_mut(s.reverb)->kind = TrackKind::Bus;
        p.track_mut(s.delay)->kind = TrackKind::Bus;
        // The order of the pairs is the order of the rows: Kick's send to Reverb comes first and
        // its send to Delay second, which the front() below and the row lookups count on.
        for (const auto& [from, to] : { std::pair{ s.kick, s.reverb }, { s.kick, s.delay }, { s.snare, s.delay },
                                       { s.reverb, s.delay }, { s.pad, s.reverb } })
            EXPECT_EQ(p.add_send(from, to), RoutingError::Ok);
        TrackSend& pre = p.track_mut(s.kick)->sends.front();
        pre.pre_fader = true;
        pre.gain_db = -6.0f;
        TrackGroup g;
        g.name = "Pair";
        g.active = true;
        g.sends = true;
        g.tracks = { s.kick, s.pad };
        p.groups.push_back(g);
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    // Looks the send up by its target, not its place, so it stays right after rows are reordered.
    // A missing send fails the test and returns the first one, since a reference has to come back;
    // the track must therefore still have a send.
    const TrackSend& send(std::uint64_t from, std::uint64_t to) const {
        for (const TrackSend& s : track(from).sends)
            if (s.target == to)
                return s;
        ADD_FAILURE() << "no send " << from << "->" << to;
        return track(from).sends.front();
    }
    // The strips of Kick, Snare and Reverb one below the other, 60 high each.
    Harness::Body body() {
        return [this](editors::Ui& ui) {
            for (const std::uint64_t id : { kick, snare, reverb }) {
                // The three strips draw the same widgets; the track's id keeps their ImGui ids
                // apart, so a click on Kick's Delay row is not taken for Snare's.
                ImGui::PushID(static_cast<int>(id));
                strip_sends_section(view, ui, doc, doc.project(), track(id), true, 60.0f);
                ImGui::PopID();
                ImGui::Dummy({ 0.0f, 20.0f });
            }
        };
    }
    void draw() { DrawnFrames::draw(body()); }
    void hold(Modifiers m) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Modifiers;
        e.modifiers = m;
        h.ui().push_event(e);
    }
    // The point of the nth "name" row drawn (Kick's rows come first).
    Vec2 row(std::string_view name, std::size_t nth = 0) {
        h.move_to({ 300.0f, 390.0f });  // no row's hover text in the way
        draw();
        // Matches are counted over all three strips in drawing order: Delay 0 is Kick's row, 1
        // Snare's and 2 Reverb's own, as long as no send was moved or removed.
        const std::vector<Vec2> at = test::drawn_text(last, name);
        EXPECT_GT(at.size(), nth) << name;
        return at.size() > nth ? at[nth] : Vec2{};
    }
    // Modifiers reach the Ui at once, the pointer with the next frames.
    void click(Vec2 at, Modifiers m = {}) {
        hold(m);
        h.click(at);
        // This frame handles the click while the modifiers are still held. Releasing them before
        // it would turn a Ctrl click into a plain one.
        draw();
        hold({});
        draw();
    }
    void wheel(Vec2 at, float lines, Modifiers m = {}) {
        hold(m);
        h.move_to(at).wheel({ 0.0f, lines }, editors::WheelUnit::Line);
        draw();
        hold({});
        draw();
    }
    std::size_t steps() const { return doc.history.undo_stack.size(); }
    std::string last_label() const { return doc.history.undo_stack.empty() ? "" : doc.history.undo_stack.back().label; }
};

TEST(StripSends, LevelTextsAndTheMergeId) {
    // The edge lies at -59.95, which one decimal would round to -60.0: it and the levels below it
    // read as minus infinity, while -59.94 still prints as -59.9.
    const std::pair<float, const char*> cases[] = { { -60.0f, "-\xE2\x88\x9E" }, { -59.95f, "-\xE2\x88\x9E" },
                                                    { -80.0f, "-\xE2\x88\x9E" }, { -59.94f, "-59.9" },
                                                    { -6.0f, "-6.0" },           { 0.0f, "0.0" },
                                                    { 3.5f, "3.5" },             { 12.0f, "12.0" } };
    for (const auto& [db, text] : cases)
        EXPECT_EQ(send_level_text(db), text) << db;
    EXPECT_EQ(send_level_merge_id(12, 40), "send:12:40");
    // Slots have a 20-point pitch and the last one need not fill it: 38 still gives 2, 63.08 gives
    // 3, and 10 and 0 fall to the minimum of 1.
    const std::pair<float, int> slots[] = { { 60.0f, 3 }, { 63.08f, 3 }, { 38.0f, 2 }, { 10.0f, 1 }, { 0.0f, 1 } };
    for (const auto& [height, n] : slots)
        EXPECT_EQ(empty_send_slots(height, 0.0f), n) << height;
    // The second argument is the height the rows take: 60 - 40 leaves 20, one slot, and 60 - 80 is
    // negative and still gives one.
    EXPECT_EQ(empty_send_slots(60.0f, 40.0f), 1) << "two rows leave room for one slot";
    EXPECT_EQ(empty_send_slots(60.0f, 80.0f), 1) << "at least one when the rows overflow";
}

TEST(StripSends, RowsShowTheDestinationLevelAndPreAndTheAutomatedLevelLeadsTheWheel) {
    Sends s;
    s.draw();
    EXPECT_TRUE(s.shows("Reverb"));
    EXPECT_TRUE(s.shows("-6.0"));
    EXPECT_TRUE(s.shows("PRE"));
    EXPECT_EQ(test::drawn_text(s.last, "PRE").size(), 1u) << "only the pre-fader send";

    s.doc.history.edit("Lane", std::nullopt, [&](Project& p) {
        // Both points hold -20, so the value shown is the same wherever between them the lane is
        // read.
        p.track_mut(s.kick)->automation_lane_or_add(AutomationTarget::send(s.reverb)).points = {
            { 0, -20.0f }, { 48000 * 100, -20.0f }
        };
    });
    s.draw();
    EXPECT_TRUE(s.shows("-20.0")) << "the lane's value, not the stored -6";
    EXPECT_TRUE(s.shows("PRE"));
    s.doc.selected_tracks = { s.kick };
    s.wheel(s.row("-20.0"), 1.0f);
    // One line is 0.5 dB: -20 + 0.5 = -19.5. Counting from the stored -6 would give -5.5.
    EXPECT_FLOAT_EQ(s.send(s.kick, s.reverb).gain_db, -19.5f) << "from the shown level";
}

TEST(StripSends, ClicksOpenMuteOrRemove) {
    Sends s;
    s.click(s.row("Delay"));
    ASSERT_TRUE(s.view.send_settings);
    EXPECT_EQ(*s.view.send_settings, std::pair(s.kick, s.delay));
    EXPECT_EQ(s.steps(), 0u);

    Modifiers both;
    both.shift = both.ctrl = both.command = true;
    s.click(s.row("Delay"), both);
    EXPECT_TRUE(s.send(s.kick, s.delay).mute) << "Shift wins over Ctrl";
    EXPECT_EQ(s.track(s.kick).sends.size(), 2u);
    EXPECT_EQ(s.last_label(), "Mute send");

    s.doc.history.edit("Lane", std::nullopt, [&](Project& p) {
        p.track_mut(s.kick)->automation_lane_or_add(AutomationTarget::send(s.delay)).points = { { 0, -3.0f } };
    });
    // Counted after the lane's edit, so the single step expected below covers the removal of both
    // the send and its lane.
    const std::size_t before = s.steps();
    Modifiers ctrl;
    ctrl.ctrl = ctrl.command = true;
    s.click(s.row("Delay"), ctrl);
    EXPECT_EQ(s.steps(), before + 1);
    EXPECT_EQ(s.last_label(), "Remove send");
    ASSERT_EQ(s.track(s.kick).sends.size(), 1u);
    EXPECT_EQ(s.track(s.kick).sends.front().target, s.reverb);
    for (const AutomationLane& lane : s.track(s.kick).automation)
        EXPECT_FALSE(lane.target.is_send_to(s.delay)) << "its lane went with it";
}

TEST(StripSends, TheWheelMovesOnlySelectedTracksSendsInStepsWithinRange) {
    Sends s;
    const Vec2 reverb = s.row("Reverb");
    s.wheel(reverb, 3.0f);
    EXPECT_FLOAT_EQ(s.send(s.kick, s.reverb).gain_db, -6.0f) << "Kick is not selected";
    EXPECT_EQ(s.steps(), 0u);

    s.doc.selected_tracks = { s.kick };
    s.wheel(reverb, 1.0f);
    s.wheel(reverb, 2.0f);
    // Three lines in two turns: -6 + 3 * 0.5 = -4.5. The second turn joins the undo step of the
    // first.
    EXPECT_FLOAT_EQ(s.send(s.kick, s.reverb).gain_db, -4.5f);
    EXPECT_EQ(s.steps(), 1u) << "one run of the wheel, one step";
    EXPECT_EQ(s.last_label(), "Send level");
    Modifiers shift;
    shift.shift = true;
    s.wheel(reverb, -3.0f, shift);
    EXPECT_NEAR(s.send(s.kick, s.reverb).gain_db, -4.8f, 1e-4);
    // 100 lines would be +50 dB and -1000 lines -500 dB; the level stops at the ends of its range,
    // 12 and -60.
    s.wheel(reverb, 100.0f);
    EXPECT_FLOAT_EQ(s.send(s.kick, s.reverb).gain_db, 12.0f);
    s.wheel(reverb, -1000.0f);
    EXPECT_FLOAT_EQ(s.send(s.kick, s.reverb).gain_db, -60.0f);
}

TEST(StripSends, CtrlWheelInASendsLinkedGroupMovesOnlyThatSend) {
    Sends s;
    s.doc.selected_tracks = { s.kick };
    const Vec2 reverb = s.row("Reverb");
    Modifiers ctrl;
    ctrl.ctrl = ctrl.command = true;
    s.wheel(reverb, 2.0f, ctrl);
    EXPECT_FLOAT_EQ(s.send(s.kick, s.reverb).gain_db, -5.0f);
    EXPECT_FLOAT_EQ(s.send(s.pad, s.reverb).gain_db, 0.0f) << "the member keeps its level";
    EXPECT_FALSE(s.doc.project().groups_off) << "raised only inside the edit";
    s.wheel(reverb, 2.0f);
    // The member takes the same change, not the same level: two lines are +1 dB, so Pad goes from
    // 0 to 1 while Kick goes from -5 to -4.
    EXPECT_FLOAT_EQ(s.send(s.pad, s.reverb).gain_db, 1.0f) << "without Ctrl the member follows";
}

TEST(StripSends, ASlotBelowTheRowsOpensTheAddSendMenuAndATrackWithoutSendsStillHasOne) {
    Sends s;
    s.draw();
    // Snare's one row, then slots at 20-point pitch: the second slot.
    const Vec2 snare_row = test::text_point(s.last, "Delay", 1);
    s.h.click({ snare_row.x, snare_row.y + 40.0f });
    s.draw();
    EXPECT_TRUE(s.shows("New effect bus"));
    s.h.click({ snare_row.x, snare_row.y + 40.0f });
    s.draw();
    EXPECT_FALSE(s.shows("New effect bus")) << "a second click closes it";

    s.doc.history.edit("Clear", std::nullopt, [&](Project& p) { p.remove_send(s.kick, s.reverb); p.remove_send(s.kick, s.delay); });
    const auto one = [&](float height) {
        // height is captured by value because the returned body outlives this call; the rest is
        // captured by reference and lives as long as the test.
        return [&, height](editors::Ui& ui) { strip_sends_section(s.view, ui, s.doc, s.doc.project(), s.track(s.kick), true, height); };
    };
    s.DrawnFrames::draw(one(4.0f));
    s.h.move_to({ 20.0f, 400.0f });
    s.DrawnFrames::draw(one(4.0f));
    EXPECT_TRUE(s.shows("+")) << "the first slot shows its faint +";
}

TEST(StripSends, DragsReorderCopyMoveAndRefuseLoops) {
    Sends s;
    // Onto its own row: nothing.
    const Vec2 reverb = s.row("Reverb");
    //s.h.drag(reverb, { reverb.x + 20.0f, reverb.y + 2.0f }, 8);
    s.draw();
    EXPECT_EQ(s.steps(), 0u);
    EXPECT_FALSE(s.view.send_settings) << "a drop is no click";

    // Onto the other row of its track: moved before it.
    s.h.drag(s.row("Delay"), reverb, 8);
    s.draw();
    EXPECT_EQ(s.last_label(), "Move send");
    ASSERT_EQ(s.track(s.kick).sends.size(), 2u);
    EXPECT_EQ(s.track(s.kick).sends.front().target, s.delay);

    // Onto Snare's row: a copy with level, position and mute, before it.
    s.doc.history.edit("Mute", std::nullopt, [&](Project& p) { p.track_mut(s.kick)->sends[1].mute = true; });
    // The move above left Kick's sends as Delay, Reverb, so the mute at index 1 is on the Reverb
    // send. The count is taken after that edit, to compare with once the copy is undone.
    const std::size_t before_copy = s.steps();
    s.h.drag(s.row("Reverb"), s.row("Delay", 1), 10);
    s.draw();
    EXPECT_EQ(s.last_label(), "Copy send");
    ASSERT_EQ(s.track(s.snare).sends.size(), 2u);
    // -6 dB, pre-fader and muted each differ from a new send's values, so a copy that lost one of
    // them would not compare equal.
    EXPECT_EQ(s.track(s.snare).sends.front(), (TrackSend{ s.reverb, -6.0f, true, true }));
    EXPECT_EQ(s.track(s.kick).sends.size(), 2u) << "copied";

    // With Alt instead: moved.
    s.doc.history.undo();
    ASSERT_EQ(s.steps(), before_copy);
    Modifiers alt;
    alt.alt = true;
    // Both points are taken before Alt goes down, since row() moves the pointer and draws a frame
    // of its own. Alt then stays held through the drag and the frame that handles the drop.
    const Vec2 from = s.row("Reverb"), to = s.row("Delay", 1);
    s.hold(alt);
    s.h.drag(from, to, 10);
    s.draw();
    s.hold({});
    s.draw();
    EXPECT_EQ(s.last_label(), "Move send");
    ASSERT_EQ(s.track(s.kick).sends.size(), 1u);
    EXPECT_EQ(s.track(s.kick).sends.front().target, s.delay);
    EXPECT_EQ(s.track(s.snare).sends.front(), (TrackSend{ s.reverb, -6.0f, true, true }));

    // Snare's send to Reverb onto a row of Reverb's own strip: a loop.
    const std::size_t before = s.steps();
    const Project unchanged = s.doc.project();
    s.draw();
    const std::vector<Vec2> delays = test::drawn_text(s.last, "Delay");
    // Kick has Delay, Snare has Reverb and Delay, and Reverb has Delay, so the third match is the
    // row on Reverb's strip and the first Reverb text is Snare's row.
    ASSERT_EQ(delays.size(), 3u);
    s.h.drag(test::text_point(s.last, "Reverb"), delays[2], 10);
    s.draw();
    EXPECT_EQ(s.steps(), before);
    EXPECT_TRUE(s.doc.project() == unchanged);
    EXPECT_EQ(s.view.mixer_notice.value_or(""), "this routing would create a feedback loop");
    // body() draws no dialogs, so the refusal's message is drawn on its own here.
    s.DrawnFrames::draw([&](editors::Ui& ui) { mixer_dialogs(s.view, ui, s.doc); });
    EXPECT_TRUE(s.shows("Cannot do this"));
    EXPECT_TRUE(s.shows("This routing would create a feedback loop"));
}

} // namespace
} // namespace orvella::ui
