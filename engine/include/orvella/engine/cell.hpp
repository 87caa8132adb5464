#pragma once
/** Shared cells: one setting or meter value exchanged between the interface
    and the audio side without a lock.

    A cell is a reference-counted atomic value. Both sides keep a reference;
    the last holder frees it, always off the audio thread because nodes are
    freed on the interface thread. Plain loads and stores of the whole value,
    except peak meters, which the audio side raises with a compare-and-swap
    maximum so that a lower value written by the interface is never lost.  [any] */

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace orvella::engine {

template <class T>
using Cell = std::shared_ptr<std::atomic<T>>;

using F32Cell = Cell<float>;
using BoolCell = Cell<bool>;
using U32Cell = Cell<std::uint32_t>;
using U64Cell = Cell<std::uint64_t>;

/** Allocates a cell holding `value`.  [ui] */
template <class T>
Cell<T> make_cell(T value) {
    return std::make_shared<std::atomic<T>>(value);
}

/** A cell that lives in `block`, an allocation it shares with the other
    cells `block` holds, which it keeps alive: a node that reads all of them
    every block finds them on a line or two instead of a line each.  [ui] */
template <class Block, class T>
Cell<T> cell_in(const std::shared_ptr<Block>& block, std::atomic<T>& value) {
    return Cell<T>(block, &value);
}

/** Plain load of a cell.  [any] */
template <class T>
inline T load(const Cell<T>& cell) noexcept {
    return cell->load(std::memory_order_relaxed);
}

/** Plain store into a cell.  [any] */
template <class T>
inline void store(const Cell<T>& cell, T value) noexcept {
    cell->store(value, std::memory_order_relaxed);
}

/** Asks the processor for what a cell (or any shared state the audio side
    reads, a chunk's curve) holds, ahead of a load; an empty one asks for
    nothing that matters.  [any] */
template <class T>
inline void prefetch(const std::shared_ptr<T>& shared) noexcept {
    __builtin_prefetch(shared.get());
}

/** An f32 switch is on at 0.5 or above.  [any] */
inline bool is_on(const F32Cell& cell) noexcept { return load(cell) >= 0.5f; }

/** Raises a peak cell to `peak` unless it already holds more; NaN is ignored.  [audio] */
inline void raise_peak(const F32Cell& cell, float peak) noexcept {
    if (!(peak == peak))
        return;
    float current = cell->load(std::memory_order_relaxed);
    while (!(current >= peak)
           && !cell->compare_exchange_weak(current, peak, std::memory_order_relaxed)) {
    }
}

} // namespace orvella::engine
