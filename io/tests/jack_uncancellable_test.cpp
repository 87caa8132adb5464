// The JACK client library stops a client's threads with asynchronous
// cancellation. Here a thread cancelled that way spends nearly all its time in
// noexcept work, as our process callback does: the stop must end the thread,
// not the program.

#include "jack/uncancellable.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvella::io {
namespace {

std::atomic<long> started{ 0 };
std::atomic<long> finished{ 0 };

std::atomic<bool> never{ false };

// A call that might throw gives the noexcept frame below its exception table,
// as our callbacks have: a forced unwind reaching that frame ends the program.
__attribute__((noinline)) void step(volatile unsigned& sum, unsigned i) {
    sum = sum + i;
    if (never.load(std::memory_order_relaxed))
        throw i;
}

unsigned busy(unsigned rounds) noexcept {
    started.fetch_add(1, std::memory_order_relaxed);
    volatile unsigned sum = 0;
    for (unsigned i = 0; i < rounds; ++i)
        step(sum, i);
    finished.fetch_add(1, std::memory_order_relaxed);
    return sum;
}

void* callback_thread(void*) {
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    for (;;)
        jack::uncancellable<&busy>(2000u);
}

TEST(JackCallbacks, AnAsynchronousStopEndsTheThreadAfterTheCallbackNotTheProgram) {
    // Short calls leave many stops landing near a call's start or end, where
    // the thread's cancellation changes.
    for (int round = 0; round < 300; ++round) {
        started.store(0);
        finished.store(0);
        pthread_t thread{};
        ASSERT_EQ(pthread_create(&thread, nullptr, &callback_thread, nullptr), 0);
        while (finished.load() < 3)
            std::this_thread::yield();
        ASSERT_EQ(pthread_cancel(thread), 0);
        ASSERT_EQ(pthread_join(thread, nullptr), 0);
        // The call under way when the stop came still finished.
        EXPECT_EQ(started.load(), finished.load()) << "round " << round;
    }
}

} // namespace
} // namespace orvella::io
