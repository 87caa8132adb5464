#pragma once
/** LimiterCore: the look-ahead gain engine of the limiter and the maximizer,
    and limiter_meters, the ten meter values both report.

    Per sample the owner hands the core a stereo sample and, per channel, a
    target gain (the largest gain that keeps that sample under its ceiling,
    1 when none is needed). The core takes the minimum target of the last e
    samples, averages those minima over e samples so that the gain starts
    falling e samples before the peak, lets a fast and a slow follower take
    lower values at once and recover exponentially, and delays the audio by
    w = min(a + e - 1, line length) samples so that the peak leaves the line
    exactly when the gain has reached its target. The extra delay a lines the
    audio up with a detector that reports late (the true-peak detector is six
    samples behind).

    Construction allocates (rings and delay lines for the largest window);
    configure, process and limiter_meters never do. Owned by one processor,
    used by one thread at a time.  [audio] */

#include <orvella/dsp/loudness_meter.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

/** The sliding minimum and the moving average of one channel's targets. */
class GainWindow {
public:
    /** Room for windows of up to `size` samples (at least 1): both rings at
        1, the queue empty, the sum 0.  [ui] [worker] */
    explicit GainWindow(std::size_t size);

    /** Back to no reduction for a window of e samples (1 <= e <= size).  [audio] */
    void clear(std::uint64_t e) noexcept;

    /** Stores target t at slot j (below e) and returns the mean over the last
        e samples of the minimum target over the last e samples.  [audio] */
    float step(std::uint64_t j, std::uint64_t e, float t) noexcept;

private:
    std::vector<float> targets_;
    std::vector<std::uint64_t> queue_; // slot numbers, oldest at head_, modulo e
    std::vector<float> minima_;
    std::uint64_t head_ = 0;
    std::uint64_t count_ = 0;
    double sum_ = 0.0;
};

/** What LimiterCore::process returns for one stereo sample. */
struct LimiterFrame {
    float left = 0.0f;  ///< the delayed left sample
    float right = 0.0f; ///< the delayed right sample
    float gain_left = 1.0f;
    float gain_right = 1.0f;
};

/** The release behaviour of one call: follower coefficients in [0, 1) and the
    share of the slow follower in the gain. */
struct ReleaseSettings {
    float fast = 0.0f;
    float slow = 0.0f;
    float blend = 0.0f;
};

class LimiterCore {
public:
    /** A core for windows of up to `size` samples (at least 1) with delay
        lines of size + 6, configured for window 1 without extra delay.  [ui] [worker] */
    explicit LimiterCore(std::size_t size);

    /** Sets the window to min(window, size) samples (at least 1) and the
        extra delay, and clears every ring, line and follower.  [audio] */
    void configure(std::uint64_t window, std::uint64_t extra_delay) noexcept;

    /** Back to the state configure left, keeping window and delay.  [audio] */
    void clear() noexcept { configure(window_, extra_delay_); }

    /** One stereo sample with its two target gains.  [audio] */
    LimiterFrame process(float left, float right, float target_left, float target_right,
                         const ReleaseSettings& release) noexcept;

    std::uint64_t size() const noexcept { return size_; }
    std::uint64_t window() const noexcept { return window_; }
    std::uint64_t extra_delay() const noexcept { return extra_delay_; }
    /** The audio delay w in samples.  [any] */
    std::uint64_t delay() const noexcept { return delay_; }

    /** The delay a window and extra delay would give in a core of `size`,
        without building one.  [any] */
    static std::uint64_t delay_for(std::uint64_t size, std::uint64_t window,
                                   std::uint64_t extra_delay) noexcept;

private:
    std::uint64_t size_;
    GainWindow left_window_;
    GainWindow right_window_;
    std::vector<float> left_line_;
    std::vector<float> right_line_;
    std::uint64_t window_ = 1;
    std::uint64_t extra_delay_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t delay_ = 0;
    std::uint64_t delay_position_ = 0;
    float fast_left_ = 1.0f;
    float fast_right_ = 1.0f;
    float slow_left_ = 1.0f;
    float slow_right_ = 1.0f;
};

// Inline: the owner calls these once a sample, and a call there would make
// its loop keep every running value in memory around it.
inline float GainWindow::step(std::uint64_t j, std::uint64_t e, float t) noexcept {
    targets_[j] = t;
    // Every queued slot lies within the last e samples, oldest first, so slot
    // j (about to be forgotten) can only be at the head.
    if (count_ > 0 && queue_[head_] == j) {
        head_ = head_ + 1 == e ? 0 : head_ + 1;
        --count_;
    }
    // head_ < e and count_ <= e: a position wraps with one subtraction, which
    // costs a fraction of the division a modulo takes per sample.
    const auto wrap = [e](std::uint64_t at) { return at >= e ? at - e : at; };
    while (count_ > 0) {
        const std::uint64_t newest = wrap(head_ + count_ - 1);
        if (targets_[queue_[newest]] < t) {
            break;
        }
        --count_;
    }
    queue_[wrap(head_ + count_)] = j;
    ++count_;
    const float minimum = targets_[queue_[head_]];

    // A running sum, not a re-summed window: O(1) per sample at any length.
    sum_ += static_cast<double>(minimum) - static_cast<double>(minima_[j]);
    minima_[j] = minimum;
    return static_cast<float>(sum_ / static_cast<double>(e));
}

namespace detail {
// Falls at once, recovers exponentially with the coefficient.
inline float follow(float& state, float mean, float coefficient) noexcept {
    state = mean < state ? mean : mean + (state - mean) * coefficient;
    return state;
}
} // namespace detail

inline LimiterFrame LimiterCore::process(float left, float right, float target_left,
                                         float target_right, const ReleaseSettings& release) noexcept {
    LimiterFrame out;
    const float mean_left = left_window_.step(position_, window_, target_left);
    const float mean_right = right_window_.step(position_, window_, target_right);
    const float fast_l = detail::follow(fast_left_, mean_left, release.fast);
    const float slow_l = detail::follow(slow_left_, mean_left, release.slow);
    const float fast_r = detail::follow(fast_right_, mean_right, release.fast);
    const float slow_r = detail::follow(slow_right_, mean_right, release.slow);
    out.gain_left = fast_l + (slow_l - fast_l) * release.blend;
    out.gain_right = fast_r + (slow_r - fast_r) * release.blend;

    if (delay_ > 0) {
        out.left = left_line_[delay_position_];
        out.right = right_line_[delay_position_];
        left_line_[delay_position_] = left;
        right_line_[delay_position_] = right;
        delay_position_ = delay_position_ + 1 == delay_ ? 0 : delay_position_ + 1;
    } else {
        out.left = left;
        out.right = right;
    }
    position_ = position_ + 1 == window_ ? 0 : position_ + 1;
    return out;
}

/** Writes the first min(out.size(), 10) of: gain reduction (dB, from the
    larger of the two reductions; a NaN `held` counts as `running`), output
    peak, input L, input R, output L, output R (dBFS), input and output
    short-term loudness, integrated output loudness (LUFS) and the output's
    true peak (dBTP).  [audio] */
void limiter_meters(std::span<float> out, const LoudnessMeter& input, const LoudnessMeter& output,
                    float running, float held) noexcept;

} // namespace orvella::dsp
