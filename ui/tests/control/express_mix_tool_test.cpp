// The assistant tool "express_mix": its arguments are read and refused
// before anything runs, and a project with nothing to measure says so.
#include "support/document_fixture.hpp"
#include "support/express_mix_song.hpp"

#include "control/express_mix_tool.hpp"
#include "orvella/dsp/track_role.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

namespace orvella::ui {
namespace {

using test::Rig;

// Arguments are checked in two ways here: directly through read_express_mix_args, which shows what
// was understood, and through dispatch_tool, which shows what the caller is told. The first tests
// use a document with two clipless tracks, enough for reading and refusing. The later ones open a
// song with sources, run the tool to its end, then look at the prepared tracks, the stored
// settings and the undo history. A run has to land as one undo step, and a refused or timed-out
// run has to leave the project as it was.
struct ExpressMixToolFixture : ::testing::Test {
    Rig rig;
    Document document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env());
    std::uint64_t guitar = 0;
    std::uint64_t keys = 0;

    void SetUp() override {
        // Adding the tracks is itself an edit, so the undo history is not empty when a test
        // begins. Tests on this fixture compare the number of steps with an earlier count, not
        // with zero.
        document.history.edit("Add tracks", std::nullopt, [&](Project& p) {
            guitar = p.add_track("Gtr");
            keys = p.add_track("Audio 2");
        });
    }
    ToolResult<json> call(const json& args, bool in_window = false) {
        ToolContext context{ document, in_window };
        return dispatch_tool(context, "express_mix", args);
    }
};

TEST_F(ExpressMixToolFixture, RefusedArgumentsChangeNothing) {
    struct Case {
        const char* args;
        const char* error;
    };
    // An instrument that is not text, such as 7, is reported with nothing after "unknown
    // instrument ", just as an empty style is. The last row shows that one good entry does not
    // save the list: "Gtr" exists, but 999 refuses the whole call.
    const Case cases[] = {
        // A style is one of the five names in any letter case, else the tool's words.
        { R"({"style": "loud"})", "unknown style loud" },
        { R"({"style": ""})", "unknown style " },
        { R"({"instruments": {"Gtr": "banjo"}})", "unknown instrument banjo" },
        { R"({"instruments": {"Gtr": 7}})", "unknown instrument " },
        { R"({"instruments": {"master": "bass"}})", "the master has no clips" },
        { R"({"instruments": {"Nobody": "bass"}})", "no track \"Nobody\"" },
        { R"({"tracks": ["master"]})", "`tracks` takes tracks" },
        { R"({"tracks": ["Gtr", 999]})", "no track 999" },
    };
    // One snapshot serves all eight calls, so a change made by any of them shows at the end. The
    // step count is held as well, because an edit that left equal values would pass the project
    // comparison and still add an undo step.
    const Project before = document.project();
    const std::size_t steps = document.history.undo_stack.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto answer = call(json::parse(c.args));
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.error);
    }
    EXPECT_EQ(document.project(), before);
    EXPECT_EQ(document.history.undo_stack.size(), steps);
}

