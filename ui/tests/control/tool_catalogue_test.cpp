// The tool catalogue as the assistant reads it: the names and their order in
// both settings, the written form of entries checked by hand, the shape rules
// every descriptor keeps, and the whole tools/list answer against golden files.
#include "orvella/ui/control/tool_catalogue.hpp"

#include "support/document_fixture.hpp"
#include "orvella/ui/control/mcp_server.hpp"
#include "orvella/ui/control/project_bridge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace orvella::ui {
namespace {

// Compares the catalogue returned by project_tool_catalogue, with and without the window, against
// name tables, written-out entries, shape rules and golden files. The entries are plain JSON:
// names_of and tool_named pick them apart, and mcp_line turns them into the text to compare. The
// last test sends requests through mcp_handle_request to a ProjectBridge and expects the same
// golden text as the catalogue without a window. Adding, renaming or moving a tool therefore
// touches the name tables and the golden files together, and a new tool changes the expected
// counts too.
std::vector<std::string> names_of(const std::vector<json>& tools) {
    std::vector<std::string> names;
    for (const auto& tool : tools)
        names.push_back(tool.at("name").get<std::string>());
    return names;
}

// Returns a reference into the list it was given, so the list must outlive its use. A missing name
// records a failure and yields a JSON null, which lets the caller's comparison fail normally.
const json& tool_named(const std::vector<json>& tools, std::string_view name) {
    for (const auto& tool : tools)
        if (tool.at("name") == name)
            return tool;
    // Static, so the returned reference stays valid after the function ends.
    static const json none;
    // ADD_FAILURE does not return, unlike the ASSERT macros, which need a function returning void.
    ADD_FAILURE() << "no tool " << name;
    return none;
}

std::string file_text(const std::filesystem::path& path) {
    // Binary mode keeps line ends as they are stored, so the comparison is byte for byte. A file
    // that cannot be opened reads as empty text, which then fails to match.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The order counts as well as the names, since the test compares whole lists. These 37 tools come
// first in both settings.
const std::vector<std::string> k_project_names = {
    "inspect_project", "list_effects", "import_audio", "add_track", "set_track", "delete_track", "add_insert",
    "set_insert", "remove_insert", "add_send", "set_tempo", "add_marker", "split", "delete_range", "strip_silence",
    "heal", "consolidate", "process_clips", "export_mix", "undo", "redo", "move_clips", "trim_clip",
    "duplicate_clips", "delete_clips", "set_clip", "set_crossfade", "read_midi_clip", "write_midi_clip",
    "add_midi_clip", "export_midi_file", "import_midi_file", "analyze_audio", "render_spectrum",
    "render_spectrogram", "render_waveform", "compare_audio",
};
// These 14 tools follow the project tools; with a window, plugin_params is put right behind them,
// before the song tools.
const std::vector<std::string> k_mix_names = {
    "list_presets", "load_preset", "save_preset", "list_chains", "add_chain", "read_automation", "write_automation",
    "set_send", "set_routing", "set_sidechain", "set_console", "express_mix", "snapshot", "list_plugins",
};
const std::vector<std::string> k_song_names = {
    "transport", "sections", "set_marker", "set_tempo_map", "transform_midi", "analyze_sections", "detect_key",
    "compare_to_reference",
};

TEST(ToolCatalogue, NamesAndTheirOrderPerSetting) {
    for (const bool in_window : { false, true }) {
        SCOPED_TRACE(in_window);
        std::vector<std::string> expected = k_project_names;
        expected.insert(expected.end(), k_mix_names.begin(), k_mix_names.end());
        if (in_window)
            expected.push_back("plugin_params");
        expected.insert(expected.end(), k_song_names.begin(), k_song_names.end());
        if (in_window)
            expected.insert(expected.end(), { "show", "list_actions", "run_action", "save_project" });
        else
            expected.insert(expected.end(), { "new_project", "open_project", "save_project" });

        const auto names = names_of(project_tool_catalogue(in_window));
        EXPECT_EQ(names, expected);
        // With a window 37 + 14 + 1 + 8 + 4 = 64, without one 37 + 14 + 8 + 3 = 62.
        EXPECT_EQ(names.size(), in_window ? 64u : 62u);
        // A set drops repeats, so its size matches the list's only when no name occurs twice.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a name twice";
        EXPECT_EQ(mix_tool_catalogue(in_window).size(), in_window ? 15u : 14u);
    }
    EXPECT_EQ(song_tool_catalogue().size(), 8u);
    EXPECT_EQ(project_tool_catalogue(true), project_tool_catalogue(true)) << "built alike on every call";
}

TEST(ToolCatalogue, EntriesAreWrittenAsDescribed) {
    struct Case {
        // Picks the catalogue to search: plugin_params and show are listed only with a window, so
        // their rows need true.
        bool in_window;
        std::string_view name;
        std::string_view line;
    };
    const Case cases[] = {
        { false, "inspect_project",
          R"({"description":"The project as JSON: tempo, tracks (clips, inserts, sends, level), master, markers.",)"
          R"("inputSchema":{"properties":{"detail":{"enum":["summary","full"],"type":"string"}},"required":[],"type":"object"},)"
          R"("name":"inspect_project"})" },
        { false, "list_effects",
          R"({"description":"Built-in effects and instruments with their parameters (id, range, default).",)"
          R"("inputSchema":{"properties":{},"required":[],"type":"object"},"name":"list_effects"})" },
        { false, "render_spectrum",
          R"({"description":"A picture of the frequency spectrum (20 Hz to 20 kHz) of up to three tracks or the master, )"
          R"(rendered offline, drawn over each other: see which frequencies dominate, where sounds overlap, resonances.",)"
          R"("inputSchema":{"properties":{"end":{"description":"seconds, or {\"samples\": n}"},)"
          R"("start":{"description":"seconds, or {\"samples\": n}"},)"
          R"("tracks":{"description":"default: the master","items":{"description":"track id or name, or \"master\""},)"
          R"("maxItems":3,"type":"array"}},"required":[],"type":"object"},"name":"render_spectrum"})" },
        { false, "move_clips",
          R"({"description":"Move clips (audio or MIDI) by `by` seconds (negative goes earlier), or so the earliest )"
          R"(starts at `to`, and/or onto another `track`. As on the timeline, a clip moved over another covers it (the )"
          R"(part underneath goes; undo brings it back) and clips that come to overlap crossfade.",)"
          R"("inputSchema":{"properties":{"by":{"description":"signed seconds, or {\"samples\": n}"},)"
          R"("clips":{"items":{"type":"integer"},"type":"array"},"to":{"description":"seconds, or {\"samples\": n}"},)"
          R"("track":{"description":"track id or name, or \"master\""}},"required":["clips"],"type":"object"},)"
          R"("name":"move_clips"})" },
        { false, "set_routing",
          R"({"description":"Route a track: to a bus, under which it shows (`parent`, null for the master), under a )"
          R"(VCA (`vca`, null for none), into a group (`group` index from inspect, null for none), feeding the master )"
          R"(or not (`to_master`).","inputSchema":{"properties":{"group":{},"parent":{},"to_master":{"type":"boolean"},)"
          R"("track":{"description":"track id or name, or \"master\""},"vca":{}},"required":["track"],"type":"object"},)"
          R"("name":"set_routing"})" },
        { true, "plugin_params",
          R"({"description":"The parameters of a third-party plugin insert, with their number, range, current value )"
          R"(and the text the plugin shows for it; set them with set_insert, by number.",)"
          R"("inputSchema":{"properties":{"filter":{"type":"string"},)"
          R"("insert":{"description":"insert id, from inspect_project","type":"integer"},)"
          R"("track":{"description":"track id or name, or \"master\""}},"required":["track","insert"],"type":"object"},)"
          R"("name":"plugin_params"})" },
        { false, "set_marker",
          "{\"description\":\"Rename, move or delete a marker (by id or name); markers name the sections (Intro, "
          "Verse, Chorus\u2026).\",\"inputSchema\":{\"properties\":{\"at\":{\"description\":\"seconds, or "
          "{\\\"samples\\\": n}\"},\"delete\":{\"type\":\"boolean\"},\"marker\":{\"description\":\"id or name\"},"
          "\"name\":{\"type\":\"string\"}},\"required\":[\"marker\"],\"type\":\"object\"},\"name\":\"set_marker\"}" },
        { true, "show",
          R"({"description":"Show something in the window: select tracks and clips, and zoom the timeline on a )"
          R"(stretch (`start`, `end`) or on the clips.","inputSchema":{"properties":{"clips":{"items":{"type":"integer"},)"
          R"("type":"array"},"end":{"description":"seconds, or {\"samples\": n}"},)"
          R"("start":{"description":"seconds, or {\"samples\": n}"},"tracks":{"type":"array"}},"required":[],)"
          R"("type":"object"},"name":"show"})" },
        { false, "consolidate",
          R"({"description":"Render what a track plays between two positions to one new clip.",)"
          R"("inputSchema":{"properties":{"end":{"description":"seconds, or {\"samples\": n}"},)"
          R"("start":{"description":"seconds, or {\"samples\": n}"},)"
          R"("track":{"description":"track id or name, or \"master\""}},"required":["track","start","end"],)"
          R"("type":"object"},"name":"consolidate"})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The catalogue is a temporary that lives to the end of this full expression, so the
        // reference from tool_named is still valid while mcp_line reads it.
        EXPECT_EQ(mcp_line(tool_named(project_tool_catalogue(c.in_window), c.name)), c.line);
    }
}

