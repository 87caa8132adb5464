// The automation menus on a real document, drawn in a popup and clicked:
// clip envelopes ticked and unticked, lanes added to a track and the
// master, the rows that pick the curve to draw, and the curve edits of the
// lane editor as undo steps.

#include "timeline/automation/automation_menus.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/automation/lane_editor.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/popup_rig.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::PaintRecording;

// The defaults are what a plain point carries, so an expected pt(500, 4.0f) states a Linear shape
// and no tension as well as time and value.
AutomationPoint pt(std::uint64_t t, float v, CurveShape shape = CurveShape::Linear, float tension = 0.0f) {
    return { t, v, shape, tension };
}

// Sets only target, points and visibility; the other fields keep the defaults of AutomationLane.
// Callers pass the points in time order.
AutomationLane lane_of(AutomationTarget target, std::vector<AutomationPoint> points, bool visible) {
    AutomationLane lane;
    lane.target = std::move(target);
    lane.points = std::move(points);
    lane.visible = visible;
    return lane;
}

// The effect must name a registered descriptor, as its params are read at once. Only an unknown
// parameter id reaches the throw, which ends the test instead of handing back some other spec.
const dsp::ParamSpec& spec_of(std::string_view effect, std::string_view id) {
    for (const dsp::ParamSpec& spec : dsp::find_descriptor(effect)->params)
        if (spec.id == id)
            return spec;
    throw std::runtime_error("no such parameter");
}

// Track "Vox" (1) with a gain of −3 dB, a pan lane hidden with points and
// a shown, empty mute lane; its clip 10 (offset 500, length 4000) carries the
// utility effect and, inside a parallel branch, an EQ.
Project session() {
    Project p = Project::create("Menus", 48000);
    Track vox;
    vox.id = 1;
    vox.name = "Vox";
    vox.gain_db = -3.0f;
    // The order counts: tests reach pan as automation[0] and mute as automation[1], and expect a
    // lane added later at the end, as automation[2].
    vox.automation = { lane_of(AutomationTarget::pan(), { pt(0, 0.5f), pt(9000, -0.5f) }, false),
                       lane_of(AutomationTarget::mute(), {}, true) };
    Clip clip;
    clip.id = 10;
    clip.start = 48000;
    // Envelope points are timed with the offset included, not from the clip's left edge or its
    // place on the timeline: this clip spans 500 to 500 + 4000 = 4500.
    clip.offset = 500;
    clip.length = 4000;
    Insert parallel{ .id = 21, .effect = "parallel" };
    // The branch has to be filled before the next statement, which copies the container into the
    // clip's inserts; a later change to this local would not reach the clip.
    parallel.branches.push_back(Branch{ .inserts = { Insert{ .id = 22, .effect = "eq" } } });
    // The utility stores a gain and the EQ stores nothing, which gives the tests one parameter
    // with a stored value and others that fall back to their default.
    clip.inserts = { Insert{ .id = 20, .effect = "utility", .params = { { "gain", 4.0f } } }, parallel };
    vox.clips.push_back(clip);
    p.tracks.emplace_back(std::move(vox));
    // Lies above the ids written by hand: 1, 10 and 20 to 22 here, 2 and 30 in single tests.
    p.next_id = 1000;
    return p;
}

struct Menus : test::PopupRig {
    // Members are built in the order they are declared, and it matters here: the document needs
    // the environment of this rig, and the view is created from the document.
    test::Rig rig;
    std::shared_ptr<Document> doc;
    TimelineView view;

    // The project is moved into the document, so a test that needs another session changes its own
    // copy first and then passes it in.
    explicit Menus(Project p = session())
        : doc(std::make_shared<Document>(
              Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()))),
          view(TimelineView::create(doc)) {}

    // Looks the track up again on every call. After an edit, tests call this anew instead of
    // relying on a reference taken before it. Track 1 must exist.
    const Track& vox() const { return *doc->project().track(1); }
    const Clip& clip() const { return vox().clips.front(); }
    // Counts the entries that can be undone, so an edit that records nothing leaves it unchanged.
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    /** Whether a frame shows `text`, painted or drawn by the toolkit. */
    bool shows(std::string_view text) {
        settle();
        const PaintRecording rec = h.record(body());
        // Painted text is looked for first; the second frame, searched for text drawn by the
        // toolkit, runs only when that finds nothing.
        return test::painted_text(rec, text) != nullptr || !test::drawn_text(h.frame(body()), text).empty();
    }
    /** Clicks a text the toolkit drew itself (a tick row's label). */
    void click_drawn(std::string_view text) {
        // The popup has to come to rest before the text is located, because the point found here
        // is used for both the move and the click.
        settle();
        const editors::Vec2 at = test::text_point(h.frame(body()), text);
        h.move_to(at);
        // Lets the row react to the pointer before the button goes down.
        h.frames_until_idle(body());
        h.click(at);
        h.frames_until_idle(body());
        h.frame(body());
    }
    void reopen() {
        // Needed after a choice that closed the popup; without it the next click would have no
        // menu to land on.
        open_once = true;
        settle();
    }
};

