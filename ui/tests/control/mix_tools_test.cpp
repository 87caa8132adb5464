// The assistant's mix tools through the dispatcher: presets and chains in a
// configuration folder of the test's own, automation lanes, sends and
// routing, sidechains, console colour, snapshots, Express Mix's arguments,
// and the plug-ins of packaged LV2 bundles and scripted plug-ins.
#include "support/document_fixture.hpp"

#include "control/mix_tools.hpp"
#include "orvella/core/base64.hpp"
#include "orvella/editors/presets/preset_store.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/editors/text/text_case.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/engine/host_loader.hpp"
#include "orvella/engine_testing/lv2_database.hpp"
#include "orvella/engine_testing/scripted_plugin.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/ui/control/tool_catalogue.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/state/chain_preset.hpp"
#include "orvella/testing/log_capture.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// Runs mix tools by name against one document and returns what they answer. A test builds its
// tracks and inserts with the helpers, calls a tool through ok() or error(), and then reads the
// project and the undo labels. The helpers edit through the history too, so their steps count in
// labels() along with those of the tools. The document and the configuration folder are shared by
// the calls of a test, while the tool context is made anew for each call.
struct MixToolsFixture : ::testing::Test {
    Rig rig;
    // Built from `rig` and so declared after it. Tests that need an engine assign a new document
    // here.
    Document document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env());
    /** No presets or chains of the user's unless a test gives a folder. */
    std::optional<fs::path> config{};

    ToolResult<json> call(std::string_view name, const json& args, bool in_window = false) {
        // Made on each call, so it takes `config` as it stands at that moment, including a folder
        // that a derived fixture set in its constructor.
        ToolContext context{ document, in_window, ToolWaitEnv::system(), config };
        return dispatch_tool(context, name, args);
    }
    // For calls that must succeed. A failure is recorded with the tool's error, and null JSON is
    // returned so that the test goes on and reports its other checks as well.
    json ok(std::string_view name, const char* args) {
        auto answer = call(name, json::parse(args));
        EXPECT_TRUE(answer) << name << " " << args << ": " << (answer ? "" : answer.error());
        return answer ? *answer : json();
    }
    // The reverse of ok(): records a failure if the tool answers, and then returns an empty text,
    // which cannot match an expected message.
    std::string error(std::string_view name, const char* args) {
        auto answer = call(name, json::parse(args));
        EXPECT_FALSE(answer) << name << " " << args << " answered " << (answer ? answer->dump() : "");
        return answer ? std::string() : answer.error();
    }
    // The undo stack from the oldest step to the newest, so back() is the label of the latest
    // edit.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& step : document.history.undo_stack)
            out.push_back(step.label);
        return out;
    }
    // The kind is set inside the same edit as the track is added, so a bus or VCA also costs one
    // undo step.
    std::uint64_t track(std::string name, TrackKind kind = TrackKind::Audio) {
        std::uint64_t id = 0;
        document.history.edit("Add track", std::nullopt, [&](Project& p) {
            id = p.add_track(std::move(name));
            p.track_mut(id)->kind = kind;
        });
        return id;
    }
    // The project may refuse the insert. That is recorded as a failure and 0 returned, so later
    // lookups by this id have nothing real to find.
    std::uint64_t insert(std::uint64_t on, std::string effect, std::map<std::string, float> params = {}) {
        std::optional<std::uint64_t> id;
        document.history.edit("Add insert", std::nullopt,
                              [&](Project& p) { id = p.add_insert(ChainOwner::track(on), std::move(effect), std::move(params)); });
        EXPECT_TRUE(id);
        return id.value_or(0);
    }
    // Dereferences without a check, so the id must be that of a track in the current project.
    const Track& get(std::uint64_t id) const { return *document.project().track(id); }
};

// Ties the catalogue to the dispatcher: a tool that is listed but has no handler would answer
// "unknown tool" and fail. The calls share one document and send no arguments, so other errors are
// accepted.
TEST_F(MixToolsFixture, EveryCatalogueToolRunsInBothSettings) {
    for (const bool in_window : { false, true }) {
        SCOPED_TRACE(in_window);
        const std::vector<json> tools = project_tool_catalogue(in_window);
        // Fixed counts, so adding or removing a tool means changing them here; the window setting
        // has two more.
        EXPECT_EQ(tools.size(), in_window ? 64u : 62u);
        for (const json& tool : tools) {
            const std::string name = tool["name"];
            // The frame answers these three before the dispatcher.
            if (in_window && (name == "show" || name == "list_actions" || name == "run_action"))
                continue;
            SCOPED_TRACE(name);
            const auto answer = call(name, json::object(), in_window);
            if (!answer) {
                EXPECT_NE(answer.error(), "unknown tool " + name);
            }
        }
    }
    // Names are matched with their case, so these are no tools at all.
    EXPECT_EQ(error("Set_Send", "{}"), "unknown tool Set_Send");
    EXPECT_EQ(error("List_Presets", "{}"), "unknown tool List_Presets");
}

