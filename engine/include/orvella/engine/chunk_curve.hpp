#pragma once
/** The course of an automated value inside one chunk, for the nodes that
    ramp their target (gains, pans, sends, a built-in's continuous
    parameter): knots at frame offsets of the chunk, between which the node
    ramps in a straight line.

    The automation step writes a `ChunkCurve` on the audio thread before the
    nodes run; the node that owns it takes it once during the same chunk,
    on the audio thread or a worker. Both sides see it only through the
    chunk's hand-over, so its fields are plain. It is sized when created and
    never allocates afterwards.  [audio] */

#include "orvella/core/automation_lane.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

namespace orvella::engine {

struct ChunkCurve {
    /** Knots one chunk can hold: a few steep bends in a chunk of 4096
        frames. A chunk whose curve needs more follows its bends less
        closely; one with more points than fit gets knots spaced evenly. */
    static constexpr std::size_t k_capacity = 256;

    /** Knots written for the coming chunk; 0 once taken. */
    std::size_t count = 0;
    /** The length of the chunk they were written for. */
    std::size_t frames = 0;
    /** The value at the chunk's first frame. */
    float start = 0.0f;
    /** Increasing offsets; the last is `frames`, the next chunk's first frame. */
    std::array<std::uint32_t, k_capacity> offsets {};
    std::array<float, k_capacity> values {};

    /** Where the last chunk written ended and its value there: the next
        chunk usually starts there and needs no lookup for its start. */
    std::uint64_t end_position = std::numeric_limits<std::uint64_t>::max();
    const AutomationPoint* end_curve = nullptr;
    float end_value = 0.0f;  ///< on the curve's scale

    /** The knots written for this chunk of `frames` frames, or 0 when none
        were; either way none are left for a later chunk.  [audio] */
    std::size_t take(std::size_t frames_now) noexcept {
        const std::size_t n = frames == frames_now ? count : 0;
        count = 0;
        return n;
    }
};

using ChunkCurveCell = std::shared_ptr<ChunkCurve>;

/** A new, empty curve.  [ui] */
inline ChunkCurveCell make_chunk_curve() { return std::make_shared<ChunkCurve>(); }

/** Reads the knots a node took, at offsets that never decrease; without
    knots every value is `steady`.  [audio] */
class KnotReader {
public:
    KnotReader() noexcept : KnotReader(nullptr, 0, 0.0f) {}
    KnotReader(const ChunkCurve* curve, std::size_t count, float steady) noexcept
        : curve_(count > 0 ? curve : nullptr), count_(count), steady_(steady) {}

    bool empty() const noexcept { return curve_ == nullptr; }
    float start() const noexcept { return curve_ ? curve_->start : steady_; }

    /** The first knot offset after `offset`, or the largest size_t.  [audio] */
    std::size_t next_after(std::size_t offset) noexcept {
        if (!curve_)
            return std::numeric_limits<std::size_t>::max();
        while (i_ < count_ && curve_->offsets[i_] <= offset)
            ++i_;
        return i_ < count_ ? curve_->offsets[i_] : std::numeric_limits<std::size_t>::max();
    }

    /** The value at `offset`, on the straight line between its knots.  [audio] */
    float at(std::size_t offset) noexcept {
        if (!curve_)
            return steady_;
        while (i_ < count_ && curve_->offsets[i_] < offset)
            ++i_;
        if (i_ == count_)
            return curve_->values[count_ - 1];
        const std::size_t b = curve_->offsets[i_];
        const float vb = curve_->values[i_];
        if (b == offset)
            return vb;
        const std::size_t a = i_ == 0 ? 0 : curve_->offsets[i_ - 1];
        const float va = i_ == 0 ? curve_->start : curve_->values[i_ - 1];
        return va + (vb - va) * static_cast<float>(offset - a) / static_cast<float>(b - a);
    }

private:
    const ChunkCurve* curve_;
    std::size_t count_;
    float steady_;
    std::size_t i_ = 0;
};

/** How the automation step turns a curve's values into a cell's. */
struct CurveConversion {
    std::int32_t conversion = 0;  // 0 as is, 1 value + bias, 2 dB to linear
    float bias = 0.0f;
    float apply(float v) const noexcept;
};

/** Frames a jump of the curve (a step, two points at one time) takes to
    reach its new value: a ramp that starts on the jump's frame, never
    before it, short enough to sound as the step it was drawn as. */
inline constexpr std::uint64_t k_step_ramp_frames = 64;

/** The curve's value as a ramping target plays it at stream frame `frame`:
    the curve itself, except over the `k_step_ramp_frames` after a jump,
    where it ramps from the value before the jump to the curve's.  [audio] */
float played_value(std::span<const AutomationPoint> points, double divisor, std::uint64_t frame) noexcept;

/** Writes the knots of the chunk of `frames` frames from stream frame
    `position`: one at every point of the curve inside it, a jump's ramp's
    ends, straight stretches often enough that no knot moves the value by
    more than `max_step` (in the curve's units), curved ones every 64 frames
    and closer wherever the node's straight ramp would lie more than
    `max_step` / 32 off the curve, and the chunk's end; see `k_capacity`
    for a chunk that needs more knots than fit. `decibels` tells that the
    curve is in dB and its node ramps the gain a value stands for, which
    bends a straight line in dB. Returns the value at the chunk's end,
    converted. The curve has points.  [audio] */
float write_chunk_curve(ChunkCurve& out, std::span<const AutomationPoint> points, double divisor,
                        const CurveConversion& conversion, float max_step, bool decibels,
                        std::uint64_t position, std::size_t frames) noexcept;

} // namespace orvella::engine
