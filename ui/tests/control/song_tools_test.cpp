// The assistant's song tools through the dispatcher: the transport on a
// recording engine and on a real one without a stream, the sections between
// markers in seconds and bars, marker edits, and the whole tempo map.
#include "support/document_fixture.hpp"

#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/ui/control/song_tools.hpp"
#include "orvella/ui/control/tool_catalogue.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

namespace orvella::ui {
namespace {

using test::Rig;

// Drives the transport, section, marker and tempo map tools as JSON calls and checks each against
// up to three things: the answer's text, the commands the recording engine took and the undo steps
// left in the history. The fixture's tests hold one document for their whole run, so table rows
// build on the rows before them unless a row ends with an undo. Tests outside the fixture build
// their own project or document, two of them on a real engine. Helpers turn seconds into samples
// at this rate, so 1.5 s becomes 72000, and it has to match the 48000 the projects are created
// with.
constexpr std::uint64_t k_rate = 48000;

// The rig is declared before the document because the document is built from `rig.env()`: members
// are initialised in declaration order and destroyed in reverse, so the rig also outlives it.
// Edits made by the helpers go through the same history as the tools' own edits and count as
// steps.
struct SongToolsFixture : ::testing::Test {
    Rig rig;
    Document document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{},
                                         false, rig.env());

    /** In the window, a stream runs unless `silent`. */
    ToolResult<json> call(std::string_view name, const json& args, bool in_window = false,
                          bool silent = false) {
        // A fresh context is built for each call, so nothing but the document and the rig carries
        // over from one call to the next. `silent` matters only together with `in_window`: a
        // headless call has no stream either way.
        ToolContext context{ document, in_window, {} };
        context.wait.poll = [](Document&) {};
        context.stream_running = in_window && !silent;
        return dispatch_tool(context, name, args);
    }
    /** The answer's compact text, or the error text after "error: ". */
    std::string text(std::string_view name, const char* args, bool in_window = false,
                     bool silent = false) {
        // The arguments must be valid JSON, as the parse throws otherwise. The compact dump writes
        // object keys in alphabetical order and floats with a decimal part, which is why expected
        // texts read `heard`, `playing`, `position` and `0.0` rather than `0`.
        const auto answer = call(name, json::parse(args), in_window, silent);
        return answer ? answer->dump() : "error: " + answer.error();
    }
    // Tests compare this count before and after a call to tell an edit from a call that changed
    // nothing.
    std::size_t steps() const { return document.history.undo_stack.size(); }
    // Needs at least one step, since `back()` on an empty stack is undefined; callers first assert
    // the step count or make a call that must leave one.
    const std::string& last_label() const { return document.history.undo_stack.back().label; }

    /** A MIDI clip of `seconds` from `start_seconds` on a new track. */
    void add_clip(double start_seconds, double seconds) {
        // The clip is added through the history, so it adds an undo step that tests counting steps
        // must include.
        document.history.edit("Clip", std::nullopt, [&](Project& p) {
            const auto track = p.add_track("Keys");
            Clip clip;
            clip.id = p.alloc_id();
            clip.start = static_cast<std::uint64_t>(start_seconds * k_rate);
            clip.length = static_cast<std::uint64_t>(seconds * k_rate);
            // The empty note list makes this a MIDI clip, and it must be present: the test that
            // adds a note later dereferences `notes` without a check.
            clip.notes = Shared<NoteList>{};
            p.track_mut(track)->clips.push_back(clip);
        });
    }
    std::uint64_t add_marker(double seconds, std::string name) {
        std::uint64_t id = 0;
        // The id leaves the lambda through the captured reference, so this relies on `edit`
        // running the lambda before it returns.
        document.history.edit("Marker", std::nullopt, [&](Project& p) {
            id = p.add_marker(static_cast<std::uint64_t>(seconds * k_rate));
            // The marker is looked up by id, not taken from the back of the list, because markers
            // stand in order of position: one added at 0 s after one at 30 s is not the last.
            for (Marker& m : p.markers)
                if (m.id == id)
                    m.name = name;
        });
        return id;
    }
};

// An empty error is how `run_song_tool` says that a name is not one of its own, and the dispatcher
// turns that into "unknown tool". A song tool must therefore give a text with each refusal, or its
// failure would read as an unknown name.
TEST_F(SongToolsFixture, EntryClaimsExactlyTheSongToolNames) {
    ToolContext context{ document, false, {} };
    context.wait.poll = [](Document&) {};
    for (const json& tool : song_tool_catalogue()) {
        const auto name = tool["name"].get<std::string>();
        SCOPED_TRACE(name);
        const auto answer = run_song_tool(context, name, json::object());
        // With no arguments a tool may answer, as `sections` does, or refuse with a text, as
        // `transport` does for its missing `action`; both show that the name was claimed.
        EXPECT_TRUE(answer || !answer.error().empty());
    }
    const Project before = document.project();
    // Names match exactly: a capital, a trailing space or an extra digit is enough to be turned
    // away, and so are names that the song tools do not own.
    for (const char* name :
         { "Transport", "transport ", "sections2", "inspect_project", "", "set_tempo" }) {
        SCOPED_TRACE(name);
        const auto answer = run_song_tool(context, name, json::parse(R"({"action": "play"})"));
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "");
    }
    // The command list is not cleared in this test, so this also covers the catalogue calls above:
    // with empty arguments none of them reached the engine.
    EXPECT_TRUE(rig.engine->commands.empty());
    EXPECT_TRUE(document.project() == before);
    EXPECT_EQ(text("Transport", "{}"), "error: unknown tool Transport");
}

