#include "orvella/ui/control/control_port.hpp"

#include "control/control_io.hpp"
#include "orvella/core/json/bounded_json.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/random_bytes.hpp"
#include "orvella/core/text.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace orvella::ui {

namespace control_detail {

struct ReplySlot {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<ToolResult<json>> outcome; ///< guarded by `lock`
    bool dropped = false;                    ///< guarded by `lock`
    /** When the interface thread said it answers by; guarded by `lock`. */
    std::optional<std::chrono::steady_clock::time_point> promised;
    /** How far the call's work has come, and a count of its changes;
        guarded by `lock`. */
    std::optional<ToolProgress> progress;
    std::uint64_t progress_changes = 0;
    /** The client asked to stop the call; guarded by `lock`. */
    bool cancelled = false;
};

struct CallQueue {
    std::mutex lock;
    std::deque<ToolCall> calls; ///< guarded by `lock`
    bool open = true;           ///< false once the receiving side is gone

    /** False when nobody takes calls any more; the call is then dropped. */
    bool send(ToolCall call) {
        std::unique_lock guard(lock);
        if (!open)
            return false;
        calls.push_back(std::move(call));
        return true;
    }

    void close() {
        std::deque<ToolCall> left;
        {
            std::lock_guard guard(lock);
            open = false;
            left.swap(calls);
        }
        // Destroyed outside the queue's lock: each wakes its connection.
    }
};

bool same_token(std::string_view given, std::string_view token) noexcept {
    if (given.size() != token.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    return difference == 0;
}

} // namespace control_detail

namespace {

using control_detail::CallQueue;
using control_detail::ReplySlot;
using control_detail::same_token;

constexpr std::string_view k_log_target = "orvella_ui::control";

std::string system_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

/** Unique owner of a descriptor, so every early return closes it. */
class Fd {
public:
    explicit Fd(int fd = -1) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct ConnectionSettings {
    std::string token;
    std::chrono::milliseconds reply_limit;
    std::chrono::milliseconds promise_grace;
    std::size_t line_limit;
    std::chrono::milliseconds token_wait;
    std::size_t waiting_limit;
};

/** The count of connections that have not yet shown the right token. */
class Doorway {
public:
    /** Counts one more unless `limit` wait already. A refusal says whether
        it is the first since the last admission, the one to log. */
    bool admit(std::size_t limit, bool& first_refusal) {
        std::lock_guard guard(lock_);
        if (waiting_ >= limit) {
            first_refusal = !refusing_;
            refusing_ = true;
            return false;
        }
        ++waiting_;
        refusing_ = false;
        return true;
    }

    void leave() noexcept {
        std::lock_guard guard(lock_);
        --waiting_;
    }

private:
    std::mutex lock_;
    std::size_t waiting_ = 0; ///< guarded by `lock_`
    bool refusing_ = false;   ///< guarded by `lock_`
};

/** One connection's place among the waiting ones, given up when the token
    has been shown or the connection ends. */
class WaitingPlace {
public:
    explicit WaitingPlace(std::shared_ptr<Doorway> doorway) noexcept : doorway_(std::move(doorway)) {}
    WaitingPlace(WaitingPlace&&) noexcept = default;
    WaitingPlace& operator=(WaitingPlace&&) = delete;
    ~WaitingPlace() { release(); }

