/*
 * Checks what the timeline's commands do to the project, the view and the engine. TimelineRig
 * builds an app on a small known song; a test puts selections, playhead or view state straight
 * into it, calls run with an Action, and reads back clip starts, undo labels and the engine's
 * command log. One large table works this way, each case on a rig of its own. The transient tests
 * either plant finished analyses in the view's onset cache or load a real WAV and repeat the
 * command until the background analysis answers. Setup written directly into the project leaves no
 * undo step, so the history shows what the actions recorded.
 */
#include "support/app_rig.hpp"
#include "support/clip_fixtures.hpp"
#include "timeline/track_transients.hpp"

#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/ui/timeline/automation_lane_key.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>

namespace orvella::ui::test {
namespace {

using Ids = std::vector<std::uint64_t>;

/** An App on a song of two tracks, A with a clip 1000..1500 (id 50) and B
    with one at 20000..21000 (id 51). */
struct TimelineRig {
    // Members are initialised in the order they stand in, so `r` has to come before `app`, which
    // is made from it, and is destroyed after it.
    AppRig r{};
    App app = r.make();
    editors::Ui ui{};
    std::uint64_t a = 0, b = 0;

    TimelineRig() {
        Project& p = project();
        // A is added before B, and the expected results rely on that order: selecting all lists
        // A's clips first.
        a = p.add_track("A");
        b = p.add_track("B");
        p.track_mut(a)->clips.push_back(clip_at(50, 1000, 500));
        p.track_mut(b)->clips.push_back(clip_at(51, 20000, 1000));
        // Puts the id counter above the clip ids the tests pick by hand (50 to 61), so that an id
        // drawn from it later cannot repeat one of them.
        p.next_id = 100;
    }
    // Looked up anew at each call, so after set_document it gives the new document, while a
    // reference taken earlier does not follow.
    Document& doc() { return *app.document(); }
    // Gives write access to the project inside the history. A change made through it bypasses the
    // undo stack, which is what lets setups prepare a song without adding steps.
    Project& project() { return doc().history.project; }
    TimelineView& timeline() { return app.view().timeline; }
    std::vector<std::string>& commands() { return r.rig.engine->commands; }
    // Gives the clip starts in the order the track stores them, not sorted, so a comparison also
    // checks the stored order. The track has to exist, as the pointer is used untested.
    std::vector<std::uint64_t> starts(std::uint64_t track) {
        std::vector<std::uint64_t> out;
        for (const Clip& c : doc().project().track(track)->clips)
            out.push_back(c.start);
        return out;
    }
    // An empty text stands for an empty undo stack, so a test that expects a label fails plainly
    // instead of reading past the end.
    std::string newest_undo() {
        return doc().history.undo_stack.empty() ? "" : doc().history.undo_stack.back().label;
    }
    void run(Action action) { app.run_action(ui, action); }
    // Writes the position into the engine's transport directly. No "Seek" enters the command log
    // this way, so a logged one comes from an action.
    void playhead(std::uint64_t at) { r.rig.engine->transport.position = at; }
    std::optional<SampleRange> loop() { return doc().project().loop_range; }
};

/** A track "Kick" with one audio clip (id 60) of the file "/media/kick.wav"
    from 10000, 48000 long, whose onsets the view already knows: the frames
    given, at the file's rate. */
std::uint64_t kick_with_onsets(TimelineRig& t, std::vector<std::uint64_t> frames, std::uint32_t rate = 48000,
                               std::uint64_t offset = 0) {
    // Prepares a clip whose analysis is already in the view, so no audio has to be written, loaded
    // or analysed. With a start of 10000 and no offset, an onset at frame 100 of a 48000 Hz file
    // is heard at 10100.
    Project& p = t.project();
    p.sources[7] = Source{ FilePath("/media/kick.wav"), 1, rate, 480000 };
    const std::uint64_t kick = p.add_track("Kick");
    const Clip clip{ .id = 60, .source = 7, .name = "kick", .start = 10000, .offset = offset, .length = 48000 };
    p.track_mut(kick)->clips.push_back(clip);
    // The cache is looked up by media path, so the key is taken from the same clip and project
    // rather than spelt out by hand; onsets stored under another key would not be found for this
    // clip.
    const auto key = engine::clip_media_path(p, std::nullopt, clip);
    EXPECT_TRUE(key);
    OnsetAnalysis known;
    // The frames are stored as the file counts them, together with its rate. Scaling to the
    // project's rate and shifting to the clip's place are left to the search.
    known.onsets = std::make_shared<const std::vector<std::uint64_t>>(std::move(frames));
    known.rate = rate;
    t.timeline().onset_cache.emplace(*key, std::move(known));
    return kick;
}

/** Rows of the track area as the canvas left them: tops and the part of
    each row that follows the track height, the pointer `y` points below
    the area's top (at 100), or no pointer over it. */
void rows_under_pointer(TimelineRig& t, std::vector<float> tops, std::vector<float> resizable, std::optional<float> y,
                        float scroll_y = 0.0f) {
    TimelineView& v = t.timeline();
    // The three row lists run in parallel, so there is one blank row for each top. The zoom cases
    // pass empty lists, as they need only the pointer.
    v.rows.assign(tops.size(), TimelineRow{});
    v.row_tops = std::move(tops);
    v.row_heights = std::move(resizable);
    // The area's left edge is at 240 and the pointer's x below is 400, so the pointer is 160 px
    // into the area; the zoom cases count on that distance.
    v.clip_area = { { 240.0f, 100.0f }, { 1040.0f, 700.0f } };
    v.scroll_y = scroll_y;
    v.pointer_in_clip_area = y.has_value();
    // Without a `y` the pointer goes to 100 - 60 = 40, above the area's top, which agrees with the
    // flag set just before.
    v.pointer_pos = editors::Vec2{ 400.0f, 100.0f + y.value_or(-60.0f) };
}

/** The automation lane of track A with points at 100, 200 and 300. */
AutomationLaneKey lane_of_a(TimelineRig& t) {
    // Adds the lane to the project and returns the key that names it. It is track A's first lane,
    // so checks find it at `automation[0]`. It should be called once per rig, as a second call
    // would add a second lane for the same target.
    AutomationLane lane{ .target = AutomationTarget::gain() };
    for (const std::uint64_t time : { 100u, 200u, 300u })
        lane.points.push_back({ .time = time, .value = 0.5f });
    t.project().track_mut(t.a)->automation.push_back(std::move(lane));
    return AutomationLaneKey::track(t.a, AutomationTarget::gain());
}

// Runs a table of small scenarios. For each, the setup changes a fresh rig, the actions run in
// order, and the undo labels and engine commands they added are compared exactly; `check` then
// looks at whatever else matters. An empty list is therefore a claim too: nothing was recorded, or
// nothing was sent.
TEST(TimelineActions, CasesOnTheSelectionAndTheView) {
    using Step = std::function<void(TimelineRig&)>;
    // An empty `setup` or `check` is allowed and skipped by the loop at the end. `steps` compares
    // what is on the undo stack after the last action, so a step that was undone again does not
    // count.
    struct Case {
        const char* name;
        Step setup;
        std::vector<Action> actions;
        std::vector<std::string> steps;    ///< labels of the undo steps added, oldest first
        std::vector<std::string> commands; ///< what the engine was told
        Step check;
    };
    const Case cases[] = {
        // ---- selection ----
        { "select all clips in track order",
          [](TimelineRig& t) { t.project().track_mut(t.a)->clips.push_back(clip_at(52, 3000, 10)); },
          { Action::SelectAll }, {}, {},
          [](TimelineRig& t) { EXPECT_EQ(t.timeline().selected_clips, (Ids{ 50, 52, 51 })); } },
        { "select all points of the lane that holds the point selection",
          [](TimelineRig& t) {
              // One point of three is selected, along with a clip on another track. The point
              // selection decides what "all" means: it grows to the whole lane, and the clip
              // selection is left as it was.
              t.timeline().automation_selection = AutomationPointSelection{ lane_of_a(t), { 200 } };
              t.timeline().selected_clips = { 51 };
          },
          { Action::SelectAll }, {}, {},
          [](TimelineRig& t) {
              EXPECT_EQ(t.timeline().automation_selection->times, (Ids{ 100, 200, 300 }));
              EXPECT_EQ(t.timeline().selected_clips, (Ids{ 51 }));
          } },
        { "select all on a lane that is gone selects no point",
          [](TimelineRig& t) {
              // Track B has no pan lane, so the selected time 5 belongs to nothing. The selection
              // object remains and only its times are emptied, which is why the check can
              // dereference it.
              t.timeline().automation_selection =
                  AutomationPointSelection{ AutomationLaneKey::track(t.b, AutomationTarget::pan()), { 5 } };
          },
          { Action::SelectAll }, {}, {},
          [](TimelineRig& t) { EXPECT_TRUE(t.timeline().automation_selection->times.empty()); } },
        { "deselect takes the range first, back to the Smart tool",
          [](TimelineRig& t) {
              // Range, clips and loop are all set, and a single Deselect takes away just the first
              // of them. The Range tool chosen beforehand also gives way to Smart.
              t.timeline().range = TimeRange{ { t.a }, 0, 10000 };
              t.timeline().selected_clips = { 50 };
              t.project().loop_range = SampleRange{ 0, 48000 };
          },
          { Action::ToolRange, Action::Deselect }, {}, {},
          [](TimelineRig& t) {
              EXPECT_FALSE(t.timeline().range);
              EXPECT_EQ(t.timeline().selected_clips, (Ids{ 50 }));
              EXPECT_EQ(t.timeline().tool, static_cast<std::uint8_t>(TimelineTool::Smart));
          } },
        { "deselect twice takes the clips next",
          [](TimelineRig& t) {
              // The first Deselect uses up the range and the second the clips, leaving the loop.
              // Choosing the Mute tool in between shows that the later Deselect resets the tool as
              // well.
              t.timeline().range = TimeRange{ { t.a }, 0, 10000 };
              t.timeline().selected_clips = { 50 };
              t.project().loop_range = SampleRange{ 0, 48000 };
          },
          { Action::Deselect, Action::ToolMute, Action::Deselect }, {}, {},
          [](TimelineRig& t) {
              EXPECT_TRUE(t.timeline().selected_clips.empty());
              EXPECT_EQ(t.loop(), (SampleRange{ 0, 48000 }));
              EXPECT_EQ(t.timeline().tool, static_cast<std::uint8_t>(TimelineTool::Smart));
          } },
        { "deselect a third time clears the loop",
          [](TimelineRig& t) {
              // The third press reaches the loop. The loop belongs to the project while range and
              // selection belong to the view, so of the three presses only this one adds an undo
              // step.
              t.timeline().range = TimeRange{ { t.a }, 0, 10000 };
              t.timeline().selected_clips = { 50 };
              t.project().loop_range = SampleRange{ 0, 48000 };
          },
          { Action::Deselect, Action::Deselect, Action::Deselect }, { "Clear loop" }, {},
          [](TimelineRig& t) { EXPECT_FALSE(t.loop()); } },
        { "deselect takes the points before the range",
          [](TimelineRig& t) {
              // Together with the cases above this fixes the whole order: points, range, clips,
              // loop, one for each press.
              t.timeline().automation_selection = AutomationPointSelection{ lane_of_a(t), { 200 } };
              t.timeline().range = TimeRange{ { t.a }, 0, 10000 };
          },
          { Action::Deselect }, {}, {},
          [](TimelineRig& t) {
              EXPECT_FALSE(t.timeline().automation_selection);
              EXPECT_TRUE(t.timeline().range);
          } },
        { "deselect with nothing at all records nothing", {}, { Action::Deselect }, {}, {}, {} },

        // ---- deleting ----
        { "delete takes the selected points first",
          [](TimelineRig& t) {
              // Points, a range and a clip are all selected, and Delete acts on the points alone.
              // Removing 100 and 300 leaves the one at 200, and the range and the clip survive.
              t.timeline().automation_selection = AutomationPointSelection{ lane_of_a(t), { 100, 300 } };
              t.timeline().range = TimeRange{ { t.a }, 1000, 1200 };
              t.timeline().selected_clips = { 50 };
          },
          { Action::Delete }, { "Delete automation point" }, {},
          [](TimelineRig& t) {
              EXPECT_EQ(t.doc().project().track(t.a)->automation[0].points.size(), 1u);
              EXPECT_TRUE(t.timeline().range);
              EXPECT_EQ(t.starts(t.a), (Ids{ 1000 }));
          } },
        { "delete a range in Shuffle mode closes the gap",
          [](TimelineRig& t) {
              // The range covers the first 200 samples of the clip at 1000..1500. Those are cut
              // away and the remaining 300 slide back from 1200 to 1000. In Slip mode, tried next,
              // the same remainder stays at 1200.
              t.timeline().range = TimeRange{ { t.a }, 1000, 1200 };
              t.timeline().selected_clips = { 51 };
          },
          { Action::ModeShuffle, Action::Delete }, { "Delete range" }, {},
          [](TimelineRig& t) {
              EXPECT_FALSE(t.timeline().range);
              EXPECT_EQ(t.starts(t.a), (Ids{ 1000 }));
              EXPECT_EQ(t.doc().project().track(t.a)->clips[0].length, 300u);
              EXPECT_EQ(t.starts(t.b), (Ids{ 20000 })) << "the selected clip stays";
          } },
        { "delete a range in Slip mode leaves the gap",
          [](TimelineRig& t) { t.timeline().range = TimeRange{ { t.a }, 1000, 1200 }; }, { Action::Delete },
          { "Delete range" }, {}, [](TimelineRig& t) { EXPECT_EQ(t.starts(t.a), (Ids{ 1200 })); } },
        { "delete the selected clips",
          [](TimelineRig& t) { t.timeline().selected_clips = { 50 }; }, { Action::Delete }, { "Delete clips" }, {},
          [](TimelineRig& t) {
              // The deleted clip's id leaves the selection too; otherwise the selection would name
              // a clip that no longer exists.
              EXPECT_TRUE(t.starts(t.a).empty());
              EXPECT_TRUE(t.timeline().selected_clips.empty());
          } },
        { "delete with nothing selected", {}, { Action::Delete }, {}, {}, {} },

        // ---- split ----
        { "split at the playhead adds the right-hand parts to the selection",
          [](TimelineRig& t) {
              // The playhead at 1200 falls inside clip 50 (1000..1500) but not inside clip 51
              // (20000..21000), so one clip is cut and the other stays whole although both are
              // selected.
              t.playhead(1200);
              t.timeline().selected_clips = { 51, 50 };
          },
          { Action::Split }, { "Split clips" }, {},
          [](TimelineRig& t) {
              EXPECT_EQ(t.starts(t.a), (Ids{ 1000, 1200 }));
              EXPECT_EQ(t.starts(t.b), (Ids{ 20000 }));
              const Ids& selected = t.timeline().selected_clips;
              // The size must be right before the elements are read. The old ids keep their order,
              // 51 before 50, and the new right-hand part comes last.
              ASSERT_EQ(selected.size(), 3u);
              EXPECT_EQ((Ids{ selected[0], selected[1] }), (Ids{ 51, 50 }));
              EXPECT_EQ(t.doc().project().clip(selected[2])->start, 1200u);
          } },
        { "split a range",
          [](TimelineRig& t) {
              // With a range the cuts are made at its two ends, 1100 and 1300, and the playhead at
              // 1200 is ignored. Clip 51 lies outside the range.
              t.playhead(1200);
              t.timeline().range = TimeRange{ { t.a, t.b }, 1100, 1300 };
          },
          { Action::Split }, { "Split range" }, {},
          [](TimelineRig& t) { EXPECT_EQ(t.starts(t.a), (Ids{ 1000, 1100, 1300 })); } },

        // ---- nudging ----
        { "nudge three times, then undo once",
          [](TimelineRig& t) { t.timeline().selected_clips = { 50, 51 }; },
          { Action::NudgeRight, Action::NudgeRight, Action::NudgeRight, Action::Undo }, {}, {},
          [](TimelineRig& t) {
              // Three nudges in a row merge into one step, so a single Undo brings both clips home
              // and leaves one step to redo. The undo stack is then as long as before, hence no
              // expected steps.
              EXPECT_EQ(t.starts(t.a), (Ids{ 1000 }));
              EXPECT_EQ(t.starts(t.b), (Ids{ 20000 }));
              EXPECT_EQ(t.doc().history.redo_stack.size(), 1u);
          } },
        { "nudge a bar of 6/8 to the left",
          [](TimelineRig& t) {
              // At 120 bpm and 48000 Hz a quarter note is 24000 samples and an eighth 12000, so a
              // bar of 6/8 is 6 × 12000 = 72000. The clip is first moved to 200000 because from
              // 20000 there would be no room for that to the left.
              t.project().tempo = TempoMap::constant(6, 8, 120.0);
              t.project().track_mut(t.b)->clips[0].start = 200000;
              t.app.set_grid(GridStep::Bar);
              t.timeline().selected_clips = { 51 };
          },
          { Action::NudgeLeft }, { "Nudge" }, {},
          [](TimelineRig& t) { EXPECT_EQ(t.starts(t.b), (Ids{ 200000 - 72000 })); } },
        { "nudge by less than a sample moves one sample",
          [](TimelineRig& t) {
              // Eight samples a second at 1000 bpm make a quarter note 0.06 s or 0.48 samples, and
              // a thirty-second note 0.06 samples. Rounding would give no movement at all, so this
              // pins the minimum of one sample.
              t.project().sample_rate = 8;
              t.project().tempo = TempoMap::constant(4, 4, 1000.0);
              t.app.set_grid(GridStep::ThirtySecond);
              t.timeline().selected_clips = { 51 };
          },
          { Action::NudgeRight }, { "Nudge" }, {},
          [](TimelineRig& t) { EXPECT_EQ(t.starts(t.b), (Ids{ 20001 })); } },
        { "nudge without a selection", {}, { Action::NudgeRight }, {}, {}, {} },

        // ---- loops and markers ----
        { "loop the range",
          [](TimelineRig& t) {
              // A range and a clip are both selected, and the range wins: the loop is 480..960,
              // not the clip's 1000..1500. The selected clips count only when there is no range,
              // as the next case shows.
              t.timeline().range = TimeRange{ { t.a }, 480, 960 };
              t.timeline().selected_clips = { 50 };
          },
          { Action::LoopSelection }, { "Loop range" }, {},
          [](TimelineRig& t) { EXPECT_EQ(t.loop(), (SampleRange{ 480, 960 })); } },
        { "loop the selected clips that exist, earliest start to latest end",
          [](TimelineRig& t) { t.timeline().selected_clips = { 51, 999, 50 }; }, { Action::LoopSelection },
          { "Loop selection" }, {}, [](TimelineRig& t) { EXPECT_EQ(t.loop(), (SampleRange{ 1000, 21000 })); } },
        { "loop nothing", [](TimelineRig& t) { t.timeline().selected_clips = { 999 }; }, { Action::LoopSelection },
          {}, {}, [](TimelineRig& t) { EXPECT_FALSE(t.loop()); } },
        { "add a marker at the playhead", [](TimelineRig& t) { t.playhead(7000); }, { Action::AddMarker },
          { "Add marker" }, {},
          [](TimelineRig& t) {
              // Stops this check when the marker is absent, since the next line reads the first
              // element.
              ASSERT_EQ(t.doc().project().markers.size(), 1u);
              EXPECT_EQ(t.doc().project().markers[0].position, 7000u);
          } },
        { "next marker lies strictly past the playhead",
          [](TimelineRig& t) {
              // The playhead stands exactly on marker "a". If equal positions counted, the command
              // would seek to where it already is and never get on; strictly past it, the next one
              // is at 1200.
              t.project().markers = { { 1, 1000, "a" }, { 2, 1200, "b" }, { 3, 3000, "c" } };
              t.playhead(1000);
          },
          { Action::NextMarker }, {}, { "Seek 1200" },
          [](TimelineRig& t) { EXPECT_TRUE(t.timeline().follow_request); } },
        { "previous marker lies strictly before the playhead",
          [](TimelineRig& t) {
              // The mirror case: standing on "b" at 1200, the search must pass it by and reach
              // 1000.
              t.project().markers = { { 1, 1000, "a" }, { 2, 1200, "b" }, { 3, 3000, "c" } };
              t.playhead(1200);
          },
          { Action::PreviousMarker }, {}, { "Seek 1000" }, {} },
        { "no marker after the last",
          [](TimelineRig& t) {
              // Standing on the last marker there is no wrap to the first: nothing is sent, and
              // the view is not asked to follow.
              t.project().markers = { { 1, 1000, "a" } };
              t.playhead(1000);
          },
          { Action::NextMarker }, {}, {}, [](TimelineRig& t) { EXPECT_FALSE(t.timeline().follow_request); } },

        // ---- transients ----
        { "previous transient skips the one a sample before the playhead",
          [](TimelineRig& t) {
              // The onsets are heard at 10100, 10200 and 10300. From 10201 the search looks below
              // 10200, so the onset one sample back is not taken and the stop is 10100.
              kick_with_onsets(t, { 100, 200, 300 });
              t.timeline().selected_clips = { 60 };
              t.playhead(10201);
          },
          { Action::PreviousTransient }, {}, { "Seek 10100" },
          [](TimelineRig& t) { EXPECT_FALSE(t.timeline().follow_request); } },
        { "next transient lies above the playhead plus one",
          [](TimelineRig& t) {
              // From 10199 the search looks above 10200, which leaves out the onset at 10200
              // itself and finds 10300. The track is found here as the current one, with no clip
              // selected. Unlike the marker commands, these do not ask the view to follow.
              t.doc().selected_tracks = { kick_with_onsets(t, { 100, 200, 300 }) };
              t.playhead(10199);
          },
          { Action::NextTransient }, {}, { "Seek 10300" },
          [](TimelineRig& t) { EXPECT_FALSE(t.timeline().follow_request); } },
        { "onsets of a 44100 Hz file, within the clip's offset",
          [](TimelineRig& t) {
              // Frame 441 at 44100 Hz is 480 project samples, before the clip's offset of 1000, so
              // it is not heard and is skipped. Frame 44100 becomes 48000, and 10000 + 48000 -
              // 1000 gives 57000.
              t.doc().selected_tracks = { kick_with_onsets(t, { 441, 44100 }, 44100, 1000) };
              t.playhead(10000);
          },
          { Action::NextTransient }, {}, { "Seek 57000" }, {} },
        { "no transients without selected clips or a current track",
          [](TimelineRig& t) {
              // An onset is known at 10100, yet nothing is selected to say which track to search,
              // so no seek is sent.
              kick_with_onsets(t, { 100 });
              t.playhead(0);
          },
          { Action::NextTransient }, {}, {}, {} },
        { "the clips' tracks are searched, not the current track",
          [](TimelineRig& t) {
              // The known onset is on "Kick", the current track, but a selected clip on A takes
              // precedence. Track A has no onsets in the cache, and the search does not fall back
              // to "Kick".
              t.doc().selected_tracks = { kick_with_onsets(t, { 100 }) };
              t.timeline().selected_clips = { 50 };
              t.playhead(0);
          },
          { Action::NextTransient }, {}, {}, {} },

        // ---- editors ----
        { "audio editor on the first selected audio clip",
          [](TimelineRig& t) {
              // The selection is walked in its own order: 999 names no clip, 52 holds notes rather
              // than audio, so 51 is the first that fits. Clip 50 is audio too but comes later,
              // and the selection shrinks to the clip opened.
              t.project().track_mut(t.a)->clips.push_back(Clip{ .id = 52, .start = 5000, .length = 10, .notes = NoteList{} });
              t.timeline().selected_clips = { 999, 52, 51, 50 };
          },
          { Action::AudioEditor }, {}, {},
          [](TimelineRig& t) {
              ASSERT_TRUE(t.timeline().audio_editor.has_value());
              EXPECT_EQ(t.timeline().audio_editor->clip, 51u);
              EXPECT_EQ(t.timeline().audio_editor->zoom, 400.0);
              EXPECT_EQ(t.timeline().selected_clips, (Ids{ 51 }));
          } },
        { "audio editor on the current track's clip under the playhead",
          [](TimelineRig& t) {
              // The last of the selected tracks is the current one, so B is searched and not A.
              // Its clip 52 covers 30000 up to but not including 31000, and 30999 is the last
              // sample inside; clip 51 would be opened if the playhead were ignored.
              t.project().track_mut(t.b)->clips.push_back(clip_at(52, 30000, 1000));
              t.doc().selected_tracks = { t.a, t.b };
              t.playhead(30999);
          },
          { Action::AudioEditor }, {}, {},
          [](TimelineRig& t) { EXPECT_EQ(t.timeline().audio_editor->clip, 52u); } },
        { "audio editor on the current track's first audio clip",
          [](TimelineRig& t) {
              // The playhead at 31000 is just past the end of clip 53, so no clip lies under it.
              // The choice falls to the track's first audio clip, which is 51, since the note clip
              // placed before it is passed over.
              Track& b = *t.project().track_mut(t.b);
              b.clips.insert(b.clips.begin(), Clip{ .id = 52, .start = 0, .length = 10, .notes = NoteList{} });
              b.clips.push_back(clip_at(53, 30000, 1000));
              t.doc().selected_tracks = { t.b };
              t.playhead(31000);
          },
          { Action::AudioEditor }, {}, {},
          [](TimelineRig& t) { EXPECT_EQ(t.timeline().audio_editor->clip, 51u); } },
        { "audio editor on the first audio clip of any track",
          [](TimelineRig& t) { t.doc().selected_tracks = { 999 }; }, { Action::AudioEditor }, {}, {},
          [](TimelineRig& t) { EXPECT_EQ(t.timeline().audio_editor->clip, 50u); } },
        { "audio editor without an audio clip",
          [](TimelineRig& t) {
              // With no clips left each fallback comes up empty, and the command must leave the
              // editor closed.
              for (const auto id : { t.a, t.b })
                  t.project().track_mut(id)->clips.clear();
          },
          { Action::AudioEditor }, {}, {}, [](TimelineRig& t) { EXPECT_FALSE(t.timeline().audio_editor); } },
        { "audio editor closes the others, and closes again",
          [](TimelineRig& t) {
              // A note being previewed, an open note editor and an open automation editor are set
              // up together, because opening the audio editor has to end all three.
              t.app.view().timeline_notes_open = true;
              t.app.view().timeline_notes.canvas.sounding_note = SoundingNote{ t.a, 60 };
              t.timeline().automation_editor.emplace();
          },
          { Action::AudioEditor }, {}, {},
          [](TimelineRig& t) {
              EXPECT_TRUE(t.timeline().audio_editor);
              EXPECT_FALSE(t.timeline().automation_editor);
              EXPECT_FALSE(t.app.view().timeline_notes_open);
              EXPECT_EQ(t.r.rig.engine->midi.size(), 1u) << "the preview note ends with the editor";
              // The second run happens inside the check, after steps and commands were compared,
              // so it tests only that the same action closes the editor.
              t.run(Action::AudioEditor);
              EXPECT_FALSE(t.timeline().audio_editor);
          } },
        { "automation editor starts from the timeline's view",
          [](TimelineRig& t) {
              // Values other than the starting ones are set so that the check can tell them apart:
              // 250 and 9600 must turn up as the new editor's zoom and scroll.
              t.timeline().samples_per_pixel = 250.0;
              t.timeline().scroll_samples = 9600.0;
              t.timeline().audio_editor = AudioEditor{ 50 };
              t.app.view().timeline_notes_open = true;
          },
          { Action::AutomationEditor }, {}, {},
          [](TimelineRig& t) {
              EXPECT_EQ(t.timeline().automation_editor,
                        (AutomationEditorView{ 250.0, 9600.0, 0.0f, 200.0f, false, std::nullopt }));
              EXPECT_FALSE(t.timeline().audio_editor);
              EXPECT_FALSE(t.app.view().timeline_notes_open);
              t.run(Action::AutomationEditor);
              EXPECT_FALSE(t.timeline().automation_editor);
          } },
        { "note editor closes the others",
          [](TimelineRig& t) {
              // Completes the rule that of the three editors one at most is open, whichever is
              // asked for.
              t.timeline().audio_editor = AudioEditor{ 50 };
              t.timeline().automation_editor.emplace();
          },
          { Action::NoteEditor }, {}, {},
          [](TimelineRig& t) {
              EXPECT_TRUE(t.app.view().timeline_notes_open);
              EXPECT_FALSE(t.timeline().audio_editor);
              EXPECT_FALSE(t.timeline().automation_editor);
          } },
        { "closing the note editor ends its preview note",
          [](TimelineRig& t) {
              // The note editor is already open, so the action closes it. A sounding note left
              // behind would go on sounding, as nothing else here would send its end.
              t.app.view().timeline_notes_open = true;
              t.app.view().timeline_notes.canvas.sounding_note = SoundingNote{ t.b, 64 };
          },
          { Action::NoteEditor }, {}, {},
          [](TimelineRig& t) {
              EXPECT_FALSE(t.app.view().timeline_notes_open);
              EXPECT_FALSE(t.app.view().timeline_notes.canvas.sounding_note);
              // The MIDI message is packed with the status in the low byte: 0x80 is note off on
              // the first channel, and key 64 sits in the second byte. The shift binds before the
              // `|`, giving 0x4080. It is sent to track B, where the note was started.
              EXPECT_EQ(t.r.rig.engine->midi, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{
                                                  { t.b, 0x80u | 64u << 8 } }));
          } },

        // ---- zoom ----
        { "zoom in at the finest detail stays",
          [](TimelineRig& t) {
              // 0.05 samples per pixel is the lower limit, so the zoom cannot change. The playhead
              // then lies (110 - 100) / 0.05 = 200 px in both before and after, and the scroll has
              // to come out the same but for rounding.
              t.timeline().samples_per_pixel = 0.05;
              t.timeline().scroll_samples = 100.0;
              t.playhead(110);
          },
          { Action::ZoomIn }, {}, {},
          [](TimelineRig& t) {
              EXPECT_EQ(t.timeline().samples_per_pixel, 0.05);
              EXPECT_NEAR(t.timeline().scroll_samples, 100.0, 1e-9);
          } },
        { "zoom out at the coarsest stays",
          [](TimelineRig& t) { t.timeline().samples_per_pixel = 200000.0; }, { Action::ZoomOut }, {}, {},
          [](TimelineRig& t) { EXPECT_EQ(t.timeline().samples_per_pixel, 200000.0); } },
        { "zoom in keeps the sample under the pointer",
          [](TimelineRig& t) {
              // The pointer is 160 px into the area. At the starting 400 samples per pixel and a
              // scroll of 1000 it is over sample 1000 + 160 × 400 = 65000, and after the zoom that
              // sample must still be there.
              rows_under_pointer(t, {}, {}, 50.0f);
              t.timeline().scroll_samples = 1000.0;
          },
          { Action::ZoomIn }, {}, {},
          [](TimelineRig& t) {
              EXPECT_NEAR(t.timeline().samples_per_pixel, 400.0 / 1.5, 1e-9);
              EXPECT_NEAR(t.timeline().scroll_samples + 160.0 * t.timeline().samples_per_pixel, 65000.0, 1e-6);
          } },
        { "zoom out over the headers keeps the playhead, scroll not below 0",
          [](TimelineRig& t) {
              // With the pointer outside the area the playhead is the anchor. It lies at 48000 /
              // 400 = 120 px; at 600 samples per pixel keeping it there would need a scroll of
              // 48000 - 72000 = -24000, which is held at 0.
              rows_under_pointer(t, {}, {}, std::nullopt);
              t.playhead(48000);
          },
          { Action::ZoomOut }, {}, {},
          [](TimelineRig& t) {
              EXPECT_EQ(t.timeline().samples_per_pixel, 600.0);
              EXPECT_EQ(t.timeline().scroll_samples, 0.0);
          } },
        { "zoom in about a playhead past the view's right edge",
          [](TimelineRig& t) {
              // At 400 samples per pixel the playhead is 2500 px from the left, far beyond the 800
              // px shown. Its pixel is limited to 800, so zooming in brings the playhead to the
              // right edge.
              t.timeline().clip_area_width = 800.0f;
              t.playhead(1'000'000);
          },
          { Action::ZoomIn }, {}, {},
          [](TimelineRig& t) {
              // The anchor stays at the right edge: 800 px of the new zoom before it.
              EXPECT_NEAR(t.timeline().scroll_samples, 1'000'000.0 - 800.0 * 400.0 / 1.5, 1e-6);
          } },
        { "zoom to fit an empty project",
          [](TimelineRig& t) {
              for (const auto id : { t.a, t.b })
                  t.project().track_mut(id)->clips.clear();
              t.timeline().clip_area_width = 800.0f;
              t.timeline().scroll_samples = 5000.0;
          },
          { Action::ZoomToFit }, {}, {},
          [](TimelineRig& t) {
              // Fitting divides the end of the last clip plus 5 % by the canvas width. With no
              // clips that is 0, which is raised to the finest zoom of 0.05. In the next case the
              // end is 21000 and the width counts as 100, giving 220.5.
              EXPECT_EQ(t.timeline().samples_per_pixel, 0.05);
              EXPECT_EQ(t.timeline().scroll_samples, 0.0);
          } },
        { "zoom to fit a narrow canvas counts 100 pixels",
          [](TimelineRig& t) { t.timeline().clip_area_width = 40.0f; }, { Action::ZoomToFit }, {}, {},
          [](TimelineRig& t) { EXPECT_DOUBLE_EQ(t.timeline().samples_per_pixel, 21000.0 * 1.05 / 100.0); } },
        { "waveform zoom in stops at 64",
          [](TimelineRig& t) { t.timeline().waveform_zoom = 50.0f; }, { Action::WaveformZoomIn }, {}, {},
          [](TimelineRig& t) { EXPECT_EQ(t.timeline().waveform_zoom, 64.0f); } },
        { "waveform zoom out stops at 1",
          [](TimelineRig& t) { t.timeline().waveform_zoom = 1.2f; }, { Action::WaveformZoomOut }, {}, {},
          [](TimelineRig& t) { EXPECT_EQ(t.timeline().waveform_zoom, 1.0f); } },
        { "waveform zoom back to 1",
          [](TimelineRig& t) { t.timeline().waveform_zoom = 9.0f; }, { Action::WaveformZoomReset }, {}, {},
          [](TimelineRig& t) { EXPECT_EQ(t.timeline().waveform_zoom, 1.0f); } },

        // ---- track heights ----
        { "taller tracks keep a point of the resizable part under the pointer",
          // Row 1 starts at 108 (row 0: 72 resizable and a take lane of 36);
          // the pointer is 12 px into it.
          [](TimelineRig& t) { rows_under_pointer(t, { 0.0f, 108.0f }, { 72.0f, 72.0f }, 120.0f); },
          { Action::TallerTracks }, {}, {},
          [](TimelineRig& t) {
              EXPECT_FLOAT_EQ(t.timeline().track_height, 90.0f);
              // Row 0 grows from 72 to 90, which moves row 1 from 108 to 126, and the 12 px inside
              // it stretch to 15. That point is now at 141, and with the pointer at 120 the scroll
              // must be 21. A point in the fixed take lane, as in the next case, is moved by the
              // 18 but not stretched.
              EXPECT_FLOAT_EQ(t.timeline().scroll_y, 108.0f + 18.0f + 15.0f - 120.0f);
          } },
        { "taller tracks keep a point of a fixed part under the pointer",
          [](TimelineRig& t) { rows_under_pointer(t, { 0.0f, 108.0f }, { 72.0f, 72.0f }, 90.0f); },
          { Action::TallerTracks }, {}, {},
          [](TimelineRig& t) { EXPECT_FLOAT_EQ(t.timeline().scroll_y, 90.0f + 18.0f - 90.0f); } },
        { "shorter tracks, scrolled",
          [](TimelineRig& t) { rows_under_pointer(t, { 0.0f, 108.0f }, { 72.0f, 72.0f }, 70.0f, 50.0f); },
          { Action::ShorterTracks }, {}, {},
          [](TimelineRig& t) {
              EXPECT_FLOAT_EQ(t.timeline().track_height, 72.0f / 1.25f);
              // The pointer at 70 with a scroll of 50 is at 120 in the content, again 12 px into
              // row 1. That row now begins at 108 - 14.4 = 93.6, and the 12 px shrink to 9.6, so
              // the scroll is 103.2 - 70 = 33.2.
              EXPECT_NEAR(t.timeline().scroll_y, 108.0f - 0.2f * 72.0f + 12.0f * 0.8f - 70.0f, 1e-4);
          } },
        { "taller tracks at the limit keep the scroll",
          [](TimelineRig& t) {
              // The heights are already at the limit of 600. Scaling the rows by the step asked
              // for instead of the one made would shift the scroll although nothing grew.
              rows_under_pointer(t, { 0.0f, 600.0f }, { 600.0f, 600.0f }, 300.0f, 400.0f);
              t.timeline().track_height = 600.0f;
          },
          { Action::TallerTracks }, {}, {},
          [](TimelineRig& t) {
              EXPECT_EQ(t.timeline().track_height, 600.0f);
              EXPECT_FLOAT_EQ(t.timeline().scroll_y, 400.0f);
          } },
        { "shorter tracks with the pointer elsewhere change only the height",
          [](TimelineRig& t) {
              // 45 / 1.25 would be 36, below the least height of 40, so the height stops there.
              // With the pointer outside the area there is no point to hold, and the scroll stays
              // at 30.
              rows_under_pointer(t, { 0.0f, 108.0f }, { 72.0f, 72.0f }, std::nullopt, 30.0f);
              t.timeline().track_height = 45.0f;
          },
          { Action::ShorterTracks }, {}, {},
          [](TimelineRig& t) {
              EXPECT_EQ(t.timeline().track_height, 40.0f);
              EXPECT_EQ(t.timeline().scroll_y, 30.0f);
          } },

        // ---- tools and playlists ----
        { "the tools", {}, { Action::ToolErase }, {}, {},
          [](TimelineRig& t) { EXPECT_EQ(t.timeline().tool, static_cast<std::uint8_t>(TimelineTool::Erase)); } },
        { "new playlist on the current track", [](TimelineRig& t) { t.doc().selected_tracks = { t.a }; },
          { Action::NewPlaylist, Action::NextPlaylist }, { "New playlist", "Switch playlist" }, {}, {} },
        { "no playlist without a current track", {}, { Action::NewPlaylist, Action::NextPlaylist }, {}, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A rig for each case keeps selections, modes and history from leaking into the next one.
        TimelineRig t;
        // Calling an empty std::function throws, so the cases written with `{}` have to be skipped
        // here.
        if (c.setup)
            c.setup(t);
        // Counted after the setup, so only steps from the actions are compared.
        const std::size_t before = t.doc().history.undo_stack.size();
        // Drops whatever was sent to the engine while the app was made and the setup ran.
        t.commands().clear();
        for (const Action action : c.actions)
            t.run(action);
        std::vector<std::string> steps;
        const auto& stack = t.doc().history.undo_stack;
        // Reads from the old length upwards, oldest step first. If an Undo has left the stack no
        // longer than before, the loop does not run and the list is empty.
        for (std::size_t i = before; i < stack.size(); ++i)
            steps.push_back(stack[i].label);
        // Expectations rather than assertions, so that a wrong label does not keep the commands
        // and the case's own check from being reported.
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(t.commands(), c.commands);
        if (c.check)
            c.check(t);
    }
}

// Looks at the merged step itself, which the table's case undoes. The positions must add up even
// though only one step is kept.
TEST(TimelineActions, HeldNudgesMakeOneStep) {
    TimelineRig t;
    t.timeline().selected_clips = { 50 };
    for (int i = 0; i < 3; ++i)
        t.run(Action::NudgeRight);
    ASSERT_EQ(t.doc().history.undo_stack.size(), 1u);
    EXPECT_EQ(t.doc().history.undo_stack[0].label, "Nudge");
    // The merge id is what marks the nudges as belonging together; the label alone is only what
    // the user reads.
    EXPECT_EQ(t.doc().history.undo_stack[0].merge_id, "nudge");
    EXPECT_EQ(t.starts(t.a), (Ids{ 1000 + 3 * 24000 })) << "a quarter note at 120 bpm";
}

/** A mono WAV of silence with a click of 0.8 at each of the frames. */
std::filesystem::path write_clicks(const std::filesystem::path& file, std::uint32_t rate, std::size_t frames,
                                   const std::vector<std::size_t>& clicks) {
    // Each click starts at full height and falls in a straight line to nothing over 64 frames, so
    // it has one sharp edge, at its start. The inner bound cuts off a click that would run past
    // the end of the file.
    std::vector<float> samples(frames, 0.0f);
    for (const std::size_t at : clicks)
        for (std::size_t i = at; i < std::min(at + 64, frames); ++i)
            samples[i] = 0.8f * (1.0f - static_cast<float>(i - at) / 64.0f);
    // Comes before writing, because opening a file for writing does not create the folders above
    // it.
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ std::move(samples) }, rate)));
    return file;
}