// ---- clip automation ---------------------------------------------------------

TEST(ClipAutomationGroups, EveryEffectButTheParallelContainerWithStoredValuesOrDefaults) {
    const Project p = session();
    const std::vector<ClipAutomationGroup> groups = clip_automation_groups(nullptr, p.tracks[0]->clips.front());
    // Inserts 20, 21 and 22 give the groups of 20 and 22, in that order: the search goes into the
    // branches of 21 but makes no group for 21 itself.
    ASSERT_EQ(groups.size(), 2u) << "the utility and the EQ in the branch; the container has none";
    EXPECT_EQ(groups[0].text, dsp::find_descriptor("utility")->name);
    EXPECT_EQ(groups[1].text, dsp::find_descriptor("eq")->name);
    ASSERT_EQ(groups[1].params.size(), dsp::find_descriptor("eq")->params.size()) << "none left out";
    const ClipAutomationParam& gain = groups[0].params.front();
    EXPECT_EQ(gain.target, AutomationTarget::param_of(20, "gain"));
    EXPECT_EQ(gain.value, 4.0f);
    // Found by parameter id, so the test does not depend on where the EQ lists it.
    const ClipAutomationParam& freq = *std::find_if(groups[1].params.begin(), groups[1].params.end(),
                                                    [](const ClipAutomationParam& q) { return q.target.param == "b1_freq"; });
    // The target names the EQ inside the branch, not the container 21 around it.
    EXPECT_EQ(freq.target.id, 22u);
    EXPECT_EQ(freq.value, spec_of("eq", "b1_freq").default_value) << "a parameter the map lacks offers its default";
}

TEST(ClipAutomationChoice, TickAddsAFlatEnvelopeUntickHidesItAndTickingAgainAddsNothing) {
    Menus m;
    const AutomationTarget gain = AutomationTarget::param_of(20, "gain");
    apply_clip_automation_choice(m.doc->history, 10, { gain, 4.0f, true });
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.doc->history.undo_stack.back().label, "Clip automation");
    ASSERT_EQ(m.clip().automation.size(), 1u);
    const AutomationLane& added = m.clip().automation.front();
    // A flat line over the clip's whole span: from offset 500 to 500 + 4000 = 4500, both at the
    // value the choice carried.
    EXPECT_EQ(added.points, (std::vector<AutomationPoint>{ pt(500, 4.0f), pt(4500, 4.0f) }));
    EXPECT_TRUE(added.visible);
    EXPECT_TRUE(added.enabled);
    EXPECT_EQ(added.height, 1.0f);

    // The 9.0 differs from the envelope's 4.0 on purpose of the checks below: if unticking or
    // ticking again wrote the choice's value into the points, they would no longer match.
    apply_clip_automation_choice(m.doc->history, 10, { gain, 9.0f, false });
    EXPECT_EQ(m.steps(), 2u);
    EXPECT_FALSE(m.clip().automation.front().visible);
    EXPECT_EQ(m.clip().automation.front().points.size(), 2u) << "hidden, points kept";
    apply_clip_automation_choice(m.doc->history, 10, { gain, 9.0f, true });
    ASSERT_EQ(m.clip().automation.size(), 1u);
    EXPECT_EQ(m.clip().automation.front().points, (std::vector<AutomationPoint>{ pt(500, 4.0f), pt(4500, 4.0f) }))
        << "shown again with its own points";

    const std::size_t before = m.steps();
    apply_clip_automation_choice(m.doc->history, 10, { AutomationTarget::param_of(22, "b1_freq"), 1.0f, false });
    apply_clip_automation_choice(m.doc->history, 99, { gain, 1.0f, true });
    EXPECT_EQ(m.steps(), before) << "unticking a missing envelope and a gone clip record nothing";
}

TEST(ClipAutomationChoice, AClipOfLengthZeroGetsOnePoint) {
    Project p = session();
    // The track is changed through its mutable copy, and before the project moves into the rig.
    track_make_mut(p.tracks[0]).clips.front().length = 0;
    Menus m(std::move(p));
    apply_clip_automation_choice(m.doc->history, 10, { AutomationTarget::param_of(20, "gain"), 2.0f, true });
    ASSERT_EQ(m.clip().automation.size(), 1u);
    // Start and end fall together, 500 + 0 = 500, so one point stands for both and no two points
    // share a time.
    EXPECT_EQ(m.clip().automation.front().points, (std::vector<AutomationPoint>{ pt(500, 2.0f) }));
}