TEST_F(SongToolsFixture, TransportRefusesBadActionsAndPositions) {
    struct Case {
        const char* args;
        const char* error;
    };
    // The rows also fix the order of the checks: the action, then `start`, then `end`, then the
    // two against each other. A place is a number of seconds or an object with `samples`, and both
    // are compared as places in the song: 3 s is sample 144000, so an end at sample 96000 comes
    // before it. An end equal to the start is refused too.
    const Case cases[] = {
        { R"({"action": "Play"})", "`action`: play, stop, locate, loop or loop_off" },
        { R"({})", "`action`: play, stop, locate, loop or loop_off" },
        { R"({"action": 1})", "`action`: play, stop, locate, loop or loop_off" },
        { R"({"action": "pause"})", "`action`: play, stop, locate, loop or loop_off" },
        { R"({"action": "locate"})", "`at` is needed" },
        // A position before the start counts as not given.
        { R"({"action": "locate", "at": -1})", "`at` is needed" },
        { R"({"action": "locate", "at": "2"})", "`at` is needed" },
        { R"({"action": "loop", "end": 2})", "`start` is needed" },
        { R"({"action": "loop", "start": 2})", "`end` is needed" },
        { R"({"action": "loop", "start": 2.0, "end": 2.0})", "`end` must come after `start`" },
        { R"({"action": "loop", "start": 3, "end": {"samples": 96000}})",
          "`end` must come after `start`" },
    };
    const Project before = document.project();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(text("transport", c.args), std::string("error: ") + c.error);
    }
    EXPECT_TRUE(rig.engine->commands.empty());
    EXPECT_TRUE(document.project() == before);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(SongToolsFixture, TransportPlaysStopsAndLocatesHeadless) {
    struct Case {
        const char* args;
        bool in_window;
        const char* answer;
        const char* command;
    };
    // The rows run in this order on one document: the locate still answers `playing` true because
    // of the play before it, and the stop keeps the position 1.5. `heard` follows the stream and
    // not the playback, so the stop in a window answers true while nothing plays. Positions round
    // to the millisecond: 100 samples are 0.00208 s, answered as 0.002.
    const Case cases[] = {
        { R"({"action": "play"})", false, R"({"heard":false,"playing":true,"position":0.0})",
          "Play" },
        { R"({"action": "locate", "at": 1.5})", false,
          R"({"heard":false,"playing":true,"position":1.5})", "Seek 72000" },
        { R"({"action": "stop"})", true, R"({"heard":true,"playing":false,"position":1.5})",
          "Stop" },
        { R"({"action": "locate", "at": {"samples": 100}})", false,
          R"({"heard":false,"playing":false,"position":0.002})", "Seek 100" },
        { R"({"action": "loop_off"})", false, R"({"heard":false,"playing":false,"position":0.002})",
          nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Cleared for each row, so that the comparison below sees this row's command alone.
        rig.engine->commands.clear();
        EXPECT_EQ(text("transport", c.args, c.in_window), c.answer);
        if (c.command) {
            EXPECT_EQ(rig.engine->commands, std::vector<std::string>{ c.command });
        } else {
            EXPECT_TRUE(rig.engine->commands.empty());
        }
    }
    // Neither play, stop nor locate is an edit; switching the loop off is.
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(), "Loop off");
    // The first `loop_off`, the last row of the table, set the flag and left the one step; this
    // repeat still succeeds but has nothing to change.
    EXPECT_TRUE(call("transport", json::parse(R"({"action": "loop_off"})")));
    EXPECT_EQ(steps(), 1u) << "a loop already off changes nothing";
}

