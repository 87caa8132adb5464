#include "orvella/core/realtime_priority.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>
#include <sched.h>

namespace orvella {

bool realtime_disabled() noexcept {
    // A function-local static: initialised once, safely against concurrent
    // first calls, and never read from the environment again.
    static const bool disabled = [] {
        const char* value = std::getenv("ORVELLA_NO_REALTIME");
        return value != nullptr && std::strcmp(value, "0") != 0;
    }();
    return disabled;
}

Status<> set_realtime_priority(int priority) {
    if (realtime_disabled())
        return fail(std::string(k_realtime_off));
    sched_param param{};
    param.sched_priority = priority;
    int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (rc != 0)
        return fail(std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")");
    return k_ok;
}

} // namespace orvella
