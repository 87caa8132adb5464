#pragma once
// Commands from caller threads to the PipeWire loop thread: a FIFO under a
// mutex plus a wake-up pipe whose read end is a source of the loop. Replies
// travel on one-shot promises made per request; callers wait at most 5 s.

#include "orvella/io/audio_callback.hpp"
#include "orvella/io/backend.hpp"

#include "graph.hpp"

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace orvella::io::pipewire {

struct OpenCommand {
    std::promise<BackendResult<std::uint64_t>> reply;
    StreamInfo info;
    StreamConfig config;
    Route input_route;
    Route output_route;
    std::unique_ptr<AudioCallback> callback;
    std::shared_ptr<StreamStatus> status;
};

struct CloseCommand {
    std::promise<void> reply;
    std::uint64_t id = 0;
};

struct QuitCommand {};

using PipeWireCommand = std::variant<OpenCommand, CloseCommand, QuitCommand>;

/** Shared by the senders and the loop thread; closes its pipe when the last
    of them lets go. */
class CommandQueue {
public:
    /** Fails (returns false) when the pipe cannot be made. */
    bool init();
    ~CommandQueue();

    /** Queues `command`; hands it back when the queue is broken or the
        wake-up byte cannot be written.  [any] */
    std::optional<PipeWireCommand> send(PipeWireCommand command);

    /** The pipe end the loop watches.  [loop] */
    int read_fd() const { return fds_[0]; }

    /** Consumes one wake-up byte and takes every queued command.  [loop] */
    std::deque<PipeWireCommand> take_all();

    /** Marks the queue unusable for good: the loop thread ended abnormally.  [loop] */
    void mark_broken();

private:
    std::mutex mutex_;
    std::deque<PipeWireCommand> queue_;
    bool broken_ = false;
    int fds_[2] = { -1, -1 };
};

/** Waits for a one-shot reply until now + `limit`; none on time-out or when
    the sender was dropped without answering. */
template <class T>
std::optional<T> wait_reply(std::future<T>& future, std::chrono::seconds limit) {
    if (future.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    try {
        return future.get();
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}

inline bool wait_reply(std::future<void>& future, std::chrono::seconds limit) {
    if (future.wait_for(limit) != std::future_status::ready)
        return false;
    try {
        future.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

inline constexpr std::chrono::seconds k_reply_limit { 5 };

} // namespace orvella::io::pipewire
