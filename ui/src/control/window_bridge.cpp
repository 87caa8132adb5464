#include "orvella/ui/control/window_bridge.hpp"

#include "control/control_io.hpp"
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/json/bounded_json.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/control/control_port.hpp"
#include "orvella/ui/control/tool_catalogue.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

namespace orvella::ui {

namespace {

constexpr std::uint64_t k_max_control_token_bytes = 64;

/** Whether something listens at the loopback port. */
bool listening_at(std::uint16_t port) {
    const int probe = control_detail::connect_loopback(port);
    if (probe < 0)
        return false;
    ::close(probe);
    return true;
}

} // namespace

std::string token_mismatch_text(const std::filesystem::path& token_path) {
    return "Orvella is open, but the token read from " + utf8_lossy(token_path.native()) +
           " does not match its own: turn AI assistants off and on again in Orvella (Help, AI "
           "assistants) so that it "
           "writes a new one there, then try again";
}

/** How a call forwarded on its own thread stands. The thread and the
    server's thread share it; everything in it is guarded by `lock`. */
struct WindowBridge::Watch {
    std::mutex lock;
    /** The connection the request went out on; -1 between attempts. */
    int writer = -1;
    std::string token;
    /** Asked by the server's thread: sent once the request is out. */
    bool cancel = false;
    bool cancel_sent = false;
    /** The pending call is gone: no further attempt. */
    bool abandoned = false;
    std::optional<ToolProgress> progress;
    /** The window told progress: the call waits for a job. */
    bool job = false;
    std::optional<ToolResult<json>> outcome;

    /** Sends the cancellation when it is asked and the request is out;
        called with `lock` held. */
    void send_cancel_if_due() {
        if (!cancel || cancel_sent || writer < 0)
            return;
        cancel_sent = true;
        (void)control_detail::send_all(writer, mcp_line(json{ { "cancel", true }, { "token", token } }) + "\n");
    }
};

namespace {

constexpr std::string_view k_progress_prefix = R"({"progress":)";

/** A call under way in the window, forwarded on a thread of its own. */
class PendingWindowCall final : public McpPendingCall {
public:
    explicit PendingWindowCall(std::shared_ptr<WindowBridge::Watch> watch) : watch_(std::move(watch)) {}
    PendingWindowCall(const PendingWindowCall&) = delete;
    PendingWindowCall& operator=(const PendingWindowCall&) = delete;

    ~PendingWindowCall() override {
        {
            std::lock_guard guard(watch_->lock);
            watch_->abandoned = true;
            // Wakes the thread from its read; it closes the connection.
            if (watch_->writer >= 0)
                ::shutdown(watch_->writer, SHUT_RDWR);
        }
        if (thread_.joinable())
            thread_.join();
    }

    void run(std::thread thread) { thread_ = std::move(thread); }

    std::optional<ToolResult<json>> poll() override {
        std::optional<ToolResult<json>> outcome;
        {
            std::lock_guard guard(watch_->lock);
            if (!watch_->outcome)
                return std::nullopt;
            outcome = std::move(watch_->outcome);
            watch_->outcome.reset();
        }
        if (thread_.joinable())
            thread_.join();
        return outcome;
    }

    std::optional<ToolProgress> progress() override {
        std::lock_guard guard(watch_->lock);
        return watch_->progress;
    }

    bool waits_for_job() override {
        std::lock_guard guard(watch_->lock);
        return watch_->job;
    }

