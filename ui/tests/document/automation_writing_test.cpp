// Automation writing with the transport under the test's control: what each
// mode does with a control moved while stopped or playing, the points written
// frame by frame, the end of a pass, and the undo step a pass makes.

#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvella::ui {
namespace {

using test::Rig;

// Plays a document against a fake engine and checks what moving a control does to the automation
// lanes, to the values sent to the audio and to the undo history. A test sets the transport and
// polls, which makes one frame; control changes and releases fall between frames. A change starts
// or feeds a pass, the next playing frame writes the span just passed, and a release or a stop
// ends the pass, depending on the mode. Order therefore matters: a change counts from the position
// of the last poll, so the frame has to come first.
constexpr std::uint64_t k_second = 48000;
const ChainOwner k_track = ChainOwner::track(1);
const AutomationTarget k_gain = AutomationTarget::gain();

AutomationPoint pt(std::uint64_t time, float value) { return { time, value, CurveShape::Linear, 0.0f }; }

// A rising volume curve: -20 dB at 0 to 0 dB at 10 s.
AutomationLane rising_gain() {
    AutomationLane lane;
    lane.target = k_gain;
    lane.points = { pt(0, -20.0f), pt(10 * k_second, 0.0f) };
    return lane;
}

Track track_of(std::uint64_t id, AutomationMode mode, std::vector<AutomationLane> lanes) {
    Track track;
    track.id = id;
    track.name = "T" + std::to_string(id);
    track.automation_mode = mode;
    track.automation = std::move(lanes);
    return track;
}

// The rig is declared before the document because members are built in that order and the document
// is made from the rig's environment; the reverse order on destruction keeps the rig alive until
// the document is gone.
struct Fixture {
    Rig rig;
    Document doc;

    explicit Fixture(std::vector<Track> tracks, AutomationMode master_mode = AutomationMode::Read)
        : doc(make(rig, std::move(tracks), master_mode)) {
        doc.poll();
    }
    // Static because it runs while doc is still being built, so it may touch the rig but no
    // document state. The next id of 100 lies above the track, clip and insert ids the tests hand
    // out.
    static Document make(Rig& rig, std::vector<Track> tracks, AutomationMode master_mode) {
        Project p = Project::create("Writing", 48000);
        for (auto& t : tracks)
            p.tracks.emplace_back(std::move(t));
        p.next_id = 100;
        p.master.automation_mode = master_mode;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }

    // The transport must be set before the poll, since the poll is what reads it. Tests move the
    // playhead by jumps of any size, and one call stands for one frame of the interface.
    void frame(bool playing, std::uint64_t position) {
        rig.engine->transport = { playing, position, 0 };
        doc.poll();
    }
    void play_at(std::uint64_t position) { frame(true, position); }
    void stop_at(std::uint64_t position) { frame(false, position); }

    // True means automation took the change, held or written. False means the caller has to make
    // an ordinary edit with change_control.
    bool change(ChainOwner owner, const AutomationTarget& target, float value) {
        return doc.write_automation(owner, target, ControlPhase::Changed, value);
    }
    // The 0.0 is a filler: after a release in Latch the lane goes on receiving the control's last
    // value, not 0.
    bool release(ChainOwner owner, const AutomationTarget& target) {
        return doc.write_automation(owner, target, ControlPhase::Released, 0.0f);
    }
    // EXPECT is used since ASSERT cannot stand in a function that returns a value. A missing lane
    // thus fails the test and yields the static empty list, which outlives the call. Otherwise the
    // reference points into the project, so read it before the next edit or frame.
    const std::vector<AutomationPoint>& lane(std::uint64_t track, const AutomationTarget& target) const {
        const AutomationLane* found = find_entry_by_key(doc.project().track(track)->automation, target);
        EXPECT_NE(found, nullptr);
        static const std::vector<AutomationPoint> none;
        return found != nullptr ? found->points : none;
    }
    // Oldest step first, so back() is the latest one.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& step : doc.history.undo_stack)
            out.push_back(step.label);
        return out;
    }
};

