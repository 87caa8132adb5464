#pragma once
/** The answers of one sandbox child, from its reader thread to the
    instance: an unbounded queue with a closed mark (the child's output
    ended) and a receiver mark (the instance is gone, so the reader may
    stop).  [any] */

#include "orvella/plugins/sandbox_messages.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace orvella::plugins::sandbox {

class AnswerChannel {
public:
    /** False once the receiver is gone: the reader then ends. */
    bool send(Numbered<Response> answer);
    /** The sender is done; a waiting receiver sees it once the queue is
        empty. */
    void close();
    void drop_receiver();

    enum class Outcome { answer, timed_out, closed };
    /** The oldest answer, waiting until `deadline` at most. */
    Outcome receive(Numbered<Response>& out, std::chrono::steady_clock::time_point deadline);

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Numbered<Response>> queue_;
    bool closed_ = false;
    bool receiver_gone_ = false;
};

} // namespace orvella::plugins::sandbox
