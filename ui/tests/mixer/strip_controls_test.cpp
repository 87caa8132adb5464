// A strip's fader, pan knob and switches on a real document: what they show
// under a VCA, a group and a lane, how one gesture becomes one undo step
// spread over the selection and the linked group (Ctrl: the one track), what
// the wheel may move, and where a VCA's switch block stands in its row.

#include "mixer/strip_controls.hpp"
#include "mixer/switch_blocks.hpp"
#include "mixer/strip_operations.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::Vec2;
using editors::testing::Harness;

// Runs each control against a real document whose audio engine is a test rig, then reads the
// result back from the tracks and the undo history. The Strip fixture builds the project and hands
// out bodies that draw one control for one track. A test draws a body so that the control has a
// place on screen, sends pointer or wheel input, and draws again so that the control can act on
// it. Setup goes through set(), which leaves no undo step, so the history holds only what the
// gestures did. The last tests cover the layout helpers of the switch blocks.
constexpr float k_fader_height = 216.0f;

// Where the fader drawn at the window's top-left corner puts a gain.
float fader_y(float db) { return k_fader_height - 8.0f - editors::fader_position(db) * (k_fader_height - 16.0f); }

// Kick and Snare in an active group linking gain, pan, mute and automation;
// Hat under a VCA at +6 dB; a bus, a synth track and a lone track.
struct Strip : test::DrawnFrames {
    // Declared before doc, which is made from rig.env(), so the rig exists first and is destroyed
    // last.
    test::Rig rig;
    // These must stay above doc: make() fills them in while doc is being initialised, and
    // initialisers that ran after it would set them back to 0.
    std::uint64_t kick = 0, snare = 0, hat = 0, vca = 0, bus = 0, synth = 0, lone = 0;
    Document doc;
    editors::Response last_response{};
    Vec2 last_size{};

