#pragma once
/** The assistants' control port: a TCP listener on 127.0.0.1 through which
    `orvella mcp --connect PORT` drives a running window.

    Every request is one JSON line carrying the secret token that the start
    wrote to the user's `control-token` file (readable by its owner only). A
    thread "control" accepts connections; each connection gets a thread
    "control-client" that checks the token and hands the call as a `ToolCall`
    to the interface thread, which alone touches the project, then writes the
    one reply line. The application object keeps the `ControlChannel`;
    dropping it stops the port.

    The accept and connection threads are detached: they end by themselves
    once the port is stopped (the accept thread at once, a connection at its
    next request or when its client leaves).

    Any local process may connect before it knows the token, so a connection
    that has not yet shown the right token gets 10 s for each request line
    and is closed when one takes longer, and at most 16 such connections are
    served at once: one more is closed as soon as it is accepted, with one
    warning in the log per burst. A connection that has shown the token is
    served without either bound.  [ui] unless marked */

#include "orvella/core/folders.hpp"
#include "orvella/core/result.hpp"
#include "orvella/ui/control/tool_args.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella::ui {

/** The longest a connection waits for the interface thread's answer,
    unless the interface thread has said it answers later. */
inline constexpr std::chrono::seconds k_control_reply_limit{ 600 };
/** How long past the time the interface thread said it answers by a
    connection still waits: the answer goes out at the next frame after. */
inline constexpr std::chrono::seconds k_control_promise_grace{ 30 };
/** A request line longer than this is refused and its connection closed:
    nobody may make a connection thread hold unbounded memory. */
inline constexpr std::size_t k_control_line_limit = std::size_t{ 16 } << 20;
/** The pause after a failed accept, so a full descriptor table does not
    spin a core. */
inline constexpr std::chrono::milliseconds k_control_accept_pause{ 50 };
/** How long a connection that has not shown the right token may take to
    send one request line. */
inline constexpr std::chrono::seconds k_control_token_wait{ 10 };
/** How many connections may wait to show the right token at once. */
inline constexpr std::size_t k_control_waiting_limit = 16;

namespace control_detail {
struct ReplySlot;
struct CallQueue;
} // namespace control_detail

/** One tool call handed from a connection thread to the interface thread,
    with the one-shot way back. Dropping it unanswered tells the waiting
    connection that no answer will come. */
class ToolCall {
public:
    ToolCall(std::string tool, json arguments, std::shared_ptr<control_detail::ReplySlot> reply);
    ToolCall(ToolCall&&) noexcept;
    ToolCall& operator=(ToolCall&&) noexcept;
    ToolCall(const ToolCall&) = delete;
    ToolCall& operator=(const ToolCall&) = delete;
    ~ToolCall();

    const std::string& tool() const noexcept { return tool_; }
    const json& arguments() const noexcept { return arguments_; }

    /** Sends the outcome to the waiting connection; only the first answer
        counts, and one that comes after the connection gave up is dropped.  [any] */
    void answer(ToolResult<json> outcome);
    /** Tells the waiting connection that the answer comes by `time` at the
        latest (its job's own limit), so that it waits that long instead of
        giving up first: the assistant then hears how the wait ended.  [any] */
    void answer_by(std::chrono::steady_clock::time_point time);
    /** Tells the waiting connection how far the call's work has come; the
        connection writes it to a client that asked for it.  [any] */
    void tell_progress(ToolProgress progress);
    /** Whether the client asked to stop the call while it waited, or
        went (its stream ended) before the call was answered.  [any] */
    bool cancelled() const;

private:
    std::string tool_;
    json arguments_;
    std::shared_ptr<control_detail::ReplySlot> reply_;
};

/** One request line as the port reads it (`ControlRequest`). With
    "progress": true the connection writes, while the call waits, lines
    {"progress": {"done": 0 to 1, "text": ...}} before the reply. While a call
    waits, the line {"cancel": true, "token": ...} on the same connection
    asks the window to stop it; the reply still follows. Such a line that
    finds no call waiting (it crossed the reply) is no request: it gets no
    reply. */
struct ControlRequest {
    std::string tool;
    json arguments;
    bool progress = false;
};

/** Reads one request line (without its line end) and checks its token:
    the call to hand over, or the reply that refuses it, {"error": "bad
    request: {e}"} for a line that is not JSON (nesting deeper than 128
    levels included) or {"error": "wrong token"}. The token is looked at
    before anything else of the request.  [any] */
std::variant<ControlRequest, json> read_control_request(std::string_view line, std::string_view token);

/** The running port, owned by the application object. Dropping it stops the
    port: the accept thread wakes, sees the stop flag and closes the listener;
    calls not yet taken are dropped unanswered. */
class ControlChannel {
public:
    ControlChannel(ControlChannel&& other) noexcept;
    ControlChannel& operator=(ControlChannel&& other) noexcept;
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;
    ~ControlChannel();

    std::uint16_t port() const noexcept { return port_; }

    /** Every call waiting now, in arrival order; never blocks.  [ui] */
    std::vector<ToolCall> take_calls();

private:
    friend struct ControlChannelStart;
    ControlChannel(std::shared_ptr<control_detail::CallQueue> calls, std::shared_ptr<std::atomic<bool>> stop,
                   std::uint16_t port) noexcept;
    void stop() noexcept;

    std::shared_ptr<control_detail::CallQueue> calls_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::uint16_t port_ = 0;
};

/** Where the token file lives: `<config>/orvella/control-token`, the
    configuration folder found without the profile, so a window started with
    `--profile` and an `mcp` server started without one meet. None when no
    configuration folder is known.  [any] */
std::optional<std::filesystem::path> control_token_path(const FolderEnvironment& env);
/** The same for this process's environment.  [any] */
std::optional<std::filesystem::path> control_token_path();

/** 16 bytes from the system's random source as 32 lower-case hex digits.  [any] */
Result<std::string> make_control_token();

/** Writes the token (no line end) into `path`, creating its folders; the file
    is forced to mode 0600 even when it existed with wider rights, and a
    symbolic link in its place is refused, never written through.  [any] */
Status<> write_control_token(const std::filesystem::path& path, std::string_view token);

/** What a start may change; the defaults are the program's. */
struct ControlPortSettings {
    /** The token file; none: `control_token_path()`. */
    std::optional<std::filesystem::path> token_path{};
    std::chrono::milliseconds reply_limit = k_control_reply_limit;
    std::chrono::milliseconds promise_grace = k_control_promise_grace;
    std::size_t line_limit = k_control_line_limit;
    std::chrono::milliseconds token_wait = k_control_token_wait;
    std::size_t waiting_limit = k_control_waiting_limit;
};

/** Opens the port on 127.0.0.1:`port` (0: a free one, read back with
    `port()`): binds the listener, then writes a fresh token file, then starts
    the accept thread. A port that cannot be bound gives "cannot listen on port
    {port}: {error}" and leaves the token file as it was; no failure leaves a
    thread or a listener behind.  [ui] */
Result<ControlChannel> start_control_channel(std::uint16_t port, const ControlPortSettings& settings = {});

/** Makes `channel` listen on `port`: nothing when it already does (the token
    stays), else the old port is stopped first and a new one started; on
    failure `channel` is left empty and the error returned.  [ui] */
Status<> restart_control_port(std::optional<ControlChannel>& channel, std::uint16_t port,
                              const ControlPortSettings& settings = {});

} // namespace orvella::ui