// Descriptors hold exactly their three keys, schemas exactly theirs; every
// required argument is a property; nothing forbids further arguments.
TEST(ToolCatalogue, EveryDescriptorKeepsTheShapeRules) {
    const std::set<std::string> descriptor_keys = { "description", "inputSchema", "name" };
    const std::set<std::string> schema_keys = { "properties", "required", "type" };
    // The keys an argument may have, not ones it must have: some arguments in set_routing are an
    // empty object.
    const std::set<std::string> argument_keys = { "description", "enum", "items", "maxItems", "type" };
    const auto keys = [](const json& object) {
        std::set<std::string> found;
        for (const auto& [key, value] : object.items())
            found.insert(key);
        return found;
    };
    for (const bool in_window : { false, true }) {
        for (const auto& tool : project_tool_catalogue(in_window)) {
            // A failure deep in the loops prints the whole descriptor, since the checks themselves
            // do not name the tool.
            SCOPED_TRACE(tool.dump());
            EXPECT_EQ(keys(tool), descriptor_keys);
            const json& schema = tool.at("inputSchema");
            EXPECT_EQ(keys(schema), schema_keys);
            EXPECT_EQ(schema.at("type"), "object");
            // Fatal checks, because the loops below look names up in these two members.
            ASSERT_TRUE(schema.at("properties").is_object());
            ASSERT_TRUE(schema.at("required").is_array());
            for (const auto& name : schema.at("required"))
                EXPECT_TRUE(schema.at("properties").contains(name.get<std::string>())) << name;
            for (const auto& [name, argument] : schema.at("properties").items()) {
                for (const auto& key : keys(argument))
                    EXPECT_TRUE(argument_keys.count(key)) << name << " has " << key;
                // Arguments that take several JSON shapes say so in words only.
                if (argument.contains("description") && !argument.contains("type")) {
                    // For example, "marker" in set_marker is described as "id or name" and has no
                    // other key. An empty argument has no description and skips this check.
                    EXPECT_EQ(argument.size(), 1u) << name;
                }
            }
            // Searches the written text, so the key is caught at whatever depth it appears.
            EXPECT_EQ(tool.dump().find("additionalProperties"), std::string::npos);
        }
    }
}

