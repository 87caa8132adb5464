// The timeline's canvas, range and ruler menus on a real document, drawn in
// a popup and clicked: which rows each target gets, what each row does to
// the project and the view, the undo steps it leaves, and the loop and
// punch rows' ranges.

#include "timeline/menus/context_menus.hpp"
#include "timeline/menus/ruler_menus.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/timeline_popup_rig.hpp"

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using Ids = std::vector<std::uint64_t>;

// The end is derived: clip(12, 96000, 48000) runs up to 144000, with the end itself outside the
// clip.
Clip clip(std::uint64_t id, std::uint64_t start, std::uint64_t length) {
    return Clip{ .id = id, .name = "Clip " + std::to_string(id), .start = start, .length = length };
}

// Takes the clips by value and moves them in; the callers list them in time order, which lets the
// tests index clips[0] and clips[1] as the earlier and the later one.
Track track(std::uint64_t id, std::vector<Clip> clips) {
    Track t;
    t.id = id;
    t.name = "Track " + std::to_string(id);
    t.clips = std::move(clips);
    return t;
}

// Tracks 1 and 2: a clip at 0..48000 and one at 96000..144000; track 3 one
// clip at 96000 and a gain point at 100000; a marker at 100000.
Project session(std::uint32_t rate = 48000) {
    Project p = Project::create("Menus", rate);
    p.tracks.emplace_back(track(1, { clip(11, 0, 48000), clip(12, 96000, 48000) }));
    p.tracks.emplace_back(track(2, { clip(21, 0, 48000), clip(22, 96000, 48000) }));
    Track three = track(3, { clip(31, 96000, 48000) });
    // The point sits 4000 samples into clip 31 and at the marker's position, so one shift of the
    // timeline can be checked on a clip, a point and a marker with the same arithmetic.
    three.automation_lane_or_add(AutomationTarget::gain()).points.push_back(AutomationPoint{ .time = 100000 });
    p.tracks.emplace_back(std::move(three));
    p.markers.push_back(Marker{ .id = 50, .position = 100000, .name = "Verse" });
    // Starts above the ids written by hand, which reach 50 here and 63 in the tests, to keep room
    // between them and ids handed out later.
    p.next_id = 100;
    return p;
}

// The fixture for the context menu tests: the rig supplies the document, the view and the popup,
// and this adds what to draw in it. The settings are a member because the draw callback uses them
// on each frame, long after the constructor has returned.
struct Menus : test::TimelinePopupRig {
    TimelineSettings settings;

    explicit Menus(Project p = session()) : TimelinePopupRig(std::move(p)) {
        // The target is read from the view each time the body is drawn, so a test may set or
        // change it after construction. The callback holds this, so the fixture must stay at one
        // address.
        draw = [this](editors::Ui& ui) { timeline_context_menu(view.context_target, view, *doc, settings, ui); };
    }
    const Project& project() const { return doc->project(); }
    const Clip* find(std::uint64_t id) const { return project().clip(id); }
    // Sets both halves the range menu needs: the target says which menu to draw, the view's range
    // says what it acts on. Setting the target alone would leave it nothing to show.
    void range(Ids tracks, std::uint64_t start, std::uint64_t end) {
        view.range = TimeRange{ std::move(tracks), start, end };
        view.context_target = context_target::Range{};
    }
};

std::string label_of(Action action) { return std::string(action_label(action)); }

// ---- the range menu ---------------------------------------------------------

TEST(RangeMenuHeader, SecondsWithTwoDecimalsAndTheTrackCount) {
    // (96000 - 48000) / 48000 gives 1.00 s. The start is not 0, so a header that used the end
    // instead of the length would read 2.00 s.
    const TimeRange second{ { 1, 2 }, 48000, 96000 };
    EXPECT_EQ(range_header(second, 48000), "1.00 s on 2 track(s)");
    EXPECT_EQ(range_header(second, 0), "48000.00 s on 2 track(s)") << "a rate of 0 counts the samples";
    // 1000 / 48000 is 0.0208, printed as 0.02.
    EXPECT_EQ(range_header(TimeRange{ { 3 }, 0, 1000 }, 48000), "0.02 s on 1 track(s)");

    Menus menu;
    menu.range({ 1, 2 }, 0, 48000);
    EXPECT_TRUE(menu.shows("1.00 s on 2 track(s)"));
    EXPECT_TRUE(menu.shows(label_of(Action::RangeAllTracks)));
    // The same fixture is used again with track 3 added, so the number of tracks is the one thing
    // that can make the row go away.
    menu.range({ 1, 2, 3 }, 0, 48000);
    EXPECT_FALSE(menu.shows(label_of(Action::RangeAllTracks))) << "the range covers every track already";
}

