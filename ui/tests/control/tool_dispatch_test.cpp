// The assistant tool dispatcher: name matching, the waits for media and
// renders, the notices a headless tool reports, and the two read-only tools
// an assistant calls first (project inspection and the effect list).
#include "support/document_fixture.hpp"

#include "orvella/ui/control/project_inspection.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

#include <fstream>
#include <sstream>

namespace orvella::ui {
namespace {

using test::Rig;

/** A wait world whose clock only moves when the wait sleeps, counting polls. */
struct FakeWait {
    // An arbitrary fixed start. Tests compare against this value or against a copy taken before
    // the wait.
    ToolWaitEnv::Clock::time_point now{ std::chrono::hours(5) };
    int polls = 0;
    bool export_busy = false;

    // The callbacks hold a pointer to this object, so it must stay in place for as long as the
    // environment is in use.
    ToolWaitEnv env() {
        ToolWaitEnv e;
        e.now = [this] { return now; };
        // Sleeping moves the clock and returns at once, so a wait of ten minutes passes without
        // real delay. Without this step a busy wait would not reach its time limit.
        e.sleep = [this](std::chrono::nanoseconds span) { now += span; };
        // Counts but leaves the document alone; a test that needs work to finish replaces this
        // callback.
        e.poll = [this](Document&) { ++polls; };
        e.export_running = [this](const Document&) { return export_busy; };
        return e;
    }
};

struct DispatchFixture : ::testing::Test {
    // Must stay above document, whose initializer calls rig.env(): members are initialized in the
    // order they are declared.
    Rig rig;
    Document document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env());
    FakeWait wait;

    // Builds a new context for each call, while the document, clock and poll count carry over
    // between calls within a test.
    ToolResult<json> call(std::string_view name, const json& args, bool in_window = false) {
        ToolContext context{ document, in_window, wait.env() };
        return dispatch_tool(context, name, args);
    }
};

TEST_F(DispatchFixture, NamesAreMatchedWholeAndPerSetting) {
    struct Case {
        const char* name;
        bool in_window;
    };
    // Covers wrong case, a trailing space, an empty name, and real tools asked for in the wrong
    // setting: new_project with a window, and show, list_actions and run_action without one.
    const Case unknown[] = {
        { "Undo", false },           { "Inspect_project", false }, { "inspect_project ", true },
        { "new_project", true },     { "show", false },            { "list_actions", false },
        { "run_action", false },     { "", false },
    };
    for (const auto& c : unknown) {
        SCOPED_TRACE(c.name);
        const auto answer = call(c.name, json::object(), c.in_window);
        ASSERT_FALSE(answer);
        // The name is echoed unchanged, trailing space included.
        EXPECT_EQ(answer.error(), "unknown tool " + std::string(c.name));
    }
    for (const bool in_window : { false, true }) {
        EXPECT_TRUE(call("inspect_project", json::object(), in_window));
        EXPECT_TRUE(call("list_effects", json::object(), in_window));
    }
}

TEST_F(DispatchFixture, ArgumentsThatAreNotAnObjectReadAsEmpty) {
    // The track gives summary and full answers something to differ in; in an empty project a
    // wrongly accepted "full" could go unnoticed.
    document.history.edit("Add track", std::nullopt, [](Project& p) { p.add_track("Lead"); });
    const json summary = *call("inspect_project", json::object());
    // Two of these contain the word "full" outside an object, and must still give the summary.
    for (const char* args : { "null", "[]", R"(["full"])", "7", R"("full")" }) {
        SCOPED_TRACE(args);
        const auto answer = call("inspect_project", json::parse(args));
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, summary);
    }
}

TEST_F(DispatchFixture, HeadlessCallsPollTheDocumentFirst) {
    (void)call("list_effects", json::object(), false);
    EXPECT_EQ(wait.polls, 1);
    (void)call("list_effects", json::object(), true);
    // Still 1: the call with a window did not poll.
    EXPECT_EQ(wait.polls, 1);
}

// One quiet poll is not enough, since the wait wants a second to confirm it. The unchanged clock
// shows that it did not sleep in between.
TEST_F(DispatchFixture, AnIdleDocumentIsSettledAfterTwoPolls) {
    EXPECT_EQ(wait_for_media_or_render(document, wait.env()), std::nullopt);
    EXPECT_EQ(wait.polls, 2);
    EXPECT_EQ(wait.now, ToolWaitEnv::Clock::time_point{ std::chrono::hours(5) });
}

