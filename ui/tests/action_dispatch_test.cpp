/*
 * Runs user actions through `App::run_action` on a test rig and checks what each leaves behind:
 * undo step, notice, error, engine commands and project state. A table covers the actions on an
 * open project, with a new rig per case so that no state carries over. The other tests follow
 * longer paths: reopening the audio stream, the chain of save and archive dialogs, the clipboard,
 * the order in which editors are tried, and the repaint delay. The interface language is shared by
 * the whole process, so the tests that change it set English again at their end.
 */
#include "support/app_rig.hpp"

#include "orvella/editors/translation.hpp"
#include "orvella/editors/window_loop.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/ui/frame/edits.hpp"

#include <functional>

namespace orvella::ui::test {
namespace {

using namespace std::chrono_literals;

// The cases fill this by position, so the order of the fields is part of the table's format. An
// empty field expects that nothing of that sort came from the action, and `{}` expects no outcome
// at all.
struct Outcome {
    std::optional<std::string> undo{};   ///< newest undo label
    std::optional<std::string> notice{}; ///< newest notice
    // The message the App holds after the action, whether new or not, unlike the two fields above.
    std::optional<std::string> error{};
    // What the engine was told during the action, in order.
    std::vector<std::string> commands{};
};

// The order of the members matters: `app` is made from `r`, so `r` has to be built before it and
// destroyed after it.
struct DispatchRig {
    AppRig r{};
    App app = r.make();
    editors::Ui ui{};

    Document& doc() { return *app.document(); }
    Project& project() { return doc().history.project; }
    std::uint64_t add_track(std::string name) { return project().add_track(std::move(name)); }