TEST(RangeMenuDelete, KeepsTheTimeOrPullsTheLaterClipsOfItsTracksOnly) {
    Menus keep;
    // The range matches clips 11 and 21 exactly, so both go whole and no remainder is left to
    // find.
    keep.range({ 1, 2 }, 0, 48000);
    keep.click("Delete");
    EXPECT_EQ(keep.find(11), nullptr);
    EXPECT_EQ(keep.find(21), nullptr);
    EXPECT_EQ(keep.find(12)->start, 96000u);
    EXPECT_EQ(keep.last_label(), "Delete range");
    EXPECT_FALSE(keep.shown);
    EXPECT_TRUE(keep.view.range) << "a deleted range stays selected";

    Menus close;
    close.range({ 1, 2 }, 0, 48000);
    close.click("Delete and close the gap");
    // The gap is 48000 long, so the later clips on tracks 1 and 2 move from 96000 to 48000.
    EXPECT_EQ(close.find(12)->start, 48000u);
    EXPECT_EQ(close.find(22)->start, 48000u);
    EXPECT_EQ(close.find(31)->start, 96000u) << "a track outside the range stays";
    // The marker and the gain point of track 3 belong to no track in the range, so closing the gap
    // leaves both at 100000.
    EXPECT_EQ(close.project().markers.front().position, 100000u);
    EXPECT_EQ(close.project().tracks[2]->automation.front().points.front().time, 100000u);
    // Removing two clips and moving two others must share one undo step, or a single undo would
    // leave the tracks half closed up.
    EXPECT_EQ(close.steps(), 1u);
}

TEST(RangeMenuLoop, TurnsASwitchedOffLoopOnInOneStep) {
    Project p = session();
    // An old range that differs from the new one lets the undo below prove that the range comes
    // back as well as the switch.
    p.loop_range = SampleRange{ 10, 20 };
    p.loop_off = true;
    Menus menu(std::move(p));
    menu.range({ 1 }, 1000, 5000);
    menu.click("Loop this range");
    EXPECT_EQ(menu.project().loop_range, (SampleRange{ 1000, 5000 }));
    EXPECT_FALSE(menu.project().loop_off);
    EXPECT_EQ(menu.last_label(), "Loop range");
    // One undo has to restore both 10..20 and the switched-off state, which it can do only if the
    // row changed them in the same step.
    menu.doc->history.undo();
    EXPECT_EQ(menu.project().loop_range, (SampleRange{ 10, 20 }));
    EXPECT_TRUE(menu.project().loop_off);
}

TEST(RangeMenuSilence, MovesClipsPointsAndMarkersOnEveryTrack) {
    Menus menu;
    // The silence is as long as the range: 74000 - 50000 = 24000. Clips at 96000 go to 120000, and
    // the point and the marker at 100000 go to 124000.
    menu.range({ 1 }, 50000, 74000);
    menu.click("Insert silence here");
    EXPECT_EQ(menu.find(12)->start, 120000u);
    EXPECT_EQ(menu.find(22)->start, 120000u) << "a track outside the range moves too";
    EXPECT_EQ(menu.find(31)->start, 120000u);
    EXPECT_EQ(menu.find(11)->start, 0u) << "what lies before the range start stays";
    EXPECT_EQ(menu.project().tracks[2]->automation.front().points.front().time, 124000u);
    EXPECT_EQ(menu.project().markers.front().position, 124000u);
    EXPECT_EQ(menu.last_label(), "Insert silence");
}