// The same busy document is met three ways: by the bare wait, by a tool without a window, and by a
// tool in the window, which goes on without waiting.
TEST_F(DispatchFixture, ABusyDocumentTimesOutHeadlessOnly) {
    wait.export_busy = true;
    const auto start = wait.now;
    EXPECT_EQ(wait_for_media_or_render(document, wait.env()), "timed out waiting for media or a render");
    // The two bounds fix the limit at just over 600 seconds and keep the overshoot below 20 ms, so
    // the sleep step must stay shorter than that.
    EXPECT_GT(wait.now - start, std::chrono::seconds(600));
    EXPECT_LT(wait.now - start, std::chrono::seconds(600) + std::chrono::milliseconds(20));

    document.notices = { Notice{ "Export failed: the export thread crashed", NoticeKind::Failure } };
    // Runs once the document has settled. Its answer shows whether the tool was allowed to
    // continue.
    const ToolThen go_on = [](ToolContext&) -> ToolResult<json> { return json("went on"); };
    ToolContext headless{ document, false, wait.env() };
    // The second wait starts from the clock value the first one left, so the limit is measured
    // from the start of each wait.
    const auto refused = carry_out_waits(headless, settle_for_tool(headless, go_on));
    ASSERT_FALSE(refused);
    // The timeout is reported, not the failure notice that is also pending.
    EXPECT_EQ(refused.error(), "timed out waiting for media or a render");
    ToolContext window{ document, true, wait.env() };
    EXPECT_EQ(*carry_out_waits(window, settle_for_tool(window, go_on)), "went on");
    // Both calls have run by now, so the timed-out call without a window left the notice in place
    // as well.
    EXPECT_EQ(document.notices.size(), 1u) << "the window leaves notices for itself to show";
}

TEST_F(DispatchFixture, PendingImportsAndLoadingMediaKeepTheWaitGoing) {
    document.pending_imports.push_back(PendingImport{});
    int polls_before_placed = 0;
    // A copy with its own poll callback; the clock and sleep still belong to wait, but wait.polls
    // no longer counts.
    ToolWaitEnv env = wait.env();
    env.poll = [&](Document& d) {
        // The fourth poll empties the list.
        if (++polls_before_placed == 4)
            d.pending_imports.clear();
    };
    EXPECT_EQ(wait_for_media_or_render(document, env), std::nullopt);
    // The fourth poll is the first quiet one and the fifth confirms it, the same pair an idle
    // document needs.
    EXPECT_EQ(polls_before_placed, 5);
}

