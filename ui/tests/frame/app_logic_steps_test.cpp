// The logic step's hand-overs run by the App itself: what follows applying
// the settings (a crashed plug-in's notice, automatic monitoring, the live
// MIDI inputs), the stream's input channels and the panes that follow the
// selected track.
#include "support/app_rig.hpp"
#include "support/device_fakes.hpp"
#include "support/notice_texts.hpp"
#include "support/scoped_env.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors_testing/english_after.hpp"
#include "orvella/midi/midi_file.hpp"
#include "orvella/ui/control/window_bridge.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/panes/opening_layout.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <span>
#include <thread>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
using test::AppRig;

// Stands in for the window's toolkit: a zoom of 1.0 and four calls that do nothing, so
// apply_settings_if_due can run with no window open.
class QuietToolkit final : public InterfaceToolkit {
public:
    void apply_look(InterfaceLanguage, const editors::Palette&) override {}
    float zoom() const override { return 1.0f; }
    void set_zoom(float) override {}
    void repaint_all_viewports() override {}
};

TEST(FrameLogicSteps, TheCrashNoticeComesOnceAndAutomaticMonitoringWithEveryApplying) {
    AppRig r;
    // The callbacks below hold this by reference, so it has to be declared before the App and
    // outlive it.
    std::optional<std::string> crashed = "Big Synth";
    r.adjust = [&](AppStart& start) {
        // std::exchange hands the name over and leaves nullopt behind: the first call gives "Big
        // Synth", a second one nothing. A notice repeated at the second applying would therefore
        // have to come from the App itself.
        start.last_crash = [&] { return std::exchange(crashed, std::nullopt); };
        start.prefs.auto_monitoring = true;
    };
    App app = r.make();
    QuietToolkit toolkit;
    EXPECT_TRUE(r.rig.engine->auto_monitoring.empty()) << "nothing before the first frame";
    ASSERT_TRUE(app.apply_settings_if_due(toolkit));
    const std::vector<std::string> notice{
        "Big Synth crashed Orvella while loading: it is ignored while the plugin sandbox is off"
    };
    EXPECT_EQ(notice_texts(app.document()->notices), notice);
    EXPECT_EQ(r.rig.engine->auto_monitoring, std::vector<bool>{ true });

    // A changed preference and a saved layout come before the second applying, which has to report
    // itself as due again.
    app.prefs_mut().auto_monitoring = false;
    app.save_layout(std::string("{}"));
    ASSERT_TRUE(app.apply_settings_if_due(toolkit));
    EXPECT_EQ(notice_texts(app.document()->notices), notice) << "the crash is told once per run";
    // The fake engine keeps one entry per applying, so the list proves both the count and the
    // order: true from the first, false from the second.
    EXPECT_EQ(r.rig.engine->auto_monitoring, (std::vector<bool>{ true, false }));
}

TEST(FrameLogicSteps, TheCrashNoticeOutlivesTheEmptyStartTheReopenedTabsReplace) {
    AppRig r;
    const auto song = r.project_file("Song");
    r.adjust = [&](AppStart& start) {
        // Here the callback owns its state: the mutable lambda changes its own captured optional,
        // and gives the name to the first caller only.
        start.last_crash = [crashed = std::optional<std::string>("Big Synth")]() mutable {
            return std::exchange(crashed, std::nullopt);
        };
        start.prefs.tabs = { song };
    };
    App app = r.make();
    QuietToolkit toolkit;
    // The first frame's logic: the settings, then the last run's tabs.
    app.apply_settings_if_due(toolkit);
    // The order matters: the settings put the notice into the empty start document, and this call
    // then replaces that document with the reopened Song. The notice has to move across, or it
    // would vanish with the document it was written to.
    app.tab_logic();
    // One tab, not two: the reopened project takes the place of the empty start instead of joining
    // it.
    ASSERT_EQ(app.tab_count(), 1u);
    ASSERT_EQ(app.document()->path, song);
    EXPECT_EQ(notice_texts(app.document()->notices), std::vector<std::string>{
        "Big Synth crashed Orvella while loading: it is ignored while the plugin sandbox is off" });
}

TEST(FrameLogicSteps, TheActiveDocumentHoldsTheStreamsInputChannels) {
    struct Case {
        const char* what;
        std::optional<StreamInfo> stream;
        std::uint32_t inputs;
    };
    // The rows run in order on one App, each changing what the previous one left. The third number
    // of a StreamInfo is the one expected: { 96000, 128, 8, 2 } gives 8. A missing stream counts
    // as 0, and the last row shows that the count recovers from that.
    const Case cases[] = {
        { "a stereo card", StreamInfo{ 48000, 256, 2, 2 }, 2 },
        { "an eight-input card", StreamInfo{ 96000, 128, 8, 2 }, 8 },
        { "an output-only card", StreamInfo{ 44100, 512, 0, 2 }, 0 },
        { "no stream", std::nullopt, 0 },
        { "the stream back", StreamInfo{ 48000, 256, 4, 2 }, 4 },
    };
    AppRig r;
    App app = r.make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the fake device changes between frames; the document must pick the new count up
        // from tab_logic alone.
        r.audio->running = c.stream;
        app.tab_logic();
        EXPECT_EQ(app.document()->input_channels, c.inputs);
    }
}

