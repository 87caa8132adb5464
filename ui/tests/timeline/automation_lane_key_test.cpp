// Lane keys against the project: which curve a key finds, which it creates
// for editing and in which undo step, the master block's lanes and the
// delete of selected points.

#include "orvella/ui/timeline/automation_lane_key.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// Sets just the target, points and visibility; enabled and height keep the defaults of
// AutomationLane.
AutomationLane lane_of(AutomationTarget target, std::vector<AutomationPoint> points, bool visible = true) {
    AutomationLane lane;
    lane.target = std::move(target);
    lane.points = std::move(points);
    lane.visible = visible;
    return lane;
}

// Project shared by the tests below, with a trap for each kind of lookup: two tracks with id 5,
// clip 40 on the main lane, clip 41 that exists in a take alone, and one master lane. Tests build
// their own instance, so edits do not leak between them.
struct KeyProject {
    Project project = Project::create("Keys", 48000);

    KeyProject() {
        Track first;
        first.id = 5;
        first.name = "First";
        // Pan has to stay the first lane and hold a single point: the delete test reaches it as
        // automation[0] and adds its second point there.
        first.automation = {lane_of(AutomationTarget::pan(), {{0, 0.5f}}),
                            lane_of(AutomationTarget::param_of(9, "Freq"), {{10, 1.0f}})};
        Clip clip;
        clip.id = 40;
        clip.automation = {lane_of(AutomationTarget::gain(), {{0, -6.0f}})};
        first.clips.push_back(clip);
        // Placed in takes and not in clips, so a clip key for 41 must come back empty although a
        // gain lane with that clip id is stored.
        Clip take_only;
        take_only.id = 41;
        take_only.automation = {lane_of(AutomationTarget::gain(), {{0, -3.0f}})};
        first.takes.push_back(Playlist{"Take 1", {take_only}});
        Track twin;
        twin.id = 5;  // the same id again: never the one found
        twin.name = "Twin";
        twin.automation = {lane_of(AutomationTarget::pan(), {{0, -0.5f}})};
        // The order matters: a key for track 5 has to stop at this first entry, whose pan value is
        // 0.5, and not reach the twin's -0.5.
        project.tracks.emplace_back(std::move(first));
        project.tracks.emplace_back(std::move(twin));
        project.master.automation = {lane_of(AutomationTarget::gain(), {{0, -1.0f}})};
    }
};