    // Tells the action's own effects from those of the setup: stack sizes are taken beforehand,
    // and a label or notice is reported only when its list has grown.
    Outcome run(Action action) {
        const auto undo_before = doc().history.undo_stack.size();
        const auto notices_before = doc().notices.size();
        // Drops the commands sent while the App was made or the case was set up.
        r.rig.engine->commands.clear();
        app.run_action(ui, action);
        Outcome out;
        if (doc().history.undo_stack.size() > undo_before)
            out.undo = doc().history.undo_stack.back().label;
        if (doc().notices.size() > notices_before)
            out.notice = doc().notices.back();
        out.error = app.error_message();
        out.commands = r.rig.engine->commands;
        return out;
    }
};

TEST(ActionDispatch, CasesOnTheOpenProject) {
    using Setup = std::function<void(DispatchRig&)>;
    using Check = std::function<void(DispatchRig&)>;
    // `setup` runs before the counts are taken, `check` after the outcome was compared. Either may
    // be left empty.
    struct Case {
        const char* name;
        Setup setup;
        Action action;
        Outcome expect;
        Check check;
    };
    // The 6/8 case expects 288000 samples: at 120 quarter notes a minute an eighth lasts 0.25 s, a
    // bar of six 1.5 s and four bars 6 s, which is 288000 at 48000 Hz. In the two Stop cases the
    // playhead goes back to 0 either way, but only a running transport is sent "Stop".
    const Case cases[] = {
        { "loop on an empty project", {}, Action::ToggleLoop, { "Loop on", {}, {}, {} },
          [](DispatchRig& t) {
              // With nothing in the project to loop over, the range is one sample long, not empty.
              EXPECT_EQ(t.project().loop_range, (SampleRange{ 0, 1 }));
              EXPECT_FALSE(t.project().loop_off);
          } },
        { "loop flips over its range",
          [](DispatchRig& t) {
              // The range and its switch are separate fields, so turning the loop off must leave
              // 100 to 900 in place for the next time.
              t.project().loop_range = SampleRange{ 100, 900 };
              t.project().loop_off = false;
          },
          Action::ToggleLoop, { "Loop off", {}, {}, {} },
          [](DispatchRig& t) {
              EXPECT_EQ(t.project().loop_range, (SampleRange{ 100, 900 }));
              EXPECT_TRUE(t.project().loop_off);
          } },
        { "punch four bars of 6/8",
          [](DispatchRig& t) { t.project().tempo = TempoMap::constant(6, 8, 120.0); }, Action::TogglePunch,
          { "Punch on", {}, {}, {} },
          [](DispatchRig& t) { EXPECT_EQ(t.project().punch_range, (SampleRange{ 0, 288000 })); } },
        { "punch off", [](DispatchRig& t) { t.project().punch_range = SampleRange{ 5, 6 }; }, Action::TogglePunch,
          { "Punch off", {}, {}, {} }, [](DispatchRig& t) { EXPECT_FALSE(t.project().punch_range); } },
        { "finer than a thirty-second", [](DispatchRig& t) { t.app.set_grid(GridStep::ThirtySecond); },
          Action::GridFiner, {}, [](DispatchRig& t) { EXPECT_EQ(t.app.grid(), GridStep::ThirtySecond); } },
        { "coarser than a bar", [](DispatchRig& t) { t.app.set_grid(GridStep::Bar); }, Action::GridCoarser, {},
          [](DispatchRig& t) { EXPECT_EQ(t.app.grid(), GridStep::Bar); } },
        { "stop while stopped", {}, Action::Stop, { {}, {}, {}, { "ResetNodes", "Seek 0" } }, {} },
        { "stop while playing", [](DispatchRig& t) { t.r.rig.engine->transport.playing = true; }, Action::Stop,
          { {}, {}, {}, { "Stop", "Seek 0" } }, {} },
        { "play remembers where it started",
          [](DispatchRig& t) { t.r.rig.engine->transport.position = 777; }, Action::PlayPause,
          { {}, {}, {}, { "Play" } }, [](DispatchRig& t) { EXPECT_EQ(t.app.play_start(), 777u); } },
        { "pause during a recording keeps the playhead",
          [](DispatchRig& t) {
              // The expected commands hold "Stop" alone: a "Seek" beside it would move the
              // playhead away from 5000.
              t.r.rig.engine->transport = { true, 5000, 0 };
              t.doc().recording.emplace();
          },
          Action::PlayPause, { {}, {}, {}, { "Stop" } }, {} },
        { "metronome moves the counter only", {}, Action::ToggleMetronome, {},
          [](DispatchRig& t) { EXPECT_TRUE(t.project().metronome.enabled); } },
        { "groups off", {}, Action::ToggleGroups, { {}, "Groups off: every track behaves on its own", {}, {} }, {} },
        { "groups on", [](DispatchRig& t) { t.project().groups_off = true; }, Action::ToggleGroups,
          { {}, "Groups on", {}, {} }, {} },
        { "arm follows the first selected track",
          [](DispatchRig& t) {
              const auto a = t.add_track("A"), b = t.add_track("B");
              // The two tracks start out different on purpose. Flipping each by itself would
              // disarm B; following the first, unarmed track arms both.
              t.project().track_mut(b)->armed = true;
              t.doc().selected_tracks = { a, b };
          },
          Action::ArmTracks, {},
          [](DispatchRig& t) {
              for (const auto& track : t.project().tracks)
                  EXPECT_TRUE(track->armed) << track->name;
          } },
        { "mute follows the first selected track",
          [](DispatchRig& t) {
              const auto a = t.add_track("A"), b = t.add_track("B");
              // The mirror of the arm case: the first track is muted, so both end unmuted, where
              // flipping each by itself would mute B.
              t.project().track_mut(a)->mute = true;
              t.doc().selected_tracks = { a, b };
          },
          Action::MuteTracks, { "Mute", {}, {}, {} },
          [](DispatchRig& t) {
              for (const auto& track : t.project().tracks)
                  EXPECT_FALSE(track->mute) << track->name;
          } },
        { "solo with a first id naming no track",
          [](DispatchRig& t) { t.doc().selected_tracks = { 999, t.add_track("A") }; }, Action::SoloTracks, {},
          [](DispatchRig& t) { EXPECT_FALSE(t.project().tracks[0]->solo); } },
        { "next track keeps the last",
          [](DispatchRig& t) {
              t.add_track("A");
              // B is the last track and the current one, so there is no next: the selection must
              // neither wrap round to A nor become empty.
              t.doc().selected_tracks = { t.add_track("B") };
          },
          Action::SelectNextTrack, {},
          [](DispatchRig& t) {
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ t.project().tracks[1]->id }));
          } },
        { "next track without a current one takes the first",
          [](DispatchRig& t) {
              t.add_track("A");
              t.add_track("B");
          },
          Action::SelectNextTrack, {},
          [](DispatchRig& t) {
              // Nothing was selected in the setup, so the step starts from the top of the list.
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ t.project().tracks[0]->id }));
          } },
        { "duplicates become the selection",
          [](DispatchRig& t) { t.doc().selected_tracks = { t.add_track("A") }; }, Action::DuplicateTracks,
          { "Duplicate track", {}, {}, {} },
          [](DispatchRig& t) {
              // A fatal check, because the next line indexes the second track.
              ASSERT_EQ(t.project().tracks.size(), 2u);
              // The copy comes right after its source and takes the selection over from it.
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ t.project().tracks[1]->id }));
          } },
        { "instrument track after three",
          [](DispatchRig& t) {
              t.add_track("A");
              t.add_track("B");
              // None of the three is called "Instrument", so the 4 in the expected name comes from
              // the number of tracks and not from a count of instruments.
              t.add_track("C");
          },
          Action::AddInstrumentTrack, { "Add instrument track", {}, {}, {} },
          [](DispatchRig& t) {
              ASSERT_EQ(t.project().tracks.size(), 4u);
              const auto& added = t.project().tracks.back();
              EXPECT_EQ(added->name, "Instrument 4");
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ added->id }));
              // The window state names the new track as the one an instrument is to be chosen for.
              EXPECT_EQ(t.app.windows().instrument_choice, added->id);
          } },
        { "route only a VCA",
          [](DispatchRig& t) {
              const auto v = t.add_track("V");
              // A VCA alone does not count as a track to route, so the action ends in a notice,
              // with no undo step.
              t.project().track_mut(v)->kind = TrackKind::Vca;
              t.doc().selected_tracks = { v };
          },
          Action::RouteToNewBus, { {}, "Select the tracks to route to a new bus", {}, {} }, {} },
        { "collect an untitled project", {}, Action::CollectMedia,
          { {}, "Cannot collect the media: save the project first", {}, {} }, {} },
        { "low latency at 44100", [](DispatchRig& t) { t.r.rig.engine->stream_rate = 44100; }, Action::LowLatency,
          { {},
            "Low latency mode: effects adding more than 1 ms on the master and on the folders of the tracks "
            "being played are bypassed",
            {},
            {} },
          [](DispatchRig& t) {
              // 1 ms at 44100 Hz is 44.1 samples, kept as the whole number 44. The document and
              // the engine must hold the same threshold.
              EXPECT_EQ(t.doc().latency_threshold, 44u);
              EXPECT_EQ(t.r.rig.engine->threshold, 44u);
          } },
        { "low latency off again",
          [](DispatchRig& t) {
              t.r.rig.engine->stream_rate = 44100;
              // The threshold already in the document is what makes this run of the action switch
              // the mode off.
              t.doc().latency_threshold = 44;
          },
          Action::LowLatency, { {}, "Low latency mode off", {}, {} },
          [](DispatchRig& t) { EXPECT_FALSE(t.r.rig.engine->threshold); } },
        { "record with nothing armed", {}, Action::Record,
          { {}, {}, "Arm a track with its R button to record on it.", {} }, {} },
        { "panic", {}, Action::Panic, { {}, {}, {}, { "Panic" } }, {} },
        { "loop over the range selection",
          [](DispatchRig& t) { t.app.view().timeline.range = TimeRange{ {}, 480, 960 }; },
          Action::ToggleLoop, { "Loop on", {}, {}, {} },
          [](DispatchRig& t) { EXPECT_EQ(t.project().loop_range, (SampleRange{ 480, 960 })); } },
        { "punch over the loop", [](DispatchRig& t) { t.project().loop_range = SampleRange{ 10, 20 }; },
          Action::TogglePunch, { "Punch on", {}, {}, {} },
          [](DispatchRig& t) { EXPECT_EQ(t.project().punch_range, (SampleRange{ 10, 20 })); } },
        { "go to start follows", [](DispatchRig& t) { t.r.rig.engine->transport.position = 99; },
          Action::GoToStart, { {}, {}, {}, { "Seek 0" } }, [](DispatchRig& t) { EXPECT_TRUE(t.app.view().timeline.follow_request); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchRig t;
        // Calling an empty `std::function` throws, so cases without a setup, and below without a
        // check, are passed over.
        if (c.setup)
            c.setup(t);
        // Taken after the setup, so its own edits do not count towards the action.
        const auto count = t.doc().history.change_count;
        const auto steps = t.doc().history.undo_stack.size();
        const Outcome out = t.run(c.action);
        EXPECT_EQ(out.undo, c.expect.undo);
        EXPECT_EQ(out.notice, c.expect.notice);
        EXPECT_EQ(out.error, c.expect.error);
        EXPECT_EQ(out.commands, c.expect.commands);
        // These three change the project without an undo step: the change counter moves by exactly
        // one and marks the document unsaved, while the undo stack keeps its size.
        if (c.action == Action::ToggleMetronome || c.action == Action::ToggleGroups ||
            c.action == Action::ArmTracks) {
            EXPECT_EQ(t.doc().history.change_count, count + 1);
            EXPECT_EQ(t.doc().history.undo_stack.size(), steps);
            EXPECT_TRUE(t.doc().unsaved());
        }
        if (c.check)
            c.check(t);
    }
}