TEST_F(ExpressMixToolFixture, ArgumentsAreReadAsTheToolTakesThem) {
    const auto read = read_express_mix_args(
        document.project(),
        json::parse(R"({"style": "PUNCHY", "tracks": ["Gtr"], "clean": 100, "bring_out": 0, "depth": "50",
                        "ambience": 40, "intensity": 75, "buses": true, "headroom": 1,
                        "instruments": {"Audio 2": "keys", "Gtr": "electric_guitar"}})"));
    ASSERT_TRUE(read) << read.error();
    // "PUNCHY" is matched without regard to case and kept as an index, 3, the same number that a
    // finished run stores in its settings.
    EXPECT_EQ(read->style, 3);
    EXPECT_EQ(read->tracks, std::vector<std::uint64_t>{ guitar });
    EXPECT_EQ(read->clean, 1.0f);
    EXPECT_EQ(read->bring_out, 0.0f);
    EXPECT_EQ(read->depth, std::nullopt) << "a number written as text is no dose";
    EXPECT_EQ(read->ambience, 0.4f);
    EXPECT_EQ(read->intensity, 0.75f);
    // "wide" was not in the arguments, and it stays unset rather than becoming 0. That keeps "not
    // given" apart from a dose of zero, which "bring_out" shows above.
    EXPECT_EQ(read->wide, std::nullopt);
    EXPECT_EQ(read->buses, true);
    // The number 1 is not taken for true: a switch of the wrong type is left unset, and the call
    // still goes through.
    EXPECT_EQ(read->headroom, std::nullopt);
    // In key order; a track the call does not prepare is accepted.
    const std::vector<std::pair<std::uint64_t, std::uint8_t>> named{
        { keys, dsp::TrackRole{ dsp::TrackRole::Kind::Keys }.index() },
        { guitar, dsp::TrackRole{ dsp::TrackRole::Kind::ElectricGuitar }.index() },
    };
    EXPECT_EQ(read->instruments, named);

    // Each dose is a percent, held to 0..100.
    struct Dose {
        const char* value;
        std::optional<float> dose;
    };
    // The value is divided by 100 after being held to its range, so 250 gives 1.0 and -5 gives
    // 0.0. A value of 0.5 means half a percent, 0.005, and not one half. 1e308 is far beyond what
    // a float can hold and still has to come out as 1.0.
    const Dose doses[] = {
        { "50", 0.5f }, { "250", 1.0f }, { "-5", 0.0f }, { "\"50\"", std::nullopt },
        { "0.5", 0.005f }, { "100", 1.0f }, { "1e308", 1.0f }, { "null", std::nullopt },
    };
    using Field = std::optional<float> ExpressMixToolArgs::*;
    // Member pointers let one loop try every dose on every field, 7 times 8 reads. A key wired to
    // the wrong member would fail here, and "balance" is read in no other test of this file.
    const std::pair<const char*, Field> fields[] = {
        { "clean", &ExpressMixToolArgs::clean }, { "bring_out", &ExpressMixToolArgs::bring_out },
        { "depth", &ExpressMixToolArgs::depth }, { "ambience", &ExpressMixToolArgs::ambience },
        { "wide", &ExpressMixToolArgs::wide },   { "balance", &ExpressMixToolArgs::balance },
        { "intensity", &ExpressMixToolArgs::intensity },
    };
    for (const auto& [key, field] : fields)
        for (const Dose& d : doses) {
            SCOPED_TRACE(std::string(key) + " " + d.value);
            // The JSON is put together as text so that each value keeps its own type: 50 gives
            // {"clean": 50}, while the quoted one gives {"clean": "50"}, which is a string.
            const auto dosed = read_express_mix_args(document.project(),
                                                     json::parse(std::string(R"({")") + key + R"(": )" + d.value + "}"));
            ASSERT_TRUE(dosed) << dosed.error();
            EXPECT_EQ((*dosed).*field, d.dose);
        }

    // An argument of the wrong type as a whole counts as not given, whereas a wrong entry inside a
    // proper list or object is refused.
    const auto defaults = read_express_mix_args(document.project(), json::parse(R"({"tracks": "Gtr", "instruments": 3})"));
    ASSERT_TRUE(defaults) << defaults.error();
    EXPECT_EQ(defaults->tracks, std::nullopt) << "not an array: every audio track";
    EXPECT_TRUE(defaults->instruments.empty());
}

TEST(ExpressMixToolRun, AProjectWithoutAudioTracksHasNothingToMeasure) {
    Rig rig;
    Document document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env());
    for (const bool in_window : { false, true }) {
        ToolContext context{ document, in_window };
        // Empty arguments are valid, so the error can only come from the run finding no track. It
        // has to read the same with and without a window.
        const auto answer = dispatch_tool(context, "express_mix", json::object());
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "no track could be measured");
    }
    EXPECT_TRUE(document.history.undo_stack.empty());
}

using ToolSong = test::ExpressMixSong;

ToolResult<json> run_tool(Document& document, const json& args) {
    ToolContext context{ document, false };
    return dispatch_tool(context, "express_mix", args);
}

// The included tracks that were measured are counted; the silent one is not.
TEST_F(ToolSong, AnswersTheTracksItPrepared) {
    Project p = song();
    const std::uint64_t kick = track(p, "Kick");
    track(p, "Bass");
    track(p, "Room tone", test::k_silent_source);
    Document document = open(std::move(p));
    // The snapshot is taken after opening, so anything that opening itself changes is not held
    // against the run.
    const Project opening = document.project();
    const auto answer = run_tool(document, json::parse(R"({"style": "punchy"})"));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, (json{ { "tracks", 2 } }));
    ASSERT_FALSE(document.history.undo_stack.empty());
    EXPECT_EQ(document.history.undo_stack.back().label, "Express Mix");
    // The run keeps its settings in the project's extensions, so they are read back from there as
    // a later session would do.
    const auto stored = read_express_mix_settings(
        document.project().extensions.at(std::string{ k_express_mix_extension }).value);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->style, 3);
    // Only the style was named in the call, so these three amounts were filled in by the tool: an
    // unset dose ends up as a stored number.
    EXPECT_FLOAT_EQ(stored->depth, 0.3f);
    EXPECT_FLOAT_EQ(stored->ambience, 0.55f);
    EXPECT_FLOAT_EQ(stored->wide, 0.5f);
    EXPECT_EQ(document.project().track(kick)->prepared->instrument, "kick");
    // A single undo has to take back the prepared tracks and the stored settings together.
    ASSERT_TRUE(document.history.undo());
    Project back = document.project();
    // The id counter is left out of the comparison, since ids used up by the run need not be given
    // back by undo. Everything else must match.
    back.next_id = opening.next_id;
    EXPECT_EQ(back, opening);
}

