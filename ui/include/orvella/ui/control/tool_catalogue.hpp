#pragma once
/** The tool catalogue that the assistant server lists: for each tool its
    name, a description for the assistant and the JSON schema of its
    arguments. It only describes; the dispatcher runs the tools.

    Lists the tools that the dispatcher runs so far; the rest join it with
    their tools.  [any] */

#include "orvella/ui/control/tool_args.hpp"

#include <string_view>
#include <vector>

namespace orvella::ui {

/** One descriptor: {"description", "inputSchema": {"properties", "required",
    "type": "object"}, "name"}; `required` keeps its order.  [any] */
json tool_descriptor(std::string_view name, std::string_view description, json properties,
                     const std::vector<std::string_view>& required);

/** The catalogue for a running window (`in_window`) or for the server's own
    project.  [any] */
std::vector<json> project_tool_catalogue(bool in_window);

} // namespace orvella::ui
