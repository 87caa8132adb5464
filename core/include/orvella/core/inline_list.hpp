#pragma once
/** A list that keeps its first few values inside itself and moves to the
    heap only when it grows past them: for the short lists of records that
    are rebuilt often, such as a preparation plan's inserts and their
    parameters, where one heap block per list would cost more than its
    values. Otherwise it reads and grows as a std::vector does; pointers and
    references into it last until it grows past its capacity, is moved from
    or is cleared.

    A plain value with no thread of its own; growing past the capacity
    allocates, so it is no list for the audio thread.  [any] */

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace orvella {

template <class T, std::size_t N>
class InlineList {
    static_assert(N > 0 && N < (std::size_t{ 1 } << 31));

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    /** How many values fit without a heap block. */
    static constexpr std::size_t inline_capacity = N;

    InlineList() noexcept {} // the inline values are made only as they come
    InlineList(std::initializer_list<T> values) { append_copies(values.begin(), values.size()); }
    InlineList(const InlineList& other) { append_copies(other.data_, other.size_); }
    InlineList(InlineList&& other) noexcept(std::is_nothrow_move_constructible_v<T>) { take_from(other); }
    ~InlineList() { release(); }

    InlineList& operator=(const InlineList& other) {
        if (this != &other) {
            clear();
            append_copies(other.data_, other.size_);
        }
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &other) {
            release();
            data_ = inline_values();
            size_ = 0;
            capacity_ = static_cast<std::uint32_t>(N);
            take_from(other);
        }
        return *this;
    }
    InlineList& operator=(std::initializer_list<T> values) {
        clear();
        append_copies(values.begin(), values.size());
        return *this;
    }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    T* begin() noexcept { return data_; }
    const T* begin() const noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* end() const noexcept { return data_ + size_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t capacity() const noexcept { return capacity_; }

    /** The value at `i`; `i` must be below `size()`. */
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    T& front() noexcept { return data_[0]; }
    const T& front() const noexcept { return data_[0]; }
    T& back() noexcept { return data_[size_ - 1]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    operator std::span<T>() noexcept { return { data_, size_ }; }             // NOLINT(google-explicit-constructor)
    operator std::span<const T>() const noexcept { return { data_, size_ }; } // NOLINT(google-explicit-constructor)

    /** Makes room for `n` values in all, so that adding up to them moves
        nothing; past the inline capacity that is one heap block. */
    void reserve(std::size_t n) {
        if (n > capacity_)
            move_to(allocate(n), n);
    }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ < capacity_) [[likely]] {
            T* made = std::construct_at(data_ + size_, std::forward<Args>(args)...);
            ++size_;
            return *made;
        }
        return grow_and_make([&](T* at) { return std::construct_at(at, std::forward<Args>(args)...); });
    }
    /** Adds a value made as `T value;` makes one, for a record whose members
        all start from their own initializers: `emplace_back()` makes it as
        `T()` does, which first clears the whole record, the room of any list
        inside it included. A value of a plain type (a number) is left unset. */
    T& emplace_back_default() {
        const auto make = [](T* at) { return ::new (static_cast<void*>(at)) T; };
        if (size_ < capacity_) [[likely]] {
            T* made = make(data_ + size_);
            ++size_;
            return *made;
        }
        return grow_and_make(make);
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    /** Takes the last value off; the list must not be empty. */
    void pop_back() noexcept {
        --size_;
        std::destroy_at(data_ + size_);
    }

    /** Empties the list; a heap block stays for the values to come. */
    void clear() noexcept {
        std::destroy(data_, data_ + size_);
        size_ = 0;
    }

    friend bool operator==(const InlineList& a, const InlineList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    T* inline_values() noexcept { return inline_; }
    bool on_heap() const noexcept { return capacity_ > N; }

    /** A block for `n` values; its size is kept in 32 bits, so a longer
        list is refused as std::vector refuses one past its `max_size`. */
    static T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("InlineList: too many values");
        return std::allocator<T>{}.allocate(n);
    }

    // Values such as a (name, number) pair are copied as bytes: element by
    // element, their copies cost more than the rest of a short list's work.
    static constexpr bool k_bytes = std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>;

    static void copy_values(const T* from, std::size_t n, T* to) {
        if constexpr (k_bytes) {
            if (n != 0)
                std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), n * sizeof(T));
        } else {
            std::uninitialized_copy(from, from + n, to);
        }
    }
    static void move_values(T* from, std::size_t n, T* to) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if constexpr (k_bytes) {
            copy_values(from, n, to);
        } else {
            std::uninitialized_move(from, from + n, to);
            std::destroy(from, from + n);
        }
    }

    /** Moves the values into `block` of `n` values, which becomes the storage. */
    void move_to(T* block, std::size_t n) noexcept(std::is_nothrow_move_constructible_v<T>) {
        move_values(data_, size_, block);
        if (on_heap())
            std::allocator<T>{}.deallocate(data_, capacity_);
        data_ = block;
        capacity_ = static_cast<std::uint32_t>(n);
    }

    /** Moves the values to a block twice as large and adds the value `make(at)` makes at `at`. */
    template <class Make>
    [[gnu::noinline]] T& grow_and_make(Make make) {
        const std::size_t n = std::max<std::size_t>(2 * std::size_t{ capacity_ }, 2 * N);
        T* block = allocate(n);
        // The new value is made before the old ones move: it may be made from one of them.
        T* made = nullptr;
        try {
            made = make(block + size_);
        } catch (...) {
            std::allocator<T>{}.deallocate(block, n);
            throw;
        }
        move_to(block, n);
        ++size_;
        return *made;
    }

    void append_copies(const T* from, std::size_t n) {
        reserve(size_ + n);
        copy_values(from, n, data_ + size_);
        size_ += static_cast<std::uint32_t>(n);
    }

    /** Takes `other`'s values into this empty, inline list; `other` is left empty. */
    void take_from(InlineList& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (other.on_heap()) {
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.data_ = other.inline_values();
            other.capacity_ = static_cast<std::uint32_t>(N);
        } else {
            move_values(other.data_, other.size_, data_);
            size_ = other.size_;
        }
        other.size_ = 0;
    }

    void release() noexcept {
        std::destroy(data_, data_ + size_);
        if (on_heap())
            std::allocator<T>{}.deallocate(data_, capacity_);
    }

    T* data_ = inline_values();
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = static_cast<std::uint32_t>(N);
    union {
        T inline_[N]; // made only as far as `size_` while `data_` points here
    };
};

} // namespace orvella
