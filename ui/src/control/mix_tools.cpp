// The mix tools' entry: the fifteen names and the tool each runs.
#include "control/mix_tools.hpp"

#include "control/express_mix_tool.hpp"

namespace orvella::ui {

namespace {

using MixTool = ToolResult<json> (*)(ToolContext&, const json&);

struct MixToolEntry {
    std::string_view name;
    MixTool run;
};

// The single list of names this dispatcher answers to: a new tool needs a row here as well as its
// declaration in the header. The names must stay unique, because the search below stops at the
// first match.
constexpr MixToolEntry k_mix_tools[] = {
    { "list_presets", list_presets_tool },
    { "load_preset", load_preset_tool },
    { "save_preset", save_preset_tool },
    { "list_chains", list_chains_tool },
    { "add_chain", add_chain_tool },
    { "read_automation", read_automation_tool },
    { "write_automation", write_automation_tool },
    { "set_send", set_send_tool },
    { "set_routing", set_routing_tool },
    { "set_sidechain", set_sidechain_tool },
    { "set_console", set_console_tool },
    { "snapshot", snapshot_tool },
    { "express_mix", express_mix_call },
    { "list_plugins", list_plugins_tool },
    { "plugin_params", plugin_params_tool },
};

} // namespace

ToolResult<json> run_mix_tool(ToolContext& context, std::string_view name, const json& args) {
    for (const auto& tool : k_mix_tools)
        if (tool.name == name)
            return tool.run(context, args);
    // The empty text is what marks an unknown name, so a tool that refuses a call has to give a
    // text of its own.
    return fail(std::string());
}

} // namespace orvella::ui
