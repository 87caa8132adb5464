// Every assistant call reaches its tool's own reader, which says what any
// value of an argument means: a text where a number is read counts as not
// given, a word outside a list gives the tool's default or its own refusal,
// a number past its range is held to it. The check in front of the tools
// refuses only what no reader answers: more items than a list takes.
#include "support/clip_fixtures.hpp"
#include "support/document_fixture.hpp"

#include "control/argument_check.hpp"
#include "orvella/ui/control/tool_catalogue.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

#include <set>

namespace orvella::ui {
namespace {

using test::Rig;

/** One call, the answer its tool's reading gives ("error: " and the text for
    a refusal; none where the answer holds a fresh id), and what a later
    call then reads back at `pointer`. */
struct Case {
    const char* tool;
    std::string args;
    const char* answer;
    const char* then_tool = nullptr;
    const char* then_args = nullptr;
    const char* pointer = nullptr;
    const char* read_back = nullptr;
};

/** A song of one track "Lead" holding an EQ and one audio clip of a second. */
struct ArgumentReadingFixture : ::testing::Test {
    Rig rig;
    std::uint64_t eq = 0;
    static constexpr std::uint64_t k_clip = 50;

    Document song() {
        Project p = Project::create("Song", 48000);
        const std::uint64_t lead = p.add_track("Lead");
        eq = p.add_insert(ChainOwner::track(lead), "eq", {}).value_or(0);
        test::place(p, lead, { test::clip_at(k_clip, 0, 48000) });
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    static std::string answer_text(const ToolResult<json>& answer) {
        return answer ? answer->dump() : "error: " + answer.error();
    }
};

TEST_F(ArgumentReadingFixture, EachToolReadsWhatItsSchemaDoesNotListAsItsOwnReaderSays) {
    (void)song();
    const std::string insert = std::to_string(eq);
    const std::string clip = std::to_string(k_clip);
    const std::string clips_needed = R"(error: `clips` (ids, from inspect_project with detail "full") is needed)";
    const Case cases[] = {
        // A text is read where a text is taken; any other value is not given,
        // and the tool goes on with its default or says the text is needed.
        { "add_track", R"({"name": 5})", nullptr, "inspect_project", "{}", "/tracks/1/name", R"("Audio 2")" },
        { "add_marker", R"({"at": 1, "name": ["Intro"]})", R"("ok")", "inspect_project", "{}", "/markers/0/name",
          R"("Marker 1")" },
        { "list_presets", R"({"effect": 3})", "error: `effect` is needed" },
        { "add_chain", R"({"track": "Lead", "name": 3})", "error: `name` is needed" },
        { "load_preset", R"({"track": "Lead", "insert": )" + insert + R"(, "name": 2})", "error: `name` is needed" },
        { "snapshot", R"({"action": "save", "name": 1})", "error: `name` is needed" },
        { "process_clips", R"({"track": "Lead", "process": 7})", "error: `process` is needed" },
        { "export_mix", R"({"path": 7})", "error: `path` is needed" },
        { "export_midi_file", R"({"path": false})", "error: `path` is needed" },
        { "import_midi_file", R"({"path": 1})", "error: `path` is needed" },
        { "open_project", R"({"path": 3})", "error: `path` is needed" },
        { "compare_to_reference", R"({"path": ["ref.wav"]})", "error: `path` is needed" },
        { "save_project", R"({"path": {}})", "error: the project has no file yet: give a `path`" },
        { "list_plugins", R"({"filter": 5})", "[]" },
        { "plugin_params", R"({"track": "Lead", "insert": )" + insert + R"(, "filter": 5})",
          "error: not a loaded third-party plugin (built-in effects: see list_effects)" },

        // A word outside a tool's list: its default, or the tool's own words.
        { "add_track", R"({"kind": "midi"})", nullptr, "inspect_project", "{}", "/tracks/1/name", R"("Audio 2")" },
        { "add_track", R"({"kind": "Bus"})", nullptr, "inspect_project", "{}", "/tracks/1/name", R"("Audio 2")" },
        // Only "full" gives the full level, which lists the clips.
        { "inspect_project", R"({"detail": "everything"})", nullptr, "inspect_project", R"({"detail": "everything"})",
          "/tracks/0/clips", "1" },
        { "inspect_project", R"({"detail": "Full"})", nullptr, "inspect_project", R"({"detail": "Full"})",
          "/tracks/0/clips", "1" },
        { "inspect_project", R"({"detail": true})", nullptr, "inspect_project", R"({"detail": true})",
          "/tracks/0/clips", "1" },
        { "set_clip", R"({"clips": [)" + clip + R"(], "fade_shape": "curve"})",
          "error: unknown fade shape curve: equal_power, linear, fast, slow, s_curve" },
        { "write_midi_clip", R"({"clip": 99, "notes": [], "mode": "merge"})",
          "error: no such clip (see inspect_project with detail full)" },
        { "write_automation", R"({"track": "Lead", "target": "gain", "mode": "merge"})",
          "error: `points` are needed" },
        { "set_console", R"({"model": "tube"})", "error: unknown console tube" },
        { "set_console", R"({"model": "Iron"})", "error: unknown console Iron" },
        { "express_mix", R"({"style": "loud"})", "error: unknown style loud" },
        { "snapshot", R"({"action": "Save"})", "error: `action`: save, recall or list" },
        { "transport", R"({"action": "rewind"})", "error: `action`: play, stop, locate, loop or loop_off" },

        // A number is read where a number is taken; any other value is not given.
        { "set_track", R"({"track": "Lead", "gain_db": "loud", "solo": "yes", "name": 1})", R"("ok")",
          "inspect_project", "{}", "/tracks/0/name", R"("Lead")" },
        { "set_tempo", R"({"bpm": "fast"})", "error: `bpm` between 10 and 999" },
        { "set_tempo", R"({"bpm": 90, "numerator": "x", "denominator": 8.0})", R"("ok")", "inspect_project", "{}",
          "/signature", R"("4/4")" },
        { "set_crossfade", R"({"left": 1, "right": 2, "length": "short"})", "error: `length` is needed" },
        { "add_midi_clip", R"({"track": "Lead", "at": 2, "bars": "4"})", nullptr, "inspect_project",
          R"({"detail": "full"})", "/tracks/0/clips/1/length", "8.0" },
        { "set_send", R"({"from": "Lead", "to": "Lead", "gain_db": "-6", "remove": "yes"})", "error: Cycle" },
        { "set_console", R"({"amount": "70", "off": 1})", R"("ok")", "inspect_project", "{}", "/console",
          R"({"amount": 50.0, "model": "clean", "off": false})" },
        // A dose as the text "50" is not given: the call goes on to measuring.
        { "express_mix", R"({"clean": "50", "headroom": 1, "instruments": ["Lead"], "tracks": []})",
          "error: no track could be measured" },
        { "transform_midi", R"({"clips": [)" + clip + R"(], "transpose": 1.5, "velocity": 10})",
          "error: clip 50 is audio, not MIDI" },
        // A rate that is no id number is the default 48000, as is the name.
        { "new_project", R"({"sample_rate": "44100", "name": 5})", R"("ok")", "inspect_project", "{}", "/name",
          R"("Untitled")" },
        { "new_project", R"({"sample_rate": 44100.0})", R"("ok")", "inspect_project", "{}", "/sample_rate", "48000" },

        // An id is a number written without sign or fraction; else the tool's words.
        { "set_insert", R"({"track": "Lead", "insert": "3"})", "error: `insert` id is needed" },
        { "remove_insert", R"({"track": "Lead", "insert": 2.5})", "error: `insert` id is needed" },
        { "save_preset", R"({"track": "Lead", "insert": [1], "name": "A"})", "error: `insert` id is needed" },
        { "set_sidechain", R"({"track": "Lead", "insert": "1"})", "error: `insert` id is needed" },
        { "set_insert", R"({"track": "Lead", "insert": )" + insert + R"(, "bypass": 1})", R"("ok")",
          "inspect_project", "{}", "/tracks/0/inserts/0/bypass", "false" },
        { "trim_clip", R"({"clip": "1"})", clips_needed.c_str() },
        { "duplicate_clips", R"({"clips": 3})", clips_needed.c_str() },
        { "move_clips", R"({"clips": [1.5]})", "error: no clip given" },
        { "read_midi_clip", R"({"clip": true})", "error: `clip` is needed" },
        { "delete_clips", R"({"clips": [)" + clip + R"(], "ripple": "on"})", R"({"deleted":1})" },
        { "set_clip", R"({"clips": [)" + clip + R"(], "muted": 0})",
          R"({"clips":[{"gain_db":0.0,"id":50,"length":1.0,"muted":false,"start":0.0,"track":"Lead"}]})" },

        // Lists and objects of another form.
        { "import_audio", R"({"paths": "a.wav"})", "error: `paths` is a list of files" },
        { "import_audio", R"({"paths": ["nope.wav", 1]})", "error: no file nope.wav" },
        { "delete_range", R"({"start": 0, "end": 0.5, "tracks": "Lead"})", R"("ok")", "inspect_project",
          R"({"detail": "full"})", "/tracks/0/clips/0/start", "0.5" },
        { "write_midi_clip", R"({"clip": 1, "notes": {}})", "error: `notes` is needed: [{beat, length, key, velocity}]" },
        { "write_automation", R"({"track": "Lead", "target": "gain", "points": {"at": 0}})",
          "error: `points` are needed" },
        { "set_tempo_map", R"({"tempos": {"beat": 0, "bpm": 90}})", "error: `tempos` is needed" },
        { "set_tempo_map", R"({"tempos": [], "signatures": "4/4"})", "error: `tempos` is empty" },
        { "set_routing", R"({"track": "Lead", "to_master": "no"})", R"("ok")" },
        { "set_marker", R"({"marker": 1, "delete": "yes"})", "error: no marker 1" },

        // A position before the start counts as not given.
        { "add_marker", R"({"at": -1})", "error: `at` is needed" },
        { "transport", R"({"action": "locate", "at": -0.5})", "error: `at` is needed" },
        { "split", R"({"at": {"samples": -5}})", "error: `at` is needed" },

        // A bend is held to -1..1; anything but a number is none.
        { "write_automation", R"({"track": "Lead", "target": "gain", "points": [[1, 0.2, "smooth", 3]]})",
          R"({"points_written":1})", "read_automation", R"({"track": "Lead"})", "/0/points/0/3", "1.0" },
        { "write_automation", R"({"track": "Lead", "target": "gain", "points": [{"at": 1, "value": 0.5, "bend": -7}]})",
          R"({"points_written":1})", "read_automation", R"({"track": "Lead"})", "/0/points/0",
          R"([1.0, 0.5, "linear", -1.0])" },
        { "write_automation", R"({"track": "Lead", "target": "gain", "points": [[1, 0.5, "smooth", "far"]]})",
          R"({"points_written":1})", "read_automation", R"({"track": "Lead"})", "/0/points/0",
          R"([1.0, 0.5, "smooth"])" },

        // What no reader answers is still refused.
        { "render_spectrum", R"({"tracks": ["Lead", "Lead", "Lead", "master"]})", "error: `tracks` takes at most 3 items" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        Document document = song();
        ToolContext context{ document, false };
        const auto answer = dispatch_tool(context, c.tool, json::parse(c.args));
        if (c.answer != nullptr)
            EXPECT_EQ(answer_text(answer), c.answer);
        else
            EXPECT_TRUE(answer) << answer.error();
        if (c.then_tool == nullptr)
            continue;
        const auto read = dispatch_tool(context, c.then_tool, json::parse(c.then_args));
        ASSERT_TRUE(read) << read.error();
        const json::json_pointer at(c.pointer);
        EXPECT_EQ(read->contains(at) ? read->at(at) : json(), json::parse(c.read_back)) << read->dump().substr(0, 300);
    }
}

TEST(ArgumentCheck, OnlyAListPastItsMostItemsIsRefused) {
    struct Row {
        const char* tool;
        const char* args;
        std::optional<std::string> error;
    };
    const Row rows[] = {
        { "render_spectrum", R"({"tracks": ["Lead", "Lead", "Lead", "master"]})", "`tracks` takes at most 3 items" },
        { "render_spectrum", R"({"tracks": ["Lead", "Lead", "master"]})", std::nullopt },
        // Not given, as every reader takes null.
        { "render_spectrum", R"({"tracks": null})", std::nullopt },
        // No catalogue lists it: the dispatcher answers the name.
        { "no_such_tool", R"({"tracks": [1, 2, 3, 4]})", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tool) + " " + row.args);
        EXPECT_EQ(tool_argument_error(row.tool, json::parse(row.args)), row.error);
    }
}

TEST(ArgumentCheck, EveryCatalogueSchemaIsOneTheCheckReads) {
    // A form that neither the check nor the readers were weighed against
    // would let anything through unseen.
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