using Live = test::FakeEngineState::LiveValue;

// ---- stopped, and the ordinary edit --------------------------------------------

TEST(AutomationWriting, StoppedOverAReadLaneTheControlIsHeldAndOverAnEmptyLaneItIsAnOrdinaryEdit) {
    AutomationLane empty_pan;
    empty_pan.target = AutomationTarget::pan();
    Fixture f({ track_of(1, AutomationMode::Touch, { rising_gain(), empty_pan }) });
    // A copy, so that the later comparison is with the state at this moment and not with the live
    // project.
    const Project before = f.doc.project();

    EXPECT_TRUE(f.change(k_track, k_gain, -3.0f)) << "a read lane takes the change";
    EXPECT_TRUE(f.change(k_track, k_gain, -4.0f));
    EXPECT_EQ(f.doc.project(), before) << "the lane is not written while stopped";
    EXPECT_TRUE(f.doc.history.undo_stack.empty());
    EXPECT_EQ(automation_value_now(f.doc, k_track, k_gain), -4.0f) << "the strip shows the held value";
    EXPECT_EQ(f.rig.engine->live.back(), (Live{ k_track, k_gain, true, -4.0f })) << "the audio follows";

    EXPECT_TRUE(f.release(k_track, k_gain));
    EXPECT_TRUE(f.doc.held_controls.empty());
    EXPECT_FALSE(f.rig.engine->live.back().held) << "the lane governs again";
    EXPECT_FALSE(f.release(k_track, k_gain)) << "nothing is left to let go";

    // A lane without points is not read: the caller makes its own edit.
    EXPECT_FALSE(f.change(k_track, AutomationTarget::pan(), 0.5f));
    // Both calls land in one undo step, so the label list below has a single entry although the
    // value was set twice.
    f.doc.change_control(k_track, AutomationTarget::pan(), 0.5f);
    f.doc.change_control(k_track, AutomationTarget::pan(), 3.0f);
    EXPECT_EQ(f.doc.project().track(1)->pan, 1.0f) << "a pan is kept within -1..+1";
    ASSERT_EQ(f.labels(), (std::vector<std::string>{ "Change control" }));
    EXPECT_EQ(f.doc.history.undo_stack.back().merge_id, "control:0:Pan");

    // Off reads nothing: the same lane gives way to the ordinary edit.
    f.doc.history.edit("Off", std::nullopt, [](Project& p) { p.track_mut(1)->automation_mode = AutomationMode::Off; });
    // The gain lane still has its points and is enabled; the mode alone makes the change fall
    // through.
    EXPECT_FALSE(f.change(k_track, k_gain, -3.0f));
    EXPECT_FALSE(f.doc.lane_is_read(k_track, k_gain));
}

TEST(AutomationWriting, ClipEnvelopesAreHeldButNeverWritten) {
    Track track = track_of(1, AutomationMode::Touch, {});
    Clip clip;
    clip.id = 7;
    clip.start = k_second;
    clip.length = 4 * k_second;
    // The envelope is read in material time, so the playhead position has the clip's start taken
    // off and this offset added: 2 s - 1 s + 0.5 s = 1.5 s, three quarters of the 2 s envelope.
    clip.offset = k_second / 2;
    clip.inserts.push_back(Insert{ .id = 8, .effect = "utility" });
    const AutomationTarget gain = AutomationTarget::param_of(8, "gain");
    AutomationLane envelope;
    envelope.target = gain;
    envelope.points = { pt(0, -10.0f), pt(2 * k_second, 10.0f) };
    clip.automation.push_back(envelope);
    track.clips.push_back(clip);
    Fixture f({ std::move(track) });
    const ChainOwner owner = ChainOwner::clip(7);

    // At 2 s the playhead is 1.5 s into the clip's material: -10 + 20 × 0.75.
    f.stop_at(2 * k_second);
    EXPECT_EQ(automation_value_now(f.doc, owner, gain), 5.0f);
    EXPECT_EQ(current_control_value(f.doc, owner, gain), 5.0f);

    // Playing on a Touch track is where a track's own control would begin a pass, so this is the
    // case that shows a clip's control staying held. The project copy is compared after a further
    // second of playback.
    f.play_at(2 * k_second);
    const Project before = f.doc.project();
    EXPECT_TRUE(f.change(owner, gain, 3.0f)) << "a held control overrides the envelope";
    f.play_at(3 * k_second);
    EXPECT_TRUE(f.doc.written_controls.empty());
    EXPECT_EQ(f.doc.project(), before);
    EXPECT_EQ(f.rig.engine->live.back(), (Live{ owner, gain, true, 3.0f }));
    EXPECT_TRUE(f.release(owner, gain));
    EXPECT_FALSE(f.rig.engine->live.back().held);
}