TEST_F(DispatchFixture, HeadlessSettlingReportsOnlyFailureNotices) {
    constexpr NoticeKind info = NoticeKind::Info;
    constexpr NoticeKind failure = NoticeKind::Failure;
    struct Case {
        std::vector<Notice> notices;
        // Holds the failure texts in their original order, joined by "; ". The row with four
        // notices keeps its second and fourth; nullopt means there is nothing to report.
        std::optional<std::string> expect;
    };
    // Told by what each notice says it is, not by its words: a file the
    // user named "error take" was imported all right.
    const Case cases[] = {
        { { { "Imported x", info } }, std::nullopt },
        { { { "Export failed: the export thread crashed", failure } }, "Export failed: the export thread crashed" },
        { { { "Imported x", info }, { "Cannot read y.wav", failure }, { "Saved", info },
            { "Export failed: disk full", failure } },
          "Cannot read y.wav; Export failed: disk full" },
        { { { "Imported error take", info }, { "failed.wav has 4 channels: only the first two play", info } },
          std::nullopt },
        { { { "The disk is full", failure } }, "The disk is full" },
        { {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notices.size());
        document.notices = c.notices;
        EXPECT_EQ(settle_and_collect_messages(document, wait.env()), c.expect);
        // Information notices are removed too, though they are not reported, so they do not turn
        // up in a later call.
        EXPECT_TRUE(document.notices.empty());
    }
}

TEST_F(DispatchFixture, ANewProjectIsInspectedEmpty) {
    const json answer = *call("inspect_project", json::object());
    EXPECT_EQ(answer["tracks"], json::array());
    EXPECT_EQ(answer["markers"], json::array());
    EXPECT_EQ(answer["groups"], json::array());
    // Compared as text because JSON numbers compare by value: 0 would equal 0.0, and the test
    // wants the decimal point written.
    EXPECT_EQ(answer["length"].dump(), "0.0");
    EXPECT_EQ(answer["can_undo"], nullptr);
    EXPECT_EQ(answer["file"], nullptr);
    EXPECT_EQ(answer["loop"], nullptr);
    EXPECT_EQ(answer["signature"], "4/4");
    EXPECT_EQ(answer["tempo"].dump(), "120.0");

    document.history.edit("Add track", std::nullopt, [](Project& p) { p.add_track("Lead"); });
    // Holds the name of the edit that undo would take back, and returns to null once that edit is
    // undone.
    EXPECT_EQ((*call("inspect_project", json::object()))["can_undo"], "Add track");
    document.history.undo();
    EXPECT_EQ((*call("inspect_project", json::object()))["can_undo"], nullptr);
}

TEST_F(DispatchFixture, OnlyLowerCaseFullGivesTheFullLevel) {
    // The check below reads the first track, so the project needs one.
    document.history.edit("Add track", std::nullopt, [](Project& p) { p.add_track("Lead"); });
    struct Case {
        const char* args;
        bool full;
    };
    // Any other text, a value of another type or none give the summary.
    const Case cases[] = {
        { R"({"detail": "full"})", true },     { R"({"detail": "FULL"})", false }, { R"({"detail": "Full"})", false },
        { R"({"detail": "summary"})", false }, { R"({"detail": true})", false },   { R"({"detail": null})", false },
        { R"({})", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto answer = call("inspect_project", json::parse(c.args));
        ASSERT_TRUE(answer) << answer.error();
        // The full level lists the clips as an array; the summary puts something else under the
        // same key.
        EXPECT_EQ((*answer)["tracks"][0]["clips"].is_array(), c.full);
    }
}

// On an audio track a built-in instrument or an instrument plug-in in first place makes the kind
// "instrument". With "eq" before "synth" it stays "audio". Buses and VCAs keep their own kind
// whatever they hold.
TEST(ProjectInspection, TrackKindFollowsTheFirstInsert) {
    struct Case {
        TrackKind kind;
        std::vector<std::string> chain;
        const char* expect;
    };
    const Case cases[] = {
        { TrackKind::Audio, { "synth", "eq" }, "instrument" },
        { TrackKind::Audio, { "drums" }, "instrument" },
        { TrackKind::Audio, { "eq", "synth" }, "audio" },
        { TrackKind::Audio, {}, "audio" },
        { TrackKind::Audio, { "clap:com.maker.piano" }, "instrument" },
        { TrackKind::Audio, { "clap:com.maker.comp" }, "audio" },
        { TrackKind::Bus, { "synth" }, "bus" },
        { TrackKind::Vca, {}, "vca" },
    };
    // Answers for the plug-in catalogue, so the test does not depend on what is installed.
    const PluginInstrumentLookup plugins = [](std::string_view key) { return key == "clap:com.maker.piano"; };
    Rig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expect);
        Project project = Project::create("Kinds", 48000);
        Track* track = project.track_mut(project.add_track("T"));
        track->kind = c.kind;
        // Gives the inserts of a chain different ids, counting from 101.
        std::uint64_t id = 100;
        for (const auto& effect : c.chain) {
            Insert insert;
            insert.id = ++id;
            insert.effect = effect;
            track->inserts.push_back(insert);
        }
        const Document document = Document::create(project, std::nullopt, AppFolders{}, false, rig.env());
        EXPECT_EQ(inspect_project_json(document, false, plugins)["tracks"][0]["kind"], c.expect);
    }
}