TEST(RangeMenuRange, RowsThatEndTheRangeAndThoseThatKeepIt) {
    struct Case {
        // The text of the row to click, also used to name the failing case.
        std::string row;
        // Whether the view still has a range after the click; the menu itself closes in either
        // case.
        bool range_left;
    };
    const std::vector<Case> cases{
        { "Cut", false },
        { "Clear the range", false },
        { label_of(Action::CropToSelection), false },
        { label_of(Action::RemoveSection), false },
        { label_of(Action::ClearSection), true },
        { "Split at the edges", true },
        { "Copy", true },
    };
    for (const Case& c : cases) {
        // A fresh fixture for each row, since several rows edit the clips or drop the range the
        // next case would need.
        Menus menu;
        // The edges fall in the middle of the clips: 24000 halves 0..48000 and 120000 halves
        // 96000..144000, so the rows that cut have something to cut on both sides.
        menu.range({ 1, 2 }, 24000, 120000);
        menu.click(c.row);
        EXPECT_FALSE(menu.shown) << c.row;
        EXPECT_EQ(menu.view.range.has_value(), c.range_left) << c.row;
    }

    Menus split;
    split.range({ 1 }, 24000, 120000);
    split.click("Split at the edges");
    // Clip 11 becomes 0..24000 and 24000..48000, clip 12 becomes 96000..120000 and 120000..144000:
    // four clips, with none removed between the edges.
    EXPECT_EQ(split.project().tracks[0]->clips.size(), 4u);
    EXPECT_EQ(split.last_label(), "Split range");
}

TEST(RangeMenuRange, ARangeClearedWhileOpenClosesTheMenu) {
    Menus menu;
    menu.range({ 1 }, 0, 1000);
    // The menu has to be open before the range goes, or the final check would pass without having
    // tested the closing.
    menu.settle();
    ASSERT_TRUE(menu.shown);
    menu.view.range.reset();
    // These frames carry no click and no key, so the missing range is the one thing that can close
    // the menu.
    menu.h.frame(menu.body());
    menu.h.frame(menu.body());
    EXPECT_FALSE(menu.shown);
}

// ---- the canvas menu --------------------------------------------------------

TEST(CanvasMenu, BelowTheRowsOnlyTheMarkerAndTheAddTrackRows) {
    Menus menu;
    // No track in the target stands for a click below the last row; the position is still needed
    // for the marker row.
    menu.view.context_target = context_target::Canvas{ std::nullopt, 500 };
    EXPECT_TRUE(menu.shows("Add marker here"));
    for (const Action a : { Action::AddTrack, Action::AddStereoTrack, Action::AddTracks, Action::AddInstrumentTrack,
                            Action::AddDrumTrack })
        EXPECT_TRUE(menu.shows(label_of(a))) << label_of(a);
    EXPECT_FALSE(menu.shows("Select all clips of the track"));
    EXPECT_FALSE(menu.shows("New MIDI clip here"));
    menu.click(label_of(Action::AddDrumTrack));
    // The row leaves its action in the view's queue and does not edit the document itself, which
    // is why no undo step is expected.
    EXPECT_EQ(menu.view.pending_actions, (std::vector<Action>{ Action::AddDrumTrack }));
    EXPECT_FALSE(menu.shown);
    EXPECT_EQ(menu.steps(), 0u);
}

TEST(CanvasMenu, AddMarkerHereNamesTheThirdAndKeepsThemInOrder) {
    Project p = session();
    // The markers lie on both sides of 48000, so a new one merely appended would end up at index 2
    // instead of 1 and break the order by position.
    p.markers = { Marker{ .id = 50, .position = 1000, .name = "Marker 1" },
                  Marker{ .id = 51, .position = 96000, .name = "Marker 2" } };
    Menus menu(std::move(p));
    menu.view.context_target = context_target::Canvas{ 1, 48000 };
    menu.click("Add marker here");
    const std::vector<Marker>& markers = menu.project().markers;
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[1].position, 48000u);
    EXPECT_EQ(markers[1].name, "Marker 3");
    // The old second marker has moved up one place with its id unchanged.
    EXPECT_EQ(markers[2].id, 51u);
    EXPECT_EQ(menu.last_label(), "Add marker");
}

