#pragma once
// How the reverbs read and write their rings a stretch of frames at a time:
// each step runs along one ring over the whole stretch before the next step,
// the same float operations in the same order as one frame at a time, in
// loops the compiler vectorises. Shared by the sixteen-line network and the
// plate; inlined into each width they are built for.  [audio]

#include <orvella/dsp/reverb_engines.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvella::dsp {

/// The frames a reverb runs at a time: short enough that its rows stay in
/// the first cache, long enough that a line's reads over them form runs.
inline constexpr std::size_t k_stretch = 64;

/** Reads one line's ring over a stretch of `count` frames, frame k relative
    to slot position + k, at the distances x[k] (already clamped to
    [1, size - 1]) whose whole parts lie in [lo, hi], interpolated as
    ReverbLine::read does. The stretch lies before the ring's wrap and lo is at
    least `count`, so nothing it reads is written within it. A line's distance
    moves by a small fraction of a slot a frame, so the whole part mostly
    takes one or two values over a stretch: then the frames read consecutive
    slots, newest first, and the loop runs several frames to an instruction. */
[[gnu::always_inline]] inline void read_stretch(const float* __restrict ring, std::int32_t size,
                                                std::int32_t position, const float* __restrict x,
                                                std::int32_t lo, std::int32_t hi, std::size_t count,
                                                float* __restrict out) noexcept {
    const auto one = [&](std::size_t k) __attribute__((always_inline)) {
        const auto w = static_cast<std::int32_t>(x[k]);
        std::int32_t a = position + static_cast<std::int32_t>(k) - w;
        a += (a >> 31) & size;
        std::int32_t b = a - 1;
        b += (b >> 31) & size;
        return ring[a] + (ring[b] - ring[a]) * (x[k] - static_cast<float>(w));
    };
    const std::int32_t span = hi - lo;
    if (span > 1) {
        for (std::size_t k = 0; k < count; ++k) {
            out[k] = one(k);
        }
        return;
    }
    // The newest slot frame k may read, before its wrap: position - lo + k.
    // Frames whose newest slot lies below 0 read the top of the ring, those
    // whose oldest slot (span + 1 further back) lies at 0 or above the
    // bottom; the one or two frames between straddle the wrap. A frame's
    // whole part is lo, or lo + 1 where its distance reaches that.
    const std::int32_t newest = position - lo;
    const auto n = static_cast<std::int32_t>(count);
    const std::int32_t wrapped = std::clamp(-newest, 0, n);
    const std::int32_t plain = std::clamp(span + 1 - newest, wrapped, n);
    const float low = static_cast<float>(lo);
    const float up = static_cast<float>(lo + 1);
    // A run reads ring[base + k] and the slots before it. The base of either
    // run may lie outside the ring (below it, or past its end) where the frames
    // it reads do not: it stays an index, as a pointer there would leave the
    // array.
    const auto run = [&](std::int32_t base, std::int32_t begin, std::int32_t end)
        __attribute__((always_inline)) {
        if (span == 0) {
            for (std::int32_t k = begin; k < end; ++k) {
                const float a = ring[base + k];
                const float b = ring[base + k - 1];
                out[k] = a + (b - a) * (x[k] - low);
            }
        } else {
            for (std::int32_t k = begin; k < end; ++k) {
                const bool further = x[k] >= up;
                const float n0 = ring[base + k];
                const float n1 = ring[base + k - 1];
                const float n2 = ring[base + k - 2];
                const float a = further ? n1 : n0;
                const float b = further ? n2 : n1;
                out[k] = a + (b - a) * (x[k] - (further ? up : low));
            }
        }
    };
    run(size + newest, 0, wrapped);
    for (std::int32_t k = wrapped; k < plain; ++k) {
        out[k] = one(static_cast<std::size_t>(k));
    }
    run(newest, plain, n);
}

/** A ring read at one fixed distance over a stretch: `whole` slots and
    `fraction` of one back, as ReverbLine::read splits it.  [audio] */
struct FixedTap {
    float* data;
    std::uint32_t size, position, whole;
    float fraction;

    [[gnu::always_inline]] inline FixedTap(ReverbLine& line, float d) noexcept
        : data(line.buffer.data()), size(line.size()), position(line.position) {
        const float top = static_cast<float>(size - 1);
        const float x = d < 1.0f ? 1.0f : (d > top ? top : d);
        whole = static_cast<std::uint32_t>(x);
        fraction = x - static_cast<float>(whole);
    }

    /** Frame f's value interpolated from slot start + f and the one before
        it (both modulo the size), start below the size. */
    [[gnu::always_inline]] inline void interpolate(std::uint32_t start, std::size_t count,
                                                   float* __restrict out) const noexcept {
        const float* __restrict ring = data;
        std::size_t f = 0;
        std::uint32_t a = start;
        while (f < count) {
            if (a == 0) {
                out[f] = ring[0] + (ring[size - 1] - ring[0]) * fraction;
                ++f;
                a = 1;
                continue;
            }
            const std::size_t n = std::min<std::size_t>(count - f, size - a);
            // a is at least 1 here, so the slot before each one stays in the
            // ring; an index j - 1 would wrap below 0 instead.
            const float* newer = ring + a;
            const float* older = ring + (a - 1);
            for (std::size_t j = 0; j < n; ++j) {
                out[f + j] = newer[j] + (older[j] - newer[j]) * fraction;
            }
            f += n;
            a += static_cast<std::uint32_t>(n);
            a = a == size ? 0 : a;
        }
    }

    [[gnu::always_inline]] inline void write(const float* in, std::size_t count) noexcept {
        const std::size_t first = std::min<std::size_t>(count, size - position);
        std::memcpy(data + position, in, first * sizeof(float));
        std::memcpy(data, in + first, (count - first) * sizeof(float));
        position = static_cast<std::uint32_t>((position + count) % size);
    }

    /** Write, then read: frame f's reads follow its own write. Frames whose
        slots were written before the stretch read before it is written, the
        rest after; none of those are overwritten within a stretch shorter
        than the ring.  [audio] */
    [[gnu::always_inline]] inline void delay(const float* in, float* out,
                                             std::size_t count) noexcept {
        const std::uint32_t start = (position + 1 + size - whole) % size;
        const std::size_t before = std::min<std::size_t>(count, whole - 1);
        interpolate(start, before, out);
        write(in, count);
        interpolate((start + static_cast<std::uint32_t>(before)) % size, count - before,
                    out + before);
    }

    /** The Schroeder all-pass of gain g, read before the write, over the
        stretch in place: in runs no longer than its distance, so that every
        read of a run comes before the run's writes.  [audio] */
    [[gnu::always_inline]] inline void allpass(float g, float* x, std::size_t count) noexcept {
        for (std::size_t begin = 0; begin < count;) {
            const std::size_t n = std::min<std::size_t>(count - begin, whole);
            std::array<float, k_stretch> y;
            std::array<float, k_stretch> v;
            interpolate((position + size - whole) % size, n, y.data());
            for (std::size_t f = 0; f < n; ++f) {
                v[f] = x[begin + f] + g * y[f];
                x[begin + f] = y[f] - g * v[f];
            }
            write(v.data(), n);
            begin += n;
        }
    }
};

} // namespace orvella::dsp
