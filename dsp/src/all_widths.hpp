#pragma once
// A function made with ORVELLA_ALL_WIDTHS is built for 512-bit, 256-bit and
// plain vectors and called at the width the block forms use (true_peak_lanes.hpp:
// the processor's own, or less where a test limits it). The width is chosen
// on each call from a value read once at start, not by the loader's
// resolver, which runs before a sanitizer's runtime is ready. Only for loops
// the compiler vectorises with every lane doing the scalar arithmetic, so
// that each width gives the same bits. Elsewhere than on x86 there is the
// one plain build.
//
//     ORVELLA_ALL_WIDTHS(void, halve, (float* x, std::size_t n), (x, n)) {
//         for (std::size_t i = 0; i < n; ++i) x[i] *= 0.5f;
//     }

#include "true_peak_lanes.hpp"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#if defined(__clang__)
#define ORVELLA_WIDEST_TARGET "avx512f,avx512vl,avx512dq"
#else
#define ORVELLA_WIDEST_TARGET "avx512f,avx512vl,avx512dq,prefer-vector-width=512"
#endif
#define ORVELLA_ALL_WIDTHS(ret, name, params, args)                                             \
    [[gnu::always_inline]] inline ret name##_each_width params noexcept;                        \
    ret name##_plain params noexcept { return name##_each_width args; }                         \
    [[gnu::target("avx")]] ret name##_wide params noexcept { return name##_each_width args; }   \
    [[gnu::target(ORVELLA_WIDEST_TARGET)]] ret name##_widest params noexcept {                  \
        return name##_each_width args;                                                          \
    }                                                                                           \
    ret name params noexcept {                                                                  \
        const std::size_t lanes = ::orvella::dsp::detail::lane_floats();                        \
        return lanes >= 16 ? name##_widest args : lanes >= 8 ? name##_wide args : name##_plain args; \
    }                                                                                           \
    inline ret name##_each_width params noexcept
#else
#define ORVELLA_ALL_WIDTHS(ret, name, params, args) ret name params noexcept
#endif