TEST(ToolCatalogue, ToolsListMatchesItsGoldenFiles) {
    const std::filesystem::path folder = std::filesystem::path(ORVELLA_TEST_DATA_DIR) / "mcp";
    for (const bool in_window : { false, true }) {
        SCOPED_TRACE(in_window);
        // The inner braces make a name and value pair, so this is an object with the one member
        // "tools". The newline ends the golden file's single line.
        const std::string text = mcp_line(json{ { "tools", project_tool_catalogue(in_window) } }) + "\n";
        const auto golden = folder / (in_window ? "tools_list_window.json" : "tools_list_project.json");
        // Set ORVELLA_WRITE_GOLDEN=1 to rewrite the files after an intended change.
        if (std::getenv("ORVELLA_WRITE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << text;
        // When the files are being rewritten, the temporary stream above has already closed at the
        // end of its statement, so this reads back the new text.
        EXPECT_EQ(text, file_text(golden));
    }
}

// The server's own project: the catalogue without a window, and every call
// run by the dispatcher on the bridge's document.
TEST(ProjectBridge, ListsAndRunsToolsOnItsOwnProject) {
    // Declared before the bridge, and so destroyed after it.
    test::Rig rig;
    ProjectBridge bridge(Document::create(Project::create("Untitled", 48000), std::nullopt, AppFolders{}, false, rig.env()));

    const json listed = mcp_handle_request(bridge, json{ { "id", 1 }, { "method", "tools/list" } });
    // The same file as the catalogue test without a window, so what the server answers cannot
    // drift from what the catalogue builds.
    EXPECT_EQ(mcp_line(listed["result"]) + "\n",
              file_text(std::filesystem::path(ORVELLA_TEST_DATA_DIR) / "mcp" / "tools_list_project.json"));

    // The doubled braces make params an object; with a single pair it would become an array of two
    // strings. No arguments are sent, and the tool still runs.
    const json inspected = mcp_handle_request(
        bridge, json{ { "id", 2 }, { "method", "tools/call" }, { "params", { { "name", "inspect_project" } } } });
    ASSERT_EQ(inspected["result"]["content"].size(), 1u);
    EXPECT_EQ(inspected["result"]["isError"], false);
    const std::string text = inspected["result"]["content"][0]["text"].get<std::string>();
    // The tool's answer travels as a string that itself holds JSON, hence the second parse.
    EXPECT_EQ(json::parse(text)["name"], "Untitled");
    // Parsing and writing the text again must reproduce it, which ties the server's output to
    // tool_answer_text.
    EXPECT_EQ(text, tool_answer_text(json::parse(text))) << "indented";
    EXPECT_NE(text.find("\n  \""), std::string::npos);

    const json refused = mcp_handle_request(
        bridge, json{ { "id", 3 }, { "method", "tools/call" }, { "params", { { "name", "nope" } } } });
    // An unknown tool is answered with a normal result marked isError, so the message arrives as
    // content.
    EXPECT_EQ(mcp_line(refused["result"]), R"({"content":[{"text":"unknown tool nope","type":"text"}],"isError":true})");
    // Without params the name reads as empty, which gives the same refusal with nothing after
    // "tool ".
    const json nameless = mcp_handle_request(bridge, json{ { "id", 4 }, { "method", "tools/call" } });
    EXPECT_EQ(mcp_line(nameless["result"]), R"({"content":[{"text":"unknown tool ","type":"text"}],"isError":true})");
}

} // namespace
} // namespace orvella::ui
