#pragma once
/** The assistant server's bridge to a project of its own: no window, one
    Document that lives as long as the bridge, every tool run by the tool
    dispatcher on the server's thread. A call under way holds the bridge's
    project by reference: it must end before the bridge does.  [ui] */

#include "orvella/ui/control/mcp_server.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

namespace orvella::ui {

class ProjectBridge final : public McpBridge {
public:
    explicit ProjectBridge(Document document, ToolWaitEnv wait = ToolWaitEnv::system());
    // The tool context points into the bridge.
    ProjectBridge(const ProjectBridge&) = delete;
    ProjectBridge& operator=(const ProjectBridge&) = delete;

    /** The catalogue without a window (62 tools).  [ui] */
    std::vector<json> tools() override;
    /** The dispatcher's answer or error text, unchanged.  [ui] */
    ToolResult<json> call(std::string_view name, const json& arguments) override;
    /** The call started as in the window: a wait it leaves is carried out
        by the server's loop, a look at a time, each look polling the
        project.  [ui] */
    McpCallStart start(std::string_view name, const json& arguments, bool progress) override;

    Document& document() noexcept { return document_; }

private:
    Document document_;
    ToolContext context_;
};

} // namespace orvella::ui