TEST_F(MixToolsFixture, SharedArgumentsAndTheirErrors) {
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t bass = track("Bass");
    const std::uint64_t eq = insert(gtr, "eq");
    struct Case {
        const char* tool;
        std::string args;
        std::string error;
    };
    // An insert id must be a JSON integer of 0 or more: 3.0, -1 and "3" read as no id at all. In
    // the fourth such call the id is real but belongs to a track other than the one named, and the
    // error then names it.
    const Case cases[] = {
        { "read_automation", "[]", "a track is needed" },
        { "read_automation", R"("Gtr")", "a track is needed" },
        { "load_preset", R"({"track": "Gtr", "insert": 3.0})", "`insert` id is needed" },
        { "load_preset", R"({"track": "Gtr", "insert": -1})", "`insert` id is needed" },
        { "load_preset", R"({"track": "Gtr", "insert": "3"})", "`insert` id is needed" },
        { "load_preset", R"({"track": "Bass", "insert": )" + std::to_string(eq) + "}",
          "no insert " + std::to_string(eq) + " there" },
        { "set_routing", R"({"track": "Gtr", "parent": "master"})", "the master has no clips" },
        // Models are matched exactly, in lower case, with the tool's own words.
        { "set_console", R"({"model": "Iron"})", "unknown console Iron" },
        { "set_console", R"({"model": "tube"})", "unknown console tube" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        EXPECT_EQ(error(c.tool, c.args.c_str()), c.error);
    }
    // The three steps are the two tracks and the insert made at the top.
    EXPECT_EQ(labels().size(), 3u) << "a refused call makes no step";
    // Goes both ways: the word is parsed, and the enum's name in lower case must give the word
    // back. A renamed enum value would break that even if parsing still worked.
    for (const char* word : { "clean", "iron", "imperial", "discrete", "velvet" }) {
        SCOPED_TRACE(word);
        const auto model = parse_console_model(word);
        ASSERT_TRUE(model);
        EXPECT_EQ(editors::lower_case(enum_name(*model)), word) << "what the inspection writes reads back";
    }
    EXPECT_EQ(parse_console_model("Clean"), std::nullopt);
    // The word "none" is no model to the parser. set_console accepts it by itself, as the console
    // test further down shows.
    EXPECT_EQ(parse_console_model("none"), std::nullopt);
    (void)bass;
}

// ---- presets and chains ---------------------------------------------------------

struct PresetFixture : MixToolsFixture {
    testing::TempDir dir;
    // Set in the body because `config` belongs to the base class, which is built before `dir`
    // exists.
    PresetFixture() { config = dir / "config"; }
    fs::path presets() const { return editors::presets_dir(dir / "config"); }
};

TEST_F(PresetFixture, SavedPresetsKeepTheirNameAndStayInTheFolder) {
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t eq = insert(gtr, "eq", { { "b1_gain", 3.0f } });
    // An opening part of the arguments without its braces, which each call below completes with
    // its own name.
    const std::string at = R"("track": "Gtr", "insert": )" + std::to_string(eq);
    // The spaces around the name are kept, both in the answer and in the later listing. Blankness
    // is a separate check.
    EXPECT_EQ(ok("save_preset", ("{" + at + R"(, "name": " Lead "})").c_str()),
              (json{ { "effect", "eq" }, { "saved", " Lead " } }));
    // A name that is no text is not given.
    for (const char* blank : { R"("   ")", R"("\u3000\t")", "7" }) {
        SCOPED_TRACE(blank);
        EXPECT_EQ(error("save_preset", ("{" + at + R"(, "name": )" + blank + "}").c_str()), "`name` is needed");
    }
    // The slash stays in the name, but must not become a folder: the walk over the files below
    // demands that each lies directly in the effect's own folder.
    EXPECT_EQ(ok("save_preset", ("{" + at + R"(, "name": "a/b"})").c_str())["saved"], "a/b");

    const json listed = ok("list_presets", R"({"effect": "eq"})");
    EXPECT_NE(std::find(listed.begin(), listed.end(), json{ { "factory", false }, { "name", " Lead " } }), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), json{ { "factory", false }, { "name", "a/b" } }), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), json{ { "factory", true }, { "name", "Default" } }), listed.end());
    // Everything written lies in the effect's own folder of the presets folder.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "config")) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path(), editors::effect_presets_dir(presets(), "eq")) << entry.path();
        }
    }
    EXPECT_EQ(labels().size(), 2u) << "saving a preset changes no project";

    // An identifier that climbs reads a folder inside the presets folder.
    fs::create_directories(dir / "config" / "orvella" / "x");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the listing. It is a well-formed preset, so an empty answer shows that the folder was not
    // read, not that the file failed to parse.
    std::ofstream(dir / "config" / "orvella" / "x" / "Outside.json")
        << editors::preset_text(editors::Preset{ "Outside", {}, std::nullopt, editors::PresetSource::User });
    EXPECT_EQ(ok("list_presets", R"({"effect": "../x"})"), json::array());
    // An effect that nobody knows gives an empty list, not an error; only a missing `effect` is
    // refused.
    EXPECT_EQ(ok("list_presets", R"({"effect": "no-such-effect"})"), json::array());
    EXPECT_EQ(error("list_presets", "{}"), "`effect` is needed");
}

TEST_F(PresetFixture, LoadingFindsTheNameExactlyFirstThenInAnyCase) {
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t eq = insert(gtr, "eq", { { "b1_gain", 3.0f } });
    const std::string at = R"({"track": "Gtr", "insert": )" + std::to_string(eq);
    ok("save_preset", (at + R"(, "name": "Warm Pad"})").c_str());
    // Moves the gain away from the saved 3.0, so that finding 3.0 again after the load proves the
    // preset was applied.
    document.history.edit("Set", std::nullopt, [&](Project& p) {
        p.insert_mut(ChainOwner::track(gtr), eq)->params = { { "b1_gain", -2.0f } };
    });
    EXPECT_EQ(ok("load_preset", (at + R"(, "name": "warm pad"})").c_str()), (json{ { "loaded", "Warm Pad" } }));
    // The label and the answer use the name as it was saved, not as the caller typed it.
    EXPECT_EQ(labels().back(), "Preset Warm Pad");
    EXPECT_EQ(get(gtr).inserts[0].params, (std::map<std::string, float>{ { "b1_gain", 3.0f } }));

    // Now two presets differ only in case. Asking for "warm pad" must give the exact one, where
    // before it fell back to "Warm Pad".
    ok("save_preset", (at + R"(, "name": "warm pad"})").c_str());
    EXPECT_EQ(ok("load_preset", (at + R"(, "name": "warm pad"})").c_str()), (json{ { "loaded", "warm pad" } }));
    EXPECT_EQ(error("load_preset", (at + R"(, "name": "Cold"})").c_str()), "no preset Cold for eq (see list_presets)");
    EXPECT_EQ(error("load_preset", (at + "}").c_str()), "`name` is needed");
}

TEST_F(PresetFixture, AnUnchangedLoadMakesNoStepYetGivesTheRunningPluginTheState) {
    auto loader = std::make_shared<engine::testing::ScriptedLoader>();
    // The script stays in the test's hands and records the states that the plug-in is given, which
    // is what the last check reads.
    auto script = loader->add("clap:test.synth", "Synth");
    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(std::nullopt);
    DocumentEnv env = rig.env();
    // The engine is made when the document is created, so the environment is changed first and the
    // document then replaced.
    env.make_engine = make_engine_link;
    document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, env);
    // The loader has to be in place before the insert is added and the processor built, or the
    // engine would look for the plug-in elsewhere.
    document.engine->handle()->plugins.loader = loader;
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t plugin = insert(gtr, "clap:test.synth");
    // Building the processor and then polling brings the plug-in instance up. The assertion below
    // makes sure of it, since without a running instance no state could be handed over.
    const auto processor = document.build_processor(48000, 256);
    document.poll();
    ASSERT_NE(document.engine->handle()->plugin_instance(ChainOwner::track(gtr), plugin), nullptr);

    const std::vector<std::uint8_t> state{ 1, 2, 250 };
    // The state is held as base64 text in the preset and in the insert, but reaches the plug-in as
    // the raw bytes again.
    editors::Preset preset{ "Bright", { { "7", 0.25f } }, base64_encode(state), editors::PresetSource::User };
    ASSERT_TRUE(editors::save_preset(presets(), "clap:test.synth", preset));
    const std::string args = R"({"track": "Gtr", "name": "Bright", "insert": )" + std::to_string(plugin) + "}";
    ok("load_preset", args.c_str());
    const std::size_t steps = labels().size();
    EXPECT_EQ(labels().back(), "Preset Bright");
    EXPECT_EQ(get(gtr).inserts[0].state, base64_encode(state));
    // The project already holds these values, so no undo step is made. A plug-in may have drifted
    // from the project in the meantime, so its state is sent once more: the script has seen it
    // twice at the end.
    ok("load_preset", args.c_str());
    EXPECT_EQ(labels().size(), steps) << "nothing changed the second time";
    EXPECT_EQ(script->loaded_states, (std::vector<std::vector<std::uint8_t>>{ state, state }));
}

