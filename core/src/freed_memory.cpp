#include "orvella/core/freed_memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvella {

bool keep_freed_memory_for_reuse() noexcept {
#if defined(__GLIBC__)
    // The largest mapping threshold the C library accepts on 64-bit systems;
    // blocks above it are rare (whole decoded files) and stay mapped.
    constexpr int k_mapped_above = 32 << 20;
    const bool mapped = mallopt(M_MMAP_THRESHOLD, k_mapped_above) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, static_cast<int>(k_kept_freed_memory)) == 1;
    return mapped && trimmed;
#else
    return false;
#endif
}

} // namespace orvella
