#pragma once
// Whether the tests are built with the address sanitizer (and its leak
// checker), for the few tests that must step around the checker itself.

#if defined(__SANITIZE_ADDRESS__)
#define ORVELLA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELLA_UNDER_ASAN 1
#endif
#endif

#ifdef ORVELLA_UNDER_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace orvella::ui::test {

/** Pauses the leak checker while it lives, for a test whose packaged
    plug-in keeps memory of its own past its unloading; nothing without the
    sanitizer. */
struct LeaksUnchecked {
    LeaksUnchecked() {
#ifdef ORVELLA_UNDER_ASAN
        __lsan_disable();
#endif
    }
    ~LeaksUnchecked() {
#ifdef ORVELLA_UNDER_ASAN
        __lsan_enable();
#endif
    }
    LeaksUnchecked(const LeaksUnchecked&) = delete;
    LeaksUnchecked& operator=(const LeaksUnchecked&) = delete;
};

} // namespace orvella::ui::test