TEST(ActionDispatch, ReduceLatencyReopensTheStreamAtSixtyFourFrames) {
    DispatchRig t;
    // Starts above the 64 frames the action aims for, so that the stream has to be reopened.
    t.r.audio->audio.buffer_size = 256;
    t.r.rig.engine->stream_rate = 48000;
    const Outcome out = t.run(Action::ReduceLatency);
    EXPECT_EQ(t.r.audio->opens, 1);
    EXPECT_EQ(t.r.audio->audio.buffer_size, 64u);
    EXPECT_EQ(t.r.audio_hook_calls, 1);
    // 1 ms at 48000 Hz is 48 samples: the action also turns the low latency mode on.
    EXPECT_EQ(t.doc().latency_threshold, 48u);
    EXPECT_EQ(out.notice, "Audio buffer of 64 samples, low latency mode on");

    // Already there: no second stream, the same notice.
    const Outcome again = t.run(Action::ReduceLatency);
    // The counters run from the start of the test, so a value still at 1 means the second run
    // opened nothing.
    EXPECT_EQ(t.r.audio->opens, 1);
    EXPECT_EQ(t.r.audio_hook_calls, 1);
    EXPECT_EQ(again.notice, "Audio buffer of 64 samples, low latency mode on");
}

// Three paths: an untitled project saved first, a project that already has a file, and a save
// dialog that is cancelled.
TEST(ActionDispatch, ArchiveAsksForAFileFirst) {
    {
        DispatchRig t;
        touch(t.doc());
        t.app.run_action(t.ui, Action::ArchiveProject);
        // The whole list is compared, which also proves that the archive dialog has not opened
        // yet.
        ASSERT_EQ(t.r.dialogs->opened, std::vector<std::string>{ "save-project:Untitled" });
        const auto chosen = t.r.dir.path() / "Live Set.kesto";
        t.r.dialogs->answer("save-project", chosen);
        // The answer takes effect when the App polls. The save then completes and the archive
        // dialog follows, named after the chosen file without its extension.
        t.app.poll_save_dialog();
        EXPECT_EQ(t.r.dialogs->opened,
                  (std::vector<std::string>{ "save-project:Untitled", "archive:Live Set" }));
    }
    {
        // A project with a file goes straight to the archive dialog, named
        // without the unsaved mark.
        AppRig r;
        Document song = r.opened(r.project_file("Song"));
        touch(song);
        App app = r.make(std::move(song));
        // Makes sure the title does carry the mark; otherwise the check on "archive:Song" below
        // would prove nothing.
        ASSERT_EQ(app.document()->title(), "Song *");
        editors::Ui ui;
        app.run_action(ui, Action::ArchiveProject);
        EXPECT_EQ(r.dialogs->opened, std::vector<std::string>{ "archive:Song" });
    }
    DispatchRig t;
    t.app.run_action(t.ui, Action::ArchiveProject);
    // No path stands for a cancelled dialog: the list must stay at one entry, with no archive
    // dialog after it. This project was not touched, so having no file is enough to be asked for
    // one.
    t.r.dialogs->answer("save-project", std::nullopt);
    t.app.poll_save_dialog();
    EXPECT_EQ(t.r.dialogs->opened, std::vector<std::string>{ "save-project:Untitled" });
}

