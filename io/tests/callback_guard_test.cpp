#include "orvella/io/audio_buffers.hpp"
#include "orvella/io/callback_guard.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

namespace orvella::io {
namespace {

using Clock = std::chrono::steady_clock;

/** A callback whose body each test supplies; records what the guard gave it. */
class ScriptedCallback : public AudioCallback {
public:
    using Body = std::function<void(int period, BlockBuffers&)>;
    ScriptedCallback(Body body, std::vector<BlockInfo>& seen) : body_(std::move(body)), seen_(seen) {
        seen_.reserve(1000);
    }
    void process(BlockBuffers& buffers, const BlockInfo& info) override {
        seen_.push_back(info); // capacity reserved: no allocation
        body_(calls_++, buffers);
    }

private:
    Body body_;
    std::vector<BlockInfo>& seen_;
    int calls_ = 0;
};

// Keeps the compiler from pairing up and removing the test's new and delete.
int* volatile g_escape = nullptr;

void fill(BlockBuffers& b, float value) {
    for (float* channel : b.outputs)
        std::fill_n(channel, b.frames, value);
}

void busy_for(std::chrono::nanoseconds d) {
    const auto end = Clock::now() + d;
    while (Clock::now() < end) {
    }
}

struct GuardFixture : ::testing::Test {
    std::vector<BlockInfo> seen;
    std::shared_ptr<StreamStatus> status = std::make_shared<StreamStatus>();
    AudioBuffers buffers { 1, 2, 1024 };

    CallbackGuard make(ScriptedCallback::Body body, std::uint32_t rate = 48000) {
        return CallbackGuard(std::make_unique<ScriptedCallback>(std::move(body), seen), status,
                             rate);
    }
    void run(CallbackGuard& guard, std::uint64_t frames) {
        auto block = buffers.block(frames);
        guard.run(block);
    }
};

TEST_F(GuardFixture, CallbackThatThrowsIsSilencedForTheRestOfTheStream) {
    auto guard = make([](int period, BlockBuffers& b) {
        fill(b, 0.5f);
        if (period == 2)
            throw std::runtime_error("plug-in crashed");
    });
    const std::uint64_t frames[] = { 64, 128, 256, 32, 100 };
    for (int i = 0; i < 5; ++i) {
        run(guard, frames[i]);
        const float expect = i < 2 ? 0.5f : 0.0f;
        SCOPED_TRACE(i);
        EXPECT_EQ(buffers.outputs[0][0], expect);
        EXPECT_EQ(buffers.outputs[1][frames[i] - 1], expect);
    }
    EXPECT_TRUE(status->panicked);
    EXPECT_FALSE(status->failed);
    EXPECT_EQ(status->cycles, 5u);
    EXPECT_EQ(seen.size(), 3u); // never called again after the throw
    // Positions count every period, silenced ones included.
    EXPECT_EQ(seen[1].position, 64u);
    EXPECT_EQ(seen[2].position, 192u);
    EXPECT_EQ(guard.position(), 64u + 128 + 256 + 32 + 100);
    EXPECT_EQ(status->frames, 100u);
    EXPECT_EQ(status->sample_rate, 48000u);
}

TEST_F(GuardFixture, HeapUseInsideTheCallbackIsCountedAndReportedOncePerPeriod) {
    auto guard = make([](int period, BlockBuffers& b) {
        fill(b, 1.0f);
        if (period == 1) {
            g_escape = new int(1);
            int* a = g_escape;
            g_escape = new int(2);
            delete a;        // three heap calls
            delete g_escape; // four
        }
    });
    run(guard, 64);
    EXPECT_EQ(status->alloc_violations, 0u);
    ::testing::internal::CaptureStderr();
    run(guard, 64);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status->alloc_violations, 4u);
    EXPECT_EQ(err, "Tried to (de)allocate memory in a thread that forbids allocator calls!\n");
    EXPECT_EQ(buffers.outputs[0][0], 1.0f); // the callback keeps working
    EXPECT_FALSE(status->panicked);
}

TEST_F(GuardFixture, HeapUseOfAThrowingCallbackIsCountedWithoutTheMessage) {
    auto guard = make([](int, BlockBuffers&) {
        throw std::runtime_error(std::string(100, 'x')); // the message allocates
    });
    ::testing::internal::CaptureStderr();
    run(guard, 64);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_GT(status->alloc_violations, 0u);
    EXPECT_TRUE(status->panicked);
}

TEST_F(GuardFixture, ZeroFramesRunTheCallbackWithoutTouchingTheLoad) {
    auto guard = make([](int, BlockBuffers&) {}, 0);
    run(guard, 0);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(status->cycles, 1u);
    EXPECT_EQ(status->frames, 0u);
    EXPECT_EQ(status->sample_rate, 0u); // 0 is reported as it is
    EXPECT_EQ(status->load, 0u);
    EXPECT_EQ(status->load_peak, 0u);
    run(guard, 64); // a rate of 0 measures as 1 Hz: no division by zero
    EXPECT_GE(status->load_value(), 0.0f);
    EXPECT_LT(status->load_value(), 1.0f);
}

TEST_F(GuardFixture, SlowPeriodRaisesThePeakButHardlyTheSmoothedLoad) {
    // 256 frames at 48 kHz: 5.33 ms periods, smoothing weight 0.0107.
    auto guard = make([](int period, BlockBuffers&) {
        if (period == 3)
            busy_for(std::chrono::microseconds(10'667)); // two periods
    });
    for (int i = 0; i < 3; ++i)
        run(guard, 256);
    EXPECT_LT(status->load_peak_value(), 1.0f);
    run(guard, 256);
    EXPECT_GE(status->load_peak_value(), 1.99f);
    EXPECT_LT(status->load_value(), 0.2f);
    const float peak = status->load_peak_value();
    run(guard, 256); // a fast period never lowers the peak
    EXPECT_EQ(status->load_peak_value(), peak);
}

TEST_F(GuardFixture, SteadyLoadIsApproachedWithTheSmoothingWeight) {
    // Half a period of work every period: each instant load is at least 0.5,
    // so after n periods the smoothed load is at least 0.5 * (1 - (1 - a)^n).
    const auto half_period = std::chrono::nanoseconds(2'666'667);
    auto guard = make([&](int, BlockBuffers&) { busy_for(half_period); });
    double floor = 0.0;
    const double alpha = 2.0 * 256.0 / 48000.0;
    for (int i = 0; i < 120; ++i) {
        run(guard, 256);
        floor = floor + (0.5 - floor) * alpha;
    }
    EXPECT_GE(status->load_value(), floor * 0.99);
    EXPECT_GE(status->load_peak_value(), 0.5f);
    EXPECT_LT(status->load_value(), status->load_peak_value());
}

} // namespace
} // namespace orvella::io