    Strip() : DrawnFrames({ 400, 400 }), doc(make(rig, *this)) { doc.poll(); }
    // Static and handed the half-built fixture, because it runs before doc exists. It may touch
    // only members declared above doc.
    static Document make(test::Rig& rig, Strip& s) {
        Project p = Project::create("Strip", 48000);
        s.kick = p.add_track("Kick");
        s.snare = p.add_track("Snare");
        s.hat = p.add_track("Hat");
        s.vca = p.add_track("Drums VCA");
        p.track_mut(s.vca)->kind = TrackKind::Vca;
        p.track_mut(s.vca)->gain_db = 6.0f;
        p.track_mut(s.vca)->color = Color{ 200, 100, 40 };
        // Hat keeps a gain of 0 of its own, so its effective gain is the VCA's +6.
        p.track_mut(s.hat)->vca = s.vca;
        s.bus = p.add_track("Bus");
        p.track_mut(s.bus)->kind = TrackKind::Bus;
        s.synth = p.add_track("Synth");
        // This insert is what sets Synth apart from Lone: records_audio turns false for it, and
        // its strip shows four switches where Lone's shows five.
        p.track_mut(s.synth)->inserts.push_back(Insert{});
        p.track_mut(s.synth)->inserts.back().effect = "synth";
        s.lone = p.add_track("Lone");
        TrackGroup g;
        g.name = "Drums";
        g.color = Color{ 100, 200, 150 };
        g.active = true;
        // Solo is not among the flags set here; gain and mute are the links that the tests below
        // rely on.
        g.gain = g.pan = g.mute = g.automation = true;
        g.tracks = { s.kick, s.snare };
        p.groups.push_back(g);
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    // Changes the project without an undo step, so tests can prepare values between gestures and
    // still count steps exactly.
    void set(const std::function<void(Project&)>& change) { doc.history.change_without_step(change); }

    // The body looks the track up by id on each run and keeps no reference between frames, since
    // an edit can replace the document's tracks. It captures this, so it must not outlive the
    // fixture.
    Harness::Body fader(std::uint64_t id) {
        return [this, id](editors::Ui& ui) {
            const Track& t = track(id);
            last_response = strip_gain_fader(ui, doc, t, true, effective_gain_db(doc, t), k_fader_height);
        };
    }
    Harness::Body readout(std::uint64_t id) {
        return [this, id](editors::Ui& ui) {
            const Track& t = track(id);
            strip_gain_readout(ui, doc, t, effective_gain_db(doc, t));
        };
    }
    Harness::Body pan(std::uint64_t id) {
        return [this, id](editors::Ui& ui) { last_response = strip_pan_control(ui, doc, track(id), true, 80.0f); };
    }
    // The group makes the whole column one ImGui item. Without it, GetItemRectSize would give the
    // size of the last item alone and last_size would say nothing about the number of switches.
    Harness::Body switches(std::uint64_t id, bool with_automation = true) {
        return [this, id, with_automation](editors::Ui& ui) {
            ImGui::BeginGroup();
            last_response = strip_switches(ui, doc, track(id), with_automation, 24.0f, 20.0f);
            ImGui::EndGroup();
            last_size = { ImGui::GetItemRectSize().x, ImGui::GetItemRectSize().y };
        };
    }
    // Performs one complete gesture: a frame to lay the fader out, a press, eight moves and a
    // release, then a frame that handles them. Both gains are positions on the fader, so for a
    // track under a VCA they are the shown gain and not the stored one.
    void drag_fader(std::uint64_t id, float from_db, float to_db) {
        const Harness::Body body = fader(id);
        draw(body);
        h.drag({ 11.0f, fader_y(from_db) }, { 11.0f, fader_y(to_db) }, 8);
        draw(body);
        pause(body);
    }
};

TEST(StripGainFader, AVcaShareIsShownButOnlyTheOwnShareIsStored) {
    Strip s;
    s.draw(s.readout(s.hat));
    EXPECT_TRUE(s.shows("+6.0"));
    s.draw(s.fader(s.hat));
    EXPECT_EQ(s.last_response.tooltip, "+0.0 dB of its own, +6.0 dB from its VCA");
    // Starts at 6 because the fader shows 0 + 6. The top of the fader is +12 shown, which leaves
    // 12 - 6 = 6 to store.
    s.drag_fader(s.hat, 6.0f, 20.0f);
    EXPECT_NEAR(s.track(s.hat).gain_db, 6.0f, 1e-4f) << "+12 on the fader, less the VCA's +6";
    EXPECT_FLOAT_EQ(s.track(s.vca).gain_db, 6.0f);

    s.draw(s.fader(s.lone));
    EXPECT_TRUE(s.last_response.tooltip.empty()) << "no VCA, no tooltip";
    s.set([&](Project& p) { p.track_mut(s.vca)->gain_db = 0.0f; });
    s.draw(s.fader(s.hat));
    EXPECT_TRUE(s.last_response.tooltip.empty()) << "a VCA at exactly 0 dB";

    // Under a VCA at -20 the fader's top would ask for +32 of its own, which
    // a project file cannot keep: it stops at +12.
    s.set([&](Project& p) { p.track_mut(s.vca)->gain_db = -20.0f; });
    s.drag_fader(s.hat, -20.0f, 20.0f);
    EXPECT_NEAR(s.track(s.hat).gain_db, 12.0f, 1e-4f);
}

TEST(StripGainFader, EachDragIsOneStepAndSpreadsOverTheSelectionUnlessCtrlIsHeld) {
    Strip s;
    s.set([&](Project& p) { p.track_mut(s.lone)->gain_db = -10.0f; });
    s.drag_fader(s.lone, -10.0f, 3.0f);
    ASSERT_EQ(s.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(s.doc.history.undo_stack.back().label, "Gain Lone");
    // The id depends only on the control and the track, so two drags of one fader share it. They
    // stay two steps because the merge is closed on release, as checked below.
    EXPECT_EQ(s.doc.history.undo_stack.back().merge_id, "gain:" + std::to_string(s.lone));
    EXPECT_NEAR(s.track(s.lone).gain_db, 3.0f, 0.05f);
    EXPECT_FALSE(s.doc.history.merge_open) << "closed on release";
    s.drag_fader(s.lone, 3.0f, 0.0f);
    EXPECT_EQ(s.doc.history.undo_stack.size(), 2u) << "a second drag, a second step";

    // Three selected tracks move by the same dB, and Kick's group with Kick.
    s.doc.selected_tracks = { s.hat, s.lone, s.kick };
    s.set([&](Project& p) {
        p.track_mut(s.hat)->gain_db = -6.0f;
        p.track_mut(s.lone)->gain_db = 0.0f;
        p.track_mut(s.kick)->gain_db = 0.0f;
    });
    // Hat goes from -6 to about -12 and Lone from 0 to about -6. Snare is not selected and moves
    // only through Kick's group.
    s.drag_fader(s.kick, 0.0f, -6.0f);
    // The others are compared with what Kick really moved, not with -6. The pointer only hits a
    // gain to within 0.05 dB, but the spread has to be exact.
    const float moved = s.track(s.kick).gain_db;
    EXPECT_NEAR(moved, -6.0f, 0.05f);
    EXPECT_NEAR(s.track(s.hat).gain_db, -6.0f + moved, 1e-4f);
    EXPECT_NEAR(s.track(s.lone).gain_db, moved, 1e-4f);
    EXPECT_NEAR(s.track(s.snare).gain_db, moved, 1e-4f) << "Kick's gain-linked group";

    s.doc.selected_tracks = { s.hat, s.kick, s.snare };
    // Read before the drag, as the values to find unchanged after it. Snare shares the selection
    // with both tracks and a group with Kick, so Ctrl has two ways of spreading to hold back.
    const float kick = s.track(s.kick).gain_db;
    const float hat = s.track(s.hat).gain_db;
    s.hold_ctrl(true);
    s.drag_fader(s.snare, s.track(s.snare).gain_db, 0.0f);
    s.hold_ctrl(false);
    EXPECT_NEAR(s.track(s.snare).gain_db, 0.0f, 0.3f) << "within a point of the pointer";
    EXPECT_FLOAT_EQ(s.track(s.kick).gain_db, kick) << "Ctrl: not its group";
    EXPECT_FLOAT_EQ(s.track(s.hat).gain_db, hat) << "Ctrl: not the selection";
    EXPECT_FALSE(s.doc.project().groups_off) << "raised for the edit only";
}

TEST(StripGainFader, TheWheelMovesOnlyASelectedTracksFader) {
    Strip s;
    const Harness::Body body = s.fader(s.lone);
    s.draw(body);
    // The pointer stays over the fader from here on, so the second wheel move needs no move_to.
    // The selection is the only thing that differs between the two.
    s.h.move_to({ 11.0f, fader_y(0.0f) }).wheel({ 0.0f, 2.0f }, editors::WheelUnit::Line);
    s.draw(body);
    EXPECT_FLOAT_EQ(s.track(s.lone).gain_db, 0.0f);
    EXPECT_TRUE(s.doc.history.undo_stack.empty());
    s.doc.selected_tracks = { s.lone };
    s.h.wheel({ 0.0f, 2.0f }, editors::WheelUnit::Line);
    s.draw(body);
    EXPECT_FLOAT_EQ(s.track(s.lone).gain_db, 1.0f) << "half a dB a line";
    EXPECT_FALSE(s.doc.history.merge_open) << "a wheel move is released at once";
}

TEST(StripGainReadout, ShowsMinusInfinityAndItsBadgesSelectWhatTheyName) {
    // -60 already reads as minus infinity, and so does -75 below it. Zero carries a plus sign.
    const std::pair<float, const char*> texts[] = {
        { -60.0f, "-\xE2\x88\x9E" }, { -75.0f, "-\xE2\x88\x9E" }, { 1.5f, "+1.5" }, { -3.0f, "-3.0" }, { 0.0f, "+0.0" }
    };
    for (const auto& [db, text] : texts)
        EXPECT_EQ(gain_text(db), text) << db;

    Strip s;
    s.set([&](Project& p) { p.groups[0].active = false; });
    const editors::PaintRecording rec = s.h.record(s.readout(s.kick));
    const bool faded = std::any_of(rec.begin(), rec.end(), [](const editors::Shape& shape) {
        // 40 % of 255 is 102; the 16-point width picks the badge out from other rectangles.
        return shape.kind == editors::Shape::Kind::Rect && shape.fill.a == 102 && shape.rect.width() == 16.0f;
    });
    EXPECT_TRUE(faded) << "an inactive group's badge at 40 %";
    // Set beforehand so that the click has a master selection to clear.
    s.doc.master_selected = true;
    s.draw(s.readout(s.kick));
    // The group is still inactive here: its badge selects the members all the same, Snare along
    // with the Kick whose strip was clicked.
    s.h.click(test::text_point(s.last, "D"));
    s.draw(s.readout(s.kick));
    EXPECT_EQ(s.doc.selected_tracks, (std::vector{ s.kick, s.snare }));
    EXPECT_FALSE(s.doc.master_selected);

    s.draw(s.readout(s.hat));
    s.h.click(test::text_point(s.last, "V"));
    s.draw(s.readout(s.hat));
    EXPECT_EQ(s.doc.selected_tracks, (std::vector{ s.vca }));
}

TEST(StripPanControl, ShowsThePanStopsAtTheCentreAndSpreadsOverTheSelection) {
    Strip s;
    // A pan of 0.004 is less than half a percent, so the tooltip calls it centre although the
    // value is not exactly 0.
    s.set([&](Project& p) { p.track_mut(s.lone)->pan = 0.004f; });
    s.draw(s.pan(s.lone));
    EXPECT_FALSE(s.shows("C"));
    EXPECT_EQ(s.last_response.tooltip.substr(0, 6), "Pan C.");
    s.set([&](Project& p) { p.track_mut(s.lone)->pan = -0.25f; });
    s.draw(s.pan(s.lone));
    EXPECT_TRUE(s.shows("L: 25%"));

    // The knob is 40 across, centred in the 80-point column.
    const Vec2 knob{ 40.0f, 20.0f };
    s.set([&](Project& p) { p.track_mut(s.lone)->pan = -0.1f; });
    s.h.drag(knob, { knob.x + 30.0f, knob.y }, 1);
    s.draw(s.pan(s.lone));
    EXPECT_FLOAT_EQ(s.track(s.lone).pan, 0.0f) << "stops at the centre";
    s.pause(s.pan(s.lone));
    s.set([&](Project& p) { p.track_mut(s.lone)->pan = -0.1f; });
    // With Shift, 100 points are worth 0.2, so the knob goes from -0.1 through the centre to +0.1.
    s.h.shift(true).drag(knob, { knob.x + 100.0f, knob.y }, 1).shift(false);
    s.draw(s.pan(s.lone));
    EXPECT_NEAR(s.track(s.lone).pan, 0.1f, 1e-4f) << "Shift passes it";
    s.pause(s.pan(s.lone));

    s.doc.selected_tracks = { s.hat, s.lone, s.bus };
    s.set([&](Project& p) {
        p.track_mut(s.hat)->pan = -0.2f;
        p.track_mut(s.lone)->pan = 0.0f;
        p.track_mut(s.bus)->pan = 0.5f;
    });
    // Earlier drags in this test have left steps of their own, so the new ones are counted from
    // here.
    const std::size_t steps = s.doc.history.undo_stack.size();
    // 50 points with Shift: a tenth of the way.
    s.h.shift(true).drag(knob, { knob.x + 50.0f, knob.y }, 1).shift(false);
    s.draw(s.pan(s.lone));
    // All three move by the same +0.1 and keep their distances: -0.2 to -0.1, 0 to 0.1 and 0.5 to
    // 0.6.
    EXPECT_NEAR(s.track(s.hat).pan, -0.1f, 1e-4f);
    EXPECT_NEAR(s.track(s.lone).pan, 0.1f, 1e-4f);
    EXPECT_NEAR(s.track(s.bus).pan, 0.6f, 1e-4f);
    EXPECT_EQ(s.doc.history.undo_stack.size(), steps + 1);
    EXPECT_EQ(s.doc.history.undo_stack.back().label, "Pan Lone");
    s.pause(s.pan(s.lone));

    s.h.double_click(knob);
    s.draw(s.pan(s.lone));
    EXPECT_FLOAT_EQ(s.track(s.lone).pan, 0.0f);
    // The two clicks leave a single step, the second one since the count was taken.
    EXPECT_EQ(s.doc.history.undo_stack.size(), steps + 2) << "a double-click centres as one step";
    EXPECT_FALSE(s.doc.history.merge_open);
}

// Two selected tracks are already a selection to spread over; one, or a
// selection the dragged track is not in, moves the dragged track alone.
struct SpreadCase {
    const char* what;
    bool lone_selected;
    bool bus_selected;
    // The expected outcome: Bus moves along only if both tracks are selected. Lone is the one
    // dragged in each case.
    bool bus_follows;
};
constexpr SpreadCase k_spread_cases[] = {
    { "both of two selected", true, true, true },
    { "the only one selected", true, false, false },
    { "the other one selected", false, true, false },
};

// Bus goes in ahead of Lone, so with both selected the dragged track is second in the list and not
// first.
std::vector<std::uint64_t> spread_selection(const Strip& s, const SpreadCase& c) {
    std::vector<std::uint64_t> selected;
    if (c.bus_selected)
        selected.push_back(s.bus);
    if (c.lone_selected)
        selected.push_back(s.lone);
    return selected;
}

TEST(StripGainFader, TwoSelectedTracksAreEnoughToSpreadOver) {
    Strip s;
    for (const SpreadCase& c : k_spread_cases) {
        SCOPED_TRACE(c.what);
        s.doc.selected_tracks = spread_selection(s, c);
        // One fixture serves all the cases, so both gains are put back before each drag.
        s.set([&](Project& p) {
            p.track_mut(s.lone)->gain_db = 0.0f;
            p.track_mut(s.bus)->gain_db = -4.0f;
        });
        s.drag_fader(s.lone, 0.0f, 3.0f);
        const float moved = s.track(s.lone).gain_db;
        EXPECT_NEAR(moved, 3.0f, 0.05f);
        // Bus ends near -1 when it follows and stays at -4 when it does not.
        EXPECT_NEAR(s.track(s.bus).gain_db, c.bus_follows ? -4.0f + moved : -4.0f, 1e-4f);
    }
}

TEST(StripPanControl, TwoSelectedTracksAreEnoughToSpreadOver) {
    Strip s;
    const Vec2 knob{ 40.0f, 20.0f };
    for (const SpreadCase& c : k_spread_cases) {
        SCOPED_TRACE(c.what);
        s.doc.selected_tracks = spread_selection(s, c);
        s.set([&](Project& p) {
            p.track_mut(s.lone)->pan = 0.0f;
            p.track_mut(s.bus)->pan = -0.3f;
        });
        s.draw(s.pan(s.lone));
        // 50 points with Shift: +10 %.
        s.h.shift(true).drag(knob, { knob.x + 50.0f, knob.y }, 1).shift(false);
        s.draw(s.pan(s.lone));
        s.pause(s.pan(s.lone));
        EXPECT_NEAR(s.track(s.lone).pan, 0.1f, 1e-4f);
        // Lone's +0.1 takes a following Bus from -0.3 to -0.2.
        EXPECT_NEAR(s.track(s.bus).pan, c.bus_follows ? -0.2f : -0.3f, 1e-4f);
    }
}

TEST(StripSwitches, EachKindOfTrackShowsItsOwnSwitches) {
    Strip s;
    // 24 × 20 switches 3 apart in a column.
    const auto column = [](int count) { return count * 20.0f + (count - 1) * 3.0f; };
    // The heights these counts give are 66 for three switches, 89 for four and 112 for five, so
    // one switch too many or too few shows as 23 points.
    const std::pair<std::uint64_t, int> cases[] = { { s.bus, 3 }, { s.vca, 3 }, { s.synth, 4 }, { s.lone, 5 } };
    for (const auto& [id, count] : cases) {
        s.draw(s.switches(id));
        EXPECT_FLOAT_EQ(s.last_size.y, column(count)) << s.track(id).name;
    }
    s.draw(s.switches(s.bus, false));
    // Two switches and one gap make 43 points. The bus loses one switch without automation,
    // against its three above.
    EXPECT_FLOAT_EQ(s.last_size.y, column(2)) << "only M and S";
    EXPECT_TRUE(s.shows("M"));
    EXPECT_TRUE(s.shows("S"));
    EXPECT_TRUE(records_audio(s.doc, s.track(s.lone)));
    EXPECT_FALSE(records_audio(s.doc, s.track(s.synth))) << "its synth makes the sound";
}

TEST(StripSwitches, MuteFollowsItsLaneAndItsGroupUnlessCtrlIsHeld) {
    Strip s;
    s.set([&](Project& p) {
        AutomationLane& lane = p.track_mut(s.lone)->automation_lane_or_add(AutomationTarget::mute());
        lane.enabled = true;
        // A single point of 1 at the start keeps the lane muted, while the track's own mute flag
        // stays off.
        lane.points = { AutomationPoint{ 0, 1.0f } };
    });
    const editors::PaintRecording lit = s.h.record(s.switches(s.lone));
    const editors::Shape* m = test::painted_text(lit, "M");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(s.track(s.lone).mute);
    EXPECT_EQ(m->fill, editors::Rgba::rgb(20, 20, 20)) << "lit by its lane: dark text on the mute colour";
    s.draw(s.switches(s.lone));
    s.h.click(test::text_point(s.last, "M"));
    s.draw(s.switches(s.lone));
    ASSERT_FALSE(s.rig.engine->live.empty());
    EXPECT_EQ(s.rig.engine->live.front().target, AutomationTarget::mute());
    // The switch was lit by the lane, so clicking it sends the opposite value, 0, to the engine.
    EXPECT_FLOAT_EQ(s.rig.engine->live.front().value, 0.0f);
    EXPECT_TRUE(s.rig.engine->live.front().held);
    EXPECT_FALSE(s.rig.engine->live.back().held) << "let go at once while stopped";
    EXPECT_TRUE(s.doc.history.undo_stack.empty()) << "the lane took it";

    s.draw(s.switches(s.kick));
    s.h.click(test::text_point(s.last, "M"));
    s.draw(s.switches(s.kick));
    EXPECT_TRUE(s.track(s.kick).mute);
    EXPECT_TRUE(s.track(s.snare).mute);
    // Both tracks of the group are muted in one step, named after the track that was clicked.
    ASSERT_EQ(s.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(s.doc.history.undo_stack.back().label, "Mute Kick");
    s.pause(s.switches(s.kick));
    s.hold_ctrl(true);
    s.h.click(test::text_point(s.last, "M"));
    s.draw(s.switches(s.kick));
    // Ctrl is let go only after the draw that handles the click. Released sooner, that frame would
    // see a plain click and unmute Snare as well.
    s.hold_ctrl(false);
    EXPECT_FALSE(s.track(s.kick).mute);
    EXPECT_TRUE(s.track(s.snare).mute) << "Ctrl: Kick alone";
    EXPECT_FALSE(s.doc.project().groups_off);
}

TEST(StripSwitches, SoloStacksAndArmingIsNoUndoStep) {
    Strip s;
    for (const std::uint64_t id : { s.lone, s.hat }) {
        s.draw(s.switches(id));
        s.h.click(test::text_point(s.last, "S"));
        s.draw(s.switches(id));
        s.pause(s.switches(id));
    }
    EXPECT_TRUE(s.track(s.lone).solo);
    EXPECT_TRUE(s.track(s.hat).solo) << "soloing one leaves the other";
    ASSERT_EQ(s.doc.history.undo_stack.size(), 2u);
    EXPECT_EQ(s.doc.history.undo_stack.back().label, "Solo Hat");

    // Starts a fresh history from the current project, so the two solo steps do not hide whether
    // arming adds one.
    s.doc.history = History(s.doc.project());
    const std::uint64_t count = s.doc.history.change_count;
    s.draw(s.switches(s.lone));
    // The arm dot is the third switch of the column.
    s.h.click({ 12.0f, 2 * 23.0f + 10.0f });
    s.draw(s.switches(s.lone));
    EXPECT_TRUE(s.track(s.lone).armed);
    // Arming counts as a change to the document even though it can't be undone.
    EXPECT_EQ(s.doc.history.change_count, count + 1);
    EXPECT_TRUE(s.doc.history.undo_stack.empty());
    EXPECT_FALSE(s.doc.history.undo().has_value());
    EXPECT_TRUE(s.track(s.lone).armed) << "undo keeps it armed";
}

TEST(SwitchBlocks, AVcaBlockStandsWhereItsRowAlignsIt) {
    // The block is 51 wide, two 24-point switches and a gap of 3, and its edges are rounded to
    // 1/32 of a point. Here 149.3 becomes 149.3125 and 200.3 becomes 200.3125. Centred in 100
    // points, it leaves 24.5 on either side.
    EXPECT_EQ(centred_switch_block(editors::Align::Max, 10.0f, 200.3f),
              (std::pair{ std::round((200.3f - 51.0f) * 32.0f) / 32.0f, std::round(200.3f * 32.0f) / 32.0f }));
    EXPECT_EQ(centred_switch_block(editors::Align::Center, 0.0f, 100.0f), (std::pair{ 24.5f, 75.5f }));
    EXPECT_EQ(centred_switch_block(editors::Align::Min, 4.0f, 100.0f), (std::pair{ 4.0f, 55.0f }));

    Strip s;
    float right = 0.0f;
    s.draw([&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 20.0f, 10.0f });
        ImGui::BeginChild("row", { 180.0f, 80.0f });
        fader_column_switches_wrapped(ui, s.doc, s.track(s.vca), editors::Align::Max);
        // Has to be read before EndChild, after which the last item is the child window itself.
        // Its right edge is also at 20 + 180 = 200, so the check would pass wherever the block
        // stood.
        right = ImGui::GetItemRectMax().x;
        ImGui::EndChild();
    });
    EXPECT_FLOAT_EQ(right, 200.0f) << "the block ends at the row's right edge";
    EXPECT_TRUE(s.shows("Read")) << "the automation button wraps under M and S";
}

TEST(SwitchBlocks, ADotRowAndALatchedToggleKeepToTheirSizes) {
    Strip s;
    Vec2 size{};
    const editors::PaintRecording dot = s.h.record([&](editors::Ui& ui) {
        dot_row(ui, editors::Rgba::rgb(232, 72, 72), {});
        size = { ImGui::GetItemRectSize().x, ImGui::GetItemRectSize().y };
    });
    EXPECT_EQ(size, (Vec2{ 8.0f, 14.0f })) << "empty content: the dot cell alone";
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_EQ(dot.front().kind, editors::Shape::Kind::Circle);
    EXPECT_EQ(dot.front().rounding, 3.5f);

    editors::Response toggle{};
    const editors::PaintRecording dim = s.h.record([&](editors::Ui& ui) {
        // Switched on with a bright accent, the button needs dark text to stay readable; the same
        // dark colour marks the lit M above.
        toggle = monitor_toggle_button(ui, "Dim", true, editors::Rgba::rgb(232, 200, 64), 40.0f);
    });
    EXPECT_EQ(toggle.rect.height(), 20.0f);
    const editors::Shape* text = test::painted_text(dim, "Dim");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fill, editors::Rgba::rgb(20, 20, 20)) << "dark on a bright accent";
    const editors::PaintRecording cut = s.h.record(
        [&](editors::Ui& ui) { monitor_toggle_button(ui, "Reference listening", false, editors::white, 30.0f); });
    const std::vector<std::string> texts = test::painted_texts(cut);
    ASSERT_EQ(texts.size(), 1u);
    // The ellipsis takes three bytes in UTF-8, hence the last three of the string. At 30 points
    // wide the label can't fit whole.
    EXPECT_EQ(texts.front().substr(texts.front().size() - 3), "\xE2\x80\xA6") << "cut to fit its width";
}

} // namespace
} // namespace orvella::ui