    bool held() const noexcept { return doorway_ != nullptr; }
    void release() noexcept {
        if (doorway_)
            std::exchange(doorway_, nullptr)->leave();
    }

private:
    std::shared_ptr<Doorway> doorway_;
};

json error_reply(std::string text) {
    return json{ { "error", std::move(text) } };
}

/** What a connection is while one of its calls waits for its answer. */
struct WaitingConnection {
    int socket = -1;
    int writer = -1;
    /** Bytes read past the request; a cancellation is taken from its front. */
    std::string& pending;
    /** The client has closed its side. */
    bool& peer_ended;
    const ConnectionSettings& settings;
    /** The request asked to be told the call's progress. */
    bool progress = false;
};

/** How often a waiting call's progress is written at most. */
constexpr std::chrono::milliseconds k_progress_spacing{ 250 };
/** How often a waiting connection looks for a cancellation. */
constexpr std::chrono::milliseconds k_cancel_look{ 100 };

/** Whether `line` is a cancellation with the right token. */
bool is_cancellation(std::string_view line, std::string_view token) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    const auto parsed = json_text::parse_bounded(line);
    if (!parsed || !parsed->is_object())
        return false;
    const json* cancel = member_arg(*parsed, "cancel");
    const json* given = member_arg(*parsed, "token");
    return cancel != nullptr && *cancel == true && given != nullptr && given->is_string()
           && same_token(given->get_ref<const std::string&>(), token);
}

/** Whether the first line of `pending` is a cancellation of the call that
    waits, with the right token; it is then taken out. A line of any other
    kind stays: it is the next request, read once this call is answered. */
bool take_cancellation(std::string& pending, std::string_view token) {
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos || !is_cancellation(std::string_view(pending).substr(0, end), token))
        return false;
    pending.erase(0, end + 1);
    return true;
}

/** Reads what the client has sent meanwhile, without waiting; true when it
    cancels the call that waits, or has gone: a client whose stream ends
    while its call waits reads no answer, and its call is let go as a
    cancelled one is. (A stream that ended with its last request, before
    the call was handed over, still waits for its answer.) */
bool client_cancels(WaitingConnection& io) {
    if (io.peer_ended || io.pending.size() > io.settings.line_limit)
        return false;
    pollfd watched{ io.socket, POLLIN, 0 };
    if (::poll(&watched, 1, 0) > 0) {
        char chunk[4096];
        const ssize_t got = ::recv(io.socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got == 0) {
            io.peer_ended = true;
            return true;
        }
        if (got > 0)
            io.pending.append(chunk, static_cast<std::size_t>(got));
    }
    return take_cancellation(io.pending, io.settings.token);
}

/** Waits for the interface thread's outcome of one call: `limit`, or
    longer when the interface thread said it answers later. Meanwhile it
    writes the call's progress when asked to, and takes in a cancellation. */
json await_reply(ReplySlot& slot, WaitingConnection& io) {
    using Clock = std::chrono::steady_clock;
    const auto given_up_at = Clock::now() + io.settings.reply_limit;
    std::uint64_t told = 0;
    Clock::time_point told_at{};
    std::unique_lock guard(slot.lock);
    while (!slot.outcome && !slot.dropped) {
        auto until = given_up_at;
        if (slot.promised)
            until = std::max(until, *slot.promised + io.settings.promise_grace);
        const auto now = Clock::now();
        if (now >= until)
            break;
        if (io.progress && slot.progress && slot.progress_changes != told && now - told_at >= k_progress_spacing) {
            told = slot.progress_changes;
            told_at = now;
            const json line{ { "progress", json{ { "done", slot.progress->done }, { "text", slot.progress->text } } } };
            guard.unlock();
            (void)control_detail::send_all(io.writer, line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
            guard.lock();
            continue;
        }
        guard.unlock();
        const bool cancels = client_cancels(io);
        guard.lock();
        if (cancels)
            slot.cancelled = true;
        if (slot.outcome || slot.dropped)
            break;
        auto next = std::min(until, now + k_cancel_look);
        if (io.progress && slot.progress && slot.progress_changes != told)
            next = std::min(next, told_at + k_progress_spacing);
        slot.changed.wait_until(guard, next);
    }
    if (!slot.outcome) {
        // A late answer finds the slot given up and is dropped.
        slot.dropped = true;
        return error_reply("Orvella did not answer");
    }
    auto outcome = std::move(*slot.outcome);
    if (!outcome)
        return error_reply(std::move(outcome).error());
    return json{ { "ok", std::move(outcome).value() } };
}

/** The reply to a request whose token was right, or none when the
    connection is to close without one (the port was stopped). */
std::optional<json> hand_over(ControlRequest request, CallQueue& calls, WaitingConnection& io) {
    auto slot = std::make_shared<ReplySlot>();
    io.progress = request.progress;
    if (!calls.send(ToolCall(std::move(request.tool), std::move(request.arguments), slot)))
        return std::nullopt;
    return await_reply(*slot, io);
}

/** Waits until the socket has bytes to read, at most until `deadline`
    when one is given; false when it passes first.  */
bool readable_before(int fd, const std::optional<std::chrono::steady_clock::time_point>& deadline) {
    if (!deadline)
        return true;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{ fd, POLLIN, 0 };
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true; // the read that follows reports the fault
    }
}

void serve_control_connection(Fd socket, std::shared_ptr<CallQueue> calls, ConnectionSettings settings,
                              WaitingPlace waiting) {
    log::set_current_thread_name("control-client");
    const Fd writer(::dup(socket.get()));
    if (writer.get() < 0)
        return;

    char chunk[8192];
    std::string pending;
    std::size_t scanned = 0; // bytes of `pending` known to hold no line feed
    bool peer_ended = false; // seen while a call waited
    for (;;) {
        // Until the token has been shown, each line must come in time.
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (waiting.held())
            deadline = std::chrono::steady_clock::now() + settings.token_wait;
        bool at_end = false;
        std::size_t end = pending.find('\n', scanned);
        while (end == std::string::npos) {
            scanned = pending.size();
            if (pending.size() > settings.line_limit) {
                (void)control_detail::send_all(writer.get(), R"({"error":"bad request: line too long"})" "\n");
                return;
            }
            if (peer_ended) {
                if (pending.empty())
                    return;
                at_end = true;
                end = pending.size();
                break;
            }
            if (!readable_before(socket.get(), deadline))
                return;
            const ssize_t got = ::recv(socket.get(), chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return;
            if (got == 0) {
                if (pending.empty())
                    return;
                // The last request of a stream may lack its line feed.
                at_end = true;
                end = pending.size();
                break;
            }
            pending.append(chunk, static_cast<std::size_t>(got));
            end = pending.find('\n', scanned);
        }
        if (end > settings.line_limit) {
            (void)control_detail::send_all(writer.get(), R"({"error":"bad request: line too long"})" "\n");
            return;
        }
        const std::size_t taken = at_end ? pending.size() : end + 1;
        if (!is_valid_utf8(std::string_view(pending).substr(0, taken)))
            return;
        std::string_view line = std::string_view(pending).substr(0, end);
        if (!at_end && line.ends_with('\r'))
            line.remove_suffix(1);

        // A cancellation that comes once its call was answered (the client
        // sent it while the answer was on its way) is no request: answered,
        // its reply would be read as the answer of the client's next call.
        if (is_cancellation(line, settings.token)) {
            waiting.release();
            pending.erase(0, taken);
            scanned = 0;
            if (at_end)
                return;
            continue;
        }
        std::optional<json> reply;
        auto request = read_control_request(line, settings.token);
        // The request is read: what follows it may hold a cancellation of it.
        pending.erase(0, taken);
        scanned = 0;
        if (auto* refusal = std::get_if<json>(&request)) {
            reply = std::move(*refusal);
        } else {
            waiting.release();
            WaitingConnection io{ socket.get(), writer.get(), pending, peer_ended, settings };
            reply = hand_over(std::get<ControlRequest>(std::move(request)), *calls, io);
        }
        if (!reply)
            return;
        if (!control_detail::send_all(writer.get(), reply->dump(-1, ' ', false, json::error_handler_t::replace) + "\n"))
            return;
        if (at_end)
            return;
    }
}

void control_accept_loop(Fd listener, std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<CallQueue> calls,
                         ConnectionSettings settings) {
    log::set_current_thread_name("control");
    const auto doorway = std::make_shared<Doorway>();
    for (;;) {
        Fd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.get() < 0) {
            if (errno != EINTR)
                std::this_thread::sleep_for(k_control_accept_pause);
            continue;
        }
        if (stop->load(std::memory_order_acquire))
            return; // closes the connection, then the listener
        bool first_refusal = false;
        if (!doorway->admit(settings.waiting_limit, first_refusal)) {
            if (first_refusal)
                log::warn(k_log_target, "control channel: " + std::to_string(settings.waiting_limit)
                                            + " connections are waiting to show the token; new ones are closed");
            continue; // closes the connection
        }
        try {
            std::thread(serve_control_connection, std::move(client), calls, settings, WaitingPlace(doorway)).detach();
        } catch (const std::system_error&) {
            // Too many threads: this client is turned away, the port goes on.
        }
    }
}

Fd bind_loopback(std::uint16_t port, std::uint16_t& bound, std::string& error) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        error = system_text(errno);
        return Fd();
    }
    // A port left in TIME_WAIT by the previous run may be taken again; never
    // SO_REUSEPORT, which would let a second listener share the port.
    const int yes = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Loopback only: the port steers the program and must not face the network.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(fd.get(), SOMAXCONN) != 0) {
        error = system_text(errno);
        return Fd();
    }
    socklen_t length = sizeof addr;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &length);
    bound = ntohs(addr.sin_port);
    return fd;
}

} // namespace

