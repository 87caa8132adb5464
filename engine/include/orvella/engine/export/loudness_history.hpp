#pragma once
/** Loudness of rendered audio: the K-weighted mean squares of 100 ms blocks
    of a stereo signal, and the gated integrated loudness of such blocks
    (400 ms windows, 75 % overlap, gates at -70 LUFS and 10 LU below the
    ungated level). Plain computation, any thread.  [any] */

#include "orvella/engine/export/frame_follower.hpp"
#include "orvella/engine/nodes/master.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvella::engine {

class LoudnessHistory {
public:
    /** An empty history for audio at `sample_rate`: blocks of rate / 10
        frames (1 when that is below 2).  [any] */
    explicit LoudnessHistory(std::uint32_t sample_rate);

    /** Feeds the common length of both channels; a block is appended only
        once complete.  [any] */
    void process(std::span<const float> left, std::span<const float> right);

    /** One mean square per completed block, in time order. */
    std::vector<double> blocks;

private:
    KBiquad stages_[2][2];
    double sum_ = 0.0;
    std::uint32_t count_ = 0;
    std::uint32_t block_ = 1;
};

/** The loudness history of a render's two channels, kept on a thread of its
    own behind the frames the render has written (a `FrameFollower`): the
    render's thread never waits for the K-weighting, whose two serial filter
    chains per channel take a fifth of a short render's time. The blocks are
    the same bits however the frames are handed over, on the thread or,
    when it cannot start, on the caller's.  [worker] */
class LoudnessFollower {
public:
    LoudnessFollower(std::uint32_t sample_rate, const float* left, const float* right, std::uint64_t frames);

    /** Frames [0, `written`) of both channels are final.  [worker] */
    void reached(std::uint64_t written) noexcept { follower_.reached(written); }
    /** Waits until frames [0, `written`) are measured; the block mean
        squares, once.  [worker] */
    std::vector<double> finish(std::uint64_t written) noexcept;

private:
    LoudnessHistory history_;
    /** After the history, which it feeds: it stops before the history goes. */
    FrameFollower follower_;
};

/** Integrated loudness in LUFS of 100 ms block mean squares; none with
    fewer than four blocks or when every window falls under a gate.  [any] */
std::optional<double> integrated_loudness(std::span<const double> blocks);

} // namespace orvella::engine
