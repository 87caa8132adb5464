#pragma once
/** The assistant tool dispatcher: every tool call that reaches a project
    ends in dispatch_tool, from the `mcp` command's own project (headless) or
    from a running window (`in_window`). It matches the name byte for byte,
    waits for media and renders where a tool needs them, and answers with a
    JSON value or an error text. It keeps no state between calls.

    Everything runs on the thread that owns the Document: the interface
    thread in a window, the server loop headless. The waits block that
    thread and keep the document moving by polling it themselves.  [ui] */

#include "orvella/core/folders.hpp"
#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/document/document.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** What the waits use of the world; tests replace the clock, the sleep and
    the poll. */
struct ToolWaitEnv {
    using Clock = std::chrono::steady_clock;
    std::function<Clock::time_point()> now{};
    std::function<void(std::chrono::nanoseconds)> sleep{};
    std::function<void(Document&)> poll{};
    /** Whether an export or render of the document still runs. */
    std::function<bool(const Document&)> export_running{};

    /** The monotonic clock, a sleep that resumes when interrupted,
        Document::poll, and the document's own export or render job.  [ui] */
    static ToolWaitEnv system();
};

/** What a tool call runs against. */
struct ToolContext {
    Document& document;
    bool in_window = false;
    ToolWaitEnv wait = ToolWaitEnv::system();
    /** The configuration folder whose presets and chains the mix tools use
        (none: factory presets only, no chains); tests give their own. */
    std::optional<std::filesystem::path> config = config_dir();
};

/** The longest a tool waits for media or a render. */
inline constexpr std::chrono::seconds k_tool_wait_limit{ 600 };
/** How long the wait sleeps between polls. */
inline constexpr std::chrono::milliseconds k_tool_wait_step{ 5 };

/** Runs the tool `name` with `args` (anything but an object reads as {}) and
    gives its answer or error text; an unknown name gives "unknown tool
    {name}".  [ui] */
ToolResult<json> dispatch_tool(ToolContext& context, std::string_view name, const json& args);

/** Polls until no import waits, no media loads and no export runs; after
    600 s "timed out waiting for media or a render".  [ui] */
std::optional<std::string> wait_for_media_or_render(Document& document, const ToolWaitEnv& env);

/** Headless: the wait's time-out, or the failure notices gathered meanwhile
    joined with "; " (every notice is taken out of the document).  [ui] */
std::optional<std::string> settle_and_collect_messages(Document& document, const ToolWaitEnv& env);

/** In the window, after a job the tool started: the wait's time-out, or
    the failure notices from the `from`th on joined with "; ", left in the
    document for the window to show.  [ui] */
std::optional<std::string> settle_and_read_messages(Document& document, const ToolWaitEnv& env, std::size_t from);

/** In the window the wait with its time-out dropped; headless
    settle_and_collect_messages.  [ui] */
std::optional<std::string> settle_for_tool(ToolContext& context);

/** After a render or an import the tool started, whose failure it must not
    answer as success: headless settle_and_collect_messages; in the window
    settle_and_read_messages from the `notices_from`th notice on (the
    count before the work started), the notices staying for the window to
    show.  [ui] */
std::optional<std::string> settle_after_work(ToolContext& context, std::size_t notices_from);

} // namespace orvella::ui
