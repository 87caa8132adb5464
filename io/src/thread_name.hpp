#pragma once
// Names the calling thread for debuggers and `top -H`. The kernel keeps at
// most 15 characters, so longer names are cut rather than refused.

#include <pthread.h>

#include <algorithm>
#include <cstring>

namespace orvella::io {

inline void set_thread_name(const char* name) noexcept {
    char shortened[16] {};
    const std::size_t n = std::min(std::strlen(name), sizeof shortened - 1);
    std::memcpy(shortened, name, n);
    pthread_setname_np(pthread_self(), shortened);
}

} // namespace orvella::io