// Follows the whole way from a file on disk to a seek: load, poll, analysis aside, cache, search.
// It also checks that asking too early does no lasting harm.
TEST(TimelineActions, TransientsComeOnceTheFileIsAnalysed) {
    TimelineRig t;
    // The clip starts at 100000 without an offset and the file has the project's rate, so the
    // clicks at 12000, 36000 and 60000 are heard at 112000, 136000 and 160000.
    const auto file = write_clicks(t.r.dir.path() / "clicks.wav", 48000, 96000, { 12000, 36000, 60000 });
    Project& p = t.project();
    p.sources[7] = Source{ FilePath(file.string()), 1, 48000, 96000 };
    const std::uint64_t track = p.add_track("Clicks");
    p.track_mut(track)->clips.push_back(
        Clip{ .id = 60, .source = 7, .name = "clicks", .start = 100000, .offset = 0, .length = 96000 });
    t.doc().selected_tracks = { track };
    t.playhead(100000);

    // Makes the pool take up the project's file, but the audio is not there until the rig
    // completes the load below. An empty result stored in the cache at this point would hide the
    // clicks later on, hence the check that the cache stays empty.
    t.doc().sync_media_pool();
    t.run(Action::NextTransient);
    EXPECT_TRUE(t.commands().empty()) << "still loading";
    EXPECT_TRUE(t.timeline().onset_cache.empty());
    // The order matters: load_all finishes the loading, and poll then lets the pool take in the
    // result, after which the audio can be asked for.
    t.r.rig.load_all();
    t.doc().media_pool->poll();
    ASSERT_TRUE(t.doc().media_pool->audio(file.string()));

    // The analysis runs aside; until it answers the command finds nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends with the first seek, so the playhead has moved exactly once. The time limit turns an
    // analysis that never answers into a failed comparison instead of an endless test.
    while (t.commands().empty() && std::chrono::steady_clock::now() < deadline) {
        t.run(Action::NextTransient);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(t.commands(), std::vector<std::string>{ "Seek 112000" });
    // The command ran again and again while waiting, yet there is one entry for the one file.
    EXPECT_EQ(t.timeline().onset_cache.size(), 1u) << "analysed once";
    t.run(Action::NextTransient);
    t.run(Action::PreviousTransient);
    // Each seek moves the playhead, so the second Next starts from 112000 and finds 136000, and
    // Previous from there leads back to 112000.
    EXPECT_EQ(t.commands(), (std::vector<std::string>{ "Seek 112000", "Seek 136000", "Seek 112000" }));
    EXPECT_EQ(track_onsets(t.timeline(), t.doc(), track, true), (std::vector<std::uint64_t>{ 112000, 136000, 160000 }))
        << "every click is a real hit";
}

/** The track "Hits" with one clip (id 60) of `file` placed at `start`, its
    content from `offset` on; chosen, with its file loaded and analysed once
    Next transient first finds a stop (false when none came in a minute). */
bool hits_track(TimelineRig& t, const std::filesystem::path& file, std::uint32_t rate,
                std::uint64_t frames, std::uint64_t start, std::uint64_t offset) {
    // Shared set-up for tests on real audio. On return the analysis wait is over and the log is
    // empty, but the playhead may have been moved by the seek that ended the wait, so callers
    // place it again before they search.
    Project& p = t.project();
    p.sources[7] = Source{ FilePath(file.string()), 1, rate, frames };
    const std::uint64_t track = p.add_track("Hits");
    // The frame count is converted to the project's rate before the offset, which is in project
    // samples, is taken off. 136710 frames at 44100 Hz become 148800, and an offset of 2400 leaves
    // 146400. The offset must not be larger than the converted length, as the result is unsigned.
    const auto length =
        static_cast<std::uint64_t>(static_cast<double>(frames) * p.sample_rate / rate) - offset;
    p.track_mut(track)->clips.push_back(Clip{ .id = 60,
                                              .source = 7,
                                              .name = "hits",
                                              .start = start,
                                              .offset = offset,
                                              .length = length });
    // Selecting the clip is enough to name the track to search; no current track is needed.
    t.timeline().selected_clips = { 60 };
    t.doc().sync_media_pool();
    t.r.rig.load_all();
    t.doc().media_pool->poll();
    if (!t.doc().media_pool->audio(file.string()))
        return false;
    // The analysis runs aside; the playhead stays put until it answers.
    t.playhead(start);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (t.commands().empty() && std::chrono::steady_clock::now() < deadline) {
        t.run(Action::NextTransient);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Removes the seek that ended the wait, so that callers see only their own.
    t.commands().clear();
    return true;
}

/** The positions Next transient stops at from `from` on, until it stops
    no more. */
std::vector<std::uint64_t> next_stops(TimelineRig& t, std::uint64_t from) {
    // Repeats the command until the log stops growing, which is how "no further transient" shows.
    // The log must be empty on entry, because `seen` starts at 0 and an old entry would be taken
    // for a new stop.
    t.playhead(from);
    std::vector<std::uint64_t> stops;
    for (std::size_t seen = 0;; seen = t.commands().size()) {
        t.run(Action::NextTransient);
        // The second condition bounds the loop should the search keep returning stops; callers
        // expect far fewer, so such a run fails their count.
        if (t.commands().size() == seen || stops.size() > 100)
            return stops;
        const std::string& seek = t.commands().back();
        EXPECT_TRUE(seek.starts_with("Seek ")) << seek;
        // "Seek " is five characters long, and the rest is the position.
        stops.push_back(std::stoull(seek.substr(5)));
    }
}

// A clip of the same hit over and over: Next transient stops once at each,
// the same distance from each, wherever the clip and its content begin and
// whatever the file's rate.
TEST(TimelineActions, NextTransientStopsOnceAtEachOfIdenticalHits) {
    // Writes six copies of one decaying tone, then compares the stops with where the copies start.
    // A wandering distance would show that a stop depends on where the hit falls in the file and
    // not just on its sound.
    constexpr double two_pi = 2.0 * std::numbers::pi;
    struct Case {
        const char* what;
        std::uint32_t rate;
        double hz;    // the hit's tone falls to this from half as high again
        double decay; // per second
    };
    // The second file's rate differs from the project's, so its positions must also survive the
    // conversion.
    const Case cases[] = {
        { "toms of a 48 kHz file", 48000, 200.0, 12.0 },
        { "plucks of a 44.1 kHz file in the 48 kHz project", 44100, 1000.0, 20.0 },
    };
    constexpr std::size_t count = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimelineRig t;
        // The numbers below (2400, 24000 and 48) are counted in samples at 48000 Hz, so another
        // default rate would make them meaningless.
        ASSERT_EQ(t.project().sample_rate, 48000u);
        // Half a second apart after a tenth of silence, each faded out
        // over its last 50 ms so that its end is no click.
        const std::size_t step = c.rate / 2, lead = c.rate / 10, hit = c.rate / 4,
                          fade = c.rate / 20;
        // At 44100 Hz the spacing is 22050 frames and the silence 4410, which convert to exactly
        // 24000 and 4800 project samples. Each hit lasts a quarter of a second, so silence follows
        // it before the next.
        std::vector<float> samples(lead + count * step, 0.0f);
        for (std::size_t k = 0; k < count; ++k)
            for (std::size_t i = 0; i < hit; ++i) {
                const double s = static_cast<double>(i) / c.rate;
                // The exponential in front makes the hit die away; the one inside the sine lowers
                // the pitch factor from 1.5 towards 1 in the first moments.
                double v = 0.7 * std::exp(-c.decay * s) *
                           std::sin(two_pi * c.hz * (1.0 + 0.5 * std::exp(-40.0 * s)) * s);
                // Over the last `fade` frames the factor goes smoothly from 1 down to almost 0. As
                // `i` stays below `hit`, the unsigned difference is at least 1.
                if (hit - i <= fade)
                    v *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(hit - i) /
                                              static_cast<double>(fade));
                samples[lead + k * step + i] = static_cast<float>(v);
            }
        const auto file = t.r.dir.path() / "hits.wav";
        // Read before the samples are moved into the audio data below, after which the vector's
        // size can no longer be relied on.
        const std::uint64_t frames = samples.size();
        ASSERT_TRUE(
            media::write_wav_f32(file, media::AudioData::create({ std::move(samples) }, c.rate)));
        // The clip's content begins 50 ms into the file, at 100000.
        ASSERT_TRUE(hits_track(t, file, c.rate, frames, 100000, 2400));
        // The playhead goes back to the clip's start, as the wait for the analysis has moved it to
        // a hit.
        const std::vector<std::uint64_t> stops = next_stops(t, 100000);
        ASSERT_EQ(stops.size(), count);
        // The first hit lies 100 - 50 ms after the clip's start, the others 24000 apart.
        const std::uint64_t first = 100000 + 2400;
        // Has to hold before the subtraction, which is unsigned and would wrap to a huge number
        // for a stop ahead of the hit.
        ASSERT_GE(stops[0], first);
        const std::uint64_t offset = stops[0] - first;
        EXPECT_LT(offset, 48u) << "within a millisecond of the attack";
        // The first hit's distance is the measure for the rest: they are due at 126400, 150400 and
        // so on up to 222400, each plus that same distance, with no tolerance.
        for (std::size_t k = 1; k < count; ++k)
            EXPECT_EQ(stops[k], first + k * 24000 + offset) << "hit " << k;
    }
}