/** The pane shown in the tab group that holds `pane`'s tile. */
std::optional<Pane> shown_beside(const LayoutTree& tree, Pane pane) {
    // Works in two passes: the first finds the id of the tile holding the pane, the second the tab
    // group with that id among its children, whose active child is then looked up. The result is
    // nullopt when the pane has no tile, is in no group, or the active child is not a pane.
    std::optional<TileId> own;
    for (const auto& [id, tile] : tree.tiles)
        if (const auto* held = std::get_if<Pane>(&tile); held != nullptr && *held == pane)
            own = id;
    for (const auto& [id, tile] : tree.tiles) {
        const auto* tabs = std::get_if<TabsTile>(&tile);
        // The test of own has to stand before the search, which dereferences it.
        if (tabs == nullptr || !own || std::find(tabs->children.begin(), tabs->children.end(), *own) == tabs->children.end())
            continue;
        // The active child is only an id, so its content is looked up among the tiles.
        for (const auto& [child, content] : tree.tiles)
            if (child == tabs->active)
                if (const auto* held = std::get_if<Pane>(&content))
                    return *held;
    }
    return std::nullopt;
}

TEST(FrameLogicSteps, WithTheMixerInItsOwnWindowTheSelectedTrackBringsItsEditorForward) {
    AppRig r;
    App app = r.make();
    std::uint64_t keys = 0, guitar = 0, bus = 0;
    app.document()->history.edit("Tracks", std::nullopt, [&](Project& p) {
        keys = p.add_track("Keys");
        guitar = p.add_track("Guitar");
        bus = p.add_track("Bus");
        // The project holds its tracks shared, so a track is written to through make_mut.
        for (auto& shared : p.tracks) {
            Track& t = shared.make_mut();
            // Only Keys gets an instrument. That insert is what makes its selection bring the
            // PianoRoll forward where Guitar, with its eq, brings the Rack.
            const std::string effect = t.id == keys ? "synth" : "eq";
            t.inserts.push_back(Insert{ .id = p.next_id++, .effect = effect, .bypass = false, .params = {} });
            if (t.id == bus)
                t.kind = TrackKind::Bus;
        }
    });
    // The condition for the rows below: with the Mixer still in the layout, selecting a track
    // leaves the tabs alone, as the end of this test checks.
    app.detach_pane(Pane::Mixer);
    struct Step {
        const char* what;
        std::vector<std::uint64_t> selected;
        std::optional<Pane> brought_before; // the user's own choice of tab
        Pane shown;
    };
    // The rows build on each other, since what counts is a change from the selection of the frame
    // before. Row three repeats { guitar, keys }, so the Rack the user chose stays. Row four
    // selects nothing and leaves it there. Row five selects keys again, and because the selection
    // was empty in between it counts as new and brings the PianoRoll.
    const Step steps[] = {
        { "an audio track", { guitar }, std::nullopt, Pane::Rack },
        { "the newest selected plays an instrument", { guitar, keys }, std::nullopt, Pane::PianoRoll },
        { "an unchanged selection leaves the user's tab", { guitar, keys }, Pane::Rack, Pane::Rack },
        { "nothing selected", {}, std::nullopt, Pane::Rack },
        { "the same track after an empty selection is new", { keys }, std::nullopt, Pane::PianoRoll },
        { "a bus is no audio track", { bus }, Pane::Rack, Pane::Rack },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The user's choice of tab comes before the new selection and the frame, so a frame that
        // overrode it wrongly would show here.
        if (step.brought_before)
            reveal_pane_tile(app.layout(), *step.brought_before);
        app.document()->selected_tracks = step.selected;
        app.tab_logic();
        EXPECT_EQ(shown_beside(app.layout(), Pane::Rack), step.shown);
    }

    // The last row left the bus selected, so selecting keys is a real change; the Rack stays only
    // because the PianoRoll is hidden.
    app.toggle_pane(Pane::PianoRoll); // hidden in the layout: not brought forward
    app.document()->selected_tracks = { keys };
    app.tab_logic();
    EXPECT_EQ(shown_beside(app.layout(), Pane::Rack), Pane::Rack);

    // The counterpart on an App of its own, where the Mixer is still docked: a newly selected
    // track brings no editor forward and the Mixer stays the shown tab.
    AppRig docked;
    App in_layout = docked.make();
    in_layout.document()->history.edit("Track", std::nullopt, [&](Project& p) { guitar = p.add_track("Guitar"); });
    in_layout.document()->selected_tracks = { guitar };
    in_layout.tab_logic();
    EXPECT_EQ(shown_beside(in_layout.layout(), Pane::Rack), Pane::Mixer) << "the Mixer's strip follows already";
}

