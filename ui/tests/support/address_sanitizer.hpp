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