TEST(CanvasMenu, NewMidiClipOnlyWhereTheFirstInsertIsAnInstrument) {
    Project p = session();
    // The two tracks hold the same effects in opposite order, so what decides between them is the
    // first insert and not whether an instrument is present somewhere.
    p.track_mut(1)->inserts = { Insert{ .id = 60, .effect = "synth" }, Insert{ .id = 61, .effect = "eq" } };
    p.track_mut(2)->inserts = { Insert{ .id = 62, .effect = "eq" }, Insert{ .id = 63, .effect = "synth" } };
    Menus menu(std::move(p));
    menu.view.context_target = context_target::Canvas{ 2, 48000 };
    EXPECT_FALSE(menu.shows("New MIDI clip here")) << "an instrument after an effect does not count";
    EXPECT_TRUE(menu.shows("Select all clips of the track"));
    menu.view.context_target = context_target::Canvas{ 1, 48000 };
    menu.click("New MIDI clip here");
    // The click leaves a request with the track and the position in the view; no clip exists in
    // the document yet.
    EXPECT_EQ(menu.view.new_midi_clip_request, (TrackPosition{ 1, 48000 }));
    EXPECT_EQ(menu.steps(), 0u) << "the canvas makes the clip on its next frame";
}

TEST(CanvasMenu, SelectAllClipsOfTheTrackOrNoneOfAGoneTrack) {
    Menus menu;
    // A clip of another track is selected first, to show that the row replaces the selection and
    // does not add to it.
    menu.view.selected_clips = { 31 };
    menu.view.context_target = context_target::Canvas{ 2, 0 };
    menu.click("Select all clips of the track");
    EXPECT_EQ(menu.view.selected_clips, (Ids{ 21, 22 }));

    Menus gone;
    gone.view.selected_clips = { 31 };
    // There is no track 9 in the session. The menu still draws, and choosing the row empties the
    // selection instead of keeping clip 31.
    gone.view.context_target = context_target::Canvas{ 9, 0 };
    EXPECT_FALSE(gone.shows("New MIDI clip here"));
    gone.click("Select all clips of the track");
    EXPECT_TRUE(gone.view.selected_clips.empty());
}

TEST(CanvasMenuCrossfade, RemovingItLeavesTheClipsMeetingAtTheOldMiddle) {
    Project p = session();
    // Builds the crossfade by hand: clip 11 now ends at 60000 and clip 12 starts at 40000, and
    // each has a fade of 20000, the full length of the overlap.
    Clip& left = p.track_mut(1)->clips[0];
    left.length = 60000; // overlapped by clip 12 over 40000..60000
    p.track_mut(1)->clips[1].start = 40000;
    left.fade_out = 20000;
    p.track_mut(1)->clips[1].fade_in = 20000;
    p.track_mut(1)->clips[1].fade_shape = FadeShape::Linear;
    Menus menu(std::move(p));
    menu.view.context_target = context_target::Crossfade{ 11, 12 };
    EXPECT_TRUE(menu.shows("Crossfade"));
    EXPECT_TRUE(menu.shows("Shape"));
    menu.click("Remove the crossfade");
    // Looked up after the click, since the edit may replace the stored clips and a reference taken
    // earlier could point at the old state.
    const Clip& l = *menu.find(11);
    const Clip& r = *menu.find(12);
    // Both clips give up half of the overlap: the left end goes back by 10000 and the right start
    // moves on by 10000, so they touch with neither gap nor overlap.
    EXPECT_EQ(l.end(), 50000u) << "the middle of 40000..60000";
    EXPECT_EQ(r.start, 50000u);
    EXPECT_EQ(l.fade_out, 0u);
    EXPECT_EQ(r.fade_in, 0u);
    EXPECT_EQ(menu.last_label(), "Crossfade");
    EXPECT_FALSE(menu.shown);
}