// The demo's drum loop plays the same kick on every beat: from the beat,
// Next transient stops on the kick at the same distance every time.
TEST(TimelineActions, EveryKickOfTheDemosDrumsIsFoundOneDistanceFromItsBeat) {
    // Does the same with music instead of a made-up tone. The file is read from the build folder,
    // so the demo has to have been produced there before this test runs.
    TimelineRig t;
    const auto file =
        std::filesystem::path(ORVELLA_BINARY_DIR) / "demo" / "Audio Files" / "drums.wav";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // 384000 frames at 48000 Hz are 8 seconds, or 16 beats of 24000 samples, which is where the
    // loop's 16 comes from.
    ASSERT_TRUE(hits_track(t, file, 48000, 384000, 0, 0));
    std::vector<std::uint64_t> after_beat;
    for (std::uint64_t beat = 0; beat < 16; ++beat) {
        // Next transient looks past the playhead plus one.
        t.playhead(beat == 0 ? 0 : beat * 24000 - 2);
        // From two samples before the beat the search looks above beat - 1, so a stop exactly on
        // the beat is still found. The first beat starts at 0, since the unsigned position cannot
        // go lower.
        t.run(Action::NextTransient);
        ASSERT_FALSE(t.commands().empty()) << "beat " << beat;
        const std::uint64_t stop = std::stoull(t.commands().back().substr(5));
        ASSERT_GE(stop, beat * 24000) << "beat " << beat;
        // Keeps only the distance from the beat, so that all sixteen can be compared with the
        // first in one go.
        after_beat.push_back(stop - beat * 24000);
    }
    EXPECT_LT(after_beat.front(), 48u) << "within a millisecond of the beat";
    EXPECT_EQ(after_beat, std::vector<std::uint64_t>(16, after_beat.front()));
}

