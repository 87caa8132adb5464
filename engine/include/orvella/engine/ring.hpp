#pragma once
/** Bounded lock-free single-producer single-consumer rings.

    Every hand-over between the interface and the audio side travels through
    one of these: commands, released objects, clip lists, previews. Push
    fails when the ring is full and leaves the item with the caller; pop
    returns nothing when it is empty; neither blocks nor allocates. Each end
    caches the other end's position and reloads it only when the ring looks
    full or empty; the two positions live on separate cache lines. Each end
    can tell whether the other was dropped; the end dropped last frees the
    storage and any items still inside.

    Exactly one thread uses each end at a time; ends may move between
    threads with their owner.  [any] */

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace orvella::engine {

namespace detail {

template <class T>
struct RingState {
    explicit RingState(std::size_t capacity)
        : slots(std::make_unique<std::optional<T>[]>(capacity)), capacity(capacity) {}
    std::unique_ptr<std::optional<T>[]> slots;
    const std::size_t capacity;
    alignas(64) std::atomic<std::size_t> head { 0 };  // next slot to pop
    alignas(64) std::atomic<std::size_t> tail { 0 };  // next slot to push
    alignas(64) std::atomic<bool> producer_alive { true };
    std::atomic<bool> consumer_alive { true };
};

} // namespace detail

template <class T>
class RingProducer {
public:
    RingProducer() = default;
    explicit RingProducer(std::shared_ptr<detail::RingState<T>> state) : state_(std::move(state)) {}
    RingProducer(RingProducer&&) noexcept = default;
    RingProducer& operator=(RingProducer&& other) noexcept {
        release();
        state_ = std::move(other.state_);
        cached_head_ = other.cached_head_;
        return *this;
    }
    ~RingProducer() { release(); }

    /** Pushes `item` and moves from it; when the ring is full returns false
        and leaves `item` untouched.  [any] */
    bool push(T&& item) noexcept {
        auto& s = *state_;
        const std::size_t tail = s.tail.load(std::memory_order_relaxed);
        if (tail - cached_head_ == s.capacity) {
            cached_head_ = s.head.load(std::memory_order_acquire);
            if (tail - cached_head_ == s.capacity)
                return false;
        }
        s.slots[tail % s.capacity].emplace(std::move(item));
        s.tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    bool consumer_dropped() const noexcept {
        return !state_->consumer_alive.load(std::memory_order_acquire);
    }
    explicit operator bool() const noexcept { return state_ != nullptr; }

private:
    void release() noexcept {
        if (state_)
            state_->producer_alive.store(false, std::memory_order_release);
        state_.reset();
    }
    std::shared_ptr<detail::RingState<T>> state_;
    std::size_t cached_head_ = 0;
};

template <class T>
class RingConsumer {
public:
    RingConsumer() = default;
    explicit RingConsumer(std::shared_ptr<detail::RingState<T>> state) : state_(std::move(state)) {}
    RingConsumer(RingConsumer&&) noexcept = default;
    RingConsumer& operator=(RingConsumer&& other) noexcept {
        release();
        state_ = std::move(other.state_);
        cached_tail_ = other.cached_tail_;
        return *this;
    }
    ~RingConsumer() { release(); }

    /** The oldest item, or nothing when the ring is empty.  [any] */
    std::optional<T> pop() noexcept {
        auto& s = *state_;
        const std::size_t head = s.head.load(std::memory_order_relaxed);
        if (head == cached_tail_) {
            cached_tail_ = s.tail.load(std::memory_order_acquire);
            if (head == cached_tail_)
                return std::nullopt;
        }
        std::optional<T>& slot = s.slots[head % s.capacity];
        std::optional<T> item(std::move(*slot));
        slot.reset();
        s.head.store(head + 1, std::memory_order_release);
        return item;
    }

    bool producer_dropped() const noexcept {
        return !state_->producer_alive.load(std::memory_order_acquire);
    }
    explicit operator bool() const noexcept { return state_ != nullptr; }

private:
    void release() noexcept {
        if (state_)
            state_->consumer_alive.store(false, std::memory_order_release);
        state_.reset();
    }
    std::shared_ptr<detail::RingState<T>> state_;
    std::size_t cached_tail_ = 0;
};

/** A new ring of `capacity` slots (at least 1).  [ui] */
template <class T>
std::pair<RingProducer<T>, RingConsumer<T>> make_ring(std::size_t capacity) {
    auto state = std::make_shared<detail::RingState<T>>(capacity == 0 ? 1 : capacity);
    return { RingProducer<T>(state), RingConsumer<T>(state) };
}

} // namespace orvella::engine