// ---- the writing modes ------------------------------------------------------------

TEST(AutomationWriting, TouchAnchorsSpansReturnsToTheOldCurveAndThins) {
    Fixture f({ track_of(1, AutomationMode::Touch, { rising_gain() }) });
    // This frame puts the playhead at 1 s, which is where the touch below places its anchor.
    f.play_at(k_second);

    // The old curve reads -18 dB at 1 s: the anchor keeps it there.
    ASSERT_TRUE(f.change(k_track, k_gain, -6.0f));
    // The curve climbs 2 dB a second, so at 1 s it reads -20 + 2 = -18. Without the anchor the
    // line from 0 would slope straight to the first written -6 and change the part before the
    // touch.
    EXPECT_EQ(f.lane(1, k_gain), (std::vector{ pt(0, -20), pt(k_second, -18), pt(10 * k_second, 0) }));
    EXPECT_EQ(f.rig.engine->live.back(), (Live{ k_track, k_gain, true, -6.0f }));

    // Each frame replaces the span it passed by one point of the control's value.
    f.play_at(k_second + 1600);
    f.play_at(k_second + 3200);
    // Repeating the value in mid-pass adds no point of its own; points come from the frames.
    f.change(k_track, k_gain, -6.0f);
    f.play_at(k_second + 4800);
    // While the pass runs, the points of a straight run all stay, here three at -6; thinning waits
    // for the release.
    EXPECT_EQ(f.lane(1, k_gain), (std::vector{ pt(0, -20), pt(k_second, -18), pt(k_second + 1600, -6),
                                               pt(k_second + 3200, -6), pt(k_second + 4800, -6),
                                               pt(10 * k_second, 0) }));
    EXPECT_EQ(automation_value_now(f.doc, k_track, k_gain), -6.0f);

    // On release the old curve comes back 50 ms (2400 frames) after the last
    // point, and the straight run in between is thinned.
    ASSERT_TRUE(f.release(k_track, k_gain));
    // 48000 + 4800 + 2400 = 55200 frames, where the old curve reads -20 + 20 × 55200 / 480000 =
    // -17.7 dB.
    const std::uint64_t back = k_second + 4800 + 2400;
    const float old_value = -20.0f + 20.0f * static_cast<float>(back) / static_cast<float>(10 * k_second);
    const auto& points = f.lane(1, k_gain);
    // Six points stood before the release; the return point makes seven and thinning takes out the
    // middle -6, leaving six.
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[2], pt(k_second + 1600, -6)) << "a bend of the curve stays";
    EXPECT_EQ(points[3], pt(k_second + 4800, -6)) << "the point on the straight run went";
    EXPECT_EQ(points[4].time, back);
    EXPECT_NEAR(points[4].value, old_value, 1e-4f);
    EXPECT_TRUE(f.doc.written_controls.empty());
    EXPECT_FALSE(f.rig.engine->live.back().held) << "the lane plays again";

    // The pass is one undo step, and the next touch starts another.
    EXPECT_EQ(f.labels(), (std::vector<std::string>{ "Write automation" }));
    // A closed merge is what keeps the touch at 3 s from joining the step of the first pass.
    EXPECT_FALSE(f.doc.history.merge_open);
    f.play_at(3 * k_second);
    f.change(k_track, k_gain, 0.0f);
    f.play_at(3 * k_second + 1600);
    EXPECT_EQ(f.labels().size(), 2u);
    // One undo for each pass brings back the curve exactly, including points that were thinned or
    // replaced.
    f.doc.history.undo();
    f.doc.history.undo();
    EXPECT_EQ(f.lane(1, k_gain), rising_gain().points);
}