TEST(TimelineActions, TrackOnsetsComeFromEachPlayedClipOfAFileAtItsPlace) {
    // `setup` may change the first clip or add clips to the track. Adding can move the clips in
    // memory, so a setup that does so must not use `first` afterwards.
    struct Case {
        const char* what;
        std::function<void(Clip& first, Track& track)> setup;
        bool hits;
        std::vector<std::uint64_t> want;
    };
    // The planted onsets are frames 100 and 30000, of which only 30000 counts as a hit. A clip at
    // 10000 therefore gives 10100 and 40000, or 40000 alone when only hits are asked for.
    const Case cases[] = {
        { "every onset inside the clip", [](Clip&, Track&) {}, false, { 10100, 40000 } },
        { "a muted clip gives nothing", [](Clip& c, Track&) { c.muted = true; }, false, {} },
        { "a MIDI clip gives nothing", [](Clip& c, Track&) { c.notes = NoteList{}; }, false, {} },
        { "two clips of one file, each at its own place",
          [](Clip&, Track& t) {
              // This clip plays the file from 24000 on, so the onset at 100 is left out and the
              // one at 30000 is heard at 100000 + 30000 - 24000 = 106000.
              t.clips.push_back(Clip{ .id = 61, .source = 7, .start = 100000, .offset = 24000, .length = 24000 });
          },
          false, { 10100, 40000, 106000 } },
        { "hits only", [](Clip&, Track&) {}, true, { 40000 } },
        { "a stretched clip's onsets lie where they are heard, not stretched again",
          [](Clip& c, Track&) { c.stretch = 2.0; }, false, { 10100, 40000 } },
    };
    for (const Case& c : cases) {
        TimelineRig t;
        Project& p = t.project();
        p.sources[7] = Source{ FilePath("/media/kick.wav"), 1, 48000, 480000 };
        const std::uint64_t kick = p.add_track("Kick");
        Track& track = *p.track_mut(kick);
        track.clips.push_back(Clip{ .id = 60, .source = 7, .start = 10000, .offset = 0, .length = 48000 });
        c.setup(track.clips.front(), track);
        // Runs after the setup because the key depends on the clip as changed by it, and each clip
        // on the track needs its analysis in place.
        for (const Clip& clip : track.clips) {
            const auto key = engine::clip_media_path(p, std::nullopt, clip);
            ASSERT_TRUE(key);
            // The analysis of the clip's own media: a stretched clip's is
            // already at its stretch.
            OnsetAnalysis known;
            known.onsets = std::make_shared<const std::vector<std::uint64_t>>(std::vector<std::uint64_t>{ 100, 30000 });
            known.hits = std::make_shared<const std::vector<std::uint64_t>>(std::vector<std::uint64_t>{ 30000 });
            known.rate = 48000;
            // emplace leaves an existing entry alone, so two clips with the same media path share
            // one analysis. The size check below depends on this.
            t.timeline().onset_cache.emplace(*key, std::move(known));
        }
        EXPECT_EQ(track_onsets(t.timeline(), t.doc(), kick, c.hits), c.want) << c.what;
        EXPECT_LE(t.timeline().onset_cache.size(), 1u) << c.what << ": one file, one analysis";
    }
}

