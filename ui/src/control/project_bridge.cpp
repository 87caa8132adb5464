#include "orvella/ui/control/project_bridge.hpp"

#include "orvella/ui/control/tool_catalogue.hpp"
#include "orvella/ui/document/export_job.hpp"

namespace orvella::ui {

namespace {

/** A call on the bridge's own project whose answer waits; looked at by
    the server's thread, which also owns the project. */
class PendingProjectCall final : public McpPendingCall {
public:
    PendingProjectCall(Document& document, const ToolWaitEnv& env, PendingTool pending)
        : document_(document), env_(env), pending_(std::move(pending)) {}

    std::optional<ToolResult<json>> poll() override {
        // Stopped: the waits left are not carried out, or a cancelled
        // export would start once its media were in. It ends once what
        // its job was writing is gone, which the next call may look for.
        if (stopped_)
            return renders_let_go_running() ? std::nullopt
                                            : std::optional<ToolResult<json>>(fail(std::string("cancelled")));
        // No frame polls this project: the call keeps it moving.
        if (env_.poll)
            env_.poll(document_);
        else
            document_.poll();
        return pending_.poll(document_);
    }

    std::optional<ToolProgress> progress() override { return pending_.progress(document_); }

    bool waits_for_job() override {
        // Once told, for good: the job's end must not hold back what came
        // after it in the meantime.
        if (!job_)
            job_ = pending_.progress(document_).has_value();
        return job_;
    }

    void cancel() override { stopped_ = pending_.cancel(document_); }

private:
    Document& document_;
    const ToolWaitEnv& env_;
    PendingTool pending_;
    bool job_ = false;
    bool stopped_ = false;
};

} // namespace

ProjectBridge::ProjectBridge(Document document, ToolWaitEnv wait)
    : document_(std::move(document)), context_{ document_, false, std::move(wait) } {}

std::vector<json> ProjectBridge::tools() {
    return project_tool_catalogue(false);
}

ToolResult<json> ProjectBridge::call(std::string_view name, const json& arguments) {
    return dispatch_tool(context_, name, arguments);
}

McpCallStart ProjectBridge::start(std::string_view name, const json& arguments, bool) {
    ToolStart started = start_tool_call(context_, name, arguments);
    if (auto* answer = std::get_if<ToolResult<json>>(&started))
        return std::move(*answer);
    return std::make_unique<PendingProjectCall>(document_, context_.wait, std::move(std::get<PendingTool>(started)));
}

} // namespace orvella::ui