// `read` is the caller's place in the queue and moves past what was read, so a second call with
// the same variable gives only the words written since.
std::vector<std::uint64_t> words_since(const midi::SharedMidiQueue& queue, std::uint64_t& read) {
    std::vector<std::uint64_t> out;
    queue->read_from(read, [&](std::uint64_t word) { out.push_back(word); });
    return out;
}

TEST(FrameLogicSteps, LiveMidiInputsConnectWithTheSettingsFollowThePortsAndTheActiveEngine) {
    AppRig r;
    auto sources = std::make_shared<test::ScriptedSources>();
    // The sources also offer the application's own output, which the probe's inputs leave out; it
    // must not turn up among the connected inputs.
    sources->ports = { "Keys:MIDI 1 20:0", "Pads:MIDI 1 24:0", "Orvella:Orvella output 129:0" };
    auto probe = std::make_shared<test::ScriptedProbe>();
    probe->inputs = { "Keys:MIDI 1 20:0", "Pads:MIDI 1 24:0" };
    // The App's clock reads this shared value, so time stands still until the test moves it.
    auto now = std::make_shared<FrameClock::time_point>(5000h);
    std::ofstream(r.dir.path() / "seq") << "";
    r.adjust = [&](AppStart& start) {
        start.midi_inputs = midi::MidiSystem{ r.dir.path() / "seq", std::make_shared<test::ScriptedInputLayer>(sources) };
        // Pads is present but switched off by its full port name, which is why only Keys is
        // expected to connect.
        start.prefs.midi_disabled = { "Pads:MIDI 1 24:0" };
        start.device_probe = probe;
        start.clock = [now] { return *now; };
    };
    App app = r.make();
    QuietToolkit toolkit;
    // A frame on its own opens no input; this has to run before the settings apply, or the check
    // below would prove nothing.
    app.tab_logic();
    EXPECT_TRUE(app.midi_input_names().empty()) << "the inputs connect when the settings apply";
    app.apply_settings_if_due(toolkit);
    EXPECT_EQ(app.midi_input_names(), std::vector<std::string>{ "Keys:MIDI 1 20:0" });

    // Reading starts at the words already written, so nothing from the set-up is counted.
    std::uint64_t read = r.rig.engine->capture->written();
    // The position is stamped into each captured word; a value other than 0 shows that it really
    // comes from this engine's playhead.
    r.rig.engine->playhead->position = 48000;
    sources->play("Keys:MIDI 1 20:0", { 0x90, 60, 100 });
    // A MIDI timing clock message: it must leave no word, so the list below holds the note alone.
    sources->play("Keys:MIDI 1 20:0", { 0xF8 });
    // A word carries the position above its low 24 bits and the message within them, the status
    // byte lowest. Note 60 (0x3C) at velocity 100 (0x64) with status 0x90 gives 0x643C90 below the
    // position 48000.
    EXPECT_EQ(words_since(r.rig.engine->capture, read),
              std::vector<std::uint64_t>{ 48000ull << 24 | 100u << 16 | 60u << 8 | 0x90 });

    // The count of clients opened so far. The clock then moves two seconds, and the frame after it
    // must not open another while the ports are the same.
    const int clients = sources->clients;
    *now += 2s;
    app.tab_logic();
    EXPECT_EQ(sources->clients, clients) << "unchanged ports keep their connections";
    // A new port has to go on both lists, the sources' and the probe's, as a real device would
    // appear to both.
    sources->ports.push_back("Wind:In 28:0");
    probe->inputs.push_back("Wind:In 28:0");
    *now += 2s;
    app.tab_logic();
    EXPECT_EQ(app.midi_input_names(), (std::vector<std::string>{ "Keys:MIDI 1 20:0", "Wind:In 28:0" }));
    // Had the connections from before stayed open beside the new ones, Keys would be listed twice.
    EXPECT_EQ(sources->listened(), (std::vector<std::string>{ "Keys:MIDI 1 20:0", "Wind:In 28:0" }))
        << "the old connections closed";

    // A new tab's engine takes the messages from then on.
    auto other = std::make_shared<test::FakeEngineState>();
    // The added tab becomes the active one, and its engine is a separate fake with a queue of its
    // own, so the two can be told apart.
    app.add_tab(test::with_engine(r.untitled(), other));
    std::uint64_t other_read = 0;
    // A two-byte message leaves the third byte 0, and this engine's playhead stands at 0: the word
    // is 5 << 8 | 0xC0, that is 0x05C0.
    sources->play("Wind:In 28:0", { 0xC0, 5 });
    EXPECT_EQ(words_since(other->capture, other_read), std::vector<std::uint64_t>{ 5u << 8 | 0xC0 });
    // Read on from the old place: the first engine got nothing after its one note.
    EXPECT_TRUE(words_since(r.rig.engine->capture, read).empty());
}