// A window without an audio device answered that the song played and was
// heard, and stood "playing" at 0.0: play is refused with the bar's words,
// and nothing that is answered there is heard.
TEST_F(SongToolsFixture, AWindowWithoutAStreamRefusesPlayAndHearsNothing) {
    struct Case {
        const char* args;
        const char* answer;
        const char* command;
    };
    // The refused play must leave the transport stopped, which the locate after it shows by
    // answering `playing` false. The locate and the stop still reach the engine without a stream:
    // 4.5 s at 48000 is sample 216000.
    const Case cases[] = {
        { R"({"action": "play"})", "error: No audio device: choose one in Preferences \u203A Audio",
          nullptr },
        { R"({"action": "locate", "at": 4.5})", R"({"heard":false,"playing":false,"position":4.5})",
          "Seek 216000" },
        { R"({"action": "stop"})", R"({"heard":false,"playing":false,"position":4.5})", "Stop" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        rig.engine->commands.clear();
        EXPECT_EQ(text("transport", c.args, true, true), c.answer);
        if (c.command) {
            EXPECT_EQ(rig.engine->commands, std::vector<std::string>{ c.command });
        } else {
            EXPECT_TRUE(rig.engine->commands.empty()) << "nothing is sent to play";
        }
        EXPECT_FALSE(document.engine->playing_now());
    }
    // With the stream the same call plays, and is heard.
    EXPECT_EQ(text("transport", R"({"action": "play"})", true),
              R"({"heard":true,"playing":true,"position":4.5})");
    // The position 4.5 in the answer above comes from the locate in the table, so neither the stop
    // nor the play moved it.
    EXPECT_TRUE(document.engine->playing_now());
}

TEST_F(SongToolsFixture, LoopIsOneStepAndLoopOffKeepsTheRange) {
    // The start is given in samples and the end in seconds to show that the two forms mix: 96000
    // samples are 2.0 s, and 4.5 s are 216000 samples. Setting a loop also moves the playhead to
    // its start, hence the position 2.0 and the one seek, but it does not start playback.
    EXPECT_EQ(text("transport", R"({"action": "loop", "start": {"samples": 96000}, "end": 4.5})"),
              R"({"heard":false,"playing":false,"position":2.0})");
    EXPECT_EQ(rig.engine->commands, std::vector<std::string>{ "Seek 96000" });
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(), "Loop");
    EXPECT_EQ(document.project().loop_range, (SampleRange{ 96000, 216000 }));
    EXPECT_FALSE(document.project().loop_off);

    ASSERT_TRUE(call("transport", json::parse(R"({"action": "loop_off"})")));
    ASSERT_EQ(steps(), 2u);
    EXPECT_EQ(last_label(), "Loop off");
    // Switching off sets only the flag and leaves the range in the project.
    EXPECT_EQ(document.project().loop_range, (SampleRange{ 96000, 216000 }));
    EXPECT_TRUE(document.project().loop_off);

    ASSERT_TRUE(call("transport", json::parse(R"({"action": "loop", "start": 1, "end": 2})")));
    EXPECT_EQ(document.project().loop_range, (SampleRange{ 48000, 96000 }));
    // A new loop sets the range and clears the flag in the same step.
    EXPECT_FALSE(document.project().loop_off);
    // The same loop again changes nothing and leaves no step.
    ASSERT_TRUE(call("transport", json::parse(R"({"action": "loop", "start": 1, "end": 2})")));
    EXPECT_EQ(steps(), 3u);

    // One undo takes back the range and the flag together, which returns to the state after
    // `loop_off`: the first range, switched off.
    document.history.undo();
    EXPECT_EQ(document.project().loop_range, (SampleRange{ 96000, 216000 }));
    EXPECT_TRUE(document.project().loop_off);
}