/** Every kind of thing the inspection shows, and a few it must not. */
Project rich_project() {
    // The quotes in the name make the golden texts cover JSON escaping.
    Project project = Project::create("Rich \"song\"", 48000);
    project.tempo = TempoMap({ { 0.0, 96.5 }, { 16.0, 140.0 } }, { { 0, 6, 8 }, { 4, 4, 4 } });
    const auto drums = project.add_track("Drums");
    const auto keys = project.add_track("Keys");
    const auto bus = project.add_track("Band bus");
    const auto vca = project.add_track("Level");
    {
        Track* t = project.track_mut(bus);
        t->kind = TrackKind::Bus;
    }
    project.track_mut(vca)->kind = TrackKind::Vca;
    {
        Track* t = project.track_mut(drums);
        // Neither value is exact in a float, so the golden texts show the widened digits, as in
        // -3.200000047683716.
        t->gain_db = -3.2f;
        t->pan = 0.1f;
        t->mute = true;
        t->parent = bus;
        t->sends.push_back(TrackSend{ bus, -6.5f, true, true });
        Insert eq;
        eq.id = 900;
        eq.effect = "eq";
        eq.params = { { "b1_gain", 2.5f }, { "b1_freq", 80.0f } };
        Insert comp;
        comp.id = 901;
        comp.effect = "compressor";
        comp.bypass = true;
        t->inserts = { eq, comp };
        Clip a;
        a.id = 800;
        a.name = "Kick loop";
        // Chosen to fall on the rounding edge: 24 samples at 48000 are 0.0005 s and show as 0.001,
        // while the fade-in of 23 samples shows as 0.0.
        a.start = 24;
        a.length = 96000;
        a.gain_db = 0.1f;
        a.fade_in = 23;
        a.fade_out = 480;
        Insert clip_fx;
        clip_fx.id = 902;
        clip_fx.effect = "utility";
        a.inserts = { clip_fx };
        Clip b;
        b.id = 801;
        b.name = "Fill";
        // Ends at sample 248000, which is 5.167 s. That is later than the notes clip, which ends
        // at 5.0 s, so this clip sets the project's length.
        b.start = 200000;
        b.length = 48000;
        b.muted = true;
        t->clips = { a, b };
        Clip hidden_take;
        hidden_take.id = 802;
        // Ends far beyond the other clips, at about 209 s, so counting takes toward the length
        // would show at once.
        hidden_take.start = 10'000'000;
        hidden_take.length = 48000;
        t->takes.push_back(Playlist{ "Drums take 1", { hidden_take } });
        Prepared prepared;
        prepared.instrument = "drums";
        t->prepared = prepared;
    }
    {
        Track* t = project.track_mut(keys);
        t->solo = true;
        Insert synth;
        synth.id = 903;
        synth.effect = "synth";
        t->inserts = { synth };
        Clip notes;
        notes.id = 803;
        notes.name = "Chords";
        notes.start = 48000;
        notes.length = 192000;
        // Set to an empty list, not left unset.
        notes.notes = Shared<NoteList>(NoteList{});
        t->clips = { notes };
    }
    project.master.gain_db = -1.0f;
    Insert limiter;
    limiter.id = 904;
    limiter.effect = "limiter";
    limiter.params = { { "ceiling", -0.3f } };
    project.master.inserts = { limiter };
    // Entered out of time order, so the golden texts also fix the order in which markers are
    // written.
    project.markers = { Marker{ 700, 96000, "Chorus" }, Marker{ 701, 24, "Intro" } };
    project.groups.push_back(TrackGroup{ "Rhythm" });
    project.groups.push_back(TrackGroup{ "Harmony" });
    project.console.model = ConsoleModel::Imperial;
    project.console.amount = 33.3f;
    // Switched off while a model and an amount are still set, so the golden texts record how that
    // combination is shown.
    project.console_off = true;
    // From 1.0 s to 3.0005 s; the end rounds up to 3.001.
    project.loop_range = SampleRange{ 48000, 144024 };
    return project;
}

