#pragma once
/** The assistant tool dispatcher: every tool call that reaches a project
    ends in dispatch_tool, from the `mcp` command's own project (headless) or
    from a running window (`in_window`). It matches the name byte for byte,
    waits for media and renders where a tool needs them, and answers with a
    JSON value or an error text. It keeps no state between calls.

    Everything that touches the Document runs on the thread that owns it:
    the interface thread in a window, the server loop headless. A tool that
    must wait for media, a job or a render of its own before it answers
    leaves a `ToolWait`: headless `dispatch_tool` carries it out on the
    calling thread, polling the document itself; in the window
    `start_tool_call` hands it back as a `PendingTool`, which the frame
    looks at once per frame, so the window goes on drawing and taking input
    while only the answer waits.  [ui] */

#include "orvella/core/folders.hpp"
#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/document/analysis_workers.hpp"
#include "orvella/ui/document/document.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

/** The longest a tool waits for media or a render. */
inline constexpr std::chrono::seconds k_tool_wait_limit{ 600 };
/** How long the wait sleeps between polls. */
inline constexpr std::chrono::milliseconds k_tool_wait_step{ 5 };

struct ToolContext;

/** What a tool waits for before it can answer, and what it does then.
    `over` is asked once per frame in the window and every 5 ms headless
    (it may do a step of the work, as Express Mix's run does); once it
    holds, `then` gives the answer, or leaves the next wait. When `limit`
    passes first, `at_limit` answers instead (none: "timed out waiting for
    media or a render"). `progress` tells how far the work is (none: not
    known); `cancel` stops the work the call started, as the window's own
    Cancel does, for a caller that no longer wants the answer, and tells
    whether it did: false when the work had already landed, whose answer is
    then still due (none: there is nothing of the call's own to stop). None
    of them may block.  [ui] */
struct ToolWait {
    std::function<bool(Document&)> over{};
    std::function<ToolResult<json>(ToolContext&)> then{};
    std::function<ToolResult<json>(ToolContext&)> at_limit{};
    std::chrono::milliseconds limit = k_tool_wait_limit;
    std::function<std::optional<ToolProgress>(const Document&)> progress{};
    std::function<bool(Document&)> cancel{};
};

/** What a tool call runs against. */
struct ToolContext {
    Document& document;
    bool in_window = false;
    ToolWaitEnv wait = ToolWaitEnv::system();
    /** The configuration folder whose presets and chains the mix tools use
        (none: factory presets only, no chains); tests give their own. */
    std::optional<std::filesystem::path> config = config_dir();
    /** Whether the window's audio stream runs, so that what plays is
        heard; the window sets it, headless nothing is heard. */
    bool stream_running = false;
    /** Left by a tool that must wait before it answers (`wait_then`);
        what the tool returned is then no answer yet. */
    std::optional<ToolWait> waiting{};
};

/** Leaves `wait` for the caller to carry out and gives the tool's return
    value, which stands for no answer yet.  [ui] */
ToolResult<json> wait_then(ToolContext& context, ToolWait wait);

/** A call started in the window whose answer waits. The frame looks at it
    once per frame on the document the call started on, until it gives the
    answer: when its wait is over, or when its limit passes. The document
    is never held between two looks.  [ui] */
class PendingTool {
public:
    using Clock = ToolWaitEnv::Clock;

    /** The answer once it is there, the waits that follow carried out as
        they end; none while the call still waits.  [ui] */
    std::optional<ToolResult<json>> poll(Document& document);
    /** When the answer comes at the latest: the current wait's limit.  [ui] */
    Clock::time_point deadline() const noexcept { return deadline_; }
    /** How far the work waited for has come; none when not known.  [ui] */
    std::optional<ToolProgress> progress(const Document& document) const;
    /** Stops the work the call started (a job of its own is cancelled as
        in the window); whatever it answers after is nobody's. False when
        its job had already landed: it is kept, and the call is to be
        answered as done.  [ui] */
    bool cancel(Document& document);

private:
    friend std::variant<ToolResult<json>, PendingTool>
    start_tool_call(ToolContext&, std::string_view, const json&);
    PendingTool(const ToolContext& context, ToolWait wait);
    void take(ToolWait wait);

    ToolWait wait_;
    Clock::time_point deadline_{};
    bool in_window_ = true;
    ToolWaitEnv env_{};
    std::optional<std::filesystem::path> config_{};
    bool stream_running_ = false;
};

/** A call's start in the window: its answer, or the wait it is left to. */
using ToolStart = std::variant<ToolResult<json>, PendingTool>;

