// Under the leak checker, Mesa's GL driver and the X libraries keep caches
// for the life of the process that look like leaks; the suppressions file
// names them so that the pixel tests still run under the sanitizers.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELLA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVELLA_ASAN 1
#endif

#ifdef ORVELLA_ASAN
extern "C" const char* __lsan_default_options() {
    return "suppressions=" ORVELLA_SOURCE_DIR "/editors/tests/mesa-leaks.supp:print_suppressions=0";
}
#endif
