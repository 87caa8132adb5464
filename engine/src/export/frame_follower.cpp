/*
 * Passes a growing run of stereo frames to a callback while the caller goes on producing more. The
 * caller announces running totals through `reached`, a thread takes everything up to the latest
 * total, and `finish` or the destructor drains the rest and joins. The callback thus gets
 * consecutive ranges, none of them twice.
 */
#include "orvella/engine/export/frame_follower.hpp"

#include "log.hpp"

#include <system_error>
#include <utility>

namespace orvella::engine {
FrameFollower::FrameFollower(std::string name, const float* left, const float* right, Take take)
    : thread_name_("orvella-" + name), warning_("cannot start the render's " + name + " thread: "), left_(left),
      right_(right), take_(std::move(take)) {}

FrameFollower::~FrameFollower() {
    // Only the caller's side writes `ready_`, so reading it here needs no lock. Frames already
    // announced are still taken.
    join(ready_);
}

void FrameFollower::join(std::uint64_t written) noexcept {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        ready_ = written;
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void FrameFollower::take(std::uint64_t until) noexcept {
    if (until <= taken_)
        return;
    take_(left_, right_, taken_, until);
    taken_ = until;
}

void FrameFollower::reached(std::uint64_t written) noexcept {
    if (inline_) {
        take(written);
        return;
    }
    // Totals must not fall: the unsigned difference would wrap and count as a full wake.
    if (written - told_ < k_frames_per_wake)
        return;
    told_ = written;
    if (!thread_.joinable()) {
        try {
            ready_ = written;
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error& error) {
            inline_ = true;
            detail::warn_with(detail::k_log_engine, warning_, error.what());
            take(written);
        }
        return;
    }
    {
        std::lock_guard lock(mutex_);
        ready_ = written;
    }
    wake_.notify_one();
}

void FrameFollower::finish(std::uint64_t written) noexcept {
    // With fewer frames than one wake no thread was started, so this call takes them itself.
    if (thread_.joinable())
        join(written);
    else
        take(written);
}

void FrameFollower::run() noexcept {
    try {
        log::set_current_thread_name(thread_name_);
    } catch (...) {
        // An unnamed thread takes the frames all the same.
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        const std::uint64_t until = ready_;
        const bool last = stop_;
        lock.unlock();
        take(until);
        lock.lock();
        // `last` and `until` come from one locked read: a stop that arrives during `take` brings
        // another pass, which picks up the final total.
        if (last && ready_ == until)
            break;
        wake_.wait(lock, [&] { return stop_ || ready_ != until; });
    }
}

} // namespace orvella::engine