TEST_F(PresetFixture, ChainsAreListedAndAddedByNameInAnyCase) {
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t vca = track("Faders", TrackKind::Vca);
    // The chains folder does not exist yet, and that reads as an empty list.
    EXPECT_EQ(ok("list_chains", "{}"), json::array());
    const fs::path chains = chains_folder_of(dir / "config");
    fs::create_directories(chains);
    std::vector<Insert> inserts{ Insert{ .id = 5, .effect = "eq" }, Insert{ .id = 6, .effect = "compressor" } };
    // Stored straight into the folder, without a tool. The listing then has the effect names in
    // chain order.
    ASSERT_TRUE(store_chain_preset(chains, "Vocal Chain", inserts));
    EXPECT_EQ(ok("list_chains", "{}"),
              json::parse(R"([{"effects": ["eq", "compressor"], "name": "Vocal Chain"}])"));

    const json added = ok("add_chain", R"({"track": "Gtr", "name": "VOCAL CHAIN"})");
    ASSERT_EQ(added["inserts"].size(), 2u);
    EXPECT_EQ(labels().back(), "Add chain Vocal Chain");
    ASSERT_EQ(get(gtr).inserts.size(), 2u);
    EXPECT_EQ(get(gtr).inserts[1].effect, "compressor");
    // The ids in the answer are those of the inserts in the project, in the same order, so a
    // caller can go on to address them.
    EXPECT_EQ(added["inserts"][1], get(gtr).inserts[1].id);

    const std::size_t steps = labels().size();
    EXPECT_EQ(error("add_chain", R"({"track": "Faders", "name": "Vocal Chain"})"), "this track cannot hold effects");
    EXPECT_TRUE(get(vca).inserts.empty());
    EXPECT_EQ(error("add_chain", R"({"track": "Gtr", "name": "Drums"})"), "no chain Drums (see list_chains)");
    EXPECT_EQ(labels().size(), steps);
}

// ---- automation ------------------------------------------------------------------

TEST_F(MixToolsFixture, WrittenPointsReplaceTheirSpanAndReadBackInSeconds) {
    const std::uint64_t gtr = track("Gtr");
    document.history.edit("Points", std::nullopt, [&](Project& p) {
        AutomationLane& lane = automation_lane_or_add(p.track_mut(gtr)->automation, AutomationTarget::gain());
        // Points on both sides of each edge of the span to be written, to pin exactly where
        // replacing stops.
        for (const std::uint64_t time : { 47999u, 48000u, 72000u, 96001u, 96002u })
            AutomationLane::set_point(lane.points, time, CurveShape::Linear, 1.0f);
    });
    EXPECT_EQ(ok("write_automation", R"({"track": "Gtr", "target": "gain", "points": [[1, -3], [2, -6, "step"]]})"),
              (json{ { "points_written", 2 } }));
    EXPECT_EQ(labels().back(), "Write automation");
    std::vector<std::uint64_t> times;
    for (const auto& point : get(gtr).automation[0].points)
        times.push_back(point.time);
    // The new points lie at 48000 and 96000. What goes is the span from the first of them to one
    // sample past the last: 72000 and 96001 are removed, while 47999 and 96002 stay.
    EXPECT_EQ(times, (std::vector<std::uint64_t>{ 47999, 48000, 96000, 96002 }));

    // One time given twice: the later point wins, and it is one point.
    ok("write_automation",
       R"({"track": "Gtr", "target": "pan", "points": [[0.5, -0.6], {"at": 0.5, "value": -0.3, "shape": "step"}]})");
    // Lanes stand in the order they were first written: gain 0, pan 1, and mute 2 below.
    const AutomationLane& pan = get(gtr).automation[1];
    ASSERT_EQ(pan.points.size(), 1u);
    EXPECT_EQ(pan.points[0], (AutomationPoint{ 24000, -0.3f, CurveShape::Step, 0.0f }));
    EXPECT_TRUE(pan.enabled && pan.visible);

    // Mixes the accepted forms. The unknown shape "x" falls back to linear and the bend "y" to
    // none. Sample 12345 is 0.2571875 seconds and reads back as 0.257, and 0.00002 seconds as 0.0.
    // Points come back in order of time, with the bend written only where it is not zero.
    ok("write_automation", R"({"track": "Gtr", "target": "mute", "points": [[1, 0.5, "smooth", 1], [2, 1, "x", "y"],
                                 {"at": {"samples": 12345}, "value": 1, "bend": 0.5}, [0.00002, 0]], "mode": "add"})");
    EXPECT_EQ(ok("read_automation", R"({"track": "Gtr"})")[2],
              json::parse(R"({"enabled": true, "target": "mute",
                              "points": [[0.0, 0.0, "linear"], [0.257, 1.0, "linear", 0.5], [1.0, 0.5, "smooth", 1.0],
                                         [2.0, 1.0, "linear"]]})"));

    const std::size_t steps = labels().size();
    // Clearing a lane that does not exist creates it, empty but enabled and visible, and that
    // counts as a change with its own step.
    ok("write_automation", R"({"track": "master", "target": "gain", "mode": "clear"})");
    const auto& master = document.project().master.automation;
    ASSERT_EQ(master.size(), 1u);
    EXPECT_TRUE(master[0].points.empty() && master[0].enabled && master[0].visible);
    EXPECT_EQ(labels().size(), steps + 1);
}

