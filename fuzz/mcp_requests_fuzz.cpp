// The assistant server's request loop and the tool argument readers behind
// it: any input is served line by line until it ends (only text that is not
// UTF-8 stops it), every answer is one protocol line that reads back as
// JSON, and the tools that change the project in memory take whatever
// arguments come, on a small song of their own.
#include "invariant.hpp"

#include "orvella/core/json/bounded_json.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/control/mcp_server.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using namespace orvella;
using fuzzing::broken;
using ui::json;

// The tools that only read or edit the project in memory. The others write
// files, scan plug-ins, render or analyse audio: slow, or harmful with
// arguments drawn at random.
constexpr std::string_view k_tools[] = {
    "inspect_project", "list_effects",    "add_track",        "set_track",     "delete_track",
    "add_insert",      "set_insert",      "remove_insert",    "add_send",      "set_send",
    "set_routing",     "set_sidechain",   "set_console",      "express_mix",   "snapshot",
    "set_tempo",       "set_tempo_map",   "add_marker",       "set_marker",    "sections",
    "split",           "delete_range",    "heal",             "move_clips",    "trim_clip",
    "duplicate_clips", "delete_clips",    "set_clip",         "set_crossfade", "read_midi_clip",
    "write_midi_clip", "add_midi_clip",   "read_automation",  "write_automation", "transform_midi",
    "undo",            "redo",            "new_project",
};

class FuzzBridge final : public ui::McpBridge {
public:
    explicit FuzzBridge(ui::Document document) : document_(std::move(document)), context_{ document_ } {}

    std::vector<json> tools() override { return { json{ { "name", "inspect_project" } } }; }
    const Project& project() const { return document_.project(); }

    ui::ToolResult<json> call(std::string_view name, const json& arguments) override {
        if (std::find(std::begin(k_tools), std::end(k_tools), name) == std::end(k_tools))
            return fail(std::string("not run here"));
        return ui::dispatch_tool(context_, name, arguments);
    }

private:
    ui::Document document_;
    ui::ToolContext context_;
};

/** Two tracks, a MIDI clip with notes, a marker: something for every
    argument to name. Made once through the tools themselves. */
const Project& song() {
    static const Project made = [] {
        FuzzBridge bridge(ui::Document::create(Project::create("Fuzz", 48000), std::nullopt, ui::AppFolders{}, false));
        const char* steps[][2] = {
            { "add_track", R"({"name":"Bass"})" },
            { "add_track", R"({"name":"Keys","kind":"instrument"})" },
            { "add_midi_clip", R"({"track":"Keys","at":0,"bars":2,"notes":[[0,1,60,100],[1,0.5,64,90]]})" },
            { "add_marker", R"({"name":"Verse","at":1})" },
        };
        for (const auto& [tool, arguments] : steps)
            (void)bridge.call(tool, json::parse(arguments));
        return bridge.project();
    }();
    return made;
}

bool is_answer(const json& line) {
    const auto is_one = [](const json& answer) {
        return answer.is_object() && answer.contains("id") && answer.value("jsonrpc", "") == "2.0"
               && (answer.contains("result") != answer.contains("error"));
    };
    if (!line.is_array())
        return is_one(line);
    return !line.empty() && std::all_of(line.begin(), line.end(), is_one);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    FuzzBridge bridge(ui::Document::create(song(), std::nullopt, ui::AppFolders{}, false));
    std::istringstream in(input);
    std::ostringstream out;
    const auto served = ui::run_mcp_server(bridge, in, out);
    if (!served && is_valid_utf8(input))
        broken("mcp requests", "serving UTF-8 lines stopped");
    std::istringstream answers(out.str());
    for (std::string line; std::getline(answers, line);) {
        // Deeper than a request may be: an answer wraps the request's id.
        auto answer = json_text::parse_bounded(line, 2 * json_text::k_depth_limit);
        if (!answer || !is_answer(*answer))
            broken("mcp requests", "an answer line is not a protocol answer");
    }
    return 0;
}
