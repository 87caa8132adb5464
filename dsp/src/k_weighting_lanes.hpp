#pragma once
// The K-weighting filters of two stereo loudness meters in the four lanes of
// one vector (GCC and Clang vector extensions: element-wise arithmetic,
// exactly the scalar steps of Biquad::step in each lane), shared by the
// meter's own block form and by a block processor that runs the filters
// inside a loop of its own. Lanes 0 and 1 are the first meter's left and
// right channel, lanes 2 and 3 the second meter's.  [audio]

#include "orvella/dsp/loudness_meter.hpp"

#include <cstdint>
#include <cstring>

namespace orvella::dsp::detail {

typedef double WeightingPair __attribute__((vector_size(16)));
typedef double WeightingQuad __attribute__((vector_size(32)));

struct QuadSection {
    WeightingQuad b0, b1, b2, a1, a2;
};

/** Both meters' filters and memories, and their open blocks' sums. */
struct QuadWeighting {
    QuadSection shelf, high_pass;
    WeightingQuad s1, s2, h1, h2;
    WeightingPair sums; // first meter, second meter

    QuadWeighting(const LoudnessMeter::Weighting& first, const LoudnessMeter::Weighting& second) noexcept {
        const LoudnessMeter::Weighting* const meters[2] = { &first, &second };
        for (std::size_t k = 0; k < 2; ++k)
            for (std::size_t c = 0; c < 2; ++c) {
                const std::size_t lane = 2 * k + c;
                const LoudnessMeter::Weighting& w = *meters[k];
                shelf.b0[lane] = w.shelf[c].b0;
                shelf.b1[lane] = w.shelf[c].b1;
                shelf.b2[lane] = w.shelf[c].b2;
                shelf.a1[lane] = w.shelf[c].a1;
                shelf.a2[lane] = w.shelf[c].a2;
                high_pass.b0[lane] = w.high_pass[c].b0;
                high_pass.b1[lane] = w.high_pass[c].b1;
                high_pass.b2[lane] = w.high_pass[c].b2;
                high_pass.a1[lane] = w.high_pass[c].a1;
                high_pass.a2[lane] = w.high_pass[c].a2;
                s1[lane] = w.shelf_state[c].s1;
                s2[lane] = w.shelf_state[c].s2;
                h1[lane] = w.high_pass_state[c].s1;
                h2[lane] = w.high_pass_state[c].s2;
            }
        sums = WeightingPair { first.block_sum, second.block_sum };
    }

    /** Writes the memories and sums back into the two meters' records.  */
    void store(LoudnessMeter::Weighting& first, LoudnessMeter::Weighting& second) const noexcept {
        LoudnessMeter::Weighting* const meters[2] = { &first, &second };
        for (std::size_t k = 0; k < 2; ++k)
            for (std::size_t c = 0; c < 2; ++c) {
                const std::size_t lane = 2 * k + c;
                meters[k]->shelf_state[c] = { s1[lane], s2[lane] };
                meters[k]->high_pass_state[c] = { h1[lane], h2[lane] };
            }
        first.block_sum = sums[0];
        second.block_sum = sums[1];
    }
};

// Vectors by reference throughout: the code also builds without 256-bit
// registers, where passing them by value would change the calling convention.
[[gnu::always_inline]] inline void weighting_step(const QuadSection& k, WeightingQuad& s1, WeightingQuad& s2,
                                                  const WeightingQuad& x, WeightingQuad& y) noexcept {
    y = k.b0 * x + s1;
    s1 = k.b1 * x - k.a1 * y + s2;
    s2 = k.b2 * x - k.a2 * y;
}

/** One frame of both meters: each sample already screened. Each meter's
    sum takes its left square, then its right one.  */
[[gnu::always_inline]] inline void weigh(QuadWeighting& w, const WeightingQuad& x) noexcept {
    WeightingQuad shelved, y;
    weighting_step(w.shelf, w.s1, w.s2, x, shelved);
    weighting_step(w.high_pass, w.h1, w.h2, shelved, y);
    const WeightingQuad e = y * y;
    w.sums += WeightingPair { e[0], e[2] };
    w.sums += WeightingPair { e[1], e[3] };
}

/** Not finite (all exponent bits set) reads as silence, as the meter
    measures it, without a branch.  */
[[gnu::always_inline]] inline float finite_or_zero(float x) noexcept {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint32_t keep = (bits & 0x7f800000u) == 0x7f800000u ? 0u : ~0u;
    bits &= keep;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

/** finite_or_zero lane by lane: x - x is 0 exactly for finite x and NaN
    otherwise, and a float that is not finite is not finite in double
    either.  */
[[gnu::always_inline]] inline void screen_lanes(WeightingQuad& x) noexcept {
    const WeightingQuad zero {};
    x = (x - x) == zero ? x : zero;
}

} // namespace orvella::dsp::detail
