#include "orvella/plugins/plugin_host_child.hpp"

#include "sandbox/host_state.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "orvella/plugins/sandbox_messages.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <cerrno>
#include <unistd.h>


namespace orvella::plugins {

namespace {

using sandbox::HostState;
using sandbox::Numbered;
using sandbox::Request;
using sandbox::Response;
using sandbox::read_request;
using sandbox::write_response;

constexpr auto k_poll_interval = std::chrono::milliseconds(10);
constexpr auto k_shutdown_limit = std::chrono::seconds(3);
constexpr std::string_view k_answer_marker = "\x1EORVELLA ";

/** From the reader thread (the only sender) to the main thread. */
class RequestChannel {
public:
    void send(Numbered<Request> request) {
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(request));
        }
        changed_.notify_one();
    }
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_one();
    }

    enum class Wait { Request, TimedOut, Closed };
    /** A request when one comes before `deadline`; `Closed` only once every
        request sent has been taken. */
    Wait receive(std::chrono::steady_clock::time_point deadline, Numbered<Request>& out) {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [this] { return !queue_.empty() || closed_; });
        if (!queue_.empty()) {
            out = std::move(queue_.front());
            queue_.pop_front();
            return Wait::Request;
        }
        return closed_ ? Wait::Closed : Wait::TimedOut;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Numbered<Request>> queue_;
    bool closed_ = false;
};

/** Carries one line (without its end) to the channel, or reports it. */
void take_line(std::string_view line, RequestChannel& channel) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    auto request = read_request(line);
    if (!request) {
        std::fprintf(stderr, "plugin host: bad request: %s\n", request.error().message.c_str());
        return;
    }
    channel.send(std::move(*request));
}

// Reads the descriptor itself rather than through the standard input
// stream, so that a reader still blocked when the child ends holds no lock
// that the program's exit would wait for.
void read_requests(std::shared_ptr<RequestChannel> channel) {
    std::string pending;
    char buffer[65536];
    bool ended = false;
    while (!ended) {
        // [streams] the host's pipe on standard input.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended = true;
            if (pending.empty())
                break;
            pending.push_back('\n');  // the last line may lack its end
        } else {
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            const std::string_view line(pending.data() + start, end - start);
            start = end + 1;
            if (!is_valid_utf8(line)) {
                ended = true;
                break;
            }
            take_line(line, *channel);
        }
        pending.erase(0, start);
    }
    channel->close();
}

/** The marker, the line and its end in one locked write. False when
    standard output is gone. */
bool write_answer(std::uint64_t number, const Response& response) {
    std::string text(k_answer_marker);
    text += write_response(number, response);
    text += '\n';
    flockfile(stdout);
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    funlockfile(stdout);
    return written && flushed;
}

[[noreturn]] void shutdown_watchdog() {
    std::this_thread::sleep_for(k_shutdown_limit);
    std::_Exit(0);
}

} // namespace

void plugin_host_main() {
    auto channel = std::make_shared<RequestChannel>();
    try {
        std::thread(read_requests, channel).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "plugin host: cannot start the request reader: %s\n", e.code().message().c_str());
        std::_Exit(1);
    }

    HostState state;
    for (;;) {
        Numbered<Request> request;
        const auto wait = channel->receive(std::chrono::steady_clock::now() + k_poll_interval, request);
        if (wait == RequestChannel::Wait::Closed)
            break;
        if (wait == RequestChannel::Wait::Request) {
            const Response answer = state.carry_out(request.message);
            if (!write_answer(request.sequence, answer))
                break;
        }
        state.service();
    }

    try {
        std::thread(shutdown_watchdog).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "plugin host: cannot start the shutdown watchdog: %s\n", e.code().message().c_str());
        std::_Exit(1);
    }
    state.shut_down();
}

} // namespace orvella::plugins