TEST(ClipAutomationMenu, ATickRowStaysOpenAndShowsTheNewEnvelopeTicked) {
    Menus m;
    // The clip is fetched inside the lambda, so the frame after a click draws the ticks from the
    // edited document.
    m.draw = [&](editors::Ui& ui) { clip_automation_menu(ui, *m.doc, m.clip()); };
    const std::string name(editors::tr(spec_of("utility", "gain").name));
    ASSERT_TRUE(m.shows(name));
    m.click_drawn(name);
    EXPECT_TRUE(m.shown) << "the submenu stays open";
    ASSERT_EQ(m.clip().automation.size(), 1u);
    // This is the gain stored in insert 20, carried from the menu row into the new envelope.
    EXPECT_EQ(m.clip().automation.front().points.front().value, 4.0f);
    // No reopening is needed, as the menu is still up. The same row now hides the envelope, which
    // it can only do if it took the first click's envelope as ticked.
    m.click_drawn(name);
    EXPECT_FALSE(m.clip().automation.front().visible);
    EXPECT_EQ(m.steps(), 2u);
}

// ---- add-lane menus and the curve rows --------------------------------------

TEST(AddLaneMenu, ListsHiddenLanesNotShownOnesAndShowsAChoiceWithItsPoints) {
    Menus m;
    m.draw = [&](editors::Ui& ui) { add_automation_lane_menu(ui, m.view, *m.doc, 1); };
    m.settle();
    EXPECT_TRUE(m.shows("Volume"));
    EXPECT_TRUE(m.shows("Pan")) << "hidden: listed";
    EXPECT_FALSE(m.shows("Mute")) << "shown: not listed";
    m.click("Pan");
    EXPECT_FALSE(m.shown) << "the menu closes";
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.doc->history.undo_stack.back().label, "Add automation lane");
    EXPECT_TRUE(m.vox().show_automation);
    // Still two lanes: the hidden pan lane is shown again, and no second one is made for the same
    // target.
    ASSERT_EQ(m.vox().automation.size(), 2u);
    EXPECT_TRUE(m.vox().automation[0].visible);
    EXPECT_EQ(m.vox().automation[0].points.size(), 2u) << "back with its points";

    // Choosing Pan closed the menu, so it has to be opened again for the next choice.
    m.reopen();
    m.click("Volume");
    ASSERT_EQ(m.vox().automation.size(), 3u);
    EXPECT_EQ(m.vox().automation[2].target, AutomationTarget::gain());
    // Unlike a clip envelope, which starts with points, a new track lane starts empty.
    EXPECT_TRUE(m.vox().automation[2].points.empty());
    EXPECT_TRUE(m.vox().automation[2].visible);
}

TEST(AddLaneMenu, TheMastersRowsAddToTheMastersLanes) {
    Project p = session();
    p.master.inserts = { Insert{ .id = 30, .effect = "utility" } };
    Menus m(std::move(p));
    // The targets are worked out once and stay the same, while the lambda below reads the master's
    // lanes afresh; that is how a row can vanish after its lane is added.
    const std::vector<AutomationTarget> targets = master_automation_targets(nullptr, m.doc->project().master);
    m.draw = [&](editors::Ui& ui) { add_master_lane_rows(ui, targets, m.doc->project().master.automation, *m.doc); };
    // Taken from the first target itself, so the test holds whichever target the master lists
    // first.
    const std::string name = master_target_info(*m.doc, targets.front()).name;
    m.settle();
    m.click(name);
    ASSERT_EQ(m.doc->project().master.automation.size(), 1u);
    EXPECT_EQ(m.doc->project().master.automation[0].target, targets.front());
    EXPECT_TRUE(m.doc->project().master.automation[0].visible);
    // Reopened before looking, so the missing name cannot simply come from a closed popup.
    m.reopen();
    EXPECT_FALSE(m.shows(name)) << "a shown lane is not offered";
}

TEST(DrawAutomationRows, PointsMarkTheNameAndAClickOpensTheEditorWithoutAStep) {
    Project p = session();
    Track other;
    other.id = 2;
    other.name = "Other";
    p.tracks.emplace_back(std::move(other));
    Menus m(std::move(p));
    // Starting with track 2 selected makes the later check meaningful: the click on a row of track
    // 1 must move the selection there.
    m.doc->selected_tracks = { 2 };
    const Track track = m.vox();
    const std::vector<AutomationTarget> targets = track_automation_targets(*m.doc, track);
    m.draw = [&](editors::Ui& ui) { draw_automation_rows(ui, targets, track, m.view, *m.doc); };
    m.settle();
    EXPECT_TRUE(m.shows("Volume"));
    EXPECT_TRUE(m.shows("\xE2\x97\x8F Pan")) << "a hidden lane with points is marked";
    EXPECT_TRUE(m.shows("Mute")) << "a lane without points is not";
    // Compared along with the undo steps, since a change made without a step would not show in the
    // step count.
    const std::uint64_t count = m.doc->history.change_count;
    m.click("\xE2\x97\x8F Pan");
    EXPECT_FALSE(m.shown);
    ASSERT_TRUE(m.view.automation_editor.has_value());
    // The view, not the project, remembers which curve track 1 shows.
    EXPECT_EQ(m.view.lane_targets.at(1), AutomationTarget::pan());
    EXPECT_EQ(m.doc->selected_tracks, (std::vector<std::uint64_t>{ 1 }));
    EXPECT_EQ(m.doc->history.change_count, count) << "the project is not changed";
    EXPECT_EQ(m.steps(), 0u);
}

