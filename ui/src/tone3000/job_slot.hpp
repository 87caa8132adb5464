#pragma once
/** JobSlot: the one-shot result of a fetch, shared by the "tone3000"
    worker that fills it and the interface thread that looks at it every
    frame. Pending until the worker stores a value or an error text once;
    the lock is held only to copy or store, so the interface never waits on
    the network. A slot the interface dropped lets a late result fall away
    (the worker holds its own share).  [any] */

#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace orvella::ui {

template <class T>
class JobSlot {
public:
    struct Pending {};
    using State = std::variant<Pending, T, std::string>;

    /** Stores the value; a second store is ignored.  [worker] */
    void finish(T value) {
        std::lock_guard hold(lock_);
        if (std::holds_alternative<Pending>(state_))
            state_ = State(std::in_place_index<1>, std::move(value));
    }
    /** Stores an error text; a second store is ignored.  [worker] */
    void finish_error(std::string text) {
        std::lock_guard hold(lock_);
        if (std::holds_alternative<Pending>(state_))
            state_ = State(std::in_place_index<2>, std::move(text));
    }
    /** A copy of the state.  [ui] */
    State read() const {
        std::lock_guard hold(lock_);
        return state_;
    }
    bool pending() const {
        std::lock_guard hold(lock_);
        return std::holds_alternative<Pending>(state_);
    }

private:
    mutable std::mutex lock_;
    State state_{ Pending{} };
};

} // namespace orvella::ui