// Copies a clip of 500 samples and pastes it twice without touching the playhead in between. The
// second paste can follow the first only because each one moves the playhead to its end.
TEST(TimelineActions, PastesLineUpAtThePlayheadOnTheCurrentTrack) {
    TimelineRig t;
    t.timeline().selected_clips = { 50 };
    t.run(Action::Copy);
    // The later of the two is the current track, so the pastes go to B although the clip was
    // copied from A.
    t.doc().selected_tracks = { t.a, t.b };
    t.r.rig.engine->transport.position = 10000;

    t.run(Action::Paste);
    t.run(Action::Paste);

    // The pasted clips stand before the old one at 20000, so the track's clips remain in order of
    // time.
    EXPECT_EQ(t.starts(t.b), (Ids{ 10000, 10500, 20000 }));
    EXPECT_EQ(t.starts(t.a), (Ids{ 1000 }));
    EXPECT_EQ(t.commands(), (std::vector<std::string>{ "Seek 10500", "Seek 11000" }));
    EXPECT_EQ(t.newest_undo(), "Paste");
    // Unlike held nudges, two pastes remain two steps, and Copy adds none.
    EXPECT_EQ(t.doc().history.undo_stack.size(), 2u);
}

// The focused note editor is asked first but does not take the cut, so the action has to go on to
// the selected clips instead of being swallowed.
TEST(TimelineActions, CutFollowsTheEditModeAndAFocusedNoteEditorThatRefuses) {
    TimelineRig t;
    t.project().track_mut(t.a)->clips.push_back(clip_at(52, 3000, 100));
    t.app.view().roll_notes.focused = true; // its edits refuse for now
    t.run(Action::ModeShuffle);
    t.timeline().selected_clips = { 50 };

    t.run(Action::Cut);

    // Clip 50 was 500 long, so the clip after it moves from 3000 to 2500.
    EXPECT_EQ(t.starts(t.a), (Ids{ 2500 })) << "shuffle closes the gap";
    EXPECT_EQ(t.newest_undo(), "Cut");
    ASSERT_EQ(t.timeline().clipboard.clips.size(), 1u);
    EXPECT_TRUE(t.timeline().selected_clips.empty());
}

