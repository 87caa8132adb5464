// Every assistant call is held to the schema its tool lists before the tool
// runs: a value of another kind or outside its list is refused with a text
// naming the argument and what it takes, and changes nothing, where it was
// once read as not given and answered for another meaning.
#include "support/document_fixture.hpp"

#include "control/argument_check.hpp"
#include "orvella/ui/control/tool_catalogue.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

#include <set>

namespace orvella::ui {
namespace {

using test::Rig;

struct ArgumentCheckFixture : ::testing::Test {
    Rig rig;
    Document document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env());

    void SetUp() override {
        document.history.edit("Add track", std::nullopt, [](Project& p) { p.add_track("Lead"); });
    }
    ToolResult<json> call(std::string_view name, const json& args) {
        ToolContext context{ document, false };
        return dispatch_tool(context, name, args);
    }
};

TEST_F(ArgumentCheckFixture, CallsOutsideTheirSchemaAreRefusedNamingTheArgument) {
    struct Case {
        const char* tool;
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        { "inspect_project", R"({"detail": "everything"})", "`detail`: summary or full" },
        { "inspect_project", R"({"detail": "Full"})", "`detail`: summary or full" },
        { "inspect_project", R"({"detail": true})", "`detail`: summary or full" },
        { "import_audio", R"({"paths": "a.wav"})", "`paths` must be an array" },
        { "import_audio", R"({"paths": ["a.wav", 1]})", "each of `paths` must be a text" },
        { "add_track", R"({"kind": "banana"})", "`kind`: audio, instrument, bus or vca" },
        { "add_track", R"({"kind": "Bus"})", "`kind`: audio, instrument, bus or vca" },
        { "add_track", R"({"name": 5})", "`name` must be a text" },
        { "set_track", R"({"track": "Lead", "solo": "yes"})", "`solo` must be true or false" },
        { "add_insert", R"({"track": "Lead", "effect": "eq", "params": [1]})", "`params` must be an object" },
        { "set_insert", R"({"track": "Lead", "insert": "3"})", "`insert` must be a whole number" },
        { "set_insert", R"({"track": "Lead", "insert": 3, "bypass": 1})", "`bypass` must be true or false" },
        { "remove_insert", R"({"track": "Lead", "insert": 2.5})", "`insert` must be a whole number" },
        { "set_tempo", R"({"bpm": 120, "numerator": "x"})", "`numerator` must be a whole number" },
        { "set_tempo", R"({"bpm": "fast"})", "`bpm` must be a number" },
        { "add_marker", R"({"at": 1, "name": ["Intro"]})", "`name` must be a text" },
        { "delete_range", R"({"start": 0, "end": 1, "tracks": "Lead"})", "`tracks` must be an array" },
        { "strip_silence", R"({"track": "Lead", "mode": "cut"})", "`mode`: strip, extract or separate" },
        { "strip_silence", R"({"track": "Lead", "threshold_db": "-40"})", "`threshold_db` must be a number" },
        { "process_clips", R"({"track": "Lead", "process": "reverse", "tail": "yes"})",
          "`tail` must be true or false" },
        { "export_mix", R"({"path": "mix.wav", "lufs": "-14"})", "`lufs` must be a number" },
        { "export_mix", R"({"path": 7})", "`path` must be a text" },
        { "move_clips", R"({"clips": [1.5]})", "each of `clips` must be a whole number" },
        { "trim_clip", R"({"clip": "1"})", "`clip` must be a whole number" },
        { "duplicate_clips", R"({"clips": 3})", "`clips` must be an array" },
        { "delete_clips", R"({"clips": [1], "ripple": "on"})", "`ripple` must be true or false" },
        { "set_clip", R"({"clips": [1], "fade_shape": "curve"})",
          "`fade_shape`: equal_power, linear, fast, slow or s_curve" },
        { "set_clip", R"({"clips": [1], "muted": 0})", "`muted` must be true or false" },
        { "set_crossfade", R"({"left": 1, "right": 2, "length": "short"})", "`length` must be a number" },
        { "read_midi_clip", R"({"clip": true})", "`clip` must be a whole number" },
        { "write_midi_clip", R"({"clip": 1, "notes": [], "mode": "merge"})", "`mode`: replace or add" },
        { "write_midi_clip", R"({"clip": 1, "notes": {}})", "`notes` must be an array" },
        { "add_midi_clip", R"({"track": "Lead", "at": 0, "bars": "4"})", "`bars` must be a number" },
        { "export_midi_file", R"({"path": false})", "`path` must be a text" },
        { "import_midi_file", R"({"path": 1})", "`path` must be a text" },
        { "render_spectrum", R"({"tracks": ["Lead", "Lead", "Lead", "master"]})", "`tracks` takes at most 3 items" },
        { "render_spectrum", R"({"tracks": "Lead"})", "`tracks` must be an array" },
        { "list_presets", R"({"effect": 3})", "`effect` must be a text" },
        { "load_preset", R"({"track": "Lead", "insert": 1, "name": 2})", "`name` must be a text" },
        { "save_preset", R"({"track": "Lead", "insert": [1], "name": "A"})", "`insert` must be a whole number" },
        { "add_chain", R"({"track": "Lead", "name": 3})", "`name` must be a text" },
        { "write_automation", R"({"track": "Lead", "target": "gain", "mode": "merge"})",
          "`mode`: replace, add or clear" },
        { "write_automation", R"({"track": "Lead", "target": "gain", "points": {"at": 0}})",
          "`points` must be an array" },
        { "set_send", R"({"from": "Lead", "to": "Lead", "gain_db": "-6"})", "`gain_db` must be a number" },
        { "set_send", R"({"from": "Lead", "to": "Lead", "remove": "yes"})", "`remove` must be true or false" },
        { "set_routing", R"({"track": "Lead", "to_master": "no"})", "`to_master` must be true or false" },
        { "set_sidechain", R"({"track": "Lead", "insert": "1"})", "`insert` must be a whole number" },
        { "set_console", R"({"model": "tube"})", "`model`: clean, iron, imperial, discrete, velvet or none" },
        { "set_console", R"({"model": "Iron"})", "`model`: clean, iron, imperial, discrete, velvet or none" },
        { "set_console", R"({"amount": "70"})", "`amount` must be a number" },
        { "express_mix", R"({"style": "loud"})", "`style`: transparent, warm, clean, punchy or big" },
        { "express_mix", R"({"clean": "50"})", "`clean` must be a number" },
        { "express_mix", R"({"tracks": "Lead"})", "`tracks` must be an array" },
        { "express_mix", R"({"headroom": 1})", "`headroom` must be true or false" },
        { "express_mix", R"({"instruments": ["Lead"]})", "`instruments` must be an object" },
        { "snapshot", R"({"action": "Save"})", "`action`: save, recall or list" },
        { "snapshot", R"({"action": "save", "name": 1})", "`name` must be a text" },
        { "list_plugins", R"({"filter": 5})", "`filter` must be a text" },
        { "plugin_params", R"({"track": "Lead", "insert": 1, "filter": 5})", "`filter` must be a text" },
        { "transport", R"({"action": "rewind"})", "`action`: play, stop, locate, loop or loop_off" },
        { "set_marker", R"({"marker": 1, "delete": "yes"})", "`delete` must be true or false" },
        { "set_tempo_map", R"({"tempos": {"beat": 0, "bpm": 90}})", "`tempos` must be an array" },
        { "transform_midi", R"({"clips": [1], "transpose": 1.5})", "`transpose` must be a whole number" },
        { "transform_midi", R"({"clips": [1], "velocity": 10})", "`velocity` must be an object" },
        { "compare_to_reference", R"({"path": ["ref.wav"]})", "`path` must be a text" },
        { "new_project", R"({"sample_rate": "48000"})", "`sample_rate` must be a whole number" },
        { "open_project", R"({"path": 3})", "`path` must be a text" },
        { "save_project", R"({"path": {}})", "`path` must be a text" },
    };
    const Project before = document.project();
    const std::size_t steps = document.history.undo_stack.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        const auto answer = call(c.tool, json::parse(c.args));
        ASSERT_FALSE(answer) << answer->dump().substr(0, 200);
        EXPECT_EQ(answer.error(), c.error);
    }
    EXPECT_EQ(document.project(), before);
    EXPECT_EQ(document.history.undo_stack.size(), steps);

