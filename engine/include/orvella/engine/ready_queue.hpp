#pragma once
/** A bounded lock-free multi-producer multi-consumer FIFO of entry indices.

    The schedule's ready queue: the audio thread and the workers push entries
    whose inputs are complete and pop entries to run. Sequence-numbered cells
    (one per slot) make every push and pop a single compare-and-swap on the
    shared index. Head and tail live on separate cache lines because every
    thread of a pooled chunk updates them.  [any] */

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvella::engine {

class ReadyQueue {
public:
    /** Room for at least `capacity` items (rounded up to a power of two).  [ui] */
    explicit ReadyQueue(std::size_t capacity);

    /** False when full. Never blocks.  [audio] */
    bool push(std::uint32_t value) noexcept;
    /** False when empty. Never blocks.  [audio] */
    bool pop(std::uint32_t& value) noexcept;

    std::size_t capacity() const noexcept { return mask_ + 1; }

private:
    struct Cell {
        std::atomic<std::size_t> sequence;
        std::uint32_t value;
    };
    std::unique_ptr<Cell[]> cells_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> head_ { 0 };
    alignas(64) std::atomic<std::size_t> tail_ { 0 };
};

} // namespace orvella::engine
