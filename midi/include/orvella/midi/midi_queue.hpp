#pragma once
/** MidiQueue: the ring of 1024 packed 64-bit MIDI words through which live
    MIDI moves between threads without a lock.

    Writers never wait for readers: a queue is never full, the newest word
    overwrites the oldest. Readers keep their own read counts outside the
    queue and follow it at their own pace; one that falls more than 1024
    words behind skips ahead and loses the words in between.

    Word layout: bits 0-7 status, 8-15 first data byte, 16-23 second data
    byte (0 for one-byte messages), 24-63 a position whose meaning the writer
    sets (the engine's "MIDI out" node puts the frame offset there; the
    engine's capture queue the playhead; the others 0).

    Several threads may push into one queue (the engine's capture queue takes
    the MIDI input callbacks and the interface): a push reserves its slot
    with an atomic increment and publishes the words in reservation order.
    With a single writer, as on the audio thread, a push never waits.  [any] */

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace orvella::midi {

class MidiQueue {
public:
    static constexpr std::uint64_t k_slots = 1024;

    /** A shared queue of 1024 zero slots with nothing written.  [ui] */
    static std::shared_ptr<MidiQueue> create();

    /** Stores one word and publishes it. Never fails; allocation-free. A
        push that raced another waits only for that one to publish.  [any] */
    void push(std::uint64_t word) noexcept {
        const std::uint64_t n = reserved_.fetch_add(1, std::memory_order_relaxed);
        slots_[n % k_slots].store(word, std::memory_order_relaxed);
        // Words become visible in reservation order, so a reader that sees
        // `written` reach n + 1 finds every earlier slot stored as well.
        std::uint64_t expected = n;
        while (!written_.compare_exchange_weak(expected, n + 1, std::memory_order_release,
                                               std::memory_order_relaxed))
            expected = n;
    }

    /** Words ever written.  [any] */
    std::uint64_t written() const noexcept { return written_.load(std::memory_order_acquire); }

    /** Calls `take(word)` for every word after the reader's count `read`
        and advances it; a reader more than 1024 words behind first skips to
        the oldest word still held. A reader that lags by almost 1024 words
        can find a slot already holding a word of the next lap and takes that
        newer word. Allocation-free.  [any] */
    template <class F>
    void read_from(std::uint64_t& read, F&& take) const noexcept(noexcept(take(std::uint64_t{}))) {
        const std::uint64_t w = written_.load(std::memory_order_acquire);
        if (w - read > k_slots)
            read = w - (w < k_slots ? w : k_slots);
        for (; read < w; ++read)
            take(slots_[read % k_slots].load(std::memory_order_relaxed));
    }

private:
    std::array<std::atomic<std::uint64_t>, k_slots> slots_ {};
    std::atomic<std::uint64_t> reserved_ { 0 };
    std::atomic<std::uint64_t> written_ { 0 };
};

using SharedMidiQueue = std::shared_ptr<MidiQueue>;

/** The engine's name for the same ring. */
using LiveQueue = MidiQueue;

/** A word from its bytes and position (the position keeps its low 40 bits).  [any] */
constexpr std::uint64_t pack_midi_word(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                       std::uint64_t position = 0) noexcept {
    return std::uint64_t { status } | std::uint64_t { data1 } << 8 | std::uint64_t { data2 } << 16
        | position << 24;
}

} // namespace orvella::midi