TEST(TimelineActions, DuplicateOfARangePastesAfterItAndKeepsTheClipboard) {
    TimelineRig t;
    t.timeline().selected_clips = { 51 };
    t.run(Action::Copy);
    // Taken as a value before duplicating, to compare with afterwards: Duplicate must not put its
    // own material on the clipboard, or the next Paste would insert something the user never
    // copied.
    const ClipClipboard kept = t.timeline().clipboard;
    t.timeline().range = TimeRange{ { t.b }, 19000, 21000 };

    t.run(Action::Duplicate);

    // The range 19000..21000 is 2000 long, and the clip lies 1000 into it. Its copy lies 1000 into
    // the passage that follows, at 22000, and the range moves on to 21000..23000, so that
    // repeating the action would continue from there.
    EXPECT_EQ(t.starts(t.b), (Ids{ 20000, 22000 }));
    EXPECT_EQ(t.timeline().range, (std::optional<TimeRange>(TimeRange{ { t.b }, 21000, 23000 })));
    EXPECT_EQ(t.timeline().clipboard, kept);
    EXPECT_EQ(t.newest_undo(), "Duplicate");

    // Without a range the selected clips are copied after themselves.
    t.timeline().range.reset();
    t.timeline().selected_clips = { 50 };
    t.run(Action::Duplicate);
    // The copy starts where clip 50 ends, 1000 + 500, and becomes the selection in place of the
    // original.
    EXPECT_EQ(t.starts(t.a), (Ids{ 1000, 1500 }));
    ASSERT_EQ(t.timeline().selected_clips.size(), 1u);
    EXPECT_EQ(t.doc().project().clip(t.timeline().selected_clips[0])->start, 1500u);
}