std::variant<ControlRequest, json> read_control_request(std::string_view line, std::string_view token) {
    auto parsed = json_text::parse_bounded(line);
    if (!parsed)
        return error_reply("bad request: " + parsed.error().placed());
    const json& request = *parsed;
    // The token is checked before anything else of the request is read.
    const json* given_token = member_arg(request, "token");
    if (given_token == nullptr || !given_token->is_string()
        || !same_token(given_token->get_ref<const std::string&>(), token))
        return error_reply("wrong token");
    const json* given = member_arg(request, "arguments");
    return ControlRequest{ string_arg(request, "tool").value_or(""), given ? *given : json::object(),
                           bool_arg(request, "progress").value_or(false) };
}

ToolCall::ToolCall(std::string tool, json arguments, std::shared_ptr<control_detail::ReplySlot> reply)
    : tool_(std::move(tool)), arguments_(std::move(arguments)), reply_(std::move(reply)) {}

ToolCall::ToolCall(ToolCall&&) noexcept = default;

ToolCall& ToolCall::operator=(ToolCall&& other) noexcept {
    if (this != &other) {
        ToolCall dropped(std::move(*this));
        tool_ = std::move(other.tool_);
        arguments_ = std::move(other.arguments_);
        reply_ = std::move(other.reply_);
    }
    return *this;
}