/** Runs the tool `name` with `args` (anything but an object reads as {}) and
    gives its answer or error text; an unknown name gives "unknown tool
    {name}". Every wait the tool leaves is carried out on this thread,
    which it blocks until the answer is there.  [ui] */
ToolResult<json> dispatch_tool(ToolContext& context, std::string_view name, const json& args);

/** Carries out on this thread, which it blocks, every wait `context` was
    left (each may leave the next) and gives the answer: `answer` when
    none was left.  [ui] */
ToolResult<json> carry_out_waits(ToolContext& context, ToolResult<json> answer);

/** Starts the tool `name` as dispatch_tool does, without waiting: the
    answer when there is one at once (a wait already over goes on at once),
    else the pending call. For the window, whose interface thread must not
    wait.  [ui] */
ToolStart start_tool_call(ToolContext& context, std::string_view name, const json& args);

/** Polls until no import waits, no media loads and no export runs; after
    600 s "timed out waiting for media or a render". Blocks the calling
    thread: headless only.  [ui] */
std::optional<std::string> wait_for_media_or_render(Document& document, const ToolWaitEnv& env);

/** Headless: the wait's time-out, or the failure notices gathered meanwhile
    joined with "; " (every notice is taken out of the document).  [ui] */
std::optional<std::string> settle_and_collect_messages(Document& document, const ToolWaitEnv& env);

/** What a tool does once its wait is over. */
using ToolThen = std::function<ToolResult<json>(ToolContext&)>;

/** What a settling wait waits for: the media alone (no import waiting, no
    file loading), or the document's render job as well. */
enum class Settle : std::uint8_t { Media, MediaAndJobs };

/** Leaves the wait for loaded media (and, by default, no running render)
    after which `then` answers. In the window a wait past its limit goes on
    with what is loaded; headless its time-out is the answer, and so are
    the failure notices gathered meanwhile (taken out of the document).  [ui] */
ToolResult<json> settle_for_tool(ToolContext& context, ToolThen then,
                                 Settle settle = Settle::MediaAndJobs);

/** Leaves the wait for a render or an import the tool started, whose
    failure it must not answer as success: its time-out, else the failure
    notices from the `notices_from`th on (the count before the work
    started) joined with "; ", are the answer, else `then` gives it. In the
    window the notices stay for the window to show; headless every notice
    is taken out.  [ui] */
ToolResult<json> after_work(ToolContext& context, std::size_t notices_from, ToolThen then,
                            Settle settle = Settle::MediaAndJobs);

/** What a tool does after its work, told that work's failures (none
    when there were none). */
using ToolThenTold = std::function<ToolResult<json>(ToolContext&, std::optional<std::string>)>;

/** after_work for a tool whose answer tells what was done beside what
    failed: `then` is always called once the work is over, with the
    failures.  [ui] */
ToolResult<json> after_work_told(ToolContext& context, std::size_t notices_from, ToolThenTold then,
                                 Settle settle = Settle::MediaAndJobs);

/** Starts `body` on a thread of its own at the idle class, left to end by
    itself; false when no thread can be started.  [ui] */
bool start_beside(std::function<void()> body);

/** The text of a call whose work ended without an answer. */
inline constexpr std::string_view k_work_ended_unanswered = "the analysis ended without an answer";

/** Runs `work` (giving a T) beside the interface thread in the window, on a
    thread of its own, and hands what it gives to `then` once it is there;
    headless both run at once on this thread. `work` must not touch the
    document: it is given all it reads when made.  [ui] */
template <typename T, typename Work, typename Then>
ToolResult<json> work_beside(ToolContext& context, Work work, Then then) {
    if (!context.in_window)
        return then(context, work());
    struct Taken {
        OneShotReceiver<T> receiver;
        std::optional<T> value{};
    };
    auto [sender, receiver] = one_shot_channel<T>();
    auto taken = std::make_shared<Taken>(Taken{ std::move(receiver) });
    auto shared_sender = std::make_shared<OneShotSender<T>>(std::move(sender));
    auto shared_work = std::make_shared<Work>(std::move(work));
    if (!start_beside(
            [shared_sender, shared_work] { (void)shared_sender->send((*shared_work)()); }))
        return fail(std::string("cannot start a thread for the work"));
    ToolWait wait;
    wait.over = [taken](Document&) {
        if (!taken->value)
            taken->value = taken->receiver.try_take();
        return taken->value.has_value() || taken->receiver.ended();
    };
    wait.then = [taken, then = std::move(then)](ToolContext& c) -> ToolResult<json> {
        if (!taken->value)
            return fail(std::string(k_work_ended_unanswered));
        return then(c, std::move(*taken->value));
    };
    return wait_then(context, std::move(wait));
}

} // namespace orvella::ui
