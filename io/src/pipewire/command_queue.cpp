/*
 * Passes commands between threads through a locked deque, with a pipe byte to wake the reader.
 */
#include "command_queue.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace orvella::io::pipewire {

bool CommandQueue::init() { return ::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) == 0; }

CommandQueue::~CommandQueue() {
    for (int fd : fds_) {
        if (fd >= 0)
            ::close(fd);
    }
}

std::optional<PipeWireCommand> CommandQueue::send(PipeWireCommand command) {
    std::lock_guard lock(mutex_);
    if (broken_)
        return command;
    // Only the step from empty to non-empty writes a byte: three sends before a take write one,
    // and take_all() reads that one and empties the deque. Writing before queuing means a failed
    // wake-up leaves nothing queued.
    if (queue_.empty()) {
        const char byte = 1;
        if (::write(fds_[1], &byte, 1) != 1)
            return command;
    }
    queue_.push_back(std::move(command));
    return std::nullopt;
}

std::deque<PipeWireCommand> CommandQueue::take_all() {
    std::lock_guard lock(mutex_);
    char byte;
    // [streams] the wake-up pipe, one byte.
    [[maybe_unused]] auto ignored = ::read(fds_[0], &byte, 1);
    return std::exchange(queue_, {});
}

void CommandQueue::mark_broken() {
    std::lock_guard lock(mutex_);
    broken_ = true;
}

} // namespace orvella::io::pipewire