TEST(AutomationWriting, TouchOverAnEmptyLaneAnchorsTheControlsValueAndAddsNoReturnPoint) {
    Fixture f({ track_of(1, AutomationMode::Touch, {}) });
    f.play_at(k_second);
    ASSERT_TRUE(f.change(k_track, AutomationTarget::pan(), 0.25f)) << "the lane is made by the pass";
    f.play_at(k_second + 1600);
    f.release(k_track, AutomationTarget::pan());
    // With no old curve to read, the anchor takes the new value, 0.25, and there is nothing to
    // return to after the release. Thinning keeps both points, as they are the ends of the run.
    EXPECT_EQ(f.lane(1, AutomationTarget::pan()), (std::vector{ pt(k_second, 0.25f), pt(k_second + 1600, 0.25f) }));
}

TEST(AutomationWriting, LatchKeepsWritingAfterReleaseUntilStopWithoutAReturnPoint) {
    Fixture f({ track_of(1, AutomationMode::Latch, { rising_gain() }) });
    f.play_at(k_second);
    f.change(k_track, k_gain, -6.0f);
    f.play_at(k_second + 1600);
    EXPECT_TRUE(f.release(k_track, k_gain));
    // The entry stays in written_controls with touched cleared, which is how Latch goes on writing
    // without a hand on the control.
    EXPECT_FALSE(f.doc.written_controls.at({ k_track, k_gain }).touched);
    f.play_at(k_second + 9600);
    // The stop comes at the position already written, so it ends the pass without adding a point.
    // From there the lane runs straight from -6 to the old point at 10 s.
    f.stop_at(k_second + 9600);
    EXPECT_EQ(f.lane(1, k_gain), (std::vector{ pt(0, -20), pt(k_second, -18), pt(k_second + 1600, -6),
                                               pt(k_second + 9600, -6), pt(10 * k_second, 0) }));
    EXPECT_TRUE(f.doc.written_controls.empty());
    EXPECT_FALSE(f.doc.history.merge_open);
    EXPECT_EQ(f.labels(), (std::vector<std::string>{ "Write automation" }));
}

