#pragma once
/** Small services of real-time threads: the denormal guard, the monotonic
    clock, the pause instruction, real-time priority and the allocation
    permit.

    `set_realtime_priority` is core's one, shared by every thread
    that produces audio under a deadline: it never blocks and, when the
    environment variable ORVELLA_NO_REALTIME is set to anything but "0" (read
    once per process), refuses without trying.  [any] */

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/core/realtime_priority.hpp"
#include "orvella/core/result.hpp"

#include <cstdint>

namespace orvella::engine {

/** Sets flush-to-zero and denormals-are-zero for its lifetime and restores
    the previous control word when it ends, also on an early exit. Writes the
    control register only when the bits were not already set.  [audio] */
class DenormalGuard {
public:
    DenormalGuard() noexcept;
    ~DenormalGuard();
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned saved_ = 0;
};

/** The current floating-point control word (MXCSR on x86; 0 elsewhere).  [any] */
unsigned fp_control_word() noexcept;
/** The MXCSR bits of flush-to-zero (15) and denormals-are-zero (6). */
inline constexpr unsigned k_ftz_daz_mask = 0x8040;

/** Nanoseconds of the monotonic clock.  [any] */
std::uint64_t monotonic_ns() noexcept;

/** One pause instruction of a spin loop.  [any] */
void cpu_pause() noexcept;

using orvella::realtime_disabled;
using orvella::set_realtime_priority;

/** Lowers the calling thread to SCHED_IDLE.  [any] */
Status<> set_idle_priority();

/** Heap use the audio thread may do when a return ring is full; the
    callback guard's counter skips it.  [audio] */
using AllocPermit = rt::AllocPermit;

} // namespace orvella::engine
