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
 * when cancellation is turned back on, here, in a frame that may unwind. Turning
 * it off and on touches only the thread's own flags: safe on the audio thread.
 * The earlier state is kept per thread rather than on the stack, so that a stop
 * unwinds no frame whose stack the address sanitizer has marked. */
template <auto Work, typename... Args>
auto uncancellable(Args... args) {
    thread_local int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    if constexpr (std::is_void_v<decltype(Work(args...))>) {
        Work(args...);
        pthread_setcancelstate(previous, nullptr);
    } else {
        auto result = Work(args...);
        pthread_setcancelstate(previous, nullptr);
        return result;
    }
}

} // namespace orvella::io::jack