TEST(SongTransport, RealEngineWithoutAStreamAnswersItsOwnFlag) {
    // Without a stream every command is dropped; the answer still gives
    // the transport as the engine remembers it.
    Document document =
        Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false);
    engine::Engine* engine = document.engine->handle();
    ASSERT_NE(engine, nullptr);
    // The context is headless, and so the play is accepted without a stream; in a window the same
    // call would be refused.
    ToolContext context{ document, false, {} };
    const char* answers[][2] = {
        { R"({"action": "play"})", R"({"heard":false,"playing":true,"position":0.0})" },
        { R"({"action": "locate", "at": 0.25})",
          R"({"heard":false,"playing":true,"position":0.25})" },
        { R"({"action": "stop"})", R"({"heard":false,"playing":false,"position":0.25})" },
    };
    for (const auto& [args, answer] : answers) {
        SCOPED_TRACE(args);
        const auto got = dispatch_tool(context, "transport", json::parse(args));
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(got->dump(), answer);
    }
    // The answers above followed the transport that the engine remembers, while this flag belongs
    // to the audio side, which has no processor here to take a command.
    EXPECT_FALSE(engine->is_playing());
}

// Play answered "playing": false, the audio side's flag before it had taken
// the command, and a locate the position before it: the answer is the state
// the action leaves.
TEST(SongTransport, WithAProcessorPlayAndStopAnswerTheStateTheyLeave) {
    Document document =
        Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false);
    engine::Engine* engine = document.engine->handle();
    ASSERT_NE(engine, nullptr);
    auto processor = document.build_processor(48000, 256);
    ASSERT_NE(processor, nullptr);
    engine->update_project(document.project(), std::nullopt, *document.media_pool);
    engine::AudioBuffers buffers(2, 2, 256);
    ToolContext context{ document, true, {} };
    context.wait.poll = [](Document&) {};
    // Set by hand because this test calls the dispatcher without the fixture; a window with no
    // stream would refuse the play.
    context.stream_running = true;
    const auto answer = [&](const char* args) {
        const auto got = dispatch_tool(context, "transport", json::parse(args));
        return got ? got->dump() : got.error();
    };

    EXPECT_EQ(answer(R"({"action": "play"})"), R"({"heard":true,"playing":true,"position":0.0})");
    EXPECT_FALSE(engine->is_playing()) << "the audio side has not taken the command yet";
    // The audio side takes a waiting command when a block is processed, so each call here lets the
    // command before it take effect. A block of 240 samples lasts 5 ms at 48000.
    processor->process(buffers.block(240));
    // Where the locate leaves it, not where the audio side still plays.
    EXPECT_EQ(answer(R"({"action": "locate", "at": 1})"),
              R"({"heard":true,"playing":true,"position":1.0})");
    // This block takes the locate and plays on from 1.0 s for 240 samples, so the stop below
    // answers 1.005. Leaving out a block or changing its size changes the expected positions.
    processor->process(buffers.block(240));
    EXPECT_EQ(answer(R"({"action": "stop"})"), R"({"heard":true,"playing":false,"position":1.005})");
    EXPECT_TRUE(engine->is_playing()) << "the audio side has not taken the command yet";
    // Once the stop is taken the position no longer advances, and `loop_off` answers the same
    // 1.005.
    processor->process(buffers.block(240));
    EXPECT_EQ(answer(R"({"action": "loop_off"})"),
              R"({"heard":true,"playing":false,"position":1.005})");
}

