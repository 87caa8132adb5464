#include "orvella/ui/control/project_bridge.hpp"

#include "orvella/ui/control/tool_catalogue.hpp"

namespace orvella::ui {

ProjectBridge::ProjectBridge(Document document, ToolWaitEnv wait)
    : document_(std::move(document)), context_{ document_, false, std::move(wait) } {}

std::vector<json> ProjectBridge::tools() {
    return project_tool_catalogue(false);
}

ToolResult<json> ProjectBridge::call(std::string_view name, const json& arguments) {
    return dispatch_tool(context_, name, arguments);
}

} // namespace orvella::ui