// A chain rather than separate cases: each action works on what the one before left behind, so the
// order must be kept.
TEST(TimelineActions, RangeSectionAndMidiActionsReachTheirCommands) {
    TimelineRig t;
    t.timeline().selected_clips = { 50, 51 };
    t.run(Action::RangeFromClips);
    // Spans the earliest start to the latest end, over both clips' tracks.
    EXPECT_EQ(t.timeline().range, (std::optional<TimeRange>(TimeRange{ { t.a, t.b }, 1000, 21000 })))
        << "the rows are laid out even before the canvas draws";

    t.run(Action::RemoveSection);
    EXPECT_EQ(t.newest_undo(), "Remove section (close the gap)");
    EXPECT_FALSE(t.timeline().range);
    // The removed passage began at 1000, and the playhead is sent there.
    EXPECT_EQ(t.commands(), std::vector<std::string>{ "Seek 1000" });

    // The range went with the removed section and no loop is set, so there is nothing to crop to.
    // The user is told so in a notice.
    t.run(Action::CropToSelection);
    EXPECT_EQ(t.doc().notices.back().text, "Select a passage first: Shift+drag across the tracks, or set a loop");

    t.r.rig.engine->transport.position = 100000;
    t.doc().selected_tracks = { t.b };
    t.run(Action::NewMidiClip);
    EXPECT_EQ(t.newest_undo(), "New MIDI clip");
    ASSERT_EQ(t.timeline().selected_clips.size(), 1u);
    // The clip does not start at the playhead's 100000 but at 96000, four quarter notes of 24000
    // each, the nearest such line before it.
    EXPECT_EQ(t.doc().project().clip(t.timeline().selected_clips[0])->start, 96000u);

    t.run(Action::Fades);
    EXPECT_EQ(t.newest_undo(), "Fades on the range, or short ones on the selected clips");
}

// The clipboard belongs to the view and can be carried into another project, but selected ids and
// range tracks name things in the old one, where equal numbers could mean something else in the
// new.
TEST(TimelineActions, ANewProjectInTheTabKeepsTheClipboardButNotTheSelection) {
    TimelineRig t;
    t.timeline().selected_clips = { 50 };
    t.run(Action::Copy);
    t.timeline().range = TimeRange{ { t.a }, 0, 10 };

    t.app.set_document(t.r.untitled());

    EXPECT_EQ(t.timeline().clipboard.clips.size(), 1u);
    EXPECT_TRUE(t.timeline().selected_clips.empty());
    EXPECT_FALSE(t.timeline().range);
    // The view also records which document it shows, and that has to be the new one.
    EXPECT_EQ(t.timeline().document, t.app.document());
}

} // namespace
} // namespace orvella::ui::test