TEST_F(SongToolsFixture, SectionsRunFromMarkerToMarkerInSecondsAndBars) {
    EXPECT_EQ(text("sections", "{}"),
              R"({"note":"no markers: add_marker names where sections start","sections":[]})");

    add_clip(0.0, 20.0);
    // This clip runs from 10 s to 50 s and overlaps the first; the song ends at the latest clip
    // end, which closes the last section at 50.0.
    add_clip(10.0, 40.0);
    const auto verse = add_marker(30.0, "Verse");
    const auto intro = add_marker(0.0, "Intro");
    // Intro comes first although it was added second, as sections follow position. Bars count from
    // 1: at 120 bpm 30 s are 60 beats or 15 bars, so Verse starts at bar 16.0, and 50 s are 25
    // bars, giving 26.0.
    const std::string two =
        R"({"sections":[{"bars":[1.0,16.0],"end":30.0,"marker":)" + std::to_string(intro) +
        R"(,"name":"Intro","start":0.0},{"bars":[16.0,26.0],"end":50.0,"marker":)" +
        std::to_string(verse) + R"(,"name":"Verse","start":30.0}]})";
    EXPECT_EQ(text("sections", "{}"), two);

    // Bars count four quarter notes whatever the signature.
    document.history.edit("Metre", std::nullopt,
                          [](Project& p) { p.tempo = TempoMap::constant(3, 4, 120.0); });
    EXPECT_EQ(text("sections", "{}"), two);

    // Past the last clip a section ends where it starts; odd places round
    // to the millisecond and to hundredths of a bar.
    document.history.edit("Tempo", std::nullopt,
                          [](Project& p) { p.tempo = TempoMap::constant(4, 4, 90.0); });
    const auto outro = add_marker(60.0, "Outro");
    // Sample 59233 is 1.23402 s, answered as 1.234. At 90 bpm that is 1.851 beats or 0.463 bars,
    // so it lies at bar 1.46; Outro at 60 s is 90 beats in, at bar 23.5.
    document.history.edit("Move", std::nullopt, [&](Project& p) {
        for (Marker& m : p.markers)
            if (m.id == verse)
                m.position = 59233;
    });
    // Setting the position it already has leaves no undo step: nine edits have been made by now,
    // and the count below is eight.
    document.history.edit("Move", std::nullopt, [&](Project& p) {
        for (Marker& m : p.markers)
            if (m.id == verse)
                m.position = 59233;
    });
    const auto id = [](std::uint64_t n) { return std::to_string(n); };
    EXPECT_EQ(text("sections", "{}"),
              R"({"sections":[{"bars":[1.0,1.46],"end":1.234,"marker":)" + id(intro) +
                  R"(,"name":"Intro","start":0.0},{"bars":[1.46,23.5],"end":60.0,"marker":)" +
                  id(verse) +
                  R"(,"name":"Verse","start":1.234},{"bars":[23.5,23.5],"end":60.0,"marker":)" +
                  id(outro) + R"(,"name":"Outro","start":60.0}]})");
    EXPECT_EQ(steps(), 8u) << "reading the sections is no edit";

    // Without a sample rate no place has a time: nulls, not numbers.
    document.history.edit("Rate", std::nullopt, [](Project& p) { p.sample_rate = 0; });
    // Verse is at index 1, between Intro and Outro. Its bars are null as well, since they are
    // worked out from the time.
    const auto rateless = call("sections", json::object());
    ASSERT_TRUE(rateless);
    EXPECT_EQ((*rateless)["sections"][1].dump(),
              R"({"bars":[null,null],"end":null,"marker":)" + id(verse) +
                  R"(,"name":"Verse","start":null})");
}