TEST(AutomationLaneKey, FindsTheFirstMatchingCurveOrNothing) {
    KeyProject fx;
    struct Case {
        const char* what;
        AutomationLaneKey key;
        // The values at the first point differ between the lanes, so comparing one number tells
        // which lane was found.
        std::optional<float> first_value;  // none: not found
    };
    const Case cases[] = {
        {"the first of two tracks with one id", AutomationLaneKey::track(5, AutomationTarget::pan()), 0.5f},
        {"param, same case", AutomationLaneKey::track(5, AutomationTarget::param_of(9, "Freq")), 1.0f},
        {"param differing in case", AutomationLaneKey::track(5, AutomationTarget::param_of(9, "freq")), {}},
        {"param of another insert", AutomationLaneKey::track(5, AutomationTarget::param_of(8, "Freq")), {}},
        {"missing lane", AutomationLaneKey::track(5, AutomationTarget::mute()), {}},
        {"missing track", AutomationLaneKey::track(77, AutomationTarget::pan()), {}},
        {"master", AutomationLaneKey::master(AutomationTarget::gain()), -1.0f},
        {"clip on the main lane", AutomationLaneKey::clip(40, AutomationTarget::gain()), -6.0f},
        {"clip only in a take lane", AutomationLaneKey::clip(41, AutomationTarget::gain()), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AutomationLane* lane = c.key.find(fx.project);
        // Compares found against expected before either is dereferenced; a wrong hit or miss ends
        // the test here.
        ASSERT_EQ(lane != nullptr, c.first_value.has_value());
        if (lane != nullptr) {
            EXPECT_EQ(lane->points.at(0).value, *c.first_value);
        }
    }
}

TEST(AutomationLaneKey, EqualityAndTextForm) {
    using K = AutomationLaneKey;
    // Owner kind, owner id and target all take part: a different send id, or the same id under a
    // clip, makes another key. Parameter names are compared with case, so "q" and "Q" are two
    // curves.
    EXPECT_EQ(K::track(3, AutomationTarget::send(9)), K::track(3, AutomationTarget::send(9)));
    EXPECT_NE(K::track(3, AutomationTarget::send(9)), K::track(3, AutomationTarget::send(8)));
    EXPECT_NE(K::track(3, AutomationTarget::gain()), K::clip(3, AutomationTarget::gain()));
    EXPECT_NE(K::track(3, AutomationTarget::param_of(1, "q")), K::track(3, AutomationTarget::param_of(1, "Q")));
    // A master key put together by hand with id 12 must equal the factory's one, since there is a
    // single master block to name.
    EXPECT_EQ(K::master(AutomationTarget::gain()), (K{K::Owner::Master, 12, AutomationTarget::gain()}));
    // Gain, Pan and Mute compare by kind alone, whatever is left in the other fields.
    EXPECT_EQ(K::track(3, AutomationTarget::mute()), K::track(3, (AutomationTarget{AutomationTarget::Kind::Mute, 7, "x"})));

    // The exact text is pinned: owner with its id, then the target with its own arguments in
    // brackets. The master form carries no id.
    EXPECT_EQ(K::track(4, AutomationTarget::send(9)).text(), "Track(4, Send(9))");
    EXPECT_EQ(K::master(AutomationTarget::gain()).text(), "Master(Gain)");
    EXPECT_EQ(K::clip(12, AutomationTarget::param_of(3, "freq")).text(), "Clip(12, Param(3, freq))");
    EXPECT_EQ(K::track(1, AutomationTarget::mute()).text(), "Track(1, Mute)");
}

TEST(AutomationLaneKey, EditingLookupCreatesAMissingLaneInsideTheEditsUndoStep) {
    KeyProject fx;
    History history(fx.project);
    const auto key = AutomationLaneKey::track(5, AutomationTarget::mute());
    // A second holder of the track, taken before the edit. Changing the track in place would show
    // up through this handle, so the edit has to write to its own copy.
    const Shared<Track> shared_before = history.project.tracks[0];
    history.edit("Draw", std::nullopt, [&](Project& p) {
        // The track has no Mute lane yet, so this call appends one. It happens inside the edit
        // callback, which puts the new lane and its point into the same undo step.
        AutomationLane* lane = key.find_mut(p);
        ASSERT_NE(lane, nullptr);
        lane->points.push_back({100, 1.0f});
    });
    const Track& track = *history.project.tracks[0];
    // Two lanes from the fixture plus the new one, which is expected at the back with default
    // settings and the drawn point.
    ASSERT_EQ(track.automation.size(), 3u);
    const AutomationLane& added = track.automation.back();
    EXPECT_EQ(added.target, AutomationTarget::mute());
    EXPECT_TRUE(added.enabled);
    EXPECT_TRUE(added.visible);
    EXPECT_EQ(added.height, 1.0f);
    EXPECT_EQ(added.points, (std::vector<AutomationPoint>{{100, 1.0f}}));
    EXPECT_EQ(shared_before->automation.size(), 2u) << "the undo copy keeps its own track";
    EXPECT_EQ(history.project.tracks[1]->automation.size(), 1u) << "the twin is untouched";

    // Undo returns the label of the step it took back. The read-only find afterwards must give
    // null, which also shows that it creates no lane itself.
    ASSERT_EQ(history.undo(), "Draw");
    EXPECT_EQ(history.project.tracks[0]->automation.size(), 2u) << "one step removes point and lane";
    EXPECT_EQ(key.find(history.project), nullptr);
}

TEST(AutomationLaneKey, EditingLookupOfAMissingOwnerCreatesNothing) {
    KeyProject fx;
    // Copied ahead of the lookups so that the whole project can be compared: a lookup that fails
    // must not leave an empty lane, track or clip behind.
    const Project before = fx.project;
    EXPECT_EQ(AutomationLaneKey::track(77, AutomationTarget::gain()).find_mut(fx.project), nullptr);
    EXPECT_EQ(AutomationLaneKey::clip(41, AutomationTarget::gain()).find_mut(fx.project), nullptr);
    EXPECT_EQ(fx.project, before);

    // The owner exists and only the lane is missing, so this one is created: clip 40 goes from one
    // lane to two.
    AutomationLane* clip_lane = AutomationLaneKey::clip(40, AutomationTarget::pan()).find_mut(fx.project);
    ASSERT_NE(clip_lane, nullptr);
    EXPECT_EQ(fx.project.tracks[0]->clips[0].automation.size(), 2u);
    // Here the lane exists already. Its single point proves that the stored lane came back and not
    // a fresh, empty one.
    AutomationLane* master_lane = AutomationLaneKey::master(AutomationTarget::gain()).find_mut(fx.project);
    ASSERT_NE(master_lane, nullptr);
    EXPECT_EQ(master_lane->points.size(), 1u) << "the existing master lane";
}

TEST(FindAutomationLane, OwnerKindsAndASingleAddedLane) {
    KeyProject fx;
    const Project before = fx.project;
    // The owner is given as a number and an id: 0 with id 5 reaches the track and 1 reaches the
    // master block, while the pairs 0 with 77 and 2 with 5 match nothing in this project and must
    // change nothing.
    EXPECT_EQ(find_automation_lane(fx.project, 0, 77, AutomationTarget::gain()), nullptr);
    EXPECT_EQ(find_automation_lane(fx.project, 2, 5, AutomationTarget::gain()), nullptr);
    EXPECT_EQ(fx.project, before);

    AutomationLane* added = find_automation_lane(fx.project, 0, 5, AutomationTarget::send(6));
    ASSERT_NE(added, nullptr);
    added->points.push_back({5, -3.0f});
    EXPECT_EQ(fx.project.tracks[0]->automation.size(), 3u);
    // The same lookup again has to return the lane made above, point included. A lookup that
    // appended each time would give four lanes and an empty curve.
    AutomationLane* again = find_automation_lane(fx.project, 0, 5, AutomationTarget::send(6));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->points.size(), 1u);
    EXPECT_EQ(fx.project.tracks[0]->automation.size(), 3u);

    // The master block starts with its gain lane, so the missing parameter lane makes two.
    ASSERT_NE(find_automation_lane(fx.project, 1, 0, AutomationTarget::param_of(3, "drive")), nullptr);
    EXPECT_EQ(fx.project.master.automation.size(), 2u);
}

