#pragma once
/** The assistant's mix tools: effect presets and saved chains, automation
    lanes, sends, routing, sidechains, console colour, mix snapshots, Express
    Mix and the plug-ins of other makers. Every change is one undo step with
    an untranslated label; a call whose arguments fail changes nothing.

    Interface thread, with the document held exclusively.  [ui] */

#include "orvella/plugins/scan_database.hpp"
#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** Runs the mix tool `name` (matched byte for byte) with `args`; any other
    name gives an error with an empty text ("not mine") and touches
    nothing.  [ui] */
ToolResult<json> run_mix_tool(ToolContext& context, std::string_view name, const json& args);

// The families, each in its own file (mix_<family>_tools.cpp).

ToolResult<json> list_presets_tool(ToolContext& context, const json& args);
ToolResult<json> load_preset_tool(ToolContext& context, const json& args);
ToolResult<json> save_preset_tool(ToolContext& context, const json& args);
ToolResult<json> list_chains_tool(ToolContext& context, const json& args);
ToolResult<json> add_chain_tool(ToolContext& context, const json& args);

ToolResult<json> read_automation_tool(ToolContext& context, const json& args);
ToolResult<json> write_automation_tool(ToolContext& context, const json& args);

ToolResult<json> set_send_tool(ToolContext& context, const json& args);
ToolResult<json> set_routing_tool(ToolContext& context, const json& args);
ToolResult<json> set_sidechain_tool(ToolContext& context, const json& args);
ToolResult<json> set_console_tool(ToolContext& context, const json& args);

ToolResult<json> snapshot_tool(ToolContext& context, const json& args);

ToolResult<json> list_plugins_tool(ToolContext& context, const json& args);
ToolResult<json> plugin_params_tool(ToolContext& context, const json& args);

/** The most plug-ins list_plugins answers, and parameters plugin_params. */
inline constexpr std::size_t k_listed_plugins_limit = 300;
inline constexpr std::size_t k_listed_params_limit = 400;

/** list_plugins' answer for a scan database (none: no plug-in known): the
    plug-ins of every file that scanned, file by file in path order, whose
    lower-case name or vendor holds `lowered_filter`, at most 300.  [any] */
json list_plugins_json(const plugins::Database* database, const std::optional<std::string>& lowered_filter);

} // namespace orvella::ui