// A list of 10,000 times one name once measured and prepared that track
// 10,000 times over (222 s, 2.17 GB) and answered 10000: it is one track.
TEST_F(ToolSong, ATrackNamedManyTimesIsPreparedOnce) {
    Project p = song();
    const std::uint64_t bass = track(p, "Bass");
    track(p, "Kick");
    Document document = open(std::move(p));
    json tracks = json::array();
    for (int i = 0; i < 10'000; ++i)
        tracks.push_back("Bass");
    // The same track is added once more by its id, so duplicates have to be found after names are
    // resolved, not by comparing the entries as written.
    tracks.push_back(bass);
    const auto read = read_express_mix_args(document.project(), json{ { "tracks", tracks } });
    ASSERT_TRUE(read) << read.error();
    // Repeats are already gone when the arguments have been read, so the run never sees more than
    // one entry for the track.
    EXPECT_EQ(read->tracks, std::vector<std::uint64_t>{ bass });
    const auto answer = run_tool(document, json{ { "tracks", tracks } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, (json{ { "tracks", 1 } }));
    EXPECT_TRUE(document.project().track(bass)->prepared.has_value());
}

// An instrument named for a track whose name does not tell gets that
// instrument's treatment, not an empty one.
TEST_F(ToolSong, ANamedInstrumentIsTreatedAsThatInstrument) {
    Project p = song();
    const std::uint64_t nameless = track(p, "Audio 1");
    track(p, "Bass");
    Document document = open(std::move(p));
    const auto answer =
        run_tool(document, json::parse(R"({"instruments": {"Audio 1": "vocal_female"}, "tracks": ["Audio 1", "Bass"]})"));
    ASSERT_TRUE(answer) << answer.error();
    const Track& treated = *document.project().track(nameless);
    ASSERT_TRUE(treated.prepared.has_value());
    EXPECT_EQ(treated.prepared->instrument, "vocal_female");
    // Either a strip or an insert is enough: the check fails only when both are empty.
    EXPECT_FALSE(treated.prepared->strip.empty() && treated.prepared->inserts.empty())
        << "the chosen instrument's steps were applied";
}

// In the window the run is stepped once per frame rather than waited for;
// either way it gives up at its own limit.
TEST_F(ToolSong, GivesUpAfterFifteenMinutesWithTheProjectAsItWas) {
    for (const bool in_window : { false, true }) {
        SCOPED_TRACE(in_window);
        // Each pass builds its own song and document, so the first run cannot help or spoil the
        // second.
        Project p = song();
        const std::uint64_t bass = track(p, "Bass");
        Document document = open(std::move(p));
        const Project opening = document.project();
        auto clock = ToolWaitEnv::Clock::time_point{ std::chrono::hours(1) };
        ToolContext context{ document, in_window };
        // Every look at the clock moves it on by 901 seconds, one more than fifteen minutes. The
        // first look returns one hour, the second one hour and 901 seconds, so the limit has
        // passed as soon as the time is checked again.
        context.wait.now = [&] {
            const auto now = clock;
            clock += std::chrono::seconds(901);
            return now;
        };
        // Sleeping does nothing, so the waiting call reaches its limit without any real time going
        // by.
        context.wait.sleep = [](std::chrono::nanoseconds) {};
        const json args{ { "tracks", { bass } } };
        ToolResult<json> ran = json();
        if (in_window) {
            // A started call holds either a finished answer or a pending one. With the limit
            // already passed it must be finished, and the variant is checked before its result is
            // taken out.
            ToolStart started = start_tool_call(context, "express_mix", args);
            ASSERT_TRUE(std::holds_alternative<ToolResult<json>>(started))
                << "its limit passed at the first look";
            ran = std::get<ToolResult<json>>(std::move(started));
        } else {
            ran = dispatch_tool(context, "express_mix", args);
        }
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error(), "the tracks took too long to measure");
        Project now = document.project();
        now.next_id = opening.next_id;
        EXPECT_EQ(now, opening);
    }
}

} // namespace
} // namespace orvella::ui