TEST(CurveRowText, MarksOnlyTheTargetWithPoints) {
    // Visibility runs against the points here: the shown lane is empty and the hidden one has a
    // point. A mark that followed visibility would fail both checks.
    const std::vector<AutomationLane> lanes{ lane_of(AutomationTarget::gain(), {}, true),
                                             lane_of(AutomationTarget::pan(), { pt(1, 0.0f) }, false) };
    EXPECT_EQ(curve_row_text(lanes, AutomationTarget::gain(), "Volume"), "Volume");
    EXPECT_EQ(curve_row_text(lanes, AutomationTarget::pan(), "Pan"), "\xE2\x97\x8F Pan");
    // Mute has no lane at all in this list, which counts the same as a lane without points.
    EXPECT_EQ(curve_row_text(lanes, AutomationTarget::mute(), "Mute"), "Mute");
}

// ---- curve edits ---------------------------------------------------------------

TEST(EditAutomationLane, EachEditIsOneStepAndOnlyAChangeIsRecorded) {
    Menus m;
    History& history = m.doc->history;
    const AutomationLaneKey volume = AutomationLaneKey::track(1, AutomationTarget::gain());
    // The session has no volume lane, so the call appends one before running the callback, which
    // does nothing itself.
    edit_automation_lane(history, volume, "Add automation point", [](AutomationLane&) {});
    ASSERT_EQ(m.steps(), 1u) << "the appended lane alone is a change";
    ASSERT_EQ(m.vox().automation.size(), 3u);
    const AutomationLane& added = m.vox().automation.back();
    EXPECT_TRUE(added.points.empty());
    EXPECT_TRUE(added.enabled);
    EXPECT_TRUE(added.visible);
    EXPECT_EQ(history.undo_stack.back().label, "Add automation point");

    const AutomationLaneKey pan = AutomationLaneKey::track(1, AutomationTarget::pan());
    // Gives the point at 9000 a shape and a bend first, so the next edit has something to reset.
    edit_automation_lane(history, pan, "Automation curve", [](AutomationLane& lane) {
        lane.points[1].shape = CurveShape::Smooth;
        lane.points[1].tension = 0.4f;
    });
    edit_automation_lane(history, pan, "Add automation point", [](AutomationLane& lane) {
        // A point already sits at 9000, so it is overwritten rather than joined by a second: −0.5
        // becomes 0.75, Smooth becomes Linear and the tension 0.4 becomes 0.
        AutomationLane::set_point(lane.points, 9000, CurveShape::Linear, 0.75f);
    });
    EXPECT_EQ(m.vox().automation[0].points, (std::vector<AutomationPoint>{ pt(0, 0.5f), pt(9000, 0.75f) }))
        << "the point at that time is replaced, Linear without tension";

    const std::size_t before = m.steps();
    // Must stay sorted for the binary search below. The pan points lie at 0 and 9000, so neither
    // time matches.
    const std::vector<std::uint64_t> none{ 5, 7 };
    edit_automation_lane(history, pan, "Automation curve", [&](AutomationLane& lane) {
        for (AutomationPoint& p : lane.points)
            if (std::binary_search(none.begin(), none.end(), p.time))
                p.shape = CurveShape::Step;
    });
    EXPECT_EQ(m.steps(), before) << "a shape for times matching no point records nothing";

    edit_automation_lane(history, pan, "Clear automation lane", [](AutomationLane& lane) { lane.points.clear(); });
    // Pan, mute and the volume lane appended above; an empty lane is kept, not removed.
    ASSERT_EQ(m.vox().automation.size(), 3u) << "clearing keeps the lane";
    EXPECT_TRUE(m.vox().automation[0].points.empty());
    EXPECT_EQ(m.steps(), before + 1);

    // The callback would add a point if it had a lane to work on, so the unchanged step count
    // shows that nothing was recorded for track 99.
    edit_automation_lane(history, AutomationLaneKey::track(99, AutomationTarget::gain()), "Add automation point",
                         [](AutomationLane& lane) { lane.points.push_back(pt(1, 0.0f)); });
    EXPECT_EQ(m.steps(), before + 1) << "a gone track records nothing";
}

} // namespace
} // namespace orvella::ui
