/*
 * Bounded lock-free queue of 32-bit values for several producers and consumers. Each cell's
 * sequence number says whose turn it is: equal to a push position the cell is free, one past it
 * the value is ready. A position is claimed by compare-exchange on the tail or head, then the
 * release store of the sequence hands the cell over.
 */
#include "orvella/engine/ready_queue.hpp"

namespace orvella::engine {

ReadyQueue::ReadyQueue(std::size_t capacity) {
    std::size_t size = 1;
    // Rounds up to a power of two so that a mask replaces the modulo: 5 gives 8 cells and mask 7.
    while (size < capacity)
        size <<= 1;
    cells_ = std::make_unique<Cell[]>(size);
    for (std::size_t i = 0; i < size; ++i)
        cells_[i].sequence.store(i, std::memory_order_relaxed);
    mask_ = size - 1;
}

bool ReadyQueue::push(std::uint32_t value) noexcept {
    std::size_t pos = tail_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[pos & mask_];
        std::size_t seq = cell.sequence.load(std::memory_order_acquire);
        auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
        if (diff == 0) {
            if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.value = value;
                cell.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false;
        } else {
            pos = tail_.load(std::memory_order_relaxed);
        }
    }
}

bool ReadyQueue::pop(std::uint32_t& value) noexcept {
    std::size_t pos = head_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[pos & mask_];
        std::size_t seq = cell.sequence.load(std::memory_order_acquire);
        auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
        if (diff == 0) {
            if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                value = cell.value;
                // Frees the cell for the push one lap later: with 8 cells, popping position 3
                // stores 11.
                cell.sequence.store(pos + mask_ + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false;
        } else {
            pos = head_.load(std::memory_order_relaxed);
        }
    }
}

} // namespace orvella::engine
