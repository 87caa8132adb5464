/*
 * Tests the queue that carries MIDI words from any number of writers to independent readers. Each
 * reader holds its own running count, which read_from() advances while passing on the words still
 * stored. One test checks the 1024-word window on a single thread; the other lets several writers
 * race a reader.
 */
#include "orvella/midi/midi_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvella::midi {
namespace {

// The count is both input and output: the words after it are collected, and it ends at the
// position reached.
std::vector<std::uint64_t> read_all(const MidiQueue& queue, std::uint64_t& read) {
    std::vector<std::uint64_t> words;
    queue.read_from(read, [&](std::uint64_t w) { words.push_back(w); });
    return words;
}

TEST(MidiQueue, ReadersFollowAtTheirOwnPaceAndSkipWhatWasOverwritten) {
    const auto queue = MidiQueue::create();
    std::uint64_t slow = 0, fast = 0;
    for (std::uint64_t i = 1; i <= 10; ++i)
        queue->push(i);
    EXPECT_EQ(read_all(*queue, fast).size(), 10u);
    // Word values equal their position in the queue, so the oldest of the newest 1024 must be 1110
    // - 1023 = 87.
    for (std::uint64_t i = 11; i <= 1110; ++i)
        queue->push(i);
    const std::vector<std::uint64_t> newest = read_all(*queue, fast);
    ASSERT_EQ(newest.size(), 1024u) << "1100 words between two reads: the newest 1024";
    EXPECT_EQ(newest.front(), 1110u - 1023u);
    EXPECT_EQ(newest.back(), 1110u);
    EXPECT_EQ(fast, 1110u);

    // This reader is still at 0, 1110 words behind, yet it gets the same window.
    const std::vector<std::uint64_t> lagging = read_all(*queue, slow);
    EXPECT_EQ(lagging, newest) << "each reader keeps its own count";
    EXPECT_TRUE(read_all(*queue, slow).empty());

    std::uint64_t fresh = queue->written();
    queue->push(7);
    EXPECT_EQ(read_all(*queue, fresh), std::vector<std::uint64_t> { 7 }) << "a reader made now sees nothing older";
}

TEST(MidiQueue, WritersOnSeveralThreadsPublishOnlyStoredWords) {
    const auto queue = MidiQueue::create();
    constexpr std::uint64_t writers = 4, per_writer = 20000;
    std::atomic<bool> done { false };
    // No writer pushes 0, because i starts at 1, so a zero can only come from a slot not yet
    // filled. Only the reader thread touches this before the join, so it need not be atomic.
    std::uint64_t zero_words = 0;
    std::thread reader([&] {
        std::uint64_t read = 0;
        while (!done.load())
            queue->read_from(read, [&](std::uint64_t w) { zero_words += w == 0; });
    });
    std::vector<std::thread> threads;
    for (std::uint64_t t = 0; t < writers; ++t)
        threads.emplace_back([&, t] {
            for (std::uint64_t i = 1; i <= per_writer; ++i)
                queue->push(t << 32 | i);
        });
    for (std::thread& t : threads)
        t.join();
    done = true;
    reader.join();
    EXPECT_EQ(zero_words, 0u) << "a published slot was read before its word was stored";
    EXPECT_EQ(queue->written(), writers * per_writer);

    std::uint64_t read = 0;
    std::vector<std::uint64_t> last(writers, 0);
    // Of the 80000 words only the newest are left, so gaps are expected; the test asks just that
    // each writer's numbers rise.
    queue->read_from(read, [&](std::uint64_t w) {
        const std::uint64_t t = w >> 32, i = w & 0xFFFFFFFF;
        ASSERT_LT(t, writers);
        EXPECT_GT(i, last[t]) << "each writer's words stay in order";
        last[t] = i;
    });
}

} // namespace
} // namespace orvella::midi