TEST_F(MixToolsFixture, AutomationArgumentsAreCheckedBeforeAnythingIsWritten) {
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t eq = insert(gtr, "eq");
    track("Bass");
    const std::string forms = R"(`target`: "gain", "pan", "mute", {"send": track} or {"insert": id, "param": name})";
    struct Case {
        std::string args;
        std::string error;
    };
    // The target is settled before the points are looked at, so the first five cases fail on it
    // whether or not points are given. One bad point refuses the whole list: in the first case
    // with points, [1, 0] is fine and is still not written.
    const Case cases[] = {
        { R"({"track": "Gtr"})", "`target` is needed" },
        { R"({"track": "Gtr", "target": "Gain"})", forms },
        { R"({"track": "Gtr", "target": {"insert": 1.0, "param": "x"}})", forms },
        { R"({"track": "Gtr", "target": {"send": "master"}})", "the master has no clips" },
        { R"({"track": "Bass", "target": {"insert": )" + std::to_string(eq) + R"(, "param": 3}})",
          "no insert " + std::to_string(eq) + " on that track" },
        { R"({"track": "Gtr", "target": "gain"})", "`points` are needed" },
        { R"({"track": "Gtr", "target": "gain", "points": [[1, 0], [-0.1, 0]]})", "each point needs a time (seconds)" },
        { R"({"track": "Gtr", "target": "gain", "points": [5]})", "each point needs a time (seconds)" },
        { R"({"track": "Gtr", "target": "gain", "points": [{"at": {"samples": -1}, "value": 0}]})",
          "each point needs a time (seconds)" },
        { R"({"track": "Gtr", "target": "gain", "points": [[1]]})", "each point needs a value" },
        { R"({"track": "Gtr", "target": "gain", "points": [[1, "0"]]})", "each point needs a value" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(error("write_automation", c.args.c_str()), c.error);
    }
    // Not even an empty lane may be left behind by a refused call.
    EXPECT_TRUE(get(gtr).automation.empty());

    // A parameter named by a number takes its JSON text: a plug-in's go by number.
    const std::uint64_t hosted = insert(gtr, "lv2:urn:orvella:test");
    ok("write_automation", (R"({"track": "Gtr", "target": {"insert": )" + std::to_string(hosted) +
                            R"(, "param": 3}, "points": [[0, 1]]})").c_str());
    EXPECT_EQ(get(gtr).automation[0].target, AutomationTarget::param_of(hosted, "3"));
}

TEST_F(MixToolsFixture, AutomationValuesOfAStripAreHeldToItsFaderAndParametersStoredAsGiven) {
    const std::uint64_t gtr = track("Gtr");
    track("Verb", TrackKind::Bus);
    const std::uint64_t utility = insert(gtr, "utility");
    const std::uint64_t hosted = insert(gtr, "clap:org.example.gain");
    // Builds the JSON of a parameter target. The name is put in unescaped, so it must hold no
    // quotes or backslashes.
    const auto param = [](std::uint64_t insert, const char* name) {
        return R"({"insert": )" + std::to_string(insert) + R"(, "param": ")" + name + R"("})";
    };
    struct Case {
        std::string target;
        std::string value;
        float stored;
        // For a send, only the kind of this target is compared, so the 0 in the table is no real
        // track id. For a parameter the whole target has to match, which pins the key its name was
        // resolved to.
        AutomationTarget lane;
    };
    const Case cases[] = {
        // Far past any fader: the mix would hold NaN and the render refuse it.
        { R"("gain")", "1e308", 24.0f, AutomationTarget::gain() },
        { R"("gain")", "-1e308", -120.0f, AutomationTarget::gain() },
        { R"("gain")", "-3.5", -3.5f, AutomationTarget::gain() },
        { R"({"send": "Verb"})", "1e30", 24.0f, AutomationTarget::send(0) },
        { R"("pan")", "-4", -1.0f, AutomationTarget::pan() },
        { R"("mute")", "2", 1.0f, AutomationTarget::mute() },
        // A parameter's value is stored as given; a built-in's is found by its display name too.
        { param(utility, "gain"), "100", 100.0f, AutomationTarget::param_of(utility, "gain") },
        { param(utility, "Width"), "-5", -5.0f, AutomationTarget::param_of(utility, "width") },
        { param(utility, "nope"), "0.5", 0.5f, AutomationTarget::param_of(utility, "nope") },
        { param(hosted, "7"), "1e30", 1e30f, AutomationTarget::param_of(hosted, "7") },
        { param(hosted, "Drive"), "-2", -2.0f, AutomationTarget::param_of(hosted, "Drive") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " " + c.value);
        // Empties the lane first, because several cases write the same one and each expects to
        // find a single point. The clear also creates the lane if it is not there yet.
        ok("write_automation", (R"({"track": "Gtr", "mode": "clear", "target": )" + c.target + "}").c_str());
        ok("write_automation",
           (R"({"track": "Gtr", "target": )" + c.target + R"(, "points": [[1, )" + c.value + "]]}").c_str());
        const auto& lanes = get(gtr).automation;
        const auto lane = std::find_if(lanes.begin(), lanes.end(), [&](const AutomationLane& l) {
            return l.target.kind == c.lane.kind &&
                   (c.lane.kind != AutomationTarget::Kind::Param || l.target == c.lane);
        });
        ASSERT_NE(lane, lanes.end());
        ASSERT_EQ(lane->points.size(), 1u);
        // Compared exactly. Gain and send levels stop at -120 and 24, pan at -1 and mute at 1,
        // whereas a parameter keeps 100 or 1e30 unchanged.
        EXPECT_EQ(lane->points[0].value, c.stored);
    }

    // No 32-bit float holds these: a parameter stored as given would play as
    // infinity. Refused in set_insert's words, the value being there.
    const std::size_t steps = labels().size();
    const std::size_t lanes = get(gtr).automation.size();
    const struct {
        std::string target;
        const char* value;
        const char* refused;
    } refusals[] = {
        { param(utility, "Gain"), "1e300", "utility's parameter 'gain' takes a number a 32-bit float holds (not 1e+300)" },
        { param(hosted, "7"), "1e308",
          "clap:org.example.gain's parameter '7' takes a number a 32-bit float holds (not 1e+308)" },
        { param(hosted, "7"), "-1e39",
          "clap:org.example.gain's parameter '7' takes a number a 32-bit float holds (not -1e+39)" },
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.target + " " + r.value);
        EXPECT_EQ(error("write_automation", (R"({"track": "Gtr", "target": )" + r.target + R"(, "points": [[1, )" +
                                             r.value + "]]}")
                                                .c_str()),
                  r.refused);
    }
    // A refusal leaves neither a step nor a new lane.
    EXPECT_EQ(labels().size(), steps);
    EXPECT_EQ(get(gtr).automation.size(), lanes);
}

// The readings of a lane's parameter name and of an insert's parameter map,
// each expected value in the words of the rule it follows.
TEST_F(MixToolsFixture, ParameterNamesAndValuesAreReadAsTheToolsTakeThem) {
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t eq = insert(gtr, "eq", { { "b1_gain", 2.0f } });
    const std::string on_eq = R"({"track": "Gtr", "insert": )" + std::to_string(eq);
    struct Case {
        const char* rule;
        const char* tool;
        std::string args;
        // The cases share one insert, so this is what it holds after the earlier cases as well.
        // b1_gain stays 2.0 throughout, as no case gives it a number.
        std::map<std::string, float> params; // the eq's parameters afterwards
        std::optional<AutomationTarget> lane; // the lane written, if any
    };
    const Case cases[] = {
        { "a param of any other JSON value is its JSON text: a number 3 gives \"3\"", "write_automation",
          R"({"track": "Gtr", "target": {"insert": )" + std::to_string(eq) + R"(, "param": 3}, "points": [[0, 1]]})",
          { { "b1_gain", 2.0f } }, AutomationTarget::param_of(eq, "3") },
        { "a param is the text of a string param", "write_automation",
          R"({"track": "Gtr", "target": {"insert": )" + std::to_string(eq) +
              R"(, "param": "none of its own"}, "points": [[0, 1]]})",
          { { "b1_gain", 2.0f } }, AutomationTarget::param_of(eq, "none of its own") },
        { "a params that is not an object gives an empty map", "set_insert", on_eq + R"(, "params": [1, 2]})",
          { { "b1_gain", 2.0f } }, std::nullopt },
        { "a params that is a number gives an empty map", "set_insert", on_eq + R"(, "params": 3})",
          { { "b1_gain", 2.0f } }, std::nullopt },
        { "members holding strings, booleans, null, arrays or objects are skipped", "set_insert",
          on_eq + R"(, "params": {"b1_gain": "6", "b2_gain": true, "b3_gain": null, "b1_freq": [1],
                                   "b2_freq": {}, "b3_freq": 500}})",
          { { "b1_gain", 2.0f }, { "b3_freq", 500.0f } }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ok(c.tool, c.args.c_str());
        EXPECT_EQ(document.project().insert(ChainOwner::track(gtr), eq)->params, c.params);
        if (c.lane) {
            // Lanes pile up from case to case, so the wanted one is searched for and not expected
            // at a fixed place.
            const auto& lanes = get(gtr).automation;
            EXPECT_TRUE(std::any_of(lanes.begin(), lanes.end(),
                                    [&](const AutomationLane& l) { return l.target == *c.lane; }));
        }
    }
    const auto added = ok("add_insert", R"({"track": "Gtr", "effect": "eq", "params": "loud"})");
    // If the answer had no id, 0 would be looked up, and the null check below would stop the test
    // before `fresh` is read.
    const Insert* fresh = document.project().insert(ChainOwner::track(gtr), added.value("insert", std::uint64_t{ 0 }));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->params, (std::map<std::string, float>{})) << "not an object: an empty map";
}

