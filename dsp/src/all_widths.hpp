#pragma once
// A function marked ORVELLA_ALL_WIDTHS is built for 512-bit, 256-bit and
// plain vectors, and the processor's own width is chosen when the program
// loads. Only for loops the compiler vectorises with every lane doing the
// scalar arithmetic, so that each width gives the same bits. Elsewhere than
// on x86 there is the one plain build.

#if defined(__x86_64__) || defined(__i386__)
#define ORVELLA_ALL_WIDTHS [[gnu::target_clones("avx512f", "avx", "default")]]
#else
#define ORVELLA_ALL_WIDTHS
#endif
