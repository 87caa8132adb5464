#pragma once
/** A value that one piece of the interface borrows at a time. A busy cell is
    never waited for: `try_borrow` gives an empty borrow and the caller gives
    up for this frame. Interface thread only.  [ui] */

#include <type_traits>
#include <utility>

namespace orvella::ui {

template <class T>
class BorrowCell {
public:
    BorrowCell() requires std::is_default_constructible_v<T> : value_{} {}
    explicit BorrowCell(T value) noexcept(std::is_nothrow_move_constructible_v<T>) : value_(std::move(value)) {}

    class Borrow {
    public:
        explicit Borrow(BorrowCell* cell) noexcept : cell_(cell) {}
        Borrow(Borrow&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
        Borrow(const Borrow&) = delete;
        Borrow& operator=(const Borrow&) = delete;
        Borrow& operator=(Borrow&&) = delete;
        ~Borrow() {
            if (cell_ != nullptr)
                cell_->borrowed_ = false;
        }
        explicit operator bool() const noexcept { return cell_ != nullptr; }
        T* operator->() const noexcept { return &cell_->value_; }
        T& operator*() const noexcept { return cell_->value_; }

    private:
        BorrowCell* cell_;
    };

    /** The value, or an empty borrow when another piece holds it. */
    Borrow try_borrow() noexcept {
        if (borrowed_)
            return Borrow(nullptr);
        borrowed_ = true;
        return Borrow(this);
    }

private:
    T value_;
    bool borrowed_ = false;
};

} // namespace orvella::ui