TEST_F(MixToolsFixture, ASendLaneWhoseTargetIsGoneReadsNull) {
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t verb = track("Verb", TrackKind::Bus);
    ok("write_automation", R"({"track": "Gtr", "target": {"send": "Verb"}, "points": [[0, -6]]})");
    EXPECT_EQ(ok("read_automation", R"({"track": "Gtr"})")[0]["target"], (json{ { "send", "Verb" } }));
    // Removes the track directly from the list, which leaves the lane on Gtr pointing at an id
    // that no longer exists.
    document.history.edit("Drop", std::nullopt, [&](Project& p) {
        std::erase_if(p.tracks, [&](const auto& t) { return t->id == verb; });
    });
    // The lane is still listed, with null in place of the name, so the caller sees that it is
    // there but leads nowhere.
    EXPECT_EQ(ok("read_automation", R"({"track": "Gtr"})")[0]["target"], (json{ { "send", nullptr } }));
    EXPECT_EQ(ok("read_automation", R"({"track": "master"})"), json::array());
    (void)gtr;
}

// ---- routing, sends, sidechains, console -------------------------------------------

TEST_F(MixToolsFixture, SendsAreAddedChangedAndRemoved) {
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t verb = track("Verb", TrackKind::Bus);
    const std::size_t start = labels().size();
    EXPECT_EQ(error("set_send", R"({"from": "Gtr", "to": "Gtr"})"), "Cycle");
    // Removing a send that is not there answers the same as a real removal, since the wanted
    // outcome already holds, but makes no step.
    EXPECT_EQ(ok("set_send", R"({"from": "Gtr", "to": "Verb", "remove": true})"), "removed");
    EXPECT_EQ(labels().size(), start) << "no send, no step";

    EXPECT_EQ(ok("set_send", R"({"from": "Gtr", "to": "Verb"})"), "ok");
    EXPECT_EQ(labels(), (std::vector<std::string>{ "Add track", "Add track", "Add send" }));
    ASSERT_EQ(get(gtr).sends.size(), 1u);
    EXPECT_EQ(get(gtr).sends[0].gain_db, 0.0f);
    EXPECT_FALSE(get(gtr).sends[0].pre_fader);

    // The send exists by now, so this changes it instead of adding a second. The level is held to
    // at most 12 dB, so 40 becomes 12, and the mute that was not given stays off.
    ok("set_send", R"({"from": "Gtr", "to": "Verb", "gain_db": 40, "pre_fader": true})");
    EXPECT_EQ(labels().back(), "Change send");
    EXPECT_EQ(get(gtr).sends[0].gain_db, 12.0f);
    EXPECT_TRUE(get(gtr).sends[0].pre_fader);
    EXPECT_FALSE(get(gtr).sends[0].mute);

    // A new send with settings is two steps, as the Edit menu shows them.
    const std::uint64_t bass = track("Bass");
    // The lower limit: -130 becomes -120.
    ok("set_send", R"({"from": "Bass", "to": "Verb", "gain_db": -130})");
    EXPECT_EQ(get(bass).sends[0].gain_db, -120.0f);
    const auto all = labels();
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), (std::vector<std::string>{ "Add send", "Change send" }));

    EXPECT_EQ(ok("set_send", R"({"from": "Gtr", "to": "Verb", "remove": true})"), "removed");
    EXPECT_TRUE(get(gtr).sends.empty());
    EXPECT_EQ(labels().back(), "Remove send");
    (void)verb;
}

TEST_F(MixToolsFixture, RoutingAppliesWhatSucceedsInOneStepAndTellsTheLastFailure) {
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t bass = track("Bass");
    const std::uint64_t faders = track("Faders", TrackKind::Vca);
    const std::uint64_t bus = track("Bus", TrackKind::Bus);
    document.history.edit("Groups", std::nullopt, [&](Project& p) {
        // Two groups with Gtr in the first, so that joining the second also shows it leaving the
        // first. The output to the master is switched on explicitly, for the partial failure below
        // to switch off.
        p.groups = { TrackGroup{ .name = "A", .tracks = { gtr } }, TrackGroup{ .name = "B" } };
        p.track_mut(gtr)->master_send = true;
    });
    const std::size_t start = labels().size();
    // Each of these three calls asks for a single thing and fails at it, so nothing has changed
    // and no step is made.
    EXPECT_EQ(error("set_routing", R"({"track": "Gtr", "vca": "Bass"})"), "vca: NotAudio");
    EXPECT_EQ(error("set_routing", R"({"track": "Gtr", "group": 7})"), "no group 7");
    EXPECT_EQ(error("set_routing", R"({"track": "Gtr", "group": "A"})"), "`group`: an index from inspect_project, or null");
    EXPECT_EQ(labels().size(), start);

    // The parent is refused because Bass is no bus, while the output switch succeeds. The call
    // answers with the error although it has changed the project, so an error here does not mean
    // that nothing happened.
    EXPECT_EQ(error("set_routing", R"({"track": "Gtr", "parent": "Bass", "to_master": false})"), "parent: NotBus");
    EXPECT_EQ(labels().size(), start + 1);
    EXPECT_EQ(labels().back(), "Routing");
    EXPECT_FALSE(get(gtr).master_send) << "the part that succeeded stays";

    // The group is given by index, here B. A track moves between groups: it must be gone from A
    // afterwards.
    EXPECT_EQ(ok("set_routing", R"({"track": "Gtr", "parent": "Bus", "vca": "Faders", "group": 1})"), "ok");
    EXPECT_EQ(get(gtr).parent, bus);
    EXPECT_EQ(get(gtr).vca, faders);
    EXPECT_EQ(document.project().groups[0].tracks, std::vector<std::uint64_t>{});
    EXPECT_EQ(document.project().groups[1].tracks, std::vector<std::uint64_t>{ gtr });

    // An explicit null clears a setting, unlike a member left out, which leaves it alone: the call
    // before this one did not mention `to_master`.
    EXPECT_EQ(ok("set_routing", R"({"track": "Gtr", "parent": null, "vca": null, "group": null})"), "ok");
    EXPECT_EQ(get(gtr).parent, std::nullopt);
    EXPECT_EQ(get(gtr).vca, std::nullopt);
    EXPECT_TRUE(document.project().groups[1].tracks.empty());
    (void)bass;
}