ToolCall::~ToolCall() {
    if (!reply_)
        return;
    std::lock_guard guard(reply_->lock);
    reply_->dropped = true;
    reply_->changed.notify_all();
}

void ToolCall::answer(ToolResult<json> outcome) {
    if (!reply_)
        return;
    const auto slot = std::exchange(reply_, nullptr);
    std::lock_guard guard(slot->lock);
    if (slot->dropped || slot->outcome)
        return;
    slot->outcome = std::move(outcome);
    slot->changed.notify_all();
}

void ToolCall::tell_progress(ToolProgress progress) {
    if (!reply_)
        return;
    std::lock_guard guard(reply_->lock);
    if (reply_->progress && reply_->progress->done == progress.done && reply_->progress->text == progress.text)
        return;
    reply_->progress = std::move(progress);
    ++reply_->progress_changes;
    reply_->changed.notify_all();
}

bool ToolCall::cancelled() const {
    if (!reply_)
        return false;
    std::lock_guard guard(reply_->lock);
    return reply_->cancelled;
}

void ToolCall::answer_by(std::chrono::steady_clock::time_point time) {
    if (!reply_)
        return;
    std::lock_guard guard(reply_->lock);
    reply_->promised = time;
    reply_->changed.notify_all();
}

ControlChannel::ControlChannel(std::shared_ptr<CallQueue> calls, std::shared_ptr<std::atomic<bool>> stop,
                               std::uint16_t port) noexcept
    : calls_(std::move(calls)), stop_(std::move(stop)), port_(port) {}

ControlChannel::ControlChannel(ControlChannel&& other) noexcept
    : calls_(std::move(other.calls_)), stop_(std::move(other.stop_)), port_(other.port_) {}

ControlChannel& ControlChannel::operator=(ControlChannel&& other) noexcept {
    if (this != &other) {
        stop();
        calls_ = std::move(other.calls_);
        stop_ = std::move(other.stop_);
        port_ = other.port_;
    }
    return *this;
}

ControlChannel::~ControlChannel() { stop(); }

void ControlChannel::stop() noexcept {
    if (!stop_)
        return;
    stop_->store(true, std::memory_order_release);
    // The accept thread sleeps in accept(): one connection wakes it to see
    // the flag. Nothing listening any more is fine.
    const int wake = control_detail::connect_loopback(port_);
    if (wake >= 0)
        ::close(wake);
    calls_->close();
    calls_.reset();
    stop_.reset();
}