TEST(CanvasMenuTargets, AClipGoneMeanwhileClosesTheMenu) {
    // Each target depends on clip 22. In the crossfade clip 21 stays behind, so one missing
    // partner must be enough to close the menu.
    const std::vector<ContextTarget> targets{ context_target::Clip{ 22, 100000 }, context_target::Fade{ 22, true },
                                              context_target::Crossfade{ 21, 22 } };
    // The index in the failure messages is that of the variant's alternative, which tells the kind
    // of target that failed.
    for (const ContextTarget& target : targets) {
        Menus menu;
        menu.view.context_target = target;
        menu.settle();
        ASSERT_TRUE(menu.shown) << target.index();
        // The clip is removed through the history and not through a row, so the menu has to notice
        // by itself on a later frame that its target is gone.
        menu.doc->history.edit("Delete clips", std::nullopt, [](Project& p) { p.remove_clips({ 22 }, false); });
        menu.h.frame(menu.body());
        menu.h.frame(menu.body());
        EXPECT_FALSE(menu.shown) << target.index();
    }

    Menus none;
    none.view.context_target.reset();
    none.h.frame(none.body());
    none.h.frame(none.body());
    EXPECT_FALSE(none.shown) << "no target closes at once";
}

TEST(CanvasMenuTargets, AFadeOfAnUnselectedClipSelectsItWithItsGroupPartners) {
    Project p = session();
    // The group is active and shares edits, and clips 11 and 21 cover the same 0..48000 on its two
    // tracks, which makes 21 the partner of 11.
    p.groups.push_back(TrackGroup{ .name = "Band", .tracks = { 1, 2 }, .active = true, .edit = true });
    Menus menu(std::move(p));
    menu.view.selected_clips = { 31 };
    menu.view.context_target = context_target::Fade{ 11, false };
    EXPECT_TRUE(menu.shows("Fade out"));
    // No row was clicked: drawing the menu was enough to replace the old selection of clip 31.
    EXPECT_EQ(menu.view.selected_clips, (Ids{ 11, 21 }));

    Menus kept;
    // Here the target is already in the selection, so the selection stays as it is and the row
    // acts on both clips, even though 31 is on another track.
    kept.view.selected_clips = { 31, 11 };
    kept.view.context_target = context_target::Fade{ 11, true };
    EXPECT_TRUE(kept.shows("Fade in"));
    kept.click("10 ms");
    EXPECT_EQ(kept.view.selected_clips, (Ids{ 31, 11 }));
    // 10 ms at 48000 samples a second is 480 samples.
    EXPECT_EQ(kept.find(31)->fade_in, 480u);
    EXPECT_EQ(kept.find(11)->fade_in, 480u);
}

// ---- the ruler menu ---------------------------------------------------------

struct Ruler : Menus {
    // Position and marker are read at each draw, so tests set them after construction and before
    // the first frame they want to see.
    std::uint64_t position = 48000;
    // The id of the marker under the click; empty means the click was away from markers.
    std::optional<std::uint64_t> marker{};
    explicit Ruler(Project p = session()) : Menus(std::move(p)) {
        draw = [this](editors::Ui& ui) { ruler_context_menu(view, *doc, position, marker, ui); };
    }
    void type(std::string text) {
        // One event for the whole text; a test that wants separate keystrokes calls this once for
        // each letter.
        h.ui().push_event(test::typed(std::move(text)));
        h.frames_until_idle(body());
    }
    void key(editors::Key k) {
        // Press and release go in together, so no key stays held down for the next call.
        h.ui().push_event(test::key_event(k, true));
        h.ui().push_event(test::key_event(k, false));
        h.frames_until_idle(body());
    }
    /** Into the name field, its text all chosen. */
    void focus_name() {
        settle();
        // The field is found by the text it paints, so this works only while the first marker has
        // a name that is not empty.
        const editors::Vec2 field = test::text_point(h.frame(body()), project().markers.front().name);
        h.move_to(field);
        h.frames_until_idle(body());
        h.click(field);
        h.frames_until_idle(body());
        // End puts the caret behind the last letter, so typed text is appended: "Verse" and then
        // a, b, c give "Verseabc".
        key(editors::Key::End);
    }
};