    // The window answers its own tools before the dispatcher, by the same check.
    const Case window[] = {
        { "run_action", R"({"name": 3})", "`name` must be a text" },
        { "show", R"({"clips": [1, "2"]})", "each of `clips` must be a whole number" },
        { "show", R"({"tracks": "Lead"})", "`tracks` must be an array" },
    };
    for (const Case& c : window) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        EXPECT_EQ(tool_argument_error(c.tool, json::parse(c.args)), c.error);
    }
}

TEST_F(ArgumentCheckFixture, CallsInsideTheirSchemaReachTheirToolsAsBefore) {
    struct Case {
        const char* tool;
        const char* args;
        const char* error; // the tool's own answer, or none for success
    };
    const Case cases[] = {
        // An id written 3.0 is a whole number; the insert reader says what it takes.
        { "set_insert", R"({"track": "Lead", "insert": 3.0})", "`insert` id is needed" },
        { "set_insert", R"({"track": "Lead", "insert": -1})", "`insert` id is needed" },
        // Express Mix reads its style names in any letter case.
        { "express_mix", R"({"style": "PUNCHY", "tracks": []})", "no track could be measured" },
        // A dose is any number: 250 is held to a full dose by the tool.
        { "express_mix", R"({"clean": 250, "tracks": []})", "no track could be measured" },
        // Null is not given, and an argument the tool does not list is its own.
        { "transport", R"({"action": "stop", "at": null, "speed": "fast"})", nullptr },
        { "inspect_project", R"({"detail": null})", nullptr },
        { "add_track", R"({"kind": "bus", "name": "Drums"})", nullptr },
        { "set_tempo", R"({"bpm": 96.5, "numerator": 7, "denominator": 8})", nullptr },
        { "list_plugins", R"({"filter": "reverb"})", nullptr },
        // As many tracks as the schema's maxItems, one more being refused above.
        { "render_spectrum", R"({"tracks": ["Lead", "Lead", "master"]})", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        const auto answer = call(c.tool, json::parse(c.args));
        if (c.error == nullptr)
            EXPECT_TRUE(answer) << answer.error();
        else
            EXPECT_EQ(answer ? std::string("answered") : answer.error(), c.error);
    }
    ASSERT_EQ(document.project().tracks.size(), 2u);
    EXPECT_EQ(document.project().tracks[1]->kind, TrackKind::Bus);
}

TEST(ArgumentCheck, EveryCatalogueSchemaIsOneTheCheckReads) {
    // A form the check does not know would let anything through unseen.
    const std::set<std::string> known = { "type", "enum", "items", "maxItems", "description" };
    for (const bool in_window : { false, true })
        for (const json& tool : project_tool_catalogue(in_window))
            for (const auto& [key, schema] : tool["inputSchema"]["properties"].items()) {
                SCOPED_TRACE(tool["name"].get<std::string>() + " " + key);
                for (const auto& [word, value] : schema.items()) {
                    EXPECT_TRUE(known.contains(word)) << word;
                    if (word != "items")
                        continue;
                    for (const auto& [inner, ignored] : value.items())
                        EXPECT_TRUE(known.contains(inner)) << inner;
                }
            }
}

} // namespace
} // namespace orvella::ui
