#pragma once

#include <pthread.h>

#include <type_traits>

namespace orvella::io::jack {

/** Calls `Work` with the calling thread's cancellation turned off.
 *
 * The JACK client library stops a client's threads by cancelling them
 * asynchronously, so a stop may land on any instruction, inside our callbacks
 * too, and unwinding through their noexcept frames would end the program. With
 * cancellation off our work always finishes; a stop that arrived meanwhile acts
 * when cancellation is turned back on, in a frame that may unwind.
 *
 * The type goes to deferred as well as the state to disabled: the C library
 * checks the state when a stop is sent but only the type when its signal
 * arrives, and under load the signal can arrive after the state was disabled. Turning them off and on
 * touches only the thread's own flags: safe on the audio thread. */
template <auto Work, typename... Args>
auto uncancellable(Args... args) {
    thread_local int previous_state = PTHREAD_CANCEL_ENABLE;
    thread_local int previous_type = PTHREAD_CANCEL_DEFERRED;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &previous_type);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_state);
    if constexpr (std::is_void_v<decltype(Work(args...))>) {
        Work(args...);
        pthread_setcancelstate(previous_state, nullptr);
        pthread_setcanceltype(previous_type, nullptr);
    } else {
        auto result = Work(args...);
        pthread_setcancelstate(previous_state, nullptr);
        pthread_setcanceltype(previous_type, nullptr);
        return result;
    }
}

} // namespace orvella::io::jack
