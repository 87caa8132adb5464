/*
 * Thin wrappers over thread, clock and processor controls; without the x86 intrinsics the
 * floating-point guard and the pause do nothing and the control word reads 0.
 */
#include "orvella/engine/realtime.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <pthread.h>
#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVELLA_HAVE_MXCSR 1
#endif

namespace orvella::engine {

unsigned fp_control_word() noexcept {
#ifdef ORVELLA_HAVE_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

// Sets the mask bits for the calling thread only and keeps the earlier word for the destructor, so
// both must run on the same thread.
DenormalGuard::DenormalGuard() noexcept {
#ifdef ORVELLA_HAVE_MXCSR
    saved_ = _mm_getcsr();
    if ((saved_ & k_ftz_daz_mask) != k_ftz_daz_mask)
        _mm_setcsr(saved_ | k_ftz_daz_mask);
#endif
}

DenormalGuard::~DenormalGuard() {
#ifdef ORVELLA_HAVE_MXCSR
    if (_mm_getcsr() != saved_)
        _mm_setcsr(saved_);
#endif
}

std::uint64_t monotonic_ns() noexcept {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void cpu_pause() noexcept {
#ifdef ORVELLA_HAVE_MXCSR
    _mm_pause();
#endif
}

Status<> set_idle_priority() {
    sched_param param {};
    param.sched_priority = 0;
    int rc = pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    // pthread calls return the error number rather than setting errno.
    if (rc != 0)
        return fail(std::string(std::strerror(rc)));
    return k_ok;
}

} // namespace orvella::engine