TEST_F(MixToolsFixture, SidechainsAreSetAndCleared) {
    const std::uint64_t bass = track("Bass");
    const std::uint64_t kick = track("Kick");
    const std::uint64_t comp = insert(bass, "compressor");
    // The arguments without their closing brace, so that each call can add a source or end them as
    // they are.
    const std::string at = R"({"track": "Bass", "insert": )" + std::to_string(comp);
    EXPECT_EQ(ok("set_sidechain", (at + R"(, "source": "Kick"})").c_str()), "ok");
    EXPECT_EQ(labels().back(), "Sidechain");
    EXPECT_EQ(get(bass).inserts[0].sidechain, kick);
    EXPECT_EQ(error("set_sidechain", (at + R"(, "source": "master"})").c_str()), "the master has no clips");
    // Leaving `source` out clears the key. Here a missing member is itself the request, and the
    // compressor loses Kick.
    ok("set_sidechain", (at + "}").c_str());
    EXPECT_EQ(get(bass).inserts[0].sidechain, std::nullopt);

    // A key the engine could only leave out: the insert's own track, or a
    // bus that track feeds.
    const std::uint64_t drums = track("Drums", TrackKind::Bus);
    // From here on Bass feeds Drums. Keying a compressor on Bass from Drums would make Drums wait
    // for Bass and Bass for Drums.
    document.history.edit("Route", std::nullopt, [&](Project& p) { (void)p.set_output(bass, drums); });
    const std::size_t steps = labels().size();
    EXPECT_EQ(error("set_sidechain", (at + R"(, "source": "Bass"})").c_str()),
              "an insert cannot take its sidechain from its own track");
    EXPECT_EQ(error("set_sidechain", (at + R"(, "source": "Drums"})").c_str()),
              "this sidechain would make a feedback loop: the track feeds its source");
    EXPECT_EQ(labels().size(), steps);
    EXPECT_EQ(get(bass).inserts[0].sidechain, std::nullopt);
    // A bus keyed from a track it does not feed is a plain key.
    const std::uint64_t bus_comp = insert(drums, "compressor");
    EXPECT_EQ(ok("set_sidechain", (R"({"track": "Drums", "insert": )" + std::to_string(bus_comp) +
                                   R"(, "source": "Kick"})").c_str()),
              "ok");
}

