#pragma once
/** The assistant server's protocol: JSON-RPC 2.0 messages, one per line,
    answered in order on one thread. The server keeps no protocol state; it
    reaches the tools through a bridge (the server's own project, or a
    running window) and only answers, never asks.  [ui] */

#include "orvella/ui/control/tool_args.hpp"

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** How the server reaches the tools. */
class McpBridge {
public:
    virtual ~McpBridge() = default;
    /** The tool catalogue, each entry a tool descriptor.  [ui] */
    virtual std::vector<json> tools() = 0;
    /** Runs one tool; its answer or error text.  [ui] */
    virtual ToolResult<json> call(std::string_view name, const json& arguments) = 0;
};

struct PromptArgument {
    std::string_view name;
    std::string_view description;
};

/** A ready-made request an assistant can offer its user. */
struct Prompt {
    std::string_view name;
    std::string_view description;
    std::span<const PromptArgument> arguments;
    /** One placeholder per argument: its name between braces. */
    std::string_view message;
};

/** The four prompts, in the order they are listed.  [any] */
std::span<const Prompt> mcp_prompts();

/** The answer to one message, or null for a message that gets none (not an
    object, or without "id").  [ui] */
json mcp_handle_request(McpBridge& bridge, const json& message);

/** Serves `in` until it ends, writing one compact line per answer to `out`.
    An error text when the input is not UTF-8 or reading or writing fails.  [ui] */
Status<std::string> run_mcp_server(McpBridge& bridge, std::istream& in, std::ostream& out);

/** A message as the protocol writes it: compact, keys sorted, UTF-8 as is,
    invalid bytes replaced.  [any] */
std::string mcp_line(const json& value);

/** A tool answer as text for the assistant: two-space indent.  [any] */
std::string tool_answer_text(const json& value);

} // namespace orvella::ui