TEST(ActionDispatch, CopyPutsTheClipsTextOnTheClipboardAndManualOpensItsPage) {
    AppRig r;
    // Declared before the App, whose hook refers to it, so that it outlives the App.
    std::vector<std::string> addresses;
    AppStart start;
    start.document_env = [&r] { return r.rig.env(); };
    start.document = std::make_shared<Document>(r.untitled());
    // Collects the addresses, so no browser opens during the test. The App is built by hand here
    // in order to set this hook.
    start.open_address = [&](const std::string& address) { addresses.push_back(address); };
    App app = App::create(std::move(start));
    editors::Ui ui;
    std::vector<std::string> clipboard;
    // Reading gives an empty text; what is written is appended, so the number of writes is checked
    // as well as their content.
    ui.set_clipboard([] { return std::string(); }, [&](const std::string& s) { clipboard.push_back(s); });

    app.run_action(ui, Action::Copy);
    app.run_action(ui, Action::Cut);
    // Both actions write the marker text even though this project has no clip selected.
    EXPECT_EQ(clipboard, (std::vector<std::string>{ "Orvella clips", "Orvella clips" }));

    struct Case {
        editors::InterfaceLanguage language;
        const char* address;
    };
    // The base address is a string literal set at compile time and joined to the path by the
    // compiler. French puts "/fr" before the same path.
    const Case cases[] = { { editors::InterfaceLanguage::English, ORVELLA_TEST_MANUAL_BASE "/manual/" },
                           { editors::InterfaceLanguage::French, ORVELLA_TEST_MANUAL_BASE "/fr/manual/" } };
    for (const auto& c : cases) {
        editors::set_language(c.language);
        app.run_action(ui, Action::Manual);
        // A fatal check, because `back()` on an empty vector is undefined.
        ASSERT_FALSE(addresses.empty());
        EXPECT_EQ(addresses.back(), c.address);
    }
    editors::set_language(editors::InterfaceLanguage::English);
}

