#pragma once
/** The tool catalogue the assistant server lists: for every tool its name,
    a description written for the assistant and the JSON schema of its
    arguments. Built anew on each call; two calls with the same `in_window`
    give equal lists. Every object is a key-sorted map, so the written
    catalogue is byte-stable.  [any] */

#include "orvella/ui/control/tool_args.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The schema of an argument that is a position in the project.  [any] */
json position_schema();

/** {"name", "description", "inputSchema": {"type": "object", "properties",
    "required"}}; "required" keeps the given order and is written even when
    empty.  [any] */
json tool_descriptor(std::string_view name, std::string_view description, json properties,
                     const std::vector<std::string_view>& required);

/** The mix tools: 15, or 14 without a window (plugin_params is left out).  [any] */
std::vector<json> mix_tool_catalogue(bool in_window);

/** The 8 song tools.  [any] */
std::vector<json> song_tool_catalogue();

/** What a call of a tool does to the project, which tells the assistant
    server what it may answer while a job of an earlier call runs:
    - Reads: it only reads (inspection, lists, analyses), and is answered
      while a job runs that leaves the project as it is;
    - Beside: it touches nothing a job makes or reads (the transport), and
      is answered while any job runs;
    - Exports: it starts a job that writes files and leaves the project as
      it is;
    - Changes: it changes the project or starts a job that does, and so
      waits for the jobs under way, then runs in the order it was sent.
    A name the catalogue does not hold changes.  [any] */
enum class ToolReach : std::uint8_t { Changes, Reads, Beside, Exports };

/** The reach of the tool `name`, in both settings.  [any] */
ToolReach tool_reach(std::string_view name);

/** The 37 project tools, the mix tools, the song tools, then the window's
    show, list_actions, run_action and save_project (64 in all), or the own
    project's new_project, open_project and save_project (62).  [any] */
std::vector<json> project_tool_catalogue(bool in_window);

} // namespace orvella::ui