TEST(ShownAutomationLanes, VolumeFirstEvenWhenHiddenThenTheVisibleOthers) {
    const std::vector<AutomationLane> stored{
        lane_of(AutomationTarget::pan(), {{0, 0.1f}}, true),
        lane_of(AutomationTarget::mute(), {}, false),
        lane_of(AutomationTarget::gain(), {{0, -6.0f}}, false),
        lane_of(AutomationTarget::send(4), {}, true),
        lane_of(AutomationTarget::gain(), {{0, -9.0f}}, true),  // a second volume lane never shows
    };
    // Expected order: the hidden gain lane at index 2 comes first, then the visible pan and send
    // lanes in stored order. The hidden mute lane drops out, and so does the second gain lane
    // although it is visible.
    const auto shown = shown_automation_lanes(stored);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], stored[2]);
    EXPECT_EQ(shown[1], stored[0]);
    EXPECT_EQ(shown[2], stored[3]);

    // With no stored gain lane an empty default one is put in front, so one stored lane gives two
    // shown. The argument is a temporary, so the result has to hold its own lanes.
    const auto without_volume = shown_automation_lanes({lane_of(AutomationTarget::pan(), {}, true)});
    ASSERT_EQ(without_volume.size(), 2u);
    EXPECT_EQ(without_volume[0].target, AutomationTarget::gain());
    EXPECT_TRUE(without_volume[0].points.empty());
    EXPECT_TRUE(without_volume[0].enabled);
    EXPECT_TRUE(without_volume[0].visible);
    EXPECT_EQ(without_volume[0].height, 1.0f);
}

