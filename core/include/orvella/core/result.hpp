#pragma once
/** Result<T, E>: a value or the reason there is none.

    Every call that can fail for reasons outside our control (files, devices,
    plug-ins, user input) returns a Result instead of throwing. The error side
    carries the text the user will see; modules use their own error record
    (a closed enum plus the message) as E where callers must tell kinds apart.
    Plain values; safe on any thread, but constructing one may allocate, so
    [audio] code only passes Results it was handed.  [any] */

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvella {

/** The default error: the user-facing message and nothing else. */
struct Error {
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
};

/** Wraps an error value so that Result<T, E> can be built from it even when
    T and E are the same type (a Result<std::string> for example). */
template <class E>
struct Failure {
    E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
    return { std::forward<E>(error) };
}

inline Failure<Error> fail(std::string message) { return { Error { std::move(message) } }; }
inline Failure<Error> fail(const char* message) { return { Error { message } }; }

template <class T, class E = Error>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}

    template <class U, class = std::enable_if_t<std::is_constructible_v<E, U&&>>>
    Result(Failure<U> failure) : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

    /** fail("text") also serves results whose error is built from a message. */
    Result(Failure<Error> failure)
        requires(!std::is_same_v<E, Error> && std::is_constructible_v<E, std::string &&>)
        : state_(std::in_place_index<1>, E(std::move(failure.error.message))) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(state_); }
    const T& value() const& { assert(ok()); return std::get<0>(state_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const& { assert(!ok()); return std::get<1>(state_); }
    E&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    friend bool operator==(const Result&, const Result&) = default;

private:
    std::variant<T, E> state_;
};

/** Result of an operation with nothing to return. */
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

template <class E = Error>
using Status = Result<Unit, E>;

inline constexpr Unit k_ok {};

} // namespace orvella
