// The logic step's pieces with a scripted toolkit, a fake clock and real
// project files: what the user sees (notices, reopened tabs, the next
// frame's delay) for each situation.
#include "orvella/ui/frame/frame_logic.hpp"

#include "support/document_fixture.hpp"

#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Most tests run a table of situations through one function of the frame logic and compare its
// result with the expected one. The fakes stand in for the toolkit and the devices: they record or
// count what the code under test asks of them and return values the test can change between calls.
// Time is passed in as an argument, so no test waits. DeviceWatch and RepaintPacer keep state from
// one call to the next, so their steps depend on the order in which they are listed. The reopening
// tests work on files that SavedProjects writes to disk.
class FakeToolkit final : public InterfaceToolkit {
public:
    void apply_look(InterfaceLanguage, const editors::Palette& palette) override {
        applied = palette;
        ++looks;
    }
    float zoom() const override { return zoom_; }
    void set_zoom(float z) override { zoom_ = z; }
    void repaint_all_viewports() override { ++repaints; }

    // Empty until apply_look is called, which lets a test tell "no look applied" from any palette.
    std::optional<editors::Palette> applied{};
    int looks = 0;
    int repaints = 0;
    // Starts at 1, so a preference of scale 1 changes nothing and no repaint is expected for it.
    float zoom_ = 1.0f;
};