// Puts both outcomes into one string to compare. A success is dumped as JSON, so a text answer
// keeps its quotes ("ok" is expected as "\"ok\""), while a failure is prefixed with "error: ".
std::string answer_text(const ToolResult<json>& answer) {
    return answer.ok() ? answer->dump() : "error: " + answer.error();
}

TEST(FrameLogicSteps, RunActionFindsActionsByTheirLabelsAndListActionsNamesThemAll) {
    AppRig r;
    const auto file = r.project_file("Song");
    App app = r.make(r.opened(file));
    // Makes the document unsaved, so that the first row's Save has something to do and `saved` can
    // tell that it ran.
    test::touch(*app.document());
    struct Case {
        const char* what;
        json args;
        std::string answer;
        bool saved;
        std::vector<std::string> dialogs;
    };
    // The rows share one App, so saved and dialogs add up: the dialog opened by row two stays
    // listed in the rows after it, which shows that those open no other. Capitals are ignored but
    // a missing ellipsis is not, so "Save as" finds nothing. An absent name and the number 3 both
    // count as the empty name, hence the two spaces in the refusal.
    const Case cases[] = {
        { "a label with a trailing ellipsis", { { "name", "Save…" } }, "\"ok\"", true, {} },
        { "capitals", { { "name", "SAVE AS…" } }, "\"ok\"", true, { "save-project:Song" } },
        { "a label that needs its ellipsis", { { "name", "Save as" } },
          "error: no action Save as (see list_actions)", true, { "save-project:Song" } },
        { "no name", json::object(), "error: no action  (see list_actions)", true, { "save-project:Song" } },
        { "a name that is no string counts as none", { { "name", 3 } }, "error: no action  (see list_actions)", true,
          { "save-project:Song" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answer_text(test::answered_at_once(app.answer_tool_call("run_action", c.args))),
                  c.answer);
        EXPECT_EQ(!app.document()->unsaved(), c.saved);
        EXPECT_EQ(r.dialogs->opened, c.dialogs);
    }

    const auto listed =
        test::answered_at_once(app.answer_tool_call("list_actions", json::object()));
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), all_actions().size());
    // One entry stands for the shape of them all, a name and its menu. It is picked by position,
    // so an action added before it moves it.
    EXPECT_EQ((*listed)[1], (json{ { "name", "Open project…" }, { "menu", "File" } }));
    EXPECT_EQ(
        answer_text(test::answered_at_once(app.answer_tool_call("no_such_tool", json::object()))),
        "error: unknown tool no_such_tool");
}

/** The track Gtr (id 2) holding the clip 21, one second of a file that is
    nowhere; ids from 100 on are free. */
Project project_with_a_take(std::string name) {
    Project p = Project::create(std::move(name), 48000);
    // The key 1 is what the clip's source field refers to; the two have to agree.
    p.sources[1] = Source{ FilePath("/nowhere/take.wav"), 1, 48000, 480000 };
    Track t;
    t.id = 2;
    t.name = "Gtr";
    t.clips = { Clip{ .id = 21, .source = 1, .name = "take", .start = 0, .offset = 0, .length = 48000 } };
    p.tracks.emplace_back(std::move(t));
    p.next_id = 100;
    return p;
}

