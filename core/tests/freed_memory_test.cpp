#include "orvella/core/freed_memory.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVELLA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ORVELLA_OWN_ALLOCATOR 1
#endif
#endif

namespace orvella {
namespace {

// A drawn frame's scene memory is a few large blocks taken and freed again:
// they must come from the heap and stay there once freed, or every frame
// pays a page fault for each of their pages.
TEST(FreedMemory, ALargeBlockComesFromTheHeapAndStaysWithTheProcessOnceFreed) {
#if defined(ORVELLA_OWN_ALLOCATOR) || !defined(__GLIBC__)
    GTEST_SKIP() << "the C library's allocator is not the one in use";
#else
    ASSERT_TRUE(keep_freed_memory_for_reuse());
    constexpr std::size_t size = std::size_t{ 24 } << 20;
    const std::size_t mapped_before = mallinfo2().hblkhd;
    {
        const auto block = std::make_unique<char[]>(size);
        std::memset(block.get(), 1, size);
        EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "the block got a mapping of its own";
    }
    EXPECT_GE(mallinfo2().fordblks, size) << "the freed block went back to the system";
#endif
}

} // namespace
} // namespace orvella