TEST(InterfaceSettings, ThemeAndZoomReachTheToolkit) {
    struct Case {
        const char* name;
        ThemeChoice theme;
        // The custom radius is capped at 10: 12 becomes 10 and 7 stays 7. It counts for the custom
        // theme only, since the studio row sets 4 and still expects 2.
        std::uint8_t radius;
        // The zoom is held between 0.5 and 3: a scale of 4 gives 3 and a scale of 0.1 gives 0.5.
        float scale;
        editors::Rgba accent;
        std::uint8_t expected_radius;
        float expected_zoom;
        int repaints;
    };
    // The test never sets this accent in the preferences, so it is the one that default
    // preferences carry for the custom theme.
    const editors::Rgba custom_accent = editors::Rgba::rgb(82, 160, 255);
    const Case cases[] = {
        { "studio", ThemeChoice::Studio, 4, 1.0f, editors::Rgba::rgb(255, 146, 56), 2, 1.0f, 0 },
        { "custom radius 12", ThemeChoice::Custom, 12, 1.0f, custom_accent, 10, 1.0f, 0 },
        { "custom radius 7", ThemeChoice::Custom, 7, 1.0f, custom_accent, 7, 1.0f, 0 },
        { "scale 4", ThemeChoice::Dark, 4, 4.0f, editors::dark_palette().accent, editors::dark_palette().corner_radius,
          3.0f, 1 },
        { "scale 0.1", ThemeChoice::Dark, 4, 0.1f, editors::dark_palette().accent,
          editors::dark_palette().corner_radius, 0.5f, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiPrefs prefs;
        prefs.theme = c.theme;
        prefs.custom.radius = c.radius;
        prefs.scale = c.scale;
        FakeToolkit toolkit;
        apply_interface_prefs(prefs, toolkit);
        // Stops the test here if no look arrived, because the lines below read through the
        // optional.
        ASSERT_TRUE(toolkit.applied);
        EXPECT_EQ(toolkit.applied->accent, c.accent);
        EXPECT_EQ(toolkit.applied->corner_radius, c.expected_radius);
        EXPECT_EQ(toolkit.zoom_, c.expected_zoom);
        EXPECT_EQ(toolkit.repaints, c.repaints);
    }
}

// ---- reopening -------------------------------------------------------------------

struct SavedProjects {
    // Must stay the first member: the paths below are built from it in declaration order.
    testing::TempDir dir;
    fs::path b = dir / "b.kesto";
    // Never created, so it stands for a remembered tab whose file has gone.
    fs::path missing = dir / "missing.kesto";
    fs::path c = dir / "c.kesto";
    fs::path d = dir / "d.kesto";
    fs::path damaged = dir / "damaged.kesto";

    SavedProjects() {
        for (const auto& path : { b, c, d })
            EXPECT_TRUE(save_project_file(Project::create(path.stem().string(), 48000), path).ok());
        // C's autosave is newer than C: it is offered when C is opened by hand, not reopened.
        const fs::path autosave = autosave_path(c);
        std::ofstream(autosave) << "{}";
        // The stream above has already closed, so no later write moves this time. A full hour
        // keeps the autosave newer even where file times are coarse.
        fs::last_write_time(autosave, fs::last_write_time(c) + 1h);
        std::ofstream(damaged) << "{ this is no project";
    }
};

TEST(ReopenTabs, TheRememberedTabsOpenOnceAndTheChosenOneComesForward) {
    SavedProjects files;
    test::Rig rig;
    struct Case {
        const char* name;
        std::vector<fs::path> tabs;
        // An index into the remembered list, counted before any tab is skipped. Tab 3 of b,
        // missing, c, d is d, which ends up at index 1 of the reopened tabs b and d.
        std::uint64_t tab;
        // Files already open are not opened again, and they are recognised by location rather than
        // spelling: "./b.kesto" in the same folder counts as b.
        std::vector<fs::path> open;
        std::vector<fs::path> reopened;
        // When the remembered tab was skipped or is already open, the first reopened tab is chosen
        // instead; when nothing reopens, there is no choice.
        std::optional<fs::path> chosen;
    };
    const Case cases[] = {
        { "tab 3 chooses D", { files.b, files.missing, files.c, files.d }, 3, {}, { files.b, files.d }, files.d },
        { "tab 1 was skipped: the first", { files.b, files.missing, files.c, files.d }, 1, {}, { files.b, files.d },
          files.b },
        { "tab 0 chooses B", { files.b, files.missing, files.c, files.d }, 0, {}, { files.b, files.d }, files.b },
        { "B already open", { files.b, files.missing, files.c, files.d }, 0, { files.b }, { files.d }, files.d },
        { "B open under another spelling", { files.b, files.d }, 0, { files.dir / "." / "b.kesto" }, { files.d },
          files.d },
        { "a path listed twice", { files.b, files.dir / "b.kesto", files.b }, 2, {}, { files.b }, files.b },
        { "nothing to reopen", { files.missing, files.c }, 0, {}, {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReopenOutcome outcome = reopen_tabs(c.tabs, c.tab, c.open, AppFolders{}, rig.env());
        std::vector<fs::path> reopened;
        for (const auto& tab : outcome.tabs)
            reopened.push_back(tab.path);
        EXPECT_EQ(reopened, c.reopened);
        ASSERT_EQ(outcome.chosen.has_value(), c.chosen.has_value());
        if (c.chosen) {
            // The outcome's choice is an index into its own tabs, not into the remembered list.
            EXPECT_EQ(outcome.tabs[*outcome.chosen].path, *c.chosen);
        }
        for (const auto& tab : outcome.tabs)
            EXPECT_EQ(tab.document.path, tab.path);
    }
}

TEST(ReopenTabs, ADamagedFileIsLoggedAndSkipped) {
    SavedProjects files;
    test::Rig rig;
    // Created before the call, so that it is listening when the warning is written.
    log::testing::LogCapture log("ui::tabs");
    const ReopenOutcome outcome = reopen_tabs({ files.damaged, files.d }, 0, {}, AppFolders{}, rig.env());
    ASSERT_EQ(outcome.tabs.size(), 1u);
    EXPECT_EQ(outcome.tabs[0].path, files.d);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start of the line is compared; the reason after the colon is left open.
    EXPECT_TRUE(lines[0].starts_with("warning cannot reopen " + files.damaged.string() + ": ")) << lines[0];
}

TEST(ReopenTabs, OnlyAnUntitledEmptyUnchangedFirstProjectGivesWay) {
    SavedProjects files;
    test::Rig rig;
    const ReopenOutcome some = reopen_tabs({ files.d }, 0, {}, AppFolders{}, rig.env());
    const ReopenOutcome none = reopen_tabs({ files.missing }, 0, {}, AppFolders{}, rig.env());

    Document empty = Document::untitled(AppFolders{}, rig.env());
    Document with_track = Document::untitled(AppFolders{}, rig.env());
    // Added to the project directly and not through history.edit, so this document differs from
    // the empty one by its track and not by a recorded step.
    with_track.history.project.add_track("Audio 1");
    Document changed = Document::untitled(AppFolders{}, rig.env());
    // The reverse case: a recorded edit, but still no track.
    changed.history.edit("Rename", std::nullopt, [](Project& p) { p.name = "Other"; });
    Document saved = Document::untitled(AppFolders{}, rig.env());
    // A path alone is enough for the first project to be kept, even though it is empty and
    // unchanged.
    saved.path = files.b;

    struct Case {
        const char* name;
        // The rows refer to the outcomes and documents above instead of copying them, so those
        // must outlive the table.
        const ReopenOutcome& outcome;
        const Document& first;
        bool recovery;
        bool replaced;
    };
    const Case cases[] = {
        { "empty untitled", some, empty, false, true },
        { "nothing reopened", none, empty, false, false },
        { "a recovery offer waits", some, empty, true, false },
        { "a track", some, with_track, false, false },
        { "unsaved changes", some, changed, false, false },
        { "a saved project", some, saved, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reopened_tabs_replace_first(c.outcome, c.first, c.recovery), c.replaced);
    }
}

// ---- devices ---------------------------------------------------------------------

TEST(DeviceNotices, AudioHostChangesInTheirOrder) {
    const auto texts = audio_host_notices({ { "USB Audio" }, { "HDA Intel" }, true });
    EXPECT_EQ(texts, (std::vector<std::string>{ "Audio device connected: USB Audio",
                                                "Audio device disconnected: HDA Intel", "Audio restarted" }));
    EXPECT_TRUE(audio_host_notices({}).empty());
}

// Plays the devices for DeviceWatch. A test changes the public fields between checks, and the
// counters show whether a check really read the devices or returned early.
class FakeProbe final : public DeviceProbe {
public:
    std::string sound_cards() override {
        ++card_reads;
        return cards;
    }
    StreamFigures stream() override { return figures; }
    std::vector<std::string> midi_inputs() override {
        // Only the input list is counted; one count stands for one reading of the ports.
        ++port_reads;
        return inputs;
    }
    std::vector<std::string> midi_outputs() override { return outputs; }

    std::string cards = " 0 [PCH ]: HDA-Intel";
    StreamFigures figures{ 48000, 256, 0 };
    std::vector<std::string> inputs{ "Keys" };
    std::vector<std::string> outputs{};
    int card_reads = 0;
    int port_reads = 0;
};

TEST(DeviceWatch, ReadsEveryTwoSecondsAndSaysEachChangeOnce) {
    const FrameClock::time_point start{ 1000h };
    // The ports known at the start are given here, so "Keys" is never announced as new.
    DeviceWatch watch(start, { "Keys" }, {});
    FakeProbe probe;
    log::testing::LogCapture log("ui");

    // The first reading is due two full seconds after the start: at 1999 ms the probe has not been
    // touched.
    for (auto at : { 0ms, 500ms, 1999ms })
        EXPECT_TRUE(watch.check(start + at, probe).notices.empty());
    EXPECT_EQ(probe.port_reads, 0);

    // One device with an input and an output port of one name: one notice.
    probe.inputs = { "Keys", "Pads" };
    probe.outputs = { "Pads" };
    DeviceCheck first = watch.check(start + 2s, probe);
    EXPECT_EQ(first.notices, std::vector<std::string>{ "MIDI device connected: Pads" });
    EXPECT_TRUE(first.inputs_changed);
    EXPECT_TRUE(first.outputs_changed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{ "info sound cards:  0 [PCH ]: HDA-Intel",
                                                      "info audio stream rate=48000 frames=256 dropouts=0" }));

    // Only one second after the reading at 2 s, so nothing is read; the next reading is due at 4
    // s.
    EXPECT_TRUE(watch.check(start + 3s, probe).notices.empty());
    EXPECT_EQ(probe.port_reads, 1);
    EXPECT_EQ(probe.card_reads, 1);

    // "Keys" leaves the inputs while "Pads" stays in both lists, so the outputs must not be
    // reported as changed.
    probe.inputs = { "Pads" };
    probe.figures.dropouts = 2;
    DeviceCheck second = watch.check(start + 4s, probe);
    EXPECT_EQ(second.notices, std::vector<std::string>{ "MIDI device disconnected: Keys" });
    EXPECT_TRUE(second.inputs_changed);
    EXPECT_FALSE(second.outputs_changed);
    EXPECT_EQ(log.lines().size(), 3u); // the stream's figures changed, the cards did not
    EXPECT_EQ(probe.port_reads, 2);
}

// The arguments are the recording, the dropout counter and the playhead. The step from 5 to 7 adds
// the playhead 300 once, though the counter grew by two; an unchanged counter adds nothing.
TEST(RecordingDropouts, APlayheadJoinsOnlyWhenTheCounterGrowsDuringTheRun) {
    Recording recording;
    note_recording_dropouts(recording, 5, 100); // first look: nothing to compare with
    note_recording_dropouts(recording, 5, 200);
    note_recording_dropouts(recording, 7, 300);
    note_recording_dropouts(recording, 7, 400);
    // From here on growth is ignored: the counter reaches 9, but 500 does not join the list.
    recording.stopping = true;
    note_recording_dropouts(recording, 9, 500);
    EXPECT_EQ(recording.dropouts, std::vector<std::uint64_t>{ 300 });
}

// ---- assistant requests ------------------------------------------------------------

TEST(AssistantRequests, RunActionFindsActionsByLabel) {
    // Case is ignored, and "Save…" still finds Save. The reverse does not hold: "Save as" without
    // its "…" finds nothing. A name that is missing or not a string is treated as empty, which
    // leaves two spaces in the error.
    struct Case {
        nlohmann::json args;
        std::optional<Action> ran;
        const char* answer;
    };
    const Case cases[] = {
        { { { "name", "Save…" } }, Action::Save, "ok" },
        { { { "name", "save" } }, Action::Save, "ok" },
        { { { "name", "SAVE AS…" } }, Action::SaveAs, "ok" },
        { { { "name", "Save as" } }, std::nullopt, "no action Save as (see list_actions)" },
        { nlohmann::json::object(), std::nullopt, "no action  (see list_actions)" },
        { { { "name", 3 } }, std::nullopt, "no action  (see list_actions)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        std::vector<Action> ran;
        // The callback records what was run, so a refused request can be checked to have run
        // nothing.
        const auto answer = run_action_tool(c.args, [&](Action a) { ran.push_back(a); });
        if (c.ran) {
            ASSERT_TRUE(answer.ok());
            EXPECT_EQ(*answer, nlohmann::json(c.answer));
            EXPECT_EQ(ran, std::vector<Action>{ *c.ran });
        } else {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error(), c.answer);
            EXPECT_TRUE(ran.empty());
        }
    }
}

// New calls go to the front and the oldest fall off the back: of tools 0 to 9, numbers 0 and 1 are
// dropped.
TEST(AssistantRequests, RecentCallsKeepTheNewestEight) {
    std::deque<RecentToolCall> recent;
    for (int i = 0; i < 10; ++i)
        remember_tool_call(recent, "tool " + std::to_string(i), std::chrono::system_clock::time_point{});
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(recent.front().tool, "tool 9");
    EXPECT_EQ(recent.back().tool, "tool 2");
}

TEST(AssistantRequests, ShowReadsTracksClipsAndARange) {
    Project p = Project::create("Song", 48000);
    const std::uint64_t track = p.add_track("Keys");
    Clip clip;
    clip.id = p.alloc_id();
    clip.length = 48000;
    track_make_mut(p.tracks[0]).clips.push_back(clip);

    using json = nlohmann::json;
    struct Case {
        const char* name;
        json args;
        std::optional<std::string> error;
        // No value means that the request named no tracks.
        std::optional<std::vector<std::uint64_t>> tracks;
        // Ids that match no clip and values that are not ids are dropped without an error:
        // clip.id, 999, -1 and "x" leave clip.id alone.
        std::vector<std::uint64_t> clips;
        // In samples. A plain number is read as seconds, so 1.0 at 48000 Hz is 48000, while an
        // object with "samples" is taken as it stands. An end at or before the start gives no
        // range.
        std::optional<SampleRange> range;
    };
    const Case cases[] = {
        { "master", { { "tracks", { "master" } } }, "the master has no clips", std::nullopt, {}, std::nullopt },
        { "a clip", { { "tracks", { { { "clip", clip.id } } } } }, "a track is needed here, not a clip", std::nullopt,
          {}, std::nullopt },
        { "track, clips and range", { { "tracks", { track } }, { "clips", { clip.id, 999, -1, "x" } },
                                      { "start", 1.0 }, { "end", json::object({ { "samples", 96000u } }) } },
          std::nullopt, std::vector<std::uint64_t>{ track }, { clip.id }, SampleRange{ 48000, 96000 } },
        { "end before start clears", { { "start", 2.0 }, { "end", 1.0 } }, std::nullopt, std::nullopt, {},
          std::nullopt },
        { "end at start clears", { { "start", 1.0 }, { "end", 1.0 } }, std::nullopt, std::nullopt, {},
          std::nullopt },
        { "unknown clips clear", { { "clips", { 999 } } }, std::nullopt, std::nullopt, {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = read_show_request(p, c.args);
        SCOPED_TRACE(c.args.dump());
        if (c.error) {
            ASSERT_FALSE(shown.ok());
            EXPECT_EQ(shown.error(), *c.error);
            // A failed result holds no value, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(shown.ok()) << shown.error();
        EXPECT_EQ(shown->tracks, c.tracks);
        EXPECT_EQ(shown->clips, c.clips);
        EXPECT_EQ(shown->range, c.range);
    }
}

// ---- end of the project and the next frame ------------------------------------------

TEST(ProjectEnd, PlaybackStopsAtTheLastClipsEndOnly) {
    // The only clip starts at 1000 and lasts 500, so the project ends at 1500. Playback stops from
    // that position on: 1499 plays on, 1500 stops.
    Project with_clip = Project::create("Song", 48000);
    with_clip.add_track("Audio");
    Clip clip;
    clip.id = with_clip.alloc_id();
    clip.start = 1000;
    clip.length = 500;
    track_make_mut(with_clip.tracks[0]).clips.push_back(clip);
    // Copied after the clip was added, so this project and the one copied from it below also end
    // at 1500.
    Project looping = with_clip;
    looping.loop_range = SampleRange{ 0, 1500 };
    Project loop_switched_off = looping;
    loop_switched_off.loop_off = true;
    const Project clipless = Project::create("Empty", 48000);

    struct Case {
        const char* name;
        const Project& project;
        bool playing;
        bool recording;
        std::uint64_t position;
        bool stops;
    };
    const Case cases[] = {
        { "at the end", with_clip, true, false, 1500, true },
        { "past the end", with_clip, true, false, 9000, true },
        { "before the end", with_clip, true, false, 1499, false },
        { "stopped", with_clip, false, false, 1500, false },
        { "recording", with_clip, true, true, 1500, false },
        { "looping", looping, true, false, 1500, false },
        { "loop range with looping off", loop_switched_off, true, false, 1500, true },
        { "no clips", clipless, true, false, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stops_at_project_end(c.project, c.playing, c.recording, c.position), c.stops);
    }
}

TEST(RepaintPacer, FastWhileActiveAndForOneAndAHalfSecondsAfter) {
    const FrameClock::time_point start{ 1000h };
    // Started 10 s before the first step, well over the 1.5 s hold, so that the first step meets a
    // pacer at rest.
    RepaintPacer pacer(start - 10s);
    FrameActivity quiet;
    FrameActivity level;
    level.loudest_meter = 2e-5f;
    // Exactly at the limit, which does not count as sound; the level above, at twice this value,
    // does.
    FrameActivity threshold;
    threshold.loudest_meter = 1e-5f;
    FrameActivity plugin_window;
    plugin_window.plugin_window_open = true;
    FrameActivity assistant_job;
    assistant_job.assistant_job = true;
    // A recording that is already stopping, with nothing to hear, does not keep the frames fast.
    FrameActivity stopping_silent;
    stopping_silent.recording = true;
    stopping_silent.recording_stopping = true;

    struct Step {
        std::chrono::milliseconds at;
        const FrameActivity& activity;
        int delay_ms;
    };
    // All steps share one pacer. The level at 0 ms starts the hold: at 1499 ms the delay is still
    // 33, at 1500 ms it is over and an open plugin window gives 50. Neither the window nor the
    // assistant job starts a hold of its own, so the quiet step at 1600 ms is back at 250.
    const Step steps[] = {
        { 0ms, quiet, 250 },
        { 0ms, threshold, 250 },
        { 0ms, stopping_silent, 250 },
        { 0ms, level, 33 },
        { 1499ms, plugin_window, 33 },
        { 1500ms, plugin_window, 50 },
        { 1500ms, assistant_job, 50 },
        { 1600ms, quiet, 250 },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at.count());
        EXPECT_EQ(pacer.delay(start + s.at, s.activity).count(), s.delay_ms);
    }
}

} // namespace
} // namespace orvella::ui