TEST(LaneTarget, StoredTargetOrGain) {
    TimelineView view;
    view.lane_targets[5] = AutomationTarget::param_of(2, "cutoff");
    EXPECT_EQ(lane_target(view, 5), AutomationTarget::param_of(2, "cutoff"));
    // Key 6 was not stored, so the volume curve is the fallback.
    EXPECT_EQ(lane_target(view, 6), AutomationTarget::gain());
}

TEST(DeleteSelectedAutomationPoints, OneStepForMatchingPointsNoneForStaleOnesAndTheSelectionAlwaysGoes) {
    struct Case {
        const char* what;
        std::optional<AutomationPointSelection> selection;
        // True as soon as a selection with at least one time was there, even if nothing could be
        // deleted; recorded tells whether points really went and an undo step was made.
        bool result;
        bool recorded;
        std::size_t pan_points_after;
        // Stays 2 throughout: a lane that loses its last point is kept, and a selection on a
        // missing lane must not create that lane.
        std::size_t lanes_after;
    };
    const auto pan = AutomationLaneKey::track(5, AutomationTarget::pan());
    const Case cases[] = {
        {"no selection", std::nullopt, false, false, 2, 2},
        {"no times", AutomationPointSelection{pan, {}}, false, false, 2, 2},
        {"two selected", AutomationPointSelection{pan, {0, 900}}, true, true, 0, 2},
        {"one of two", AutomationPointSelection{pan, {900}}, true, true, 1, 2},
        {"times that match nothing", AutomationPointSelection{pan, {1, 2}}, true, false, 2, 2},
        {"a lane that is gone", AutomationPointSelection{AutomationLaneKey::track(5, AutomationTarget::mute()), {0}},
         true, false, 2, 2},
        {"a track that is gone", AutomationPointSelection{AutomationLaneKey::track(77, AutomationTarget::pan()), {0}},
         true, false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyProject fx;
        // Pan now has points at 0 and 900, the times the table refers to. This is done before the
        // History is built, so the undo stack still starts empty.
        track_make_mut(fx.project.tracks[0]).automation[0].points.push_back({900, 0.7f});
        History history(fx.project);
        // Read after the setup, so that the check below measures the deletion alone.
        const std::uint64_t counter = history.change_count;
        TimelineView view;
        view.automation_selection = c.selection;
        EXPECT_EQ(delete_selected_automation_points(view, history), c.result);
        // Checked for every case: the selection is dropped even if it was empty or pointed to
        // something that is gone, so stale times cannot act on a later edit.
        EXPECT_FALSE(view.automation_selection.has_value());
        // A stale selection must leave no step behind, otherwise an undo would appear to do
        // nothing.
        EXPECT_EQ(history.undo_stack.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(history.change_count, counter + (c.recorded ? 1 : 0));
        if (c.recorded) {
            EXPECT_EQ(history.undo_stack.back().label, "Delete automation point");
            EXPECT_FALSE(history.undo_stack.back().merge_id.has_value());
        }
        const Track& track = *history.project.tracks[0];
        EXPECT_EQ(track.automation.size(), c.lanes_after);
        EXPECT_EQ(track.automation[0].points.size(), c.pan_points_after);
    }
}

} // namespace
} // namespace orvella::ui