TEST(RulerMenu, AwayFromMarkersTheRowsAndTheSelectionRowOnlyWithASelection) {
    Ruler menu;
    EXPECT_TRUE(menu.shows("Add marker here"));
    EXPECT_TRUE(menu.shows("Go here"));
    EXPECT_FALSE(menu.shows("Delete marker"));
    EXPECT_FALSE(menu.shows("Remove the selection"));
    for (const char* text : { "Start loop here", "End loop here", "Start punch here", "End punch here" })
        EXPECT_TRUE(menu.shows(text)) << text;
    EXPECT_FALSE(menu.shows("Remove loop"));
    EXPECT_FALSE(menu.shows("Remove punch"));

    // A time range alone is enough for the row to appear; the second fixture below shows that
    // selected clips alone are enough too.
    menu.view.range = TimeRange{ { 1 }, 0, 100 };
    menu.click("Remove the selection");
    EXPECT_FALSE(menu.view.range);
    EXPECT_TRUE(menu.view.selected_clips.empty());

    Ruler clips;
    clips.view.selected_clips = { 11 };
    clips.click("Remove the selection");
    EXPECT_TRUE(clips.view.selected_clips.empty());
    // Clearing the selection touches the view and not the project, so there is nothing to undo.
    EXPECT_EQ(clips.steps(), 0u);
}

TEST(RulerMenu, GoHereSeeksTheEngineWithoutAStep) {
    Ruler menu;
    menu.position = 72000;
    menu.click("Go here");
    // The comparison covers the whole list, so a second seek or another command sent along with it
    // would fail too.
    EXPECT_EQ(menu.rig.engine->commands, (std::vector<std::string>{ "Seek 72000" }));
    EXPECT_EQ(menu.steps(), 0u);
    EXPECT_FALSE(menu.shown);
}

TEST(RulerMenuMarker, TypingIsOneRenameStepAndAnEmptyNameIsKept) {
    Ruler menu;
    menu.marker = 50;
    menu.focus_name();
    // Each letter is its own event and has its own frames, so the single step below shows that
    // successive edits of the name are merged.
    for (const char* letter : { "a", "b", "c" })
        menu.type(letter);
    EXPECT_EQ(menu.project().markers.front().name, "Verseabc");
    ASSERT_EQ(menu.steps(), 1u);
    EXPECT_EQ(menu.last_label(), "Rename marker");
    EXPECT_TRUE(menu.shown) << "the field keeps the menu open";
    menu.doc->history.undo();
    EXPECT_EQ(menu.project().markers.front().name, "Verse");

    Ruler empty;
    empty.marker = 50;
    empty.focus_name();
    // One Backspace for each of the five letters in "Verse"; the field then holds an empty string,
    // and that is stored as the name.
    for (int i = 0; i < 5; ++i)
        empty.key(editors::Key::Backspace);
    EXPECT_EQ(empty.project().markers.front().name, "");
    EXPECT_EQ(empty.steps(), 1u);
    EXPECT_TRUE(empty.shows("Delete marker")) << "an empty name still names the marker";
}

TEST(RulerMenuMarker, DeleteAndUndoBringBackIdPositionAndName) {
    Ruler menu;
    menu.marker = 50;
    menu.click("Delete marker");
    EXPECT_TRUE(menu.project().markers.empty());
    EXPECT_EQ(menu.last_label(), "Delete marker");
    EXPECT_FALSE(menu.shown);
    menu.doc->history.undo();
    // Compares whole markers, so an undo that made a similar marker with a new id would not pass.
    EXPECT_EQ(menu.project().markers, (std::vector<Marker>{ Marker{ .id = 50, .position = 100000, .name = "Verse" } }));

    Ruler gone;
    // No marker has the id 77, so the menu falls back to the rows it shows away from markers.
    gone.marker = 77;
    EXPECT_FALSE(gone.shows("Delete marker")) << "a marker deleted meanwhile takes its rows away";
    EXPECT_TRUE(gone.shows("Add marker here"));
}

// ---- the loop and punch rows ------------------------------------------------