// Goes through a real window and a private X server, where the test above uses a callback in place
// of the clipboard.
TEST(ActionDispatch, CopyReachesTheClipboardOfTheXServer) {
    editors::testing::XServer server;
    // A machine that cannot start the server skips the test and gives the reason, so it does not
    // count as a failure.
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    editors::NativeWindowOptions options;
    options.title = "clipboard";
    options.app_id = "orvella-test";
    options.size = { 200, 120 };
    auto session = editors::WindowSession::open(options);
    ASSERT_TRUE(session.ok()) << session.error().message;

    DispatchRig t;
    for (const auto language : { editors::InterfaceLanguage::English, editors::InterfaceLanguage::French }) {
        editors::set_language(language);
        (*session)->window().set_clipboard_text("something else");
        // The session's own `ui` is passed, not the rig's, because it belongs to the window whose
        // clipboard is read back.
        t.app.run_action((*session)->ui(), Action::Copy);
        // Since the clipboard was overwritten just before, the text found can only come from this
        // copy and not from the previous language's turn. The marker is expected in its translated
        // form.
        EXPECT_EQ((*session)->window().clipboard_text(), std::string(editors::tr("Orvella clips")));
    }
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(ActionDispatch, AFocusedNoteEditorIsTriedBeforeTheTimeline) {
    // The note edits and timeline commands are not built yet and each says
    // so in the log, which shows which road an action took.
    enum class Focus { None, Roll, ClosedTimeline, Both };
    // `road` lists the log lines in the order the editors are tried, so it shows both who was
    // asked and who was asked first.
    struct Case {
        Action action;
        Focus focus;
        std::vector<std::string> road;
    };
    const std::string note = "the note editor's edit is not built yet";
    const std::string timeline = "the timeline's selection command is not built yet";
    // With a focused note editor, Delete and NudgeRight go on to the timeline after it, while
    // SelectAll and Paste end there. Cut reaches the note editor as a Copy. Split goes to the
    // timeline even when a note editor has the focus.
    const Case cases[] = {
        { Action::Delete, Focus::None, { "Delete: " + timeline } },
        { Action::Delete, Focus::Roll, { "Delete: " + note, "Delete: " + timeline } },
        { Action::Delete, Focus::ClosedTimeline, { "Delete: " + timeline } },
        { Action::SelectAll, Focus::Roll, { "SelectAll: " + note } },
        { Action::Paste, Focus::Both, { "Paste: " + note } },
        { Action::Cut, Focus::Roll, { "Copy: " + note } }, // then the timeline cuts
        { Action::NudgeRight, Focus::Both, { "NudgeRight: " + note, "NudgeRight: " + timeline } },
        { Action::Split, Focus::Roll, { "Split: " + timeline } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(action_identifier(c.action)) + " focus " + std::to_string(static_cast<int>(c.focus)));
        DispatchRig t;
        auto& view = t.app.view();
        view.roll_notes.focused = c.focus == Focus::Roll || c.focus == Focus::Both;
        view.timeline_notes.focused = c.focus == Focus::ClosedTimeline || c.focus == Focus::Both;
        // In the `ClosedTimeline` case the notes are focused but not open, and such a focus must
        // not count: Delete then goes to the timeline alone.
        view.timeline_notes_open = c.focus == Focus::Both;
        // Opened after the rig is made and just before the action, so the lines come from the
        // action only.
        log::testing::LogCapture log("ui");
        t.app.run_action(t.ui, c.action);
        std::vector<std::string> expected;
        // The capture puts the level before each line.
        for (const auto& line : c.road)
            expected.push_back("info " + line);
        // Equality of the whole list also catches an extra step, not just an absent or misplaced
        // one.
        EXPECT_EQ(log.lines(), expected);
    }
}

// The calls build on each other: the App remembers when it last saw playback, so the order of the
// steps and the moves of the clock belong to the test.
TEST(ActionDispatch, RepaintDelayFollowsTheWork) {
    AppRig r;
    // Ahead of the clock the App was made at, whatever the machine's uptime.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now() +
                                                                       std::chrono::hours(10));
    AppStart start;
    start.document_env = [&r] { return r.rig.env(); };
    start.document = std::make_shared<Document>(r.untitled());
    // The lambda holds the shared time point, so moving `*now` moves the App's clock without any
    // waiting.
    start.clock = [now] { return *now; };
    App app = App::create(std::move(start));
    auto& engine = *r.rig.engine;

    EXPECT_EQ(app.repaint_delay(), 250ms);
    engine.transport.playing = true;
    // This call is also the one that sees the transport playing, and the 1.5 s below count from
    // its time.
    EXPECT_EQ(app.repaint_delay(), 33ms);
    engine.transport.playing = false;
    *now += 1499ms;
    EXPECT_EQ(app.repaint_delay(), 33ms) << "still within 1.5 s of playing";
    *now += 1ms;
    // At exactly 1500 ms the fast rate is over: the limit itself is no longer inside the span.
    EXPECT_EQ(app.repaint_delay(), 250ms);
    engine.plugin_window = true;
    EXPECT_EQ(app.repaint_delay(), 50ms);
    app.set_automation_running(true);
    // The plugin window is still open here, so the shorter delay wins over its 50 ms.
    EXPECT_EQ(app.repaint_delay(), 33ms);
    app.set_automation_running(false);
    engine.plugin_window = false;
    // Automation and the plugin window are switched off first, so that the level alone decides the
    // next two results.
    engine.level = 1e-5f;
    EXPECT_EQ(app.repaint_delay(), 250ms) << "a level of exactly 1e-5 is silence";
    engine.level = 2e-5f;
    EXPECT_EQ(app.repaint_delay(), 33ms);
    // Checked before it is used, since the borrow can fail.
    ASSERT_TRUE(app.shared()->try_borrow());
    // The delay is also published in the shared state, where it must match the value just
    // returned.
    EXPECT_EQ(app.shared()->try_borrow()->repaint_delay, 33ms);
}

} // namespace
} // namespace orvella::ui::test