TEST_F(SongToolsFixture, SetMarkerFindsRenamesMovesAndDeletes) {
    const auto intro = add_marker(0.0, "Intro");
    const auto verse = add_marker(30.0, "Verse");
    const auto bridge = add_marker(60.0, "Brücke");
    using Row = Marker;
    // Listed by position, as the project keeps them: 30 s is sample 1440000 and 60 s is 2880000.
    const std::vector<Row> initial = { { intro, 0, "Intro" },
                                       { verse, 1440000, "Verse" },
                                       { bridge, 2880000, "Brücke" } };
    struct Case {
        std::string args;
        std::string error; ///< empty: "ok"
        std::vector<Row> markers;
        bool step;
    };
    const std::string v = std::to_string(verse);
    const std::string b = std::to_string(bridge);
    // A name must match as a whole, with case ignored for ASCII letters only: `BRüCKE` finds
    // Brücke, `BRÜCKE` does not. A number must be the id as a plain integer, so the same id
    // written with `.0` or a minus sign finds nothing. `delete` wins over a new name, and an empty
    // name is accepted. A moved marker is sorted in again, and at an equal position it goes
    // behind: Brücke moved to 0 comes after Intro.
    const Case cases[] = {
        { R"({})", "`marker` is needed", initial, false },
        { R"({"name": "X"})", "`marker` is needed", initial, false },
        { R"({"marker": "verse", "name": "Verse 1"})",
          "",
          { { intro, 0, "Intro" }, { verse, 1440000, "Verse 1" }, { bridge, 2880000, "Brücke" } },
          true },
        { R"({"marker": "VERSE"})", "", initial, false },
        { R"({"marker": "VERSE", "name": "Verse"})", "", initial, false },
        { R"({"marker": "BRüCKE", "name": ""})",
          "",
          { { intro, 0, "Intro" }, { verse, 1440000, "Verse" }, { bridge, 2880000, "" } },
          true },
        { R"({"marker": "BRÜCKE", "name": ""})", "no marker \"BRÜCKE\"", initial, false },
        { R"({"marker": "vers"})", "no marker \"vers\"", initial, false },
        { R"({"marker": "verse "})", "no marker \"verse \"", initial, false },
        { R"({"marker": )" + v + ".0}", "no marker " + v + ".0", initial, false },
        { R"({"marker": -)" + v + "}", "no marker -" + v, initial, false },
        { R"({"marker": 999})", "no marker 999", initial, false },
        { R"({"marker": [1]})", "no marker [1]", initial, false },
        { R"({"marker": )" + v + R"(, "delete": true, "name": "Gone"})",
          "",
          { { intro, 0, "Intro" }, { bridge, 2880000, "Brücke" } },
          true },
        // Only true deletes.
        { R"({"marker": )" + v + R"(, "delete": "yes"})", "", initial, false },
        { R"({"marker": )" + b + R"(, "at": 10})",
          "",
          { { intro, 0, "Intro" }, { bridge, 480000, "Brücke" }, { verse, 1440000, "Verse" } },
          true },
        { R"({"marker": )" + b + R"(, "at": {"samples": 0}})",
          "",
          { { intro, 0, "Intro" }, { bridge, 0, "Brücke" }, { verse, 1440000, "Verse" } },
          true },
        { R"({"marker": "intro", "at": 40})",
          "",
          { { verse, 1440000, "Verse" },
            { intro, 1920000, "Intro" },
            { bridge, 2880000, "Brücke" } },
          true },
        // A place before the start is left out, and the rest still applies.
        { R"({"marker": "verse", "at": -3, "name": "Bridge"})",
          "",
          { { intro, 0, "Intro" }, { verse, 1440000, "Bridge" }, { bridge, 2880000, "Brücke" } },
          true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto before = steps();
        const auto answer = call("set_marker", json::parse(c.args));
        if (c.error.empty()) {
            ASSERT_TRUE(answer) << answer.error();
            // The answer is a JSON string, so its dump carries the quotes.
            EXPECT_EQ(answer->dump(), R"("ok")");
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), c.error);
        }
        EXPECT_EQ(document.project().markers, c.markers);
        EXPECT_EQ(steps(), before + (c.step ? 1u : 0u));
        // The label is read before the undo removes the step from the stack. The undo brings back
        // the three initial markers, which the next row's expected list starts from.
        if (c.step) {
            EXPECT_EQ(last_label(), "Marker");
            document.history.undo();
        }
    }
}

TEST_F(SongToolsFixture, MovedMarkersReorderTheSections) {
    add_clip(0.0, 90.0);
    const auto a = add_marker(0.0, "A");
    const auto b = add_marker(30.0, "B");
    const auto c = add_marker(60.0, "C");
    ASSERT_TRUE(
        call("set_marker", json::parse("{\"marker\": " + std::to_string(c) + ", \"at\": 15}")));
    const auto sections = sections_from_markers(document.project());
    // C moves from 60 s to 15 s, sample 720000, and so lies between A and B. Each section now ends
    // at its new neighbour's start, and B, now last, runs to the clip's end at 90 s, sample
    // 4320000. The ids stay with their markers.
    const std::vector<Section> expected = { { a, "A", 0, 720000 },
                                            { c, "C", 720000, 1440000 },
                                            { b, "B", 1440000, 4320000 } };
    EXPECT_EQ(sections, expected);
}

TEST(SectionsFromMarkers, AClipAtTheEndOfTimeEndsTheSongThere) {
    // The song's end saturates: a clip running past the u64 range must not
    // wrap round to an end before the last marker.
    Project p = Project::create("song", 48000);
    const auto track = p.add_track("Keys");
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // Ten below the top plus a length of 100 would wrap round to 89, which lies before the marker
    // at 1000; saturated, the end is `top`.
    p.track_mut(track)->clips.push_back(Clip{ .id = p.alloc_id(), .start = top - 10, .length = 100 });
    p.markers = { { 3, 1000, "Late" } };
    EXPECT_EQ(sections_from_markers(p), (std::vector<Section>{ { 3, "Late", 1000, top } }));
}

