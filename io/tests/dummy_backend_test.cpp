/*
 * Opens streams on the dummy back-end with a callback that publishes what it saw into a struct of
 * atomics, which the test thread polls under a time limit. The test thread also steers the
 * callback through that struct, choosing by number the period that shall take too long. Results
 * are then compared with the steady clock and with the stream's own status counters. The callback
 * holds only a reference, so the struct is declared before the stream and outlives the audio
 * thread that writes to it.
 */
#include "orvella/io/dummy_backend.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace orvella::io {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/** Shared between a test and its callback on the audio thread. */
struct Probe {
    // Counts calls begun, not calls completed: it goes up at the start of process(), and its old
    // value serves as the zero-based period number.
    std::atomic<std::uint64_t> calls { 0 };
    // Starts at 99, a count no test expects, so a callback that never ran cannot pass for one that
    // was given 0 channels.
    std::atomic<std::uint32_t> inputs { 99 };
    std::atomic<std::uint32_t> outputs { 99 };
    std::atomic<std::uint64_t> frames { 0 };
    // Set by the test once the stream is gone; a process() call that still sees it reports back
    // through `called_after_drop`.
    std::atomic<bool> after_drop { false };
    std::atomic<bool> called_after_drop { false };
    /** Period numbers that take `slow_for` instead of nothing. */
    std::atomic<std::uint64_t> slow_from { UINT64_MAX };
    // Length of the slow window, which covers periods from `slow_from` up to but not including
    // `slow_from + slow_count`; 0 makes it empty.
    std::atomic<std::uint64_t> slow_count { 0 };
    // Not atomic, so it must be written before the stream is opened and left alone while the audio
    // thread may read it.
    std::chrono::nanoseconds slow_for { 0 };
    /** When each of the first periods started, in steady-clock nanoseconds. */
    std::array<std::atomic<std::int64_t>, 256> started {};
};

class ProbeCallback : public AudioCallback {
public:
    explicit ProbeCallback(Probe& probe) : p_(probe) {}
    void process(BlockBuffers& b, const BlockInfo&) override {
        // fetch_add returns the value before the addition, so the first call is period 0.
        const auto n = p_.calls.fetch_add(1);
        // Later periods still count but leave no start time, which keeps the index inside the
        // array.
        if (n < p_.started.size())
            p_.started[n] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                Clock::now().time_since_epoch())
                                .count();
        p_.inputs = static_cast<std::uint32_t>(b.inputs.size());
        p_.outputs = static_cast<std::uint32_t>(b.outputs.size());
        p_.frames = b.frames;
        if (p_.after_drop)
            p_.called_after_drop = true;
        // Reads the start of the window before its length, the reverse of the order in which the
        // tests write them, so a call that sees a new start also sees its length.
        const auto from = p_.slow_from.load();
        if (n >= from && n < from + p_.slow_count.load()) {
            // Spins instead of sleeping, so the period lasts at least `slow_for` and a late
            // wake-up cannot stretch it further.
            const auto end = Clock::now() + p_.slow_for;
            while (Clock::now() < end) {
            }
        }
    }

private:
    Probe& p_;
};

StreamConfig config(std::uint32_t buffer, std::uint32_t inputs = 2, std::uint32_t outputs = 2) {
    StreamConfig c;
    c.buffer_size = buffer;
    c.inputs = inputs;
    c.outputs = outputs;
    return c;
}