// Gives the bytes as stored, or empty text if the file cannot be opened, so a missing golden file
// fails the comparison.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProjectInspection, RichProjectMatchesItsGoldenTexts) {
    Rig rig;
    Document document = Document::create(rich_project(), std::nullopt, AppFolders{}, false, rig.env());
    document.path = std::filesystem::path("/music/rich/Rich.orv");
    // Done as an edit, not set directly, so the history has an entry to show. The new name adds a
    // character outside ASCII to the quotes.
    document.history.edit("Rename", std::nullopt, [](Project& p) { p.name = "Rich \"song\" ünd more"; });

    const std::filesystem::path folder = std::filesystem::path(ORVELLA_TEST_DATA_DIR) / "inspect";
    for (const bool full : { false, true }) {
        SCOPED_TRACE(full);
        const std::string text = inspect_project_json(document, full).dump(2) + "\n";
        const auto golden = folder / (full ? "rich_full.json" : "rich_summary.json");
        // Set ORVELLA_WRITE_GOLDEN=1 to rewrite the files after an intended change.
        if (std::getenv("ORVELLA_WRITE_GOLDEN")) {
            // The temporary stream closes at the end of this statement, before the file is read
            // back below.
            std::ofstream(golden, std::ios::binary) << text;
        }
        EXPECT_EQ(text, read_text(golden));
    }

    const json full = inspect_project_json(document, true);
    // Refers into full, which has to stay alive while kick is used.
    const json& kick = full["tracks"][0]["clips"][0];
    EXPECT_EQ(kick["start"].dump(), "0.001");
    EXPECT_EQ(kick["fade_in"].dump(), "0.0");
    EXPECT_EQ(kick["gain_db"].dump(), "0.10000000149011612");
    EXPECT_EQ(full["tracks"][0]["gain_db"].dump(), "-3.200000047683716");
    EXPECT_EQ(full["length"].dump(), "5.167") << "takes do not count";
    EXPECT_EQ(full["loop"].dump(), "[1.0,3.001]");

    // The range itself stays set; the switch alone makes the inspection report no loop.
    document.history.edit("Loop off", std::nullopt, [](Project& p) { p.loop_off = true; });
    EXPECT_EQ(inspect_project_json(document, false)["loop"], nullptr);
}

TEST(EffectList, ListsEveryBuiltInWithItsParameters) {
    const json effects = list_effects_json();
    // The exact number of built-ins, so adding or removing an effect means changing it.
    ASSERT_EQ(effects.size(), 32u);
    EXPECT_EQ(effects.front()["id"], "mastering");
    EXPECT_EQ(effects[1]["id"], "vocals");
    EXPECT_EQ(effects[2]["id"], "synth");
    EXPECT_EQ(effects.back()["id"], "trigger");

    std::map<std::string, json> by_id;
    for (const auto& effect : effects)
        by_id[effect["id"]] = effect;
    for (const char* chain : { "mastering", "vocals" }) {
        EXPECT_EQ(by_id[chain]["category"], "Chains");
        EXPECT_EQ(by_id[chain]["instrument"], false);
    }
    // Checks both directions: synth and drums must be instruments, and no other entry may be.
    for (const auto& [id, effect] : by_id)
        EXPECT_EQ(effect["instrument"], id == "synth" || id == "drums") << id;

    const json& compressor = by_id["compressor"]["params"];
    // Four choices go with the range 0.0 to 3.0 checked below, one whole number for each name.
    // Adding a choice would move the maximum too.
    EXPECT_EQ(compressor[0]["choices"], json::array({ "Clean", "Bus", "Opto", "FET" }));
    EXPECT_EQ(compressor[0]["min"].dump(), "0.0");
    EXPECT_EQ(compressor[0]["max"].dump(), "3.0");
    EXPECT_EQ(compressor[0]["unit"], "");
    // Looked up by id, so its place in the list is free to change, unlike the first parameter
    // above.
    const auto attack = std::ranges::find_if(compressor, [](const json& p) { return p["id"] == "attack"; });
    ASSERT_NE(attack, compressor.end());
    EXPECT_EQ((*attack)["unit"], "ms");
    // The float 0.05 widened to double, as with the gains in the inspection.
    EXPECT_EQ((*attack)["min"].dump(), "0.05000000074505806");
    // A parameter without named choices leaves the key out instead of giving an empty list.
    EXPECT_FALSE(attack->contains("choices"));

    const json& utility = by_id["utility"]["params"];
    const auto mono = std::ranges::find_if(utility, [](const json& p) { return p["id"] == "mono"; });
    ASSERT_NE(mono, utility.end());
    EXPECT_EQ(mono->dump(), R"({"default":0.0,"id":"mono","max":1.0,"min":0.0,"name":"Mono","unit":""})");

    for (const auto& effect : effects) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : effect.items())
            keys.push_back(key);
        // The keys come out alphabetically because the JSON object keeps them sorted, so the order
        // here does not depend on how an entry was built.
        EXPECT_EQ(keys, (std::vector<std::string>{ "category", "description", "id", "instrument", "name", "params" }));
    }
}

} // namespace
} // namespace orvella::ui