TEST(AutomationWriting, WriteModeWritesEveryEnabledLaneFlatFromTheStart) {
    AutomationLane pan;
    pan.target = AutomationTarget::pan();
    pan.points = { pt(0, -1.0f) };
    // Disabled, so Write has to pass over it even though it has a point.
    pan.enabled = false;
    AutomationLane mute;
    mute.target = AutomationTarget::mute();
    AutomationLane master_gain = rising_gain();
    Fixture f({ track_of(1, AutomationMode::Write, { rising_gain(), pan, mute }) }, AutomationMode::Write);
    f.doc.history.edit("Master lane", std::nullopt, [&](Project& p) { p.master.automation.push_back(master_gain); });

    f.play_at(k_second);
    // No control has been moved: starting to play is enough to put the gain and mute lanes into
    // the pass.
    ASSERT_EQ(f.doc.written_controls.size(), 2u) << "the enabled lanes of the track, not the master's";
    // The flat value is the curve's reading where playback began, -18 dB at 1 s. The mute lane has
    // no points and starts from 0, the track being unmuted.
    EXPECT_EQ(f.doc.written_controls.at({ k_track, k_gain }).value, -18.0f);
    EXPECT_EQ(f.doc.written_controls.at({ k_track, AutomationTarget::mute() }).value, 0.0f);
    f.play_at(k_second + 4800);
    // Unlike Touch, Write sets no anchor at 1 s, so the span passed gives a single point at its
    // end.
    EXPECT_EQ(f.lane(1, k_gain), (std::vector{ pt(0, -20), pt(k_second + 4800, -18), pt(10 * k_second, 0) }));
    EXPECT_EQ(f.lane(1, AutomationTarget::mute()), (std::vector{ pt(k_second + 4800, 0) }));
    EXPECT_EQ(f.lane(1, AutomationTarget::pan()), pan.points) << "a disabled lane is left alone";

    // A moved control writes its own value from the next frame.
    f.change(k_track, k_gain, -3.0f);
    f.release(k_track, k_gain);
    f.play_at(k_second + 9600);
    // The release came before this frame, yet -3 is still written: in Write, letting go does not
    // end the pass. Index 2 follows the points at 0 and at 1 s + 4800.
    EXPECT_EQ(f.lane(1, k_gain).at(2), pt(k_second + 9600, -3));
    f.stop_at(k_second + 9600);
    EXPECT_EQ(f.lane(1, k_gain).size(), 4u) << "no return point at the stop";
    EXPECT_EQ(f.doc.project().master.automation.front().points, master_gain.points);
}

TEST(AutomationWriting, TrimOffsetsThePassedPointsClampedAndAddsNone) {
    AutomationLane lane;
    lane.target = k_gain;
    // Playback goes from 0.5 s to 3 s, so the points at 1 s and 2 s are passed while those at 0
    // and 4 s are not and must keep their values.
    lane.points = { pt(0, -10), pt(k_second, -10), pt(2 * k_second, 20), pt(4 * k_second, -10) };
    AutomationLane unread;
    unread.target = AutomationTarget::pan();
    Fixture f({ track_of(1, AutomationMode::Trim, { lane, unread }) });
    f.play_at(k_second / 2);

    EXPECT_FALSE(f.change(k_track, AutomationTarget::pan(), 0.5f)) << "an unread lane is an ordinary edit";

    ASSERT_TRUE(f.change(k_track, k_gain, 0.0f));
    EXPECT_EQ(f.lane(1, k_gain), lane.points) << "no anchor in Trim";
    // The offset is the movement from 0 to 10, which is +10 dB. It is not measured from the lane's
    // own -10 at the playhead, which would give +20.
    f.change(k_track, k_gain, 10.0f);
    f.play_at(3 * k_second);
    f.release(k_track, k_gain);
    // -10 + 10 = 0 at 1 s; 20 + 10 = 30 is cut to the gain's upper limit of 24 at 2 s.
    EXPECT_EQ(f.lane(1, k_gain), (std::vector{ pt(0, -10), pt(k_second, 0), pt(2 * k_second, 24), pt(4 * k_second, -10) }))
        << "+10 dB on the points passed, clamped at +24";
    EXPECT_EQ(f.labels(), (std::vector<std::string>{ "Write automation" }));
}

TEST(AutomationWriting, AJumpBackRestartsThePassAndKeepsWhatWasWritten) {
    Fixture f({ track_of(1, AutomationMode::Latch, {}) });
    f.play_at(4 * k_second);
    f.change(k_track, k_gain, -6.0f);
    f.play_at(4 * k_second + 1600);
    f.play_at(k_second);
    // The start moves to the new position so that the next frame covers 1 s to 1 s + 1600. Left at
    // the old place, the span would run backwards.
    EXPECT_EQ(f.doc.written_controls.at({ k_track, k_gain }).start, k_second);
    EXPECT_EQ(f.lane(1, k_gain).size(), 2u) << "jumping writes nothing";
    f.play_at(k_second + 1600);
    // The restarted pass has no anchor at 1 s, and the two points from the first stretch are
    // untouched.
    EXPECT_EQ(f.lane(1, k_gain),
              (std::vector{ pt(k_second + 1600, -6), pt(4 * k_second, -6), pt(4 * k_second + 1600, -6) }));
}

