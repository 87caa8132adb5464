#pragma once
/** The assistant server's protocol: JSON-RPC 2.0 messages, one per line,
    served on one thread. The server keeps no protocol state beyond the
    calls under way; it reaches the tools through a bridge (the server's own
    project, or a running window) and never asks.

    A call whose answer waits keeps the requests after it waiting too, in
    order, unless it waits for a job of its own (an export, a consolidate):
    then the server reads the next messages meanwhile and answers those
    that need not wait for the job (what the tool catalogue's reach says),
    while a call that changes the project or starts a job waits for it and
    then runs in the order it was sent; the transport and the protocol's
    own requests pass such a waiting call. While a job's call runs the server
    tells its progress (`notifications/progress`, only ever growing) when
    the request carried a progress token, and a `notifications/cancelled`
    naming it stops its job and leaves it unanswered, unless the job had
    already landed: it is then answered as done. A cancelled call holds the
    calls after it (but the transport) until its end is settled. A read
    passes the requests that wait ahead of it unless one changes the
    project.  [ui] */

#include "orvella/ui/control/tool_args.hpp"

#include <atomic>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella::ui {

/** A tool call under way whose answer is not there yet. Asked by the
    server's thread only; none of its operations blocks.  [ui] */
class McpPendingCall {
public:
    virtual ~McpPendingCall() = default;
    /** The answer once it is there; none while the call runs.  [ui] */
    virtual std::optional<ToolResult<json>> poll() = 0;
    /** How far its work has come; none when not known.  [ui] */
    virtual std::optional<ToolProgress> progress() { return std::nullopt; }
    /** Whether it waits for a job of its own, so that the requests after it
        need not wait for its answer.  [ui] */
    virtual bool waits_for_job() { return false; }
    /** Stops the work the call started. What it answers after is dropped,
        unless it answers success for a tool that is more than a read: its
        work stands (a job that had landed when the cancellation came is
        answered as done). It answers once
        what the stopped work was writing is gone.  [ui] */
    virtual void cancel() {}
};

/** A call's start: its answer at once, or the call under way. */
using McpCallStart = std::variant<ToolResult<json>, std::unique_ptr<McpPendingCall>>;

/** How the server reaches the tools. */
class McpBridge {
public:
    virtual ~McpBridge() = default;
    /** The tool catalogue, each entry a tool descriptor.  [ui] */
    virtual std::vector<json> tools() = 0;
    /** Runs one tool, waiting for it; its answer or error text.  [ui] */
    virtual ToolResult<json> call(std::string_view name, const json& arguments) = 0;
    /** Starts one tool without waiting for its answer; by default it is
        run through `call`. `progress`: whether the caller is to be told how
        its work goes.  [ui] */
    virtual McpCallStart start(std::string_view name, const json& arguments, bool progress) {
        (void)progress;
        return call(name, arguments);
    }
    /** Whether the jobs of its calls run for the server's client alone, so
        that once the input has ended (the client has gone, as an assistant
        program closes its server) they are let go rather than carried out
        for nobody: a window's, which outlives the relay. A project of the
        server's own keeps its jobs: a piped script ends its input first
        and reads the answers after.  [ui] */
    virtual bool jobs_end_with_input() const { return false; }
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

/** Serves `in` until it ends and every call under way has been answered
    (or, for a bridge whose jobs end with the input, let go),
    writing one compact line per answer or notification to `out`. While a
    call is under way, a line is read only when `in`'s buffer says bytes
    are there (`in_avail`), so that the calls go on between lines. An error
    text when the input is not UTF-8 or reading or writing fails. Once
    `ending` holds (the program was asked to end) it returns at once,
    leaving the calls under way unanswered for their owner to let go.  [ui] */
Status<std::string> run_mcp_server(McpBridge& bridge, std::istream& in, std::ostream& out,
                                   const std::atomic<bool>* ending = nullptr);

/** A message as the protocol writes it: compact, keys sorted, UTF-8 as is,
    invalid bytes replaced.  [any] */
std::string mcp_line(const json& value);

/** A tool answer as text for the assistant: two-space indent.  [any] */
std::string tool_answer_text(const json& value);

} // namespace orvella::ui