TEST_F(SongToolsFixture, TempoMapChecksEveryEntryBeforeAnyChange) {
    struct Case {
        const char* args;
        const char* error;
    };
    // The order of refusals is fixed here: first that `tempos` is a list, then each of its
    // entries, then the denominators, and last whether the list is empty. That is why an empty
    // list with a denominator of 3 reports the denominator, while a bad beat is reported ahead of
    // it. A signature without a denominator passes, as does `signatures` of another type.
    const Case cases[] = {
        { R"({})", "`tempos` is needed" },
        { R"({"tempos": {"beat": 0, "bpm": 120}})", "`tempos` is needed" },
        { R"({"tempos": [5]})", "each tempo needs a `beat`" },
        { R"({"tempos": [{"bpm": 120}]})", "each tempo needs a `beat`" },
        { R"({"tempos": [{"beat": "0", "bpm": 120}]})", "each tempo needs a `beat`" },
        { R"({"tempos": [{"beat": -0.5, "bpm": 120}]})", "each tempo needs a `beat`" },
        { R"({"tempos": [{"beat": 0, "bpm": 120}, {"beat": -1, "bpm": 90}]})",
          "each tempo needs a `beat`" },
        { R"({"tempos": [{"beat": 0}]})", "each tempo needs a `bpm` from 10 to 999" },
        { R"({"tempos": [{"beat": 0, "bpm": "120"}]})", "each tempo needs a `bpm` from 10 to 999" },
        { R"({"tempos": [{"beat": 0, "bpm": 9.99}]})", "each tempo needs a `bpm` from 10 to 999" },
        { R"({"tempos": [{"beat": 0, "bpm": 999.5}]})", "each tempo needs a `bpm` from 10 to 999" },
        { R"({"tempos": []})", "`tempos` is empty" },
        // Signatures that are not a list are left out.
        { R"({"tempos": [], "signatures": "4/4"})", "`tempos` is empty" },
        { R"({"tempos": [], "signatures": [{"denominator": 3}]})",
          "a `denominator` is 1, 2, 4, 8 or 16" },
        { R"({"tempos": [{"beat": 0, "bpm": 120}], "signatures": [{"bar": 0}, {"denominator": 0}]})",
          "a `denominator` is 1, 2, 4, 8 or 16" },
        { R"({"tempos": [{"beat": 0, "bpm": 120}], "signatures": [{"denominator": 32}]})",
          "a `denominator` is 1, 2, 4, 8 or 16" },
        { R"({"tempos": [{"beat": -1, "bpm": 120}], "signatures": [{"denominator": 3}]})",
          "each tempo needs a `beat`" },
    };
    const Project before = document.project();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(text("set_tempo_map", c.args), std::string("error: ") + c.error);
    }
    // Some rows have a good entry ahead of a bad one, so this shows that a refused call applies no
    // part of its list.
    EXPECT_TRUE(document.project() == before);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(SongToolsFixture, TempoMapReplacesTheWholeMapInOneStep) {
    // The starting map has two signatures that no row sends, so a row expecting `kept` proves that
    // they were left alone and not reset to a default.
    document.history.edit("Metre", std::nullopt, [](Project& p) {
        p.tempo = TempoMap({ { 0.0, 100.0 } }, { { 0, 3, 4 }, { 4, 6, 8 } });
    });
    const std::vector<TimeSignature> kept = { { 0, 3, 4 }, { 4, 6, 8 } };
    struct Case {
        const char* args;
        std::vector<TempoPoint> tempos;
        std::vector<TimeSignature> signatures;
    };
    // The tempo limits 10 and 999 are themselves allowed. Points are sorted by beat, and a map
    // starting later gets a point at beat 0 with its first tempo: 90.5 at beat 4 gives 90.5 at 0
    // as well. Missing or empty `signatures` keep the old ones. A numerator is held within 1 to
    // 32, so 0 becomes 1 and 40 becomes 32, while 6.0 or -3 counts as not given and becomes 4. A
    // first signature at bar 8 is likewise repeated at bar 0.
    const Case cases[] = {
        { R"({"tempos": [{"beat": 0, "bpm": 10}]})", { { 0.0, 10.0 } }, kept },
        { R"({"tempos": [{"beat": 0, "bpm": 999}]})", { { 0.0, 999.0 } }, kept },
        { R"({"tempos": [{"beat": 0, "bpm": 90}, {"beat": 32, "bpm": 120}]})",
          { { 0.0, 90.0 }, { 32.0, 120.0 } },
          kept },
        { R"({"tempos": [{"beat": 16, "bpm": 140}, {"beat": 0, "bpm": 90}]})",
          { { 0.0, 90.0 }, { 16.0, 140.0 } },
          kept },
        { R"({"tempos": [{"beat": 4, "bpm": 90.5}], "signatures": []})",
          { { 0.0, 90.5 }, { 4.0, 90.5 } },
          kept },
        { R"({"tempos": [{"beat": 0, "bpm": 90}], "signatures": [{"bar": 8, "numerator": 0}]})",
          { { 0.0, 90.0 } },
          { { 0, 1, 4 }, { 8, 1, 4 } } },
        { R"({"tempos": [{"beat": 0, "bpm": 90}], "signatures": [{"numerator": 40, "denominator": 8}]})",
          { { 0.0, 90.0 } },
          { { 0, 32, 8 } } },
        { R"({"tempos": [{"beat": 0, "bpm": 90}], "signatures": [{"numerator": 6.0, "denominator": 2}]})",
          { { 0.0, 90.0 } },
          { { 0, 4, 2 } } },
        { R"({"tempos": [{"beat": 0, "bpm": 90}], "signatures": [7, {}, {"bar": 2, "numerator": 5}]})",
          { { 0.0, 90.0 } },
          { { 0, 4, 4 }, { 2, 5, 4 } } },
        { R"({"tempos": [{"beat": 0, "bpm": 90}], "signatures": [{"bar": 4294967298, "numerator": -3}]})",
          { { 0.0, 90.0 } },
          { { 0, 4, 4 }, { 2, 4, 4 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const TempoMap before = document.project().tempo;
        const auto steps_before = steps();
        EXPECT_EQ(text("set_tempo_map", c.args), R"("ok")");
        EXPECT_EQ(document.project().tempo.tempos(), c.tempos);
        EXPECT_EQ(document.project().tempo.signatures(), c.signatures);
        // Asserted and not just expected, because the label and the undo below need this step;
        // without it the undo would take back the starting map.
        ASSERT_EQ(steps(), steps_before + 1);
        EXPECT_EQ(last_label(), "Tempo map");
        document.history.undo();
        EXPECT_TRUE(document.project().tempo == before);
    }
    // The map it already has is no change.
    EXPECT_EQ(text("set_tempo_map", R"({"tempos": [{"beat": 0, "bpm": 100}]})"), R"("ok")");
    EXPECT_EQ(steps(), 1u);
}

TEST_F(SongToolsFixture, TempoMapKeepsMidiOnItsBeats) {
    add_clip(1.0, 2.0);
    document.history.edit("Note", std::nullopt, [](Project& p) {
        // A note's start counts from the clip's start: 24000 samples into a clip that begins at 1
        // s is 1.5 s in the song, beat 3 at 120 bpm, and its 12000 samples last half a beat.
        Clip* clip = p.clip_mut(p.tracks[0]->clips[0].id);
        notes_make_mut(*clip->notes).push_back(Note{ 24000, 12000, 60, 100 });
    });
    // At 120 bpm the clip starts on beat 2 and its note on beat 3; at 60 bpm
    // those beats lie at 2 s and 3 s.
    EXPECT_EQ(text("set_tempo_map", R"({"tempos": [{"beat": 0, "bpm": 60}]})"), R"("ok")");
    const Clip& clip = document.project().tracks[0]->clips[0];
    EXPECT_EQ(clip.start, 96000u);
    ASSERT_EQ(clip.notes->get().size(), 1u);
    // Still relative to the clip: beat 3 now lies at 3 s, one second after the clip's new start at
    // 2 s. The length stays half a beat, which at 60 bpm is 24000 samples.
    EXPECT_EQ(clip.notes->get()[0].start, 48000u);
    EXPECT_EQ(clip.notes->get()[0].length, 24000u);
}

} // namespace
} // namespace orvella::ui
