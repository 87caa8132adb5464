/*
 * Runs the user's callback for one audio period and publishes the outcome through a shared
 * StreamStatus. Exceptions stop here, heap use inside the callback is counted, and the time taken
 * is turned into a load figure. The fields are atomics, so other threads can read them while audio
 * runs; the cycle count is raised last, after the period's other values are stored.
 */
#include "orvella/io/callback_guard.hpp"

#include "orvella/core/realtime_alloc.hpp"

#include <algorithm>
#include <bit>
#include <time.h>
#include <unistd.h>

namespace orvella::io {
namespace {

timespec monotonic_now() noexcept {
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

/** Seconds from `start` to `end`; 0 when the clock went backwards. */
float seconds_between(const timespec& start, const timespec& end) noexcept {
    if (end.tv_sec < start.tv_sec || (end.tv_sec == start.tv_sec && end.tv_nsec < start.tv_nsec))
        return 0.0f;
    auto sec = end.tv_sec - start.tv_sec;
    auto nsec = end.tv_nsec - start.tv_nsec;
    // Borrows a second when the nanoseconds run negative: from 1.9 s to 2.1 s is first 1 s and
    // -800000000 ns, then 0 s and 200000000 ns.
    if (nsec < 0) {
        --sec;
        nsec += 1'000'000'000;
    }
    return static_cast<float>(sec) + static_cast<float>(nsec) / 1e9f;
}

void report_heap_use() noexcept {
    // Allocating I/O here would count as another violation and could block.
    static constexpr char message[] =
        "Tried to (de)allocate memory in a thread that forbids allocator calls!\n";
    [[maybe_unused]] auto ignored = ::write(2, message, sizeof message - 1);
}

} // namespace

CallbackGuard::CallbackGuard(std::unique_ptr<AudioCallback> callback,
                             std::shared_ptr<StreamStatus> status,
                             std::uint32_t sample_rate) noexcept
    : callback_(std::move(callback)), status_(std::move(status)), sample_rate_(sample_rate) {}

void CallbackGuard::run(BlockBuffers& buffers) noexcept {
    constexpr auto relaxed = std::memory_order_relaxed;
    StreamStatus& status = *status_;
    const timespec start = monotonic_now();

    // Once a callback has thrown, it is not called again while this flag stays set, and run never
    // clears it. Position, load and cycles still advance.
    if (status.panicked.load(relaxed)) {
        buffers.silence_outputs();
    } else {
        const std::uint64_t before = rt::thread_allocation_violations();
        bool threw = false;
        try {
            rt::NoAllocScope forbid;
            callback_->process(buffers, BlockInfo { position_, sample_rate_, &status });
        } catch (...) {
            // The exception object is released when this handler ends, after
            // the scope above has closed, so its release is not counted.
            threw = true;
        }
        const std::uint64_t after = rt::thread_allocation_violations();
        // After a throw the message is left out, but the violations are still added to the count
        // below.
        if (!threw && after > before)
            report_heap_use();
        if (after != before) {
            const auto delta = static_cast<std::uint32_t>(after - before);
            status.alloc_violations.fetch_add(delta, relaxed);
        }
        if (threw) {
            status.panicked.store(true, relaxed);
            // The callback may have filled part of the block before it threw, so the whole block
            // is overwritten.
            buffers.silence_outputs();
        }
    }

    const float block = static_cast<float>(buffers.frames) /
                        static_cast<float>(std::max<std::uint32_t>(sample_rate_, 1));
    // A block of zero frames has no duration to divide by, so load and peak keep their values.
    if (block > 0.0f) {
        const float elapsed = seconds_between(start, monotonic_now());
        const float instant = elapsed / block;
        // Ties the smoothing to time and not to the number of blocks. With 480 frames at 48000 Hz,
        // block is 0.01 and alpha 0.02: a callback taking 5 ms has an instant load of 0.5 and
        // moves load_ from 0 to 0.01. From half a second per block, alpha is 1 and the new value
        // replaces the old.
        const float alpha = std::min(2.0f * block, 1.0f);
        load_ = load_ + (instant - load_) * alpha;
        status.load.store(std::bit_cast<std::uint32_t>(load_), relaxed);
        // Non-negative floats order like their bit patterns.
        const auto instant_bits = std::bit_cast<std::uint32_t>(instant);
        std::uint32_t peak = status.load_peak.load(relaxed);
        // A failed exchange reloads peak, so the loop ends once the value is stored or a higher
        // one is already there.
        while (instant_bits > peak &&
               !status.load_peak.compare_exchange_weak(peak, instant_bits, relaxed)) {
        }
    }

    position_ += buffers.frames;
    status.frames.store(static_cast<std::uint32_t>(buffers.frames), relaxed);
    status.sample_rate.store(sample_rate_, relaxed);
    // Release: a reader that sees the new count also sees this period's fields.
    status.cycles.fetch_add(1, std::memory_order_release);
}

} // namespace orvella::io