// Bass holds a compressor; Drums is a bus. Whichever edit closes a loop
// through the key comes second is refused with the words that tool gives
// for a loop, leaves the project as it was, and the engine is never handed
// an edge it would have to skip.
TEST_F(MixToolsFixture, ALoopThroughASidechainIsRefusedWhicheverEditComesSecond) {
    struct Call {
        const char* tool;
        const char* args;
    };
    struct Case {
        const char* what;
        std::vector<Call> first;
        Call second;
        // The wording depends on the tool that is called second, not on the loop: set_routing puts
        // the name of the failed member in front, set_send gives the bare word, and add_send a
        // full sentence.
        const char* refusal;
    };
    // The insert id is not known until the tracks are made in the loop. The 0 marks its place and
    // is replaced by with_insert.
    const char* const key = R"({"track": "Bass", "insert": 0, "source": "Drums"})";
    const char* const loop_key = "this sidechain would make a feedback loop: the track feeds its source";
    // Most cases come as a pair with the two edits swapped. The last one is special: with the
    // output off, Bass does not feed Drums although it is its parent, so the key is allowed, and
    // switching the output on is what would close the loop.
    const Case cases[] = {
        { "sidechain, then routing", { { "set_sidechain", key } },
          { "set_routing", R"({"track": "Bass", "parent": "Drums"})" }, "parent: Cycle" },
        { "routing, then sidechain", { { "set_routing", R"({"track": "Bass", "parent": "Drums"})" } },
          { "set_sidechain", key }, loop_key },
        { "a send, then sidechain", { { "set_send", R"({"from": "Bass", "to": "Drums"})" } },
          { "set_sidechain", key }, loop_key },
        { "sidechain, then a send", { { "set_sidechain", key } },
          { "set_send", R"({"from": "Bass", "to": "Drums"})" }, "Cycle" },
        { "sidechain, then a send of the project tools", { { "set_sidechain", key } },
          { "add_send", R"({"from": "Bass", "to": "Drums"})" }, "this routing would create a feedback loop" },
        { "routed with its output off, keyed, then the output on",
          { { "set_routing", R"({"track": "Bass", "parent": "Drums", "to_master": false})" },
            { "set_sidechain", key } },
          { "set_routing", R"({"track": "Bass", "to_master": true})" }, "to_master: Cycle" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with an empty project in the same document. The undo stack keeps
        // growing, so steps are counted within the case.
        document.history.edit("Start over", std::nullopt, [](Project& p) { p = Project::create("Song", 48000); });
        const std::uint64_t bass = track("Bass");
        track("Drums", TrackKind::Bus);
        const std::string comp = std::to_string(insert(bass, "compressor"));
        const auto with_insert = [&](const char* args) {
            std::string text = args;
            // The text searched for is 11 characters long, and those are what the next line
            // replaces. Arguments without an insert pass through unchanged.
            if (const auto at = text.find(R"("insert": 0)"); at != std::string::npos)
                text.replace(at, 11, R"("insert": )" + comp);
            return text;
        };
        for (const Call& call : c.first)
            ok(call.tool, with_insert(call.args).c_str());
        const Project before = document.project();
        const std::size_t steps = labels().size();
        EXPECT_EQ(error(c.second.tool, with_insert(c.second.args).c_str()), c.refusal);
        // Compares the whole project, so a refused edit may not leave a half-made route or send
        // behind.
        EXPECT_EQ(document.project(), before);
        EXPECT_EQ(labels().size(), steps);

        // Has to be in place before the project is handed to the engine, since the warning would
        // be logged during that call.
        log::testing::LogCapture log("orvella_engine::engine");
        // The pool's loader jobs are dropped unrun; the routing check needs no audio.
        engine::MediaPool pool{ 48000, std::nullopt, [](engine::LoaderJob) {} };
        engine::Engine engine = engine::Engine::create(0);
        auto processor = engine.build_processor(48000, 256);
        engine.update_project(document.project(), std::nullopt, pool);
        EXPECT_FALSE(log.contains("routing edge skipped")) << "the project holds an edge the engine skips";
    }
}

TEST_F(MixToolsFixture, ConsoleColourOfTheProjectAndOfATrack) {
    const std::uint64_t gtr = track("Gtr");
    // Gtr has no console yet. Giving only an amount starts one with the clean model, and giving
    // only a model afterwards keeps the amount of 70.
    ok("set_console", R"({"track": "Gtr", "amount": 70})");
    EXPECT_EQ(get(gtr).console, (Console{ ConsoleModel::Clean, 70.0f }));
    EXPECT_EQ(labels().back(), "Console");
    ok("set_console", R"({"track": "Gtr", "model": "iron"})");
    EXPECT_EQ(get(gtr).console, (Console{ ConsoleModel::Iron, 70.0f }));
    // On a track, "none" removes the console altogether, which is different from a clean one with
    // an amount.
    ok("set_console", R"({"track": "Gtr", "model": "none"})");
    EXPECT_EQ(get(gtr).console, std::nullopt);

    // Without a track the call is about the project's own console, and naming the master, as
    // below, means the same. Amounts are held between 0 and 100: 250 becomes 100 and -3 becomes 0.
    ok("set_console", R"({"amount": 250, "model": "velvet"})");
    EXPECT_EQ(document.project().console, (Console{ ConsoleModel::Velvet, 100.0f }));
    ok("set_console", R"({"track": "master", "amount": -3})");
    EXPECT_EQ(document.project().console.amount, 0.0f);
    const Project before = document.project();
    // The project's console cannot be removed, so "none" leaves its model and amount as they are.
    // Only `off` takes effect, in a flag of its own.
    ok("set_console", R"({"model": "none", "off": true})");
    EXPECT_TRUE(document.project().console_off);
    EXPECT_EQ(document.project().console, before.console);
}

// ---- snapshots and Express Mix ---------------------------------------------------------

TEST_F(MixToolsFixture, SnapshotsAreSavedRecalledAndListedByExactName) {
    const std::uint64_t gtr = track("Gtr");
    EXPECT_EQ(ok("snapshot", R"({"action": "list"})"), json::array());
    EXPECT_EQ(error("snapshot", R"({"action": "Save", "name": "A"})"), "`action`: save, recall or list");
    EXPECT_EQ(error("snapshot", "{}"), "`action`: save, recall or list");
    EXPECT_EQ(error("snapshot", R"({"action": "save"})"), "`name` is needed");

    EXPECT_EQ(ok("snapshot", R"({"action": "save", "name": "A"})"), (json{ { "saved", "A" } }));
    EXPECT_EQ(labels().back(), "Save snapshot");
    // B is taken while Gtr is still at 0 dB. A is then saved again at -9 dB, so that the two
    // differ.
    ok("snapshot", R"({"action": "save", "name": "B"})");
    document.history.edit("Louder", std::nullopt, [&](Project& p) { p.track_mut(gtr)->gain_db = -9.0f; });
    ok("snapshot", R"({"action": "save", "name": "A"})");
    // Saving under a name that exists replaces that snapshot and puts it last: A was first and now
    // follows B.
    EXPECT_EQ(ok("snapshot", R"({"action": "list"})"), json::parse(R"(["B", "A"])"));

    EXPECT_EQ(error("snapshot", R"({"action": "recall", "name": "a"})"), "no snapshot a");
    ok("snapshot", R"({"action": "recall", "name": "B"})");
    EXPECT_EQ(labels().back(), "Recall snapshot");
    // 0 dB is the level stored in B. Recalling the newer A would have left -9.
    EXPECT_EQ(get(gtr).gain_db, 0.0f);
}

TEST_F(MixToolsFixture, ExpressMixIsReachedAsAMixTool) {
    track("Gtr");
    struct Case {
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        { R"({"style": "loud"})", "unknown style loud" },
        { R"({"instruments": {"Gtr": 7}})", "unknown instrument " },
        { R"({"tracks": ["master"]})", "`tracks` takes tracks" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(error("express_mix", c.args), c.error);
    }
    // A known style in capitals is taken: the run then finds nothing audible.
    EXPECT_EQ(error("express_mix", R"({"style": "PUNCHY"})"), "no track could be measured");
}

// ---- plug-ins ----------------------------------------------------------------------------

plugins::PluginDescriptor descriptor(std::string id, std::string name, std::string vendor = {},
                                     bool instrument = false) {
    plugins::PluginDescriptor d;
    d.instrument = instrument;
    // The format also gives the key its prefix: the id "urn:b1" is listed as "lv2:urn:b1".
    d.format = plugins::Format::Lv2;
    d.id = std::move(id);
    d.name = std::move(name);
    d.vendor = std::move(vendor);
    return d;
}

TEST(MixPluginList, FiltersAnyCaseSkipsFailedFilesAndStopsAtThreeHundred) {
    plugins::Database database;
    database.version = 1;
    // The instrument matches "fab" by its name and the second plug-in by its vendor, so both
    // fields are searched. Capitals with an accent in the vendor are there for the check beyond
    // ASCII.
    database.files["/p/b.lv2"] = plugins::FileEntry{ plugins::Format::Lv2, 1,
                                                     std::vector{ descriptor("urn:b1", "Fabulous Delay", "ÉCHO", true),
                                                                  descriptor("urn:b2", "Plain", "FabFilter") } };
    database.files["/p/a.lv2"] = plugins::FileEntry{ plugins::Format::Lv2, 1, std::vector{ descriptor("urn:a", "Gate") } };
    // A file whose scan failed holds an error instead of a list. It is passed over, and the
    // unfiltered listing has the four plug-ins of the other files.
    database.files["/p/broken.lv2"] = plugins::FileEntry{ plugins::Format::Lv2, 1, fail("no manifest") };
    database.files["/p/c.lv2"] = plugins::FileEntry{ plugins::Format::Lv2, 1, std::vector{ descriptor("urn:c", "échos") } };

    EXPECT_EQ(list_plugins_json(&database, "fab"),
              json::parse(R"([{"instrument": true, "key": "lv2:urn:b1", "name": "Fabulous Delay", "vendor": "ÉCHO"},
                              {"instrument": false, "key": "lv2:urn:b2", "name": "Plain", "vendor": "FabFilter"}])"));
    EXPECT_EQ(list_plugins_json(&database, "écho").size(), 2u) << "lower-cased beyond ASCII";
    EXPECT_EQ(list_plugins_json(&database, std::nullopt).size(), 4u);
    EXPECT_EQ(list_plugins_json(&database, "nothing"), json::array());
    // No database at all reads as an empty list, the same as one in which nothing matches.
    EXPECT_EQ(list_plugins_json(nullptr, std::nullopt), json::array());

    plugins::Database many;
    // 35 files of ten make 350 plug-ins, 50 more than the limit. The ids count upwards through the
    // files, so the last one listed shows where the list was cut.
    for (int file = 0; file < 35; ++file) {
        std::vector<plugins::PluginDescriptor> ten;
        for (int i = 0; i < 10; ++i)
            ten.push_back(descriptor(std::to_string(file * 10 + i), "P"));
        char path[32];
        // Two digits keep the paths in numeric order when sorted as text. Without the zero,
        // "/p/10" would come before "/p/2" and the ids at both ends of the list would differ.
        std::snprintf(path, sizeof path, "/p/%02d.lv2", file);
        many.files[path] = plugins::FileEntry{ plugins::Format::Lv2, 1, std::move(ten) };
    }
    const json capped = list_plugins_json(&many, std::nullopt);
    ASSERT_EQ(capped.size(), 300u);
    EXPECT_EQ(capped.front()["key"], "lv2:0");
    EXPECT_EQ(capped.back()["key"], "lv2:299");
}

// Adds a running engine to the mix fixture. The order matters: open_with_engine() first, then a
// loader on the new engine, then the inserts, and run() last, which brings up the plug-ins that
// the project holds by then.
struct PluginFixture : MixToolsFixture {
    std::shared_ptr<engine::testing::ScriptedLoader> loader = std::make_shared<engine::testing::ScriptedLoader>();
    // Kept as a member so that the processor made by run() lives on while the tools ask the engine
    // about its plug-ins.
    std::unique_ptr<engine::EngineProcessor> processor;

    // Replaces the document, so tracks and inserts made earlier would be lost. The hosting
    // settings are not part of the document and are set before it exists.
    void open_with_engine() {
        plugins::set_plugin_hosting_enabled(true);
        plugins::set_sandbox_host(std::nullopt);
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, env);
    }
    // Polls once after the processor is built, so that the document picks up what building it set
    // off.
    void run() {
        processor = document.build_processor(48000, 256);
        document.poll();
    }
};

TEST_F(PluginFixture, PackagedLv2PluginsAreListedAndTheirParametersRead) {
    // Depends on bundles installed on the machine. Where they are missing the test is skipped, not
    // failed.
    auto database = engine::testing::lv2_database({ "nodelay.lv2", "fil4.lv2" });
    if (!database)
        GTEST_SKIP() << "packaged LV2 bundles missing (x42-plugins)";
    open_with_engine();
    // The real loader here, in place of the scripted one, because the parameters are to come from
    // actual plug-in code.
    document.engine->handle()->plugins.loader = std::make_shared<engine::HostLoader>();
    document.engine->set_plugin_database(*database);

    const json all = ok("list_plugins", "{}");
    ASSERT_GE(all.size(), 2u);
    std::string fil4_key;
    for (const json& plugin : all)
        if (plugin["key"].get<std::string>().find("fil4") != std::string::npos && fil4_key.empty())
            fil4_key = plugin["key"];
    ASSERT_FALSE(fil4_key.empty()) << all.dump();
    // Both bundles come from the same maker, so the vendor of the first entry must find the full
    // list again.
    const std::string vendor = all[0]["vendor"];
    ASSERT_FALSE(vendor.empty());
    const json by_vendor = ok("list_plugins", (R"({"filter": ")" + editors::upper_case(vendor) + "\"}").c_str());
    EXPECT_EQ(by_vendor.size(), all.size()) << "one maker, found in capitals";
    // nodelay.lv2 holds the delay lines, fil4.lv2 the equalizers.
    const json by_name = ok("list_plugins", R"({"filter": "DELAY LINE"})");
    ASSERT_GE(by_name.size(), 1u);
    // Fewer than the full list, which shows that the filter left something out and was not simply
    // ignored.
    EXPECT_LT(by_name.size(), all.size());
    for (const json& plugin : by_name)
        EXPECT_NE(plugin["key"].get<std::string>().find("nodelay"), std::string::npos) << plugin.dump();

    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t filter = insert(gtr, fil4_key);
    const std::uint64_t eq = insert(gtr, "eq");
    run();
    const std::string at = R"({"track": "Gtr", "insert": )" + std::to_string(filter);
    const json params = ok("plugin_params", (at + "}").c_str());
    ASSERT_FALSE(params.empty());
    const json first = params[0];
    EXPECT_TRUE(first["value"].is_number()) << first.dump();
    EXPECT_TRUE(first["text"].is_string()) << first.dump();
    for (const char* key : { "max", "min", "name", "param", "text", "value" })
        EXPECT_TRUE(first.contains(key)) << key;

    // A value the insert stores wins over the plug-in's own.
    const std::string id = std::to_string(first["param"].get<std::uint32_t>());
    // The maximum is taken because it lies within the parameter's range by definition.
    const double stored = first["max"].get<double>();
    document.history.edit("Set", std::nullopt, [&](Project& p) {
        p.insert_mut(ChainOwner::track(gtr), filter)->params[id] = static_cast<float>(stored);
    });
    // The insert stores a 32-bit float. The expected value takes the same way through float and
    // back, since a maximum such as 0.1 would otherwise differ in its last digits.
    EXPECT_EQ(ok("plugin_params", (at + "}").c_str())[0]["value"], static_cast<double>(static_cast<float>(stored)));

    const std::string name = first["name"];
    const json narrowed = ok("plugin_params", (at + R"(, "filter": ")" + editors::upper_case(name) + "\"}").c_str());
    ASSERT_GE(narrowed.size(), 1u);
    EXPECT_LT(narrowed.size(), params.size());
    // The equalizer is a built-in effect with no plug-in instance behind it, so the tool sends the
    // caller to list_effects instead.
    EXPECT_EQ(error("plugin_params", (R"({"track": "Gtr", "insert": )" + std::to_string(eq) + "}").c_str()),
              "not a loaded third-party plugin (built-in effects: see list_effects)");
}