    void cancel() override {
        std::lock_guard guard(watch_->lock);
        watch_->cancel = true;
        watch_->send_cancel_if_due();
    }

private:
    std::shared_ptr<WindowBridge::Watch> watch_;
    std::thread thread_;
};

} // namespace

WindowBridge::WindowBridge(std::uint16_t port, std::optional<std::filesystem::path> token_path)
    : port_(port), token_path_(std::move(token_path)) {}

WindowBridge::~WindowBridge() { drop_idle(); }

std::vector<json> WindowBridge::tools() {
    // Listed here, never asked of the window: the list works with none open.
    return project_tool_catalogue(true);
}

std::optional<std::filesystem::path> WindowBridge::token_file() const {
    return token_path_ ? token_path_ : control_token_path();
}

ToolResult<WindowBridge::Connection> WindowBridge::connect() const {
    const auto path = token_file();
    if (!path)
        return fail(std::string(k_window_refusal));
    // The window writes 32 characters; a file past the bound is no token of
    // its, and unreadable like a missing one. Nothing is sent without a
    // token; a window listening all the same is open, and it is the token
    // that is wrong.
    const auto read = read_whole_file(*path, k_max_control_token_bytes);
    if (!read || !is_valid_utf8(*read))
        return fail(listening_at(port_) ? token_mismatch_text(*path)
                                        : std::string(k_window_refusal));
    const std::string& text = *read;

    Connection connection;
    connection.writer = control_detail::connect_loopback(port_);
    if (connection.writer < 0)
        return fail(std::string(k_window_refusal));
    connection.reader = ::dup(connection.writer);
    if (connection.reader < 0) {
        const int error = errno;
        ::close(connection.writer);
        return fail(std::error_code(error, std::generic_category()).message());
    }
    connection.token = std::string(trim_blanks(text));
    return connection;
}

std::optional<WindowBridge::Connection> WindowBridge::take_idle() {
    std::lock_guard guard(lock_);
    if (idle_.empty())
        return std::nullopt;
    Connection connection = std::move(idle_.back());
    idle_.pop_back();
    return connection;
}

void WindowBridge::give_back(Connection connection) {
    std::lock_guard guard(lock_);
    idle_.push_back(std::move(connection));
}

void WindowBridge::drop_idle() noexcept {
    std::lock_guard guard(lock_);
    for (auto& connection : idle_)
        close(connection);
    idle_.clear();
}

void WindowBridge::close(Connection& connection) noexcept {
    if (connection.writer >= 0)
        ::close(connection.writer);
    if (connection.reader >= 0)
        ::close(connection.reader);
    connection.writer = connection.reader = -1;
}

std::optional<std::string> WindowBridge::exchange(Connection& connection, const std::string& request, Watch* watch) {
    if (watch) {
        std::lock_guard guard(watch->lock);
        if (watch->abandoned)
            return std::nullopt;
        if (!control_detail::send_all(connection.writer, request))
            return std::nullopt;
        watch->writer = connection.writer;
        watch->token = connection.token;
        watch->send_cancel_if_due();
    } else if (!control_detail::send_all(connection.writer, request)) {
        return std::nullopt;
    }
    char chunk[8192];
    for (;;) {
        const auto end = connection.buffered.find('\n');
        if (end != std::string::npos) {
            std::string line = connection.buffered.substr(0, end + 1);
            connection.buffered.erase(0, end + 1);
            if (!is_valid_utf8(line))
                return std::nullopt;
            // The window tells how the call's work goes before it answers.
            if (watch && line.starts_with(k_progress_prefix)) {
                const auto told = json_text::parse_bounded(line);
                const json* progress = told ? member_arg(*told, "progress") : nullptr;
                if (progress && !member_arg(*told, "ok") && !member_arg(*told, "error")) {
                    const json* done = member_arg(*progress, "done");
                    std::lock_guard guard(watch->lock);
                    watch->job = true;
                    watch->progress = ToolProgress{ done && done->is_number() ? done->get<double>() : 0.0,
                                                    string_arg(*progress, "text").value_or("") };
                    continue;
                }
            }
            return line;
        }
        const ssize_t got = ::recv(connection.reader, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0) {
            // An answer cut short by the end still counts as a line; nothing
            // at all means the window has gone.
            if (connection.buffered.empty() || !is_valid_utf8(connection.buffered))
                return std::nullopt;
            return std::exchange(connection.buffered, {});
        }
        connection.buffered.append(chunk, static_cast<std::size_t>(got));
    }
}

ToolResult<json> WindowBridge::forward(json request, Watch* watch) {
    for (int attempt = 0;; ++attempt) {
        // The retry connects anew: the idle ones may be as dead as the first.
        std::optional<Connection> connection = attempt == 0 ? take_idle() : std::nullopt;
        if (!connection) {
            auto made = connect();
            if (!made)
                return fail(std::move(made).error());
            connection.emplace(std::move(*made));
        }
        request["token"] = connection->token;
        auto line = exchange(*connection, mcp_line(request) + "\n", watch);
        bool abandoned = false;
        if (watch) {
            std::lock_guard guard(watch->lock);
            watch->writer = -1;
            abandoned = watch->abandoned;
        }
        if (!line || abandoned) {
            close(*connection);
            if (!abandoned)
                drop_idle();
            // Once more from the start: a window started again has a new
            // token and a new listener.
            if (attempt == 0 && !abandoned)
                continue;
            return fail(std::string(k_window_refusal));
        }

        auto parsed = json_text::parse_bounded(*line);
        if (!parsed) {
            give_back(std::move(*connection));
            return fail("Orvella closed: " + parsed.error().placed());
        }
        const json& answer = *parsed;
        if (const json* error = member_arg(answer, "error");
            error && error->is_string() && *error == "wrong token") {
            close(*connection);
            if (!member_arg(answer, "ok"))
                return fail(token_mismatch_text(token_file().value_or(std::filesystem::path())));
        } else {
            give_back(std::move(*connection));
        }
        if (const json* ok = member_arg(answer, "ok"))
            return *ok;
        if (const json* error = member_arg(answer, "error"))
            return fail(error->is_string() ? error->get<std::string>() : std::string("error"));
        return fail(std::string("unexpected answer"));
    }
}

ToolResult<json> WindowBridge::call(std::string_view name, const json& arguments) {
    return forward(json{ { "tool", name }, { "arguments", arguments.is_null() ? json::object() : arguments } }, nullptr);
}

McpCallStart WindowBridge::start(std::string_view name, const json& arguments, bool) {
    json request{ { "tool", name },
                  { "arguments", arguments.is_null() ? json::object() : arguments },
                  { "progress", true } };
    auto watch = std::make_shared<Watch>();
    auto pending = std::make_unique<PendingWindowCall>(watch);
    try {
        pending->run(std::thread([this, watch, request = std::move(request)]() mutable {
            auto outcome = forward(std::move(request), watch.get());
            std::lock_guard guard(watch->lock);
            watch->outcome = std::move(outcome);
        }));
    } catch (const std::system_error&) {
        // No thread to spare: the call is made on this one.
        return call(name, arguments);
    }
    return pending;
}

} // namespace orvella::ui
