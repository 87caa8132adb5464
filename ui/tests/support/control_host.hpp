#pragma once
// A stand-in for the window's interface thread: serves a control port on a
// free loopback port with the token file in a temporary folder, and answers
// every call on a thread of its own through a function of the test's choice.
// Also a raw client for writing request bytes and reading reply lines with a
// bounded wait, and a fake window that answers with scripted texts, for the
// clients' side.

#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/control/control_port.hpp"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvella::ui::test {

class ControlHost {
public:
    /** The token file goes where `settings` says, else into a temporary
        folder of the host's own. What the host does with a call; the default answers "ok" with the
        call's tool and arguments. Not answering drops the call. */
    using Answer = std::function<void(ToolCall&)>;

    explicit ControlHost(Answer answer = {}, ControlPortSettings settings = {});
    ~ControlHost();

    /** The port listened on; 0 when stopped. */
    std::uint16_t port() const;
    const std::filesystem::path& token_path() const { return token_path_; }
    std::string token() const;
    /** `restart_control_port` on the host's channel. */
    Status<> restart(std::uint16_t port);
    /** Drops the channel (the port stops); the host's thread goes on. */
    void stop_port();
    /** The names of the calls handled so far, in order. */
    std::vector<std::string> handled() const;
    /** The largest number of calls that were being answered at once. */
    int most_at_once() const { return most_at_once_.load(); }
    /** Stops the port and the host's thread. */
    void stop();

private:
    void run();

    orvella::testing::TempDir folder_;
    std::filesystem::path token_path_;
    Answer answer_;
    std::optional<ControlChannel> channel_;
    mutable std::mutex lock_;
    std::vector<std::string> handled_;
    std::atomic<int> running_{ 0 };
    std::atomic<int> most_at_once_{ 0 };
    std::atomic<bool> quit_{ false };
    std::thread thread_;
};

/** A plain TCP client of the port with a 10 s receive limit. */
class RawClient {
public:
    explicit RawClient(std::uint16_t port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes);
    /** Ends the sending side: the server sees the end of the stream. */
    void finish_sending();
    /** The next reply line without its line feed; none when the server
        closed the connection (or the wait ran out). */
    std::optional<std::string> line();
    /** True when the server closed the connection without sending more. */
    bool closed_by_server();

private:
    int fd_ = -1;
    std::string buffered_;
};

/** Listens on a free loopback port; each request line gets the next
    scripted answer written back as is ("" closes the connection instead). */
class FakeWindow {
public:
    explicit FakeWindow(std::vector<std::string> script);
    ~FakeWindow();
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

    std::uint16_t port() const { return port_; }
    std::vector<json> requests() const;
    int connections() const;

private:
    void serve();

    std::vector<std::string> script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex lock_;
    std::vector<json> requests_;
    int connections_ = 0;
    std::thread thread_;
};

} // namespace orvella::ui::test