/** Waits until `done` holds, at most `limit`. */
template <class Pred>
bool wait_for(Pred done, std::chrono::milliseconds limit = 5s) {
    // The condition is tested before the deadline on each round, so one that becomes true during
    // the last sleep still counts as success.
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(DummyBackend, ListsOneDeviceAndNeverChanges) {
    DummyBackend backend;
    auto devices = backend.devices();
    ASSERT_TRUE(devices);
    const std::vector<DeviceInfo> expected = { { "dummy", "Dummy device", 64, 64, true, true } };
    EXPECT_EQ(*devices, expected);
    EXPECT_EQ(backend.device_generation(), 0u);
    EXPECT_EQ(backend.debug_text(), "DummyBackend");
}

TEST(DummyBackend, ValidatesNamesBeforeTheConfiguration) {
    struct Case {
        std::optional<std::string> input, output;
        std::uint32_t buffer, inputs, outputs;
        std::optional<std::uint32_t> rate;
        std::optional<BackendError::Kind> error;
        std::string detail;
    };
    using K = BackendError::Kind;
    // "hw:1" comes with a buffer of 0, so both the name and the size are bad, and the name must be
    // reported. The next row has the same buffer without a name and gets the configuration error.
    // 64 channels pass and 65 do not, on either side; names match exactly, so "Dummy" and the
    // empty name are unknown.
    const Case cases[] = {
        { "dummy", "dummy", 256, 2, 2, std::nullopt, std::nullopt, "" },
        { "Dummy", std::nullopt, 256, 2, 2, std::nullopt, K::DeviceNotFound, "Dummy" },
        { std::nullopt, "", 256, 2, 2, std::nullopt, K::DeviceNotFound, "" },
        { "hw:1", std::nullopt, 0, 2, 2, std::nullopt, K::DeviceNotFound, "hw:1" },
        { std::nullopt, std::nullopt, 0, 2, 2, std::nullopt, K::UnsupportedConfig, "" },
        { std::nullopt, std::nullopt, 64, 64, 64, std::nullopt, std::nullopt, "" },
        { std::nullopt, std::nullopt, 64, 65, 2, std::nullopt, K::UnsupportedConfig, "" },
        { std::nullopt, std::nullopt, 64, 2, 65, std::nullopt, K::UnsupportedConfig, "" },
        { std::nullopt, std::nullopt, 64, 2, 2, 0u, K::UnsupportedConfig, "" },
        { std::nullopt, std::nullopt, 64, 0, 0, 96000u, std::nullopt, "" },
    };
    DummyBackend backend;
    for (const auto& c : cases) {
        StreamConfig cfg = config(c.buffer, c.inputs, c.outputs);
        cfg.input_device = c.input;
        cfg.output_device = c.output;
        cfg.sample_rate = c.rate;
        SCOPED_TRACE(debug_text(cfg));
        Probe probe;
        auto stream = open_stream(backend, cfg, std::make_unique<ProbeCallback>(probe));
        if (!c.error) {
            ASSERT_TRUE(stream) << stream.error().message();
            continue;
        }
        ASSERT_FALSE(stream);
        EXPECT_EQ(stream.error().kind, *c.error);
        // The detail depends on the kind of error: the name that was not found, or the whole
        // configuration as text.
        if (*c.error == K::DeviceNotFound)
            EXPECT_EQ(stream.error().detail, c.detail);
        else
            EXPECT_EQ(stream.error().detail, debug_text(cfg));
    }
}

TEST(DummyBackend, RunsTheCallbackAtTheRequestedRateAndSize) {
    DummyBackend backend;
    Probe probe;
    auto cfg = config(480, 3, 5); // 10 ms periods at the default 48 kHz
    auto stream = open_stream(backend, cfg, std::make_unique<ProbeCallback>(probe));
    ASSERT_TRUE(stream);
    const StreamInfo expected { BackendKind::Dummy, "dummy", 48000, 480, 3, 5 };
    EXPECT_EQ((*stream)->info(), expected);

    // Waits for the first call so that the thread's start-up time stays out of the measurement.
    ASSERT_TRUE(wait_for([&] { return probe.calls > 0; }));
    const auto start = Clock::now();
    const auto first = (*stream)->status().cycles.load();
    std::this_thread::sleep_for(500ms);
    const auto cycles = (*stream)->status().cycles.load() - first;
    // Uses the time that really passed, since the sleep may overrun: 480 frames at 48000 Hz make
    // 100 periods a second, so 0.52 s should give 52 cycles, plus or minus 8.
    const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // 50 periods in 500 ms; allow a loaded machine some slack either way.
    EXPECT_NEAR(static_cast<double>(cycles), elapsed * 100.0, 8.0);
    EXPECT_EQ(probe.inputs, 3u);
    EXPECT_EQ(probe.outputs, 5u);
    EXPECT_EQ(probe.frames, 480u);
    EXPECT_EQ((*stream)->status().frames, 480u);
    EXPECT_EQ((*stream)->status().sample_rate, 48000u);
    EXPECT_EQ((*stream)->status().alloc_violations, 0u);
}

TEST(DummyBackend, StreamWithoutChannelsKeepsTimeWithoutSpinning) {
    DummyBackend backend;
    Probe probe;
    auto stream = open_stream(backend, config(4800, 0, 0), std::make_unique<ProbeCallback>(probe));
    ASSERT_TRUE(stream);
    std::this_thread::sleep_for(250ms);
    // 100 ms periods: three (at 0, 100 and 200 ms), not thousands.
    EXPECT_GE(probe.calls, 2u);
    EXPECT_LE(probe.calls, 4u);
    EXPECT_EQ(probe.inputs, 0u);
    EXPECT_EQ(probe.outputs, 0u);
}

// Periods are long (50 ms) so that a busy test machine's scheduling delays
// stay well inside one period and only the made-up lateness counts.
TEST(DummyBackend, AStallCountsOneXrunAndTheClockRestartsFromNow) {
    struct Case {
        const char* name;
        std::chrono::milliseconds stall; ///< how long the one slow period takes
    };
    // 2400 frames at 48 kHz last 50 ms. A call of 120 ms therefore ends 70 ms, or 1.4 periods,
    // after its slot, and one of 250 ms ends 200 ms after it.
    const Case cases[] = {
        { "1.4 periods", 70ms + 50ms },
        { "5 periods", 250ms },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DummyBackend backend;
        Probe probe;
        probe.slow_for = c.stall;
        auto stream = open_stream(backend, config(2400), std::make_unique<ProbeCallback>(probe));
        ASSERT_TRUE(stream);
        ASSERT_TRUE(wait_for([&] { return probe.calls >= 2; }));
        const auto before = (*stream)->status().xruns.load();
        // With 2 calls begun, periods 0 and 1 have started and 2 is next; picking 3 leaves a whole
        // period in which to set the window.
        const auto slow = probe.calls.load() + 1;
        // The length goes in before the start: until `slow_from` changes no period matches, so the
        // window never appears half set.
        probe.slow_count = 1;
        probe.slow_from = slow;
        // Periods run one after another, so once later ones have begun the slow one is over and
        // its lateness has been counted.
        ASSERT_TRUE(wait_for([&] { return probe.calls >= slow + 4; }));
        EXPECT_EQ((*stream)->status().xruns - before, 1u);
        // The clock moved to the moment the stall was noticed: that moment's
        // period runs at once and the schedule restarts from it, one period
        // apart, instead of a burst of catch-up blocks. A late wake-up only
        // pushes a start later, never earlier than its place.
        ASSERT_TRUE(wait_for([&] { return probe.calls >= slow + 5; }));
        // `slow + 1` is the first period after the stall and the origin of the new schedule.
        const std::int64_t restart = probe.started[slow + 1].load();
        for (std::uint64_t j = 1; j <= 3; ++j) {
            const auto since_ms =
                static_cast<double>(probe.started[slow + 1 + j].load() - restart) / 1e6;
            // Only a lower bound, with 5 ms of tolerance: the third period after the restart must
            // start more than 145 ms later, where catch-up blocks would start almost at once.
            EXPECT_GT(since_ms, 50.0 * static_cast<double>(j) - 5.0)
                << "period " << j + 1 << " after the stall";
        }
    }
}

TEST(DummyBackend, CatchingUpWithinAPeriodIsNoXrun) {
    DummyBackend backend;
    Probe probe;
    // 200 ms periods, 50 ms late: well under one period even on a loaded machine.
    probe.slow_for = 250ms;
    auto stream = open_stream(backend, config(9600), std::make_unique<ProbeCallback>(probe));
    ASSERT_TRUE(stream);
    ASSERT_TRUE(wait_for([&] { return probe.calls >= 2; }));
    probe.slow_count = 1;
    probe.slow_from = probe.calls.load() + 1;
    ASSERT_TRUE(wait_for([&] { return probe.calls >= probe.slow_from + 4; }));
    // Compared with 0 and not with an earlier reading, so the start of the stream must not count
    // an xrun either.
    EXPECT_EQ((*stream)->status().xruns, 0u);
}

TEST(DummyBackend, DroppingTheStreamJoinsItsThread) {
    DummyBackend backend;
    Probe probe;
    // 48 frames are 1 ms, so a thread left running would make about twenty calls during the 20 ms
    // sleep below.
    auto stream = open_stream(backend, config(48), std::make_unique<ProbeCallback>(probe));
    ASSERT_TRUE(stream);
    ASSERT_TRUE(wait_for([&] { return probe.calls >= 3; }));
    EXPECT_NE((*stream)->debug_text().find("ThreadStream { info: StreamInfo { backend: Dummy, "
                                           "device: \"dummy\", sample_rate: 48000"),
              std::string::npos);
    // Moves the stream out of the result so that reset() destroys it at a known point, before the
    // flag is set.
    auto owned = std::move(stream).value();
    owned.reset();
    probe.after_drop = true;
    const auto calls = probe.calls.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.calls, calls);
    EXPECT_FALSE(probe.called_after_drop);
}

} // namespace
} // namespace orvella::io
