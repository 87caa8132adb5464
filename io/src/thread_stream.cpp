/*
 * Stops the audio thread by flag and join, and prints the stream with its current status.
 */
#include "thread_stream.hpp"

namespace orvella::io {

ThreadStream::ThreadStream(StreamInfo info, std::shared_ptr<StreamStatus> status,
                           std::shared_ptr<std::atomic<bool>> running, std::thread thread)
    : info_(std::move(info)), status_(std::move(status)), running_(std::move(running)),
      thread_(std::move(thread)) {}

ThreadStream::~ThreadStream() {
    running_->store(false, std::memory_order_release);
    // Joining a thread object that holds no thread would throw, and an exception leaving a
    // destructor ends the program.
    if (thread_.joinable())
        thread_.join();
}

std::string ThreadStream::debug_text() const {
    return "ThreadStream { info: " + io::debug_text(info_) +
           ", status: " + io::debug_text(*status_) +
           ", thread: " + (thread_.joinable() ? "Some(JoinHandle { .. })" : "None") + " }";
}

} // namespace orvella::io