std::vector<ToolCall> ControlChannel::take_calls() {
    std::vector<ToolCall> taken;
    if (!calls_)
        return taken;
    std::lock_guard guard(calls_->lock);
    taken.reserve(calls_->calls.size());
    for (auto& call : calls_->calls)
        taken.push_back(std::move(call));
    calls_->calls.clear();
    return taken;
}

std::optional<std::filesystem::path> control_token_path(const FolderEnvironment& env) {
    // Never the profile's folder: the `mcp` server has no profile and must
    // find the same file as the window.
    auto config = config_dir_for(env, std::nullopt);
    if (!config)
        return std::nullopt;
    return *config / "orvella" / "control-token";
}

std::optional<std::filesystem::path> control_token_path() {
    return control_token_path(FolderEnvironment::from_process());
}

Result<std::string> make_control_token() {
    auto bytes = random_bytes(16);
    if (!bytes)
        return fail("cannot draw random bytes: " + bytes.error().message);
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    token.reserve(32);
    for (const std::uint8_t byte : *bytes) {
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 0xf]);
    }
    return token;
}

Status<> write_control_token(const std::filesystem::path& path, std::string_view token) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return fail(ec.message());
    // O_NOFOLLOW: a link planted in place of the file would have the token
    // written wherever it points. O_NONBLOCK: a planted FIFO must not hang
    // the start; it is refused below as not a regular file.
    // [in place] the token's file is narrowed to its owner before the token is in it.
    const Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return fail(system_text(errno));
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0)
        return fail(system_text(errno));
    if (!S_ISREG(info.st_mode))
        return fail(path.string() + " is not a regular file");
    // An older file may have been readable by others: the token is a key to
    // the running project, so its rights are narrowed before it is written.
    if (::fchmod(fd.get(), 0600) != 0 || ::ftruncate(fd.get(), 0) != 0)
        return fail(system_text(errno));
    while (!token.empty()) {
        const ssize_t written = ::write(fd.get(), token.data(), token.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(system_text(errno));
        if (written == 0)
            return fail("failed to write whole buffer");
        token.remove_prefix(static_cast<std::size_t>(written));
    }
    return k_ok;
}

/** The start's steps, a friend of the channel's private constructor. */
struct ControlChannelStart {
    static Result<ControlChannel> run(std::uint16_t port, const ControlPortSettings& settings) {
        auto token = make_control_token();
        if (!token)
            return fail(token.error().message);
        const auto path = settings.token_path ? settings.token_path : control_token_path();
        if (!path)
            return fail("no configuration folder");

        // Bound before the token is written: a start that cannot listen must
        // not replace the token another window's clients are using.
        std::uint16_t bound = 0;
        std::string bind_error;
        Fd listener = bind_loopback(port, bound, bind_error);
        if (listener.get() < 0)
            return fail("cannot listen on port " + std::to_string(port) + ": " + bind_error);
        if (auto written = write_control_token(*path, *token); !written)
            return fail(written.error().message);

        auto stop = std::make_shared<std::atomic<bool>>(false);
        auto calls = std::make_shared<CallQueue>();
        ConnectionSettings connection{ std::move(*token),      settings.reply_limit,
                                       settings.promise_grace, settings.line_limit,
                                       settings.token_wait,    settings.waiting_limit };
        try {
            std::thread(control_accept_loop, std::move(listener), stop, calls, std::move(connection)).detach();
        } catch (const std::system_error& e) {
            return fail(e.code().message());
        }
        log::info(k_log_target, "control channel listening on 127.0.0.1 port=" + std::to_string(bound));
        return ControlChannel(std::move(calls), std::move(stop), bound);
    }
};

Result<ControlChannel> start_control_channel(std::uint16_t port, const ControlPortSettings& settings) {
    return ControlChannelStart::run(port, settings);
}

Status<> restart_control_port(std::optional<ControlChannel>& channel, std::uint16_t port,
                              const ControlPortSettings& settings) {
    if (channel && channel->port() == port)
        return k_ok;
    channel.reset();
    auto started = start_control_channel(port, settings);
    if (!started)
        return fail(started.error().message);
    channel.emplace(std::move(*started));
    return k_ok;
}

} // namespace orvella::ui
