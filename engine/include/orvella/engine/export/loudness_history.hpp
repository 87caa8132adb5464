#pragma once
/** Loudness of rendered audio: the K-weighted mean squares of 100 ms blocks
    of a stereo signal, and the gated integrated loudness of such blocks
    (400 ms windows, 75 % overlap, gates at -70 LUFS and 10 LU below the
    ungated level). Plain computation, any thread.  [any] */

#include "orvella/engine/nodes/master.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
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
    own behind the frames the render has written: the render's thread hands
    over how far its channels are written and never waits for the
    K-weighting, whose two serial filter chains per channel take a fifth of a
    short render's time. The channels are arrays reserved up front for every
    frame (`frames` of them), so their data never move and a frame handed
    over is never written again. A thread that cannot start leaves the
    measuring to the caller's thread, as frames are handed over. The blocks
    are the same bits either way, however the frames are handed over.
    [worker] */
class LoudnessFollower {
public:
    LoudnessFollower(std::uint32_t sample_rate, const float* left, const float* right, std::uint64_t frames);
    LoudnessFollower(const LoudnessFollower&) = delete;
    LoudnessFollower& operator=(const LoudnessFollower&) = delete;
    /** Stops the thread, measured or not.  [worker] */
    ~LoudnessFollower();

    /** Frames [0, `written`) of both channels are final.  [worker] */
    void reached(std::uint64_t written) noexcept;
    /** Waits until frames [0, `written`) are measured; the block mean
        squares, once.  [worker] */
    std::vector<double> finish(std::uint64_t written) noexcept;

private:
    void run() noexcept;
    void measure(std::uint64_t until) noexcept;
    /** Has the thread measure up to `written` and end, and waits for it. */
    void join(std::uint64_t written) noexcept;

    LoudnessHistory history_;
    const float* left_;
    const float* right_;
    /** Measured so far: by the thread while it runs, else by the caller. */
    std::uint64_t measured_ = 0;
    /** Handed over at the last wake-up (the caller's own count). */
    std::uint64_t told_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t ready_ = 0;
    bool stop_ = false;
    bool inline_ = false;
    std::thread thread_;
};

/** Integrated loudness in LUFS of 100 ms block mean squares; none with
    fewer than four blocks or when every window falls under a gate.  [any] */
std::optional<double> integrated_loudness(std::span<const double> blocks);

} // namespace orvella::engine