TEST_F(PluginFixture, HiddenParametersAreNeverListed) {
    auto script = loader->add("clap:test.many", "Many");
    // Of 450 parameters one is hidden, which leaves 449, still above the 400 that the tool lists.
    // The second is the hidden one and the third has no finite maximum. They are filled in before
    // the insert is made, so that the instance starts out with them.
    for (std::uint32_t i = 0; i < 450; ++i) {
        plugins::ParamDesc p;
        p.id = 1000 + i;
        p.name = i == 1 ? "Hidden Drive" : "Drive " + std::to_string(i);
        p.hidden = i == 1;
        p.max = i == 2 ? std::numeric_limits<double>::infinity() : 1.0;
        script->params.push_back(p);
    }
    open_with_engine();
    document.engine->handle()->plugins.loader = loader;
    const std::uint64_t gtr = track("Gtr");
    const std::uint64_t many = insert(gtr, "clap:test.many");
    run();
    const std::string at = R"({"track": "Gtr", "insert": )" + std::to_string(many);
    const json all = ok("plugin_params", (at + "}").c_str());
    ASSERT_EQ(all.size(), 400u);
    // Neither the insert nor the scripted plug-in gives a value here, so `value` and `text` are
    // null, but the members are still present.
    EXPECT_EQ(all[0], json::parse(R"({"max": 1.0, "min": 0.0, "name": "Drive 0", "param": 1000, "text": null,
                                      "value": null})"));
    EXPECT_EQ(all[1]["param"], 1002) << "the hidden one is skipped";
    // JSON has no infinity, so an endless maximum is written as null.
    EXPECT_EQ(all[1]["max"], nullptr);
    // The filter fits the hidden parameter's name and still finds nothing, so asking for it by
    // name does not bring it out.
    EXPECT_EQ(ok("plugin_params", (at + R"(, "filter": "HIDDEN"})").c_str()), json::array());
}

} // namespace
} // namespace orvella::ui
