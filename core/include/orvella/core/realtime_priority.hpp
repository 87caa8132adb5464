#pragma once
/** Real-time scheduling of the threads that produce audio under a deadline
    (engine workers, the ALSA thread, the sandbox child's audio thread, and
    PipeWire's data thread, which PipeWire's own real-time module raises).
    `ORVELLA_NO_REALTIME` set to anything but "0" (the empty value included)
    turns it off for the whole process; it is read once, on first use, and a
    later change of the variable is not seen.  [any] */

#include "orvella/core/result.hpp"

#include <string_view>

namespace orvella {

/** Why a thread runs without real-time priority when the switch is off. */
inline constexpr std::string_view k_realtime_off = "real-time scheduling is off";

/** The process-wide switch, read once and remembered.  [any] */
bool realtime_disabled() noexcept;

/** SCHED_FIFO at `priority` for the calling thread. Fails with "real-time
    scheduling is off" without touching the thread, or with the system's
    text and error number ("Operation not permitted (os error 1)").  [any] */
Status<> set_realtime_priority(int priority);

} // namespace orvella