TEST(AutomationWriting, APassOfSeveralControlsUndoesAsOneStep) {
    Fixture f({ track_of(1, AutomationMode::Touch, { rising_gain() }), track_of(2, AutomationMode::Latch, {}) },
              AutomationMode::Touch);
    const Project before = f.doc.project();
    const ChainOwner second = ChainOwner::track(2);
    const ChainOwner master = ChainOwner::master();
    f.play_at(k_second);
    f.change(k_track, k_gain, -6.0f);
    f.change(second, AutomationTarget::pan(), 0.5f);
    f.play_at(k_second + 1600);
    // The master joins a pass already under way, so its first point lies at the last polled
    // position, 1 s + 1600, and not at the pass's start.
    f.change(master, k_gain, -1.0f);
    f.play_at(k_second + 3200);
    f.release(k_track, k_gain);
    EXPECT_TRUE(f.doc.history.merge_open) << "the others still write";
    f.play_at(k_second + 4800);
    f.release(master, k_gain);
    f.play_at(k_second + 6400);
    // Track 2 is in Latch and was never released, so the stop ends its writing and with it the
    // whole pass.
    f.stop_at(k_second + 6400);

    EXPECT_EQ(f.labels(), (std::vector<std::string>{ "Write automation" }));
    EXPECT_EQ(f.doc.project().master.automation.front().points.front(), pt(k_second + 1600, -1));
    EXPECT_EQ(f.lane(2, AutomationTarget::pan()).back(), pt(k_second + 6400, 0.5f));
    f.doc.history.undo();
    // One undo also takes back the lanes that the pass itself made on track 2 and the master.
    EXPECT_EQ(f.doc.project(), before);
}

TEST(AutomationWriting, ATrackRemovedWhileWrittenGetsNoPointsAndItsPassEnds) {
    Fixture f({ track_of(1, AutomationMode::Latch, {}), track_of(2, AutomationMode::Read, {}) });
    f.play_at(k_second);
    f.change(k_track, k_gain, -6.0f);
    // The track goes while its control is still in written_controls. The following frames must
    // cope with an owner that no longer exists and must neither write nor bring the lane back.
    f.doc.history.edit("Remove", std::nullopt, [](Project& p) { p.remove_track(1); });
    const Project after_removal = f.doc.project();
    f.play_at(2 * k_second);
    f.stop_at(2 * k_second);
    EXPECT_EQ(f.doc.project(), after_removal);
    EXPECT_TRUE(f.doc.written_controls.empty());
}

TEST(AutomationWriting, TargetRangesAndThinningTolerances) {
    struct Case {
        AutomationTarget::Kind kind;
        float min, max, tolerance;
    };
    // The tolerance is 0.002 of the range's width: for gain 24 - (-120) = 144, and 144 × 0.002 =
    // 0.288. A parameter's width would overflow a float, so its tolerance is a flat 0.001.
    const Case cases[] = {
        { AutomationTarget::Kind::Gain, -120.0f, 24.0f, 0.288f },
        { AutomationTarget::Kind::Pan, -1.0f, 1.0f, 0.004f },
        { AutomationTarget::Kind::Mute, 0.0f, 1.0f, 0.002f },
        { AutomationTarget::Kind::Send, -120.0f, 24.0f, 0.288f },
        { AutomationTarget::Kind::Param, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max(),
          0.001f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(target_range(c.kind).min, c.min);
        EXPECT_EQ(target_range(c.kind).max, c.max);
        // Compared loosely because a product such as 144 × 0.002 may be off in the last bit, while
        // the limits above must match exactly.
        EXPECT_FLOAT_EQ(thinning_tolerance(c.kind), c.tolerance);
    }
}

} // namespace
} // namespace orvella::ui
