#pragma once
// The block form of the true-peak interpolator, shared by TruePeak::push_block
// and the loudness meter's own pass, which keeps its samples in place.
//
// Neighbouring frames of one channel sit side by side in the lanes of a
// vector (GCC and Clang vector extensions: element-wise arithmetic, exactly
// the scalar operations), and every output is still summed tap 0 to 11 in
// order from 0, as TruePeak::push does, so the values are the same bits
// whatever the width of the vector. The width is a choice of speed only:
// four lanes everywhere, eight where the processor has 256-bit registers,
// sixteen where it has 512-bit ones.
// The largest magnitude does not depend on the order it is taken in (the
// sums are never NaN for finite input), so lanes keep their own maxima.  [audio]

#include "orvella/dsp/true_peak.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvella::dsp::detail {

typedef float Lanes4 __attribute__((vector_size(16)));
typedef float Lanes8 __attribute__((vector_size(32)));
typedef float Lanes16 __attribute__((vector_size(64)));

// Vectors per phase in a group: the outputs of one group are summed
// together, so the chains of additions overlap.
constexpr std::size_t true_peak_vectors = 2;
// Frames per group at the widest; the padding a pass needs after its end.
constexpr std::size_t true_peak_group = 32;
template <typename V> constexpr std::size_t group_frames = true_peak_vectors * sizeof(V) / sizeof(float);
static_assert(group_frames<Lanes16> <= true_peak_group);
// Samples before the first frame of a pass that the interpolator reads.
constexpr std::size_t true_peak_history = TruePeak::taps_per_phase - 1;

/** Every tap in every lane, laid out in the order the group loop reads them. */
template <typename V> struct TapLanes {
    V tap[TruePeak::taps_per_phase][TruePeak::phases];

    explicit TapLanes(const std::array<std::array<float, TruePeak::taps_per_phase>, TruePeak::phases>& taps) noexcept {
        for (int k = 0; k < TruePeak::taps_per_phase; ++k)
            for (int p = 0; p < TruePeak::phases; ++p) {
                V v;
                for (std::size_t j = 0; j < sizeof(V) / sizeof(float); ++j)
                    v[j] = taps[p][k];
                tap[k][p] = v;
            }
    }
};

/** The interpolated values of a group of frames of one channel:
    y[p][g] holds phase p of frames g * lanes .. (g + 1) * lanes - 1.
    `x` points at the group's first frame; the 11 samples before it must be
    readable, as must the whole group.  [audio] */
template <typename V> struct GroupOutputs {
    static constexpr std::size_t lanes = sizeof(V) / sizeof(float);
    static constexpr std::size_t vectors = true_peak_vectors;
    V y[TruePeak::phases][vectors];
};

template <typename V>
[[gnu::always_inline]] inline void interpolate_group(GroupOutputs<V>& out, const TapLanes<V>& taps,
                                                     const float* x) noexcept {
    constexpr std::size_t lanes = GroupOutputs<V>::lanes;
    constexpr std::size_t vectors = GroupOutputs<V>::vectors;
    for (auto& phase : out.y)
        for (auto& v : phase)
            v = V {};
    for (int k = 0; k < TruePeak::taps_per_phase; ++k)
        for (std::size_t g = 0; g < vectors; ++g) {
            V v;
            std::memcpy(&v, x + g * lanes - k, sizeof v);
            for (int p = 0; p < TruePeak::phases; ++p)
                out.y[p][g] += taps.tap[k][p] * v;
        }
}

/** Raises each lane of `peak` to the magnitudes of a whole group.  [audio] */
template <typename V>
[[gnu::always_inline]] inline void raise_to_group(V& peak, const GroupOutputs<V>& out) noexcept {
    typedef std::int32_t Bits __attribute__((vector_size(sizeof(V))));
    constexpr std::size_t count = TruePeak::phases * GroupOutputs<V>::vectors;
    V m[count];
    for (std::size_t j = 0; j < count; ++j) {
        Bits bits;
        std::memcpy(&bits, &out.y[j / GroupOutputs<V>::vectors][j % GroupOutputs<V>::vectors], sizeof bits);
        bits &= 0x7fffffff;
        std::memcpy(&m[j], &bits, sizeof bits);
    }
    // The larger per lane (one instruction; a NaN never wins), in a tree
    // rather than a chain.
    for (std::size_t width = count / 2; width > 0; width /= 2)
        for (std::size_t j = 0; j < width; ++j)
            m[j] = m[j] > m[j + width] ? m[j] : m[j + width];
    peak = m[0] > peak ? m[0] : peak;
}

/** The largest magnitude of the first `frames` (< a group) frames of a group.  [audio] */
template <typename V>
[[gnu::always_inline]] inline float largest_of_part(const GroupOutputs<V>& out, std::size_t frames) noexcept {
    constexpr std::size_t lanes = GroupOutputs<V>::lanes;
    float peak = 0.0f;
    for (std::size_t f = 0; f < frames; ++f)
        for (const auto& phase : out.y) {
            const float v = phase[f / lanes][f % lanes];
            const float m = std::fabs(v);
            peak = m > peak ? m : peak;
        }
    return peak;
}

template <typename V> [[gnu::always_inline]] inline float largest_lane(const V& peak) noexcept {
    float largest = 0.0f;
    for (std::size_t j = 0; j < sizeof(V) / sizeof(float); ++j)
        largest = peak[j] > largest ? peak[j] : largest;
    return largest;
}

/** The floats in the widest vectors the block forms use: 16 where the
    processor has 512-bit registers, 8 where it has 256-bit ones, else 4;
    no more than a limit set for tests.  [any] */
std::size_t lane_floats() noexcept;

/** Whether the block forms use 256-bit vectors (or wider).  [any] */
bool wide_lanes() noexcept;

/** Whether the block forms use 512-bit vectors.  [any] */
bool widest_lanes() noexcept;

/** Makes the block forms use vectors of at most `floats` floats even where
    wider ones are possible, so that tests cover every width on one
    machine; 0 restores the width the processor allows.  [any] */
void limit_lanes(std::size_t floats) noexcept;

/** Makes the block forms use four lanes even where more are possible, so
    that tests cover the widths on one machine; false restores the width
    the processor allows.  [any] */
void narrow_lanes(bool narrow) noexcept;

} // namespace orvella::dsp::detail