TEST(RulerMenuRanges, EachRowsRangeAroundTheClickedPosition) {
    // Session: the last clip ends at 144000; "clipless" has no clip at all.
    struct Case {
        // The range before the click; for a punch row it is put into the punch range instead.
        std::optional<SampleRange> loop;
        // Takes the clips off all tracks, which leaves the rows no last clip end to use as a
        // default.
        bool clipless;
        std::uint64_t position;
        const char* row;
        std::optional<SampleRange> expected;
    };
    const std::optional<SampleRange> none;
    // An edge set past the other one keeps the clicked edge and leaves one sample: a start at 6000
    // against an end of 5000 gives 6000..6001, an end at 500 against a start of 1000 gives
    // 499..500. With no range yet, a start runs to the last clip's end at 144000 and an end runs
    // from 0. An end at 0 has no room below it, so it gives 0..1.
    const std::vector<Case> cases{
        { SampleRange{ 1000, 5000 }, false, 2000, "Start loop here", SampleRange{ 2000, 5000 } },
        { SampleRange{ 1000, 5000 }, false, 6000, "Start loop here", SampleRange{ 6000, 6001 } },
        { SampleRange{ 1000, 5000 }, false, 8000, "End loop here", SampleRange{ 1000, 8000 } },
        { SampleRange{ 1000, 5000 }, false, 500, "End loop here", SampleRange{ 499, 500 } },
        { none, false, 10000, "Start loop here", SampleRange{ 10000, 144000 } },
        { none, false, 200000, "Start loop here", SampleRange{ 200000, 200001 } },
        { none, false, 48000, "End loop here", SampleRange{ 0, 48000 } },
        { none, true, 10000, "Start loop here", SampleRange{ 10000, 10001 } },
        { SampleRange{ 1000, 5000 }, false, 3000, "Remove loop", none },
        { none, false, 0, "End punch here", SampleRange{ 0, 1 } },
        { none, true, 7000, "Start punch here", SampleRange{ 7000, 7001 } },
        { SampleRange{ 1000, 5000 }, false, 3000, "Remove punch", none },
    };
    for (const Case& c : cases) {
        // The row's own text decides which of the two ranges is seeded and checked, so loop and
        // punch cases can share one table.
        const bool punch = std::string_view(c.row).find("punch") != std::string_view::npos;
        Project p = session();
        if (c.clipless)
            for (Shared<Track>& t : p.tracks)
                t.make_mut().clips.clear();
        (punch ? p.punch_range : p.loop_range) = c.loop;
        Ruler menu(std::move(p));
        menu.position = c.position;
        menu.click(c.row);
        EXPECT_EQ(punch ? menu.project().punch_range : menu.project().loop_range, c.expected)
            << c.row << " at " << c.position;
        // Removing a range is recorded under the same label as setting it.
        EXPECT_EQ(menu.last_label(), punch ? "Set punch range" : "Set loop") << c.row;
        EXPECT_FALSE(menu.shown);
    }
    // With no clips the default end is one sample after the position, 41 + 1 = 42, so the range is
    // not empty.
    EXPECT_EQ(ruler_default_end(Project::create("Empty", 48000), 41), 42u);
    // Adding one sample to the largest position would wrap to 0 and put the end before the start;
    // the end stays at the maximum instead, which leaves an empty range.
    EXPECT_EQ(ruler_start_range(std::nullopt, 0, UINT64_MAX), (SampleRange{ UINT64_MAX, UINT64_MAX }))
        << "no wrap at the end of time";
}

TEST(RulerMenuRanges, TheLoopRowsSwitchTheLoopOnAndThePunchRowsLeaveIt) {
    Project off = session();
    off.loop_range = SampleRange{ 1000, 5000 };
    off.punch_range = SampleRange{ 1000, 5000 };
    off.loop_off = true;

    // The project is copied into each fixture, so all of them start from the same switched-off
    // loop.
    Ruler start(off);
    start.position = 2000;
    start.click("Start loop here");
    EXPECT_FALSE(start.project().loop_off);

    Ruler remove(off);
    remove.click("Remove loop");
    EXPECT_FALSE(remove.project().loop_range);
    // Removing the loop also clears the switch, so a loop set later does not start out switched
    // off.
    EXPECT_FALSE(remove.project().loop_off);

    for (const char* row : { "Start punch here", "End punch here", "Remove punch" }) {
        Ruler punch(off);
        punch.position = 3000;
        punch.click(row);
        EXPECT_TRUE(punch.project().loop_off) << row;
    }

    Project on = session();
    on.loop_range = SampleRange{ 2000, 5000 };
    Ruler same(std::move(on));
    // The click lands on the loop's present start, and the loop is already on, so neither the
    // range nor the switch would change.
    same.position = 2000;
    same.click("Start loop here");
    EXPECT_EQ(same.steps(), 0u) << "the range as it was records nothing";
    EXPECT_FALSE(same.shown);
}

} // namespace
} // namespace orvella::ui
