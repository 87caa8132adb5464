/*
 * Plays both ends of the control port for tests, over real loopback sockets. A host thread takes
 * calls from the channel every millisecond and passes them to the test's answer function, while
 * the test's own thread may read the port, restart it or drop it; one mutex guards the channel and
 * the list of handled names between the two. The raw client keeps bytes received past a line for
 * its next read. The fake window serves one connection at a time on its own thread, working
 * through its script.
 */
#include "support/control_host.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace orvella::ui::test {

// The token path is taken from the temporary folder, so `folder_` has to stay declared before
// `token_path_`.
ControlHost::ControlHost(Answer answer, ControlPortSettings settings)
    : token_path_(settings.token_path.value_or(folder_ / "config/orvella/control-token")), answer_(std::move(answer)) {
    if (!answer_)
        answer_ = [](ToolCall& call) { call.answer(json{ { "tool", call.tool() }, { "arguments", call.arguments() } }); };
    // Written back so that the channel uses the very file `token()` reads, also when the test
    // named none.
    settings.token_path = token_path_;
    auto started = start_control_channel(0, settings);
    EXPECT_TRUE(started.ok()) << (started ? "" : started.error().message);
    if (started)
        channel_.emplace(std::move(*started));
    // Started last: `run` uses the channel and the answer function at once.
    thread_ = std::thread([this] { run(); });
}

ControlHost::~ControlHost() { stop(); }

void ControlHost::stop() {
    // Set before the join, which would otherwise wait forever. The thread finishes the calls it
    // has taken before the channel goes, and the `joinable` check lets the destructor follow an
    // explicit `stop()`.
    quit_ = true;
    if (thread_.joinable())
        thread_.join();
    stop_port();
}

std::uint16_t ControlHost::port() const {
    std::lock_guard guard(lock_);
    return channel_ ? channel_->port() : 0;
}

Status<> ControlHost::restart(std::uint16_t port) {
    std::lock_guard guard(lock_);
    ControlPortSettings settings;
    settings.token_path = token_path_;
    return restart_control_port(channel_, port, settings);
}

void ControlHost::stop_port() {
    std::lock_guard guard(lock_);
    channel_.reset();
}

std::string ControlHost::token() const {
    std::ifstream file(token_path_, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::vector<std::string> ControlHost::handled() const {
    std::lock_guard guard(lock_);
    return handled_;
}

// Calls are taken under the lock but answered outside it, so an answer function may itself call
// `port()`, `handled()` or `stop_port()` without a deadlock.
void ControlHost::run() {
    while (!quit_) {
        std::vector<ToolCall> calls;
        {
            std::lock_guard guard(lock_);
            if (channel_)
                calls = channel_->take_calls();
        }
        for (auto& call : calls) {
            const int now = ++running_;
            int most = most_at_once_.load();
            // Raises the maximum only: with 0 stored and `now` at 1 it stores 1, and the next call
            // at 1 leaves it. A failed exchange reloads `most` and the test is made again.
            while (now > most && !most_at_once_.compare_exchange_weak(most, now)) {
            }
            {
                std::lock_guard guard(lock_);
                // Noted before the answer, so a client holding its reply already finds the name in
                // `handled()`.
                handled_.push_back(call.tool());
            }
            answer_(call);
            --running_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

RawClient::RawClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Without a limit, a reply that never comes would hang the test; with it `recv` fails and
    // `line()` gives none.
    timeval limit{ 10, 0 };
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

RawClient::~RawClient() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool RawClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // The socket may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
        // closed peer into a false result instead of a SIGPIPE that ends the test process.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void RawClient::finish_sending() { ::shutdown(fd_, SHUT_WR); }

std::optional<std::string> RawClient::line() {
    char chunk[4096];
    for (;;) {
        // Looks in the buffer before receiving: if "a\nb\n" arrives in one chunk, the first call
        // returns "a" and the second returns "b" without touching the socket.
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0)
            return std::nullopt;
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

bool RawClient::closed_by_server() {
    if (!buffered_.empty())
        return false;
    char byte = 0;
    for (;;) {
        const ssize_t got = ::recv(fd_, &byte, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // ECONNRESET counts as closed too: the server may close with unread bytes.
        return got == 0 || (got < 0 && errno == ECONNRESET);
    }
}

FakeWindow::FakeWindow(std::vector<std::string> script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address leaves the port at 0, so the system picks a free one; `getsockname` then tells
    // which.
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    socklen_t length = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakeWindow::~FakeWindow() {
    ::shutdown(listener_, SHUT_RDWR);
    // The shutdown wakes the thread out of `accept`; the listener is closed only after the join,
    // so its descriptor cannot be reused while still in use there.
    thread_.join();
    ::close(listener_);
}

std::vector<json> FakeWindow::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

int FakeWindow::connections() const {
    std::lock_guard guard(lock_);
    return connections_;
}

void FakeWindow::serve() {
    // Kept outside the connection loop: a client that reconnects gets the next answer, not the
    // first again.
    std::size_t next = 0;
    for (;;) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        {
            std::lock_guard guard(lock_);
            ++connections_;
        }
        std::string buffered;
        char chunk[4096];
        bool open = true;
        while (open) {
            const auto end = buffered.find('\n');
            if (end == std::string::npos) {
                const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                buffered.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            {
                std::lock_guard guard(lock_);
                requests_.push_back(json::parse(buffered.substr(0, end)));
            }
            buffered.erase(0, end + 1);
            // With the script { "x\n", "" } the first request gets "x" and a line feed, the second
            // closes the connection, and so does each later one, the script being used up.
            const std::string answer = next < script_.size() ? script_[next++] : "";
            if (answer.empty())
                open = false;
            else
                ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        ::close(client);
    }
}

} // namespace orvella::ui::test
