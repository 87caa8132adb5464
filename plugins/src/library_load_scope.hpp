#pragma once
// Some libraries a plug-in brings in allocate as they load and keep it for
// the life of the process (pixman's table of implementations, for one); a
// plug-in that unloads them again loses it. The leak checker then reports
// memory of no module, which no suppression can name, and fails a scan or
// a test for what the plug-in's libraries did. Under the address sanitizer
// a LibraryLoadScope leaves what this thread allocates in its lifetime
// uncounted; otherwise it is nothing.  [any]

#if defined(__SANITIZE_ADDRESS__)
#define ORVELLA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELLA_LEAK_CHECKED 1
#endif
#endif

#ifdef ORVELLA_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace orvella::plugins::detail {

#ifdef ORVELLA_LEAK_CHECKED
using LibraryLoadScope = __lsan::ScopedDisabler;
#else
struct LibraryLoadScope {
    LibraryLoadScope() noexcept {}
};
#endif

} // namespace orvella::plugins::detail