// Assistants read the answers whatever language the window speaks: with
// French active, every refusal a tool gives or passes on stays English.
TEST(FrameLogicSteps, ToolAnswersStayEnglishWithTheInterfaceInFrench) {
    AppRig r;
    // A NaN cannot be typed in as a value, so it is put straight into the insert; save_preset on
    // insert 7 then has to refuse it by the parameter's name.
    Project p = project_with_a_take("Song");
    // As a plug-in that misbehaves could leave it.
    p.track_mut(2)->inserts.push_back(Insert{ .id = 7, .effect = "eq", .params = { { "b2_gain", std::nanf("") } } });
    // A track without clips, for the process_clips row that must find nothing to work on.
    Track empty;
    empty.id = 3;
    empty.name = "Empty";
    p.tracks.emplace_back(std::move(empty));
    App app = r.make(Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
    const std::filesystem::path no_notes = r.dir.path() / "silent.mid";
    {
        // A well-formed MIDI file whose only track has no notes, so the import gets past reading
        // it and is refused for its content.
        const std::vector<midi::MidiFileTrack> silent = { { "Silent", {}, {} } };
        const auto bytes = midi::export_midi_file(silent, 120.0);
        ASSERT_TRUE(bytes);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the import reads it.
        std::ofstream(no_notes, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    // Declared before the language changes, so that its destructor also runs when an ASSERT leaves
    // the test early and later tests do not start in French.
    editors::testing::EnglishAfter restore;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));

    struct Case {
        const char* tool;
        json args;
        const char* answer;
    };
    const Case cases[] = {
        { "run_action", { { "name", "Nope" } }, "error: no action Nope (see list_actions)" },
        { "show", { { "tracks", { "master" } } }, "error: the master has no clips" },
        { "show", { { "tracks", { { { "clip", 21 } } } } }, "error: a track is needed here, not a clip" },
        { "consolidate", { { "track", "Gtr" }, { "start", 1.0 }, { "end", 0.5 } }, "error: nothing to consolidate" },
        { "process_clips", { { "track", "Empty" }, { "process", "reverse" } }, "error: select audio clips to process" },
        { "import_midi_file", { { "path", no_notes.string() } }, "error: the file has no notes" },
        { "export_midi_file", { { "path", (r.dir.path() / "out.mid").string() } },
          "error: there are no MIDI notes to export" },
        { "save_preset", { { "track", "Gtr" }, { "insert", 7 }, { "name", "Mine" } },
          "error: the value of b2_gain is not a finite number" },
    };
    // While a render the window started runs (a tool's own render is
    // waited for before it answers), the render tools are refused.
    const Case while_rendering[] = {
        { "consolidate", { { "track", "Gtr" }, { "start", 0.0 }, { "end", 0.5 } },
          "error: wait for the current render to finish" },
        { "process_clips", { { "track", "Gtr" }, { "process", "reverse" } },
          "error: wait for the current render to finish" },
    };
    // The refusals of the first table are asked for with no render running. The second table needs
    // one, so it comes last and its render is started just before its rows.
    for (const auto& table : { std::span<const Case>(cases), std::span<const Case>(while_rendering) }) {
        if (table.data() == while_rendering) {
            // Track 2 from frame 0 to 24000, half a second at 48000. It is started on the document
            // directly, not by a tool, and nothing in this loop polls the document, so it is still
            // the current render when both rows ask.
            ASSERT_TRUE(consolidate_clips(*app.document(), { ConsolidateItem{ 2, 0, 24000 } }));
        }
        for (const Case& c : table) {
            SCOPED_TRACE(c.tool + (" " + c.args.dump()));
            // As read from an assistant's text: whole numbers not below 0 are unsigned.
            EXPECT_EQ(answer_text(test::answered_at_once(
                          app.answer_tool_call(c.tool, json::parse(c.args.dump())))),
                      c.answer);
        }
    }
}

// A call whose answer waits on its project's media is kept while the window
// goes on; when that project goes first, the call is answered that it went,
// rather than left for its connection to give up on.
TEST(FrameLogicSteps, ACallWaitingOnAProjectThatGoesIsToldSo) {
    AppRig r;
    // Moves the configuration into the test's own folder. It has to be set before the port starts,
    // because the token the bridge reads is looked for under this folder.
    const test::ScopedEnv config("XDG_CONFIG_HOME", (r.dir.path() / "config").string());
    const auto take = test::write_tone(r.dir.path() / "in" / "take.wav", 1, 48000, 4800);
    App app = r.make();
    // Port 0 asks the system for a free one, so tests can run side by side; the number it got is
    // read back for the bridge.
    ASSERT_TRUE(app.restart_control_port(0).ok());
    WindowBridge bridge(app.control_port()->port(),
                        r.dir.path() / "config" / "orvella" / "control-token");
    // The call blocks until the window answers, and the window's frames run on this thread, so it
    // needs a thread of its own.
    auto answer = std::async(std::launch::async, [&] {
        return bridge.call("import_audio", { { "paths", { take.string() } } });
    });
    // Takes calls in from the port until one is waiting, for at most 2000 times 5 ms. Unlike
    // tool_frame it runs no loads, and that is what keeps the import waiting.
    for (int i = 0; i < 2000 && app.waiting_tool_calls() == 0; ++i) {
        app.answer_tool_calls();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(app.waiting_tool_calls(), 1u) << "its file still loads: the call waits";
    // With the media still not loaded, this must neither answer the call nor drop it; the wait of
    // 0 ms below asks the client's side the same without blocking.
    app.answer_waiting_tool_calls();
    EXPECT_EQ(app.waiting_tool_calls(), 1u);
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    // The project the call belongs to goes while the call waits. The next look at the waiting
    // calls has to notice that and must not apply the import to the new project.
    app.set_document(r.untitled());
    app.answer_waiting_tool_calls();
    EXPECT_EQ(app.waiting_tool_calls(), 0u);
    EXPECT_EQ(answer_text(answer.get()),
              "error: the project was closed before the call was answered");
    EXPECT_TRUE(app.document()->project().tracks.empty())
        << "nothing went into the project that took its place";
}

/** One frame's part of the tool calls, with every waiting load run. */
void tool_frame(AppRig& r, App& app) {
    // The order is that of a frame: new calls come in, their loads finish, cancellations are
    // heard, and only then does the poll let a finished job land. With the cancellations after the
    // poll, a job given up in time would still land. The waiting calls come last, so they see what
    // the poll has just done.
    app.answer_tool_calls();
    r.rig.load_all();
    app.take_tool_cancellations();
    if (app.document())
        app.document()->poll();
    app.answer_waiting_tool_calls();
}

/** A plain call through `bridge`, the App's frames run until it is answered. */
ToolResult<json> call_with_frames(AppRig& r, App& app, WindowBridge& bridge, std::string_view name, json args) {
    // The bridge is held by reference and the name is only a view; both outlast the thread because
    // this function returns only after the answer is there.
    auto answer = std::async(std::launch::async, [&bridge, name, args = std::move(args)] { return bridge.call(name, args); });
    while (answer.wait_for(0ms) != std::future_status::ready) {
        tool_frame(r, app);
        std::this_thread::sleep_for(5ms);
    }
    return answer.get();
}

/** Frames until `call` is answered; none when 20 s of frames pass first. */
std::optional<ToolResult<json>> frames_until_answered(AppRig& r, App& app, McpPendingCall& call) {
    for (int i = 0; i < 4000; ++i) {
        tool_frame(r, app);
        if (auto outcome = call.poll())
            return outcome;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

// An assistant's export in the window told its relay nothing before it
// ended, every other call on the relay waited behind it, and a cancellation
// was never heard: the file was written all the same. Through the port the
// call now tells its job's progress, the relay answers other calls on a
// connection of their own meanwhile, and a cancellation stops the job as
// the Export window's Cancel does. A call that waits on anything else shows
// in the notices that it runs.
TEST(FrameLogicSteps, AnExportThroughThePortToldCancelledAndPassedBy) {
    AppRig r;
    const test::ScopedEnv config("XDG_CONFIG_HOME", (r.dir.path() / "config").string());
    // Long, and through a reverb: the render lasts well past the frames
    // the cancellation takes.
    const auto take = test::write_tone(r.dir.path() / "in" / "long.wav", 1, 48000, 48000 * 300);
    App app = r.make();
    ASSERT_TRUE(app.restart_control_port(0).ok());
    WindowBridge bridge(app.control_port()->port(), r.dir.path() / "config" / "orvella" / "control-token");

    McpCallStart started = bridge.start("import_audio", { { "paths", { take.string() } } }, false);
    // A start can also end in something other than a pending call, and std::get would then throw,
    // so the kind is checked first.
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<McpPendingCall>>(started));
    auto import = std::move(std::get<std::unique_ptr<McpPendingCall>>(started));
    // Calls are taken in but no load is run, so the import stays waiting long enough for its line
    // to be checked.
    for (int i = 0; i < 2000 && app.waiting_tool_calls() == 0; ++i) {
        app.answer_tool_calls();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(app.waiting_tool_calls(), 1u) << "its file still loads";
    EXPECT_EQ(app.assistant_work_line(), "An assistant's import_audio is running…");
    EXPECT_FALSE(import->waits_for_job()) << "media are no job";
    const auto imported = frames_until_answered(r, app, *import);
    // Two layers are checked: the optional is empty when the time ran out, and the result inside
    // it can still be an error.
    ASSERT_TRUE(imported && *imported) << (imported ? imported->error() : "no answer");
    EXPECT_EQ(app.assistant_work_line(), std::nullopt);
    // The imported track is found by the file's name without its extension: long.wav gives "long".
    ASSERT_TRUE(call_with_frames(r, app, bridge, "add_insert", { { "track", "long" }, { "effect", "reverb" } }));

    const std::filesystem::path mix = r.dir.path() / "out" / "mix.wav";
    // The last argument is true here and for the consolidation further down, the two calls that
    // run a render job; the import and the analysis pass false.
    started = bridge.start("export_mix", { { "path", mix.string() } }, true);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<McpPendingCall>>(started));
    auto exporting = std::move(std::get<std::unique_ptr<McpPendingCall>>(started));
    // Whole frames are needed here: the document's poll drives the export, and the client hears of
    // the job only through its own connection.
    for (int i = 0; i < 4000 && !exporting->waits_for_job(); ++i) {
        tool_frame(r, app);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(exporting->waits_for_job()) << "the window told the job's progress";
    const auto progress = exporting->progress();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->text, "Rendering mix.wav");
    EXPECT_EQ(app.assistant_work_line(), std::nullopt) << "the Export window shows a job";

    // An analysis waits for the render to end, and shows that it runs; it
    // is no job, so its cancellation only drops its answer.
    started = bridge.start("analyze_audio", { { "track", "master" } }, false);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<McpPendingCall>>(started));
    auto analysis = std::move(std::get<std::unique_ptr<McpPendingCall>>(started));
    // Two, because the export is itself still a waiting call and the analysis joins it.
    for (int i = 0; i < 2000 && app.waiting_tool_calls() < 2; ++i) {
        tool_frame(r, app);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(app.waiting_tool_calls(), 2u);
    EXPECT_EQ(app.assistant_work_line(), "An assistant's analyze_audio is running…");
    analysis->cancel();
    const auto analysed = frames_until_answered(r, app, *analysis);
    ASSERT_TRUE(analysed);
    EXPECT_EQ(answer_text(*analysed), "error: cancelled");
    EXPECT_EQ(app.assistant_work_line(), std::nullopt);
    EXPECT_TRUE(app.document()->export_job) << "the export is not the analysis's to stop";

    // Another call while it runs goes through a connection of its own.
    EXPECT_TRUE(call_with_frames(r, app, bridge, "inspect_project", json::object()));
    EXPECT_TRUE(app.document()->export_job) << "answered while the export ran";
    // No answer has come for the export yet, so the inspection overtook it and did not end it.
    EXPECT_FALSE(exporting->poll());

    exporting->cancel();
    const auto ended = frames_until_answered(r, app, *exporting);
    ASSERT_TRUE(ended);
    EXPECT_EQ(answer_text(*ended), "error: cancelled");
    EXPECT_FALSE(app.document()->export_job);
    EXPECT_EQ(app.document()->notices.back().text, "Export cancelled");
    // A render stopped halfway must leave no file that could be taken for a finished mix.
    EXPECT_FALSE(std::filesystem::exists(mix)) << "nothing under the name";
}

// A client's cancellation that reached the window after its consolidation's
// render had ended was looked at only after the frame had placed the clip:
// the client that gave up was answered as done, and the clip, its undo step
// and its file stayed. The frame now stops the job before it lands; one
// that had landed when the cancellation came is kept and answered as done.
TEST(FrameLogicSteps, AConsolidationCancelledBeforeTheFramePlacesItLeavesNothing) {
    struct Case {
        const char* name;
        bool landed_first;
    };
    // Each case gets a rig and an App of its own, so nothing placed in one can be counted in the
    // other.
    for (const Case& c : { Case{ "its render ended, not yet placed", false }, Case{ "already placed", true } }) {
        SCOPED_TRACE(c.name);
        AppRig r;
        const test::ScopedEnv config("XDG_CONFIG_HOME", (r.dir.path() / "config").string());
        const auto take = test::write_tone(r.dir.path() / "in" / "take.wav", 1, 48000, 48000 * 4);
        App app = r.make();
        ASSERT_TRUE(app.restart_control_port(0).ok());
        WindowBridge bridge(app.control_port()->port(), r.dir.path() / "config" / "orvella" / "control-token");
        ASSERT_TRUE(call_with_frames(r, app, bridge, "import_audio", { { "paths", { take.string() } } }));
        Document& d = *app.document();
        const std::uint64_t track = d.project().tracks.front()->id;
        // Counted after the import, so the checks below see only what the consolidation adds.
        const std::size_t steps = d.history.undo_stack.size();

        McpCallStart started =
            bridge.start("consolidate", { { "track", track }, { "start", 0.0 }, { "end", 4.0 } }, true);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<McpPendingCall>>(started));
        auto consolidating = std::move(std::get<std::unique_ptr<McpPendingCall>>(started));
        // The call is only taken in here; the document is not polled, so its render has not
        // started when the loop ends.
        for (int i = 0; i < 4000 && app.waiting_tool_calls() == 0; ++i) {
            app.answer_tool_calls();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(app.waiting_tool_calls(), 1u);
        // One poll starts the render; no frame runs until it has ended.
        d.poll();
        ASSERT_TRUE(d.export_job && d.export_job->running);
        // The path and the result are taken out now, because the document drops the job once it
        // has landed or been stopped, and both are needed after that.
        const std::filesystem::path made = d.export_job->running->path;
        const auto result = d.export_job->running->result;
        // Waits for the rendering thread without polling the document: the render ends but its
        // clip stays unplaced, the moment this test is about. The acquire makes what that thread
        // wrote before setting the flag visible here.
        while (!result->done.load(std::memory_order_acquire))
            std::this_thread::sleep_for(1ms);
        // A second poll places the clip, so the cancellation below comes too late for this case.
        if (c.landed_first)
            d.poll();
        consolidating->cancel();
        // The cancellation travels through the port on other threads. Without this wait the frame
        // could run before it arrived and place the clip rightly, and the test would fail by
        // chance.
        while (app.cancelled_tool_calls() == 0)
            std::this_thread::sleep_for(1ms);

        // The App's own frame has to come first. The helper on the next line hears cancellations
        // before it polls, so starting with it would test the helper's order instead of the App's.
        app.tab_logic();
        const auto answered = frames_until_answered(r, app, *consolidating);
        ASSERT_TRUE(answered);
        EXPECT_FALSE(d.export_job);
        if (c.landed_first) {
            ASSERT_TRUE(*answered) << answered->error();
            EXPECT_EQ((**answered)["name"], "take (consolidated)");
            // Exactly one step more than after the import: the clip that had landed is kept and
            // can be undone.
            EXPECT_EQ(d.history.undo_stack.size(), steps + 1);
            EXPECT_TRUE(std::filesystem::exists(made));
        } else {
            EXPECT_EQ(answer_text(*answered), "error: cancelled");
            EXPECT_EQ(d.history.undo_stack.size(), steps) << "no undo step";
            // The one clip is the imported one.
            EXPECT_EQ(d.project().tracks.front()->clips.size(), 1u) << "no clip placed";
            EXPECT_FALSE(std::filesystem::exists(made)) << "no file in the project's folder";
        }
    }
}

TEST(FrameLogicSteps, ShowSelectsTracksClipsAndARangeOrClearsIt) {
    AppRig r;
    App app = r.make(Document::create(project_with_a_take("Show"), std::nullopt, r.folders(), false, r.rig.env()));
    Document& d = *app.document();
    TimelineView& view = app.view().timeline;

    // A valid clip stands beside the refused track, so the check below shows that the refusal
    // comes before any part of the call is applied.
    EXPECT_EQ(answer_text(test::answered_at_once(app.answer_tool_call(
                  "show", { { "tracks", json::array({ "master" }) }, { "clips", { 21 } } }))),
              "error: the master has no clips");
    EXPECT_TRUE(view.selected_clips.empty()) << "an error changes nothing";

    struct Step {
        const char* what;
        const char* args;
        std::vector<std::uint64_t> tracks;
        std::vector<std::uint64_t> clips;
        std::optional<TimeRange> range;
    };
    // The rows share one view. A call without tracks keeps the tracks selected before, so 2 stays
    // from the first row on, while clips and range are replaced each time and become empty when
    // not given. At 48000 frames a second, 0.5 and 1.25 give 24000 and 60000. Ids of no clip, such
    // as 999 and -1, are dropped without an error, and an end before the start or a negative start
    // gives no range.
    const Step steps[] = {
        { "seconds to frames", R"({"tracks": [2], "clips": [21, 999, -1], "start": 0.5, "end": 1.25})", { 2 },
          { 21 }, TimeRange{ { 2 }, 24000, 60000 } },
        { "end before start", R"({"tracks": ["Gtr"], "start": 1.0, "end": 0.5})", { 2 }, {}, std::nullopt },
        { "samples", R"({"start": {"samples": 100}, "end": {"samples": 4410}})", { 2 }, {}, TimeRange{ {}, 100, 4410 } },
        { "negative seconds", R"({"clips": [21], "start": -1.0, "end": 2.0})", { 2 }, { 21 }, std::nullopt },
        { "unknown clips only", R"({"clips": [999]})", { 2 }, {}, std::nullopt },
        // Members that are no ids are left out.
        { "a clip id as a text", R"({"clips": [21, "21"]})", { 2 }, { 21 }, std::nullopt },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Put back before each row as a marker: whatever the call leaves there, it must not be
        // this pair.
        view.saved_zoom = std::pair{ 1.0, 2.0 };
        EXPECT_EQ(answer_text(
                      test::answered_at_once(app.answer_tool_call("show", json::parse(step.args)))),
                  "\"shown\"");
        EXPECT_EQ(d.selected_tracks, step.tracks);
        EXPECT_EQ(view.selected_clips, step.clips);
        EXPECT_EQ(view.range, step.range);
        EXPECT_NE(view.saved_zoom, (std::optional<std::pair<double, double>>{ std::pair{ 1.0, 2.0 } }))
            << "the zoom before is forgotten";
    }
}

TEST(FrameLogicSteps, TheEightNewestCallsAreRemembered) {
    AppRig r;
    App app = r.make();
    // Ten calls to tools that do not exist: refused calls are remembered too. The list runs from
    // the newest back, so tool0 and tool1 have dropped out.
    for (int i = 0; i < 10; ++i)
        (void)app.answer_tool_call("tool" + std::to_string(i), json::object());
    std::vector<std::string> tools;
    for (const auto& call : app.recent_tool_calls())
        tools.push_back(call.tool);
    EXPECT_EQ(tools, (std::vector<std::string>{ "tool9", "tool8", "tool7", "tool6", "tool5", "tool4", "tool3", "tool2" }));
}

} // namespace
} // namespace orvella::ui
