#pragma once
// What a fuzz entry does when one of its invariants breaks: names it on
// standard error and aborts, which the fuzzer and the replay program both
// take as the verdict.

#include <cstdio>
#include <cstdlib>

namespace orvella::fuzzing {

[[noreturn]] inline void broken(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

} // namespace orvella::fuzzing
