#include "orvella/core/realtime_alloc.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace orvella::rt {
namespace {

TEST(RealtimeAlloc, CountsHeapUseOnlyInsideScope) {
    const auto before = thread_allocation_violations();
    auto outside = std::make_unique<int>(1); // not counted
    {
        NoAllocScope scope;
        EXPECT_TRUE(in_no_alloc_scope());
        auto inside = std::make_unique<std::vector<float>>(64); // two allocations
        EXPECT_EQ(thread_allocation_violations() - before, 2u);
    } // and two frees
    EXPECT_EQ(thread_allocation_violations() - before, 4u);
    EXPECT_FALSE(in_no_alloc_scope());
}

TEST(RealtimeAlloc, ScopesNestAndStayOnTheirThread) {
    std::atomic<bool> go { false };
    std::atomic<bool> other_saw_scope { true };
    // Started before the scope: creating a thread allocates its state here.
    std::thread other([&] {
        while (!go.load())
            std::this_thread::yield();
        other_saw_scope = in_no_alloc_scope();
        std::vector<int> v(10); // another thread, not real-time
    });
    const auto global_before = allocation_violations();
    {
        NoAllocScope outer;
        {
            NoAllocScope inner;
        }
        EXPECT_TRUE(in_no_alloc_scope());
        go = true;
    }
    other.join();
    EXPECT_FALSE(other_saw_scope.load());
    EXPECT_EQ(allocation_violations(), global_before);
}

// Holds a pointer so that clang cannot elide a new/delete pair under test.
void* volatile escape = nullptr;

TEST(RealtimeAlloc, PermitLetsOneReleaseThrough) {
    auto retired = std::make_unique<std::vector<float>>(256);
    const auto before = thread_allocation_violations();
    NoAllocScope scope;
    {
        AllocPermit permit; // the return ring was full: free it here, uncounted
        retired.reset();
    }
    EXPECT_EQ(thread_allocation_violations(), before);
    auto counted = std::make_unique<int>(3);
    escape = counted.get();
    EXPECT_EQ(thread_allocation_violations() - before, 1u);
}

TEST(RealtimeAlloc, AlignedAllocationsAreCounted) {
    struct alignas(64) Wide { float lanes[16]; };
    const auto before = thread_allocation_violations();
    NoAllocScope scope;
    auto w = std::make_unique<Wide>();
    escape = w.get();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.get()) % 64, 0u);
    EXPECT_EQ(thread_allocation_violations() - before, 1u);
}

} // namespace
} // namespace orvella::rt
