/*
 * Imitates a sound device with a plain thread, so streams can run without audio hardware.
 * DummyBackend::open checks the configuration, takes the callback from the source and moves it
 * inside a DummyClock onto a new thread. That thread runs one block per period against the
 * monotonic clock until the shared running flag turns false. Stream and thread also share the
 * StreamStatus, where late periods are counted.
 */
#include "orvella/io/dummy_backend.hpp"

#include "orvella/io/audio_buffers.hpp"
#include "orvella/io/callback_guard.hpp"

#include "orvella/core/log.hpp"

#include "thread_stream.hpp"

#include <cerrno>
#include <cmath>
#include <system_error>
#include <time.h>

namespace orvella::io {
namespace {

constexpr std::uint32_t k_max_channels = 64;
constexpr std::int64_t k_ns_per_s = 1'000'000'000;

std::int64_t to_ns(const timespec& ts) noexcept {
    return static_cast<std::int64_t>(ts.tv_sec) * k_ns_per_s + ts.tv_nsec;
}

std::int64_t monotonic_ns() noexcept {
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return to_ns(ts);
}

// Sleeps for a relative time. ns must not be negative, which the caller ensures by testing
// deadline > now first.
void sleep_ns(std::int64_t ns) noexcept {
    timespec left { static_cast<time_t>(ns / k_ns_per_s), static_cast<long>(ns % k_ns_per_s) };
    // A signal cuts the sleep short; go on with the time left.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

struct DummyClock {
    std::uint32_t sample_rate;
    std::uint32_t buffer_size;
    std::uint32_t inputs;
    std::uint32_t outputs;
    std::unique_ptr<CallbackGuard> guard;
    std::shared_ptr<StreamStatus> status;
    std::shared_ptr<std::atomic<bool>> running;

    void operator()() noexcept {
        try {
            log::set_current_thread_name("orvella-dummy-audio");
            run();
        } catch (...) {
            // Only allocation (the name, the buffers) can fail; the stream then simply
            // stops delivering periods, and the owner still joins us.
        }
        // Destroys the guard on this thread before it ends, whether run() returned or threw.
        guard.reset();
    }

    void run() {
        AudioBuffers buffers(inputs, outputs, buffer_size);
        // Length of one block in nanoseconds: 512 frames at 48000 Hz give 10,666,667. Rounding
        // leaves an error of at most half a nanosecond per period.
        const auto period_ns = static_cast<std::int64_t>(
            std::llround(static_cast<double>(buffer_size) / static_cast<double>(sample_rate) *
                         1e9));
        std::int64_t deadline = monotonic_ns();
        while (running->load(std::memory_order_acquire)) {
            BlockBuffers block = buffers.block(buffer_size);
            guard->run(block);
            // Deadlines advance by whole periods, so time spent in the
            // callback or in waking up never makes the clock drift.
            deadline += period_ns;
            const std::int64_t now = monotonic_ns();
            // When early, sleep off the rest. When late by at most one period, start the next
            // block at once and catch up without counting it.
            if (deadline > now) {
                sleep_ns(deadline - now);
            } else if (now - deadline > period_ns) {
                // More than a period behind: count one xrun, however many periods were lost, and
                // restart the schedule from now. Otherwise the loop would rush through blocks to
                // make up the lost time.
                status->xruns.fetch_add(1, std::memory_order_relaxed);
                deadline = now;
            }
        }
    }
};

} // namespace

BackendResult<std::vector<DeviceInfo>> DummyBackend::devices() {
    return std::vector<DeviceInfo> { { "dummy", "Dummy device", 64, 64, true, true } };
}

BackendResult<std::unique_ptr<Stream>> DummyBackend::open(const StreamConfig& config,
                                                          CallbackSource& source) {
    if (config.input_device && *config.input_device != "dummy")
        return fail(BackendError::device_not_found(*config.input_device));
    if (config.output_device && *config.output_device != "dummy")
        return fail(BackendError::device_not_found(*config.output_device));
    // Zero channels pass in either direction, but a zero buffer size would make the period zero,
    // and a zero rate would be divided by.
    if (config.buffer_size == 0 || config.inputs > k_max_channels ||
        config.outputs > k_max_channels || (config.sample_rate && *config.sample_rate == 0))
        return fail(BackendError::unsupported_config(config));

    const std::uint32_t rate = config.sample_rate.value_or(48000);
    StreamInfo info { BackendKind::Dummy, "dummy", rate, config.buffer_size, config.inputs,
                      config.outputs };
    auto status = std::make_shared<StreamStatus>();
    // Taken only after the checks above, so a rejected configuration leaves the source untouched.
    auto callback = source.take(info);
    auto running = std::make_shared<std::atomic<bool>>(true);
    DummyClock clock { rate,
                       config.buffer_size,
                       config.inputs,
                       config.outputs,
                       std::make_unique<CallbackGuard>(std::move(callback), status, rate),
                       status,
                       running };
    std::thread thread;
    try {
        thread = std::thread(std::move(clock));
    } catch (const std::system_error& e) {
        return fail(BackendError::failure(BackendKind::Dummy, e.code().message()));
    }
    return std::unique_ptr<Stream>(std::make_unique<ThreadStream>(
        std::move(info), std::move(status), std::move(running), std::move(thread)));
}

} // namespace orvella::io
