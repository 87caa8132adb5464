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

/** The sliding minimum and the moving average of one channel's targets.

    The minimum over the last e targets is taken from two halves: the window
    ending at position j of the current run of e samples is the tail of the
    previous run (slots j+1 to e-1) and the head of the current one (slots 0
    to j). The tail's minima are one pass over the previous run when it
    completes, the head's a running minimum: three comparisons a sample
    whatever the targets, where a queue of candidates branches on each.
    Where the last 2e - 1 targets were all 1 the steps would store what the
    rings already hold and add 0 to the sum, so they are left out. */
class GainWindow {
public:
    /** Room for windows of up to `size` samples (at least 1): both rings at
        1, the sum 0.  [ui] [worker] */
    explicit GainWindow(std::size_t size);

    /** Back to no reduction for a window of e samples (1 <= e <= size),
        the next sample at position 0; needed before the first means.  [audio] */
    void clear(std::uint64_t e) noexcept;

    /** Whether each channel's means of a call were all one value. */
    struct Steady {
        bool left = false;
        bool right = false;
    };

    /** Takes n targets of each channel from window position j on (j below
        e, positions counting on without a gap since the last call) and
        writes for each the mean over the last e samples of the minimum
        target over the last e samples (in place if the pointers are the
        same). The two channels go side by side, so that their running sums
        overlap. A channel is steady when no target of its last 2e - 1
        samples was below 1 at any of them.  [audio] */
    static Steady means(GainWindow& left, GainWindow& right, const float* targets_left,
                        const float* targets_right, std::size_t n, std::uint64_t j, std::uint64_t e,
                        float* means_left, float* means_right) noexcept;

private:
    std::vector<float> targets_;
    // Slot k: the minimum of the previous run's slots k to e - 1; slot e: +inf.
    std::vector<float> tail_minima_;
    std::vector<float> minima_;
    // The minimum of the current run's slots so far, +inf before the first.
    float head_minimum_ = 0.0f;
    double sum_ = 0.0;
    // How many of the newest targets are 1 (at least 2e - 1 after a clear,
    // whose rings stand for targets of 1 without end).
    std::uint64_t unit_run_ = 0;
    bool tail_at_one_ = true; // every tail minimum is 1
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

    /** `process` for n samples in place: the audio comes out delayed, each
        target is replaced by its gain. Each pass over the block keeps its
        running values in registers, which a call per sample cannot.  [audio] */
    void process_block(float* left, float* right, float* target_left, float* target_right, std::size_t n,
                       const ReleaseSettings& release) noexcept;

    /** The first half of process_block, for an owner that runs the
        followers in a loop of its own: each target replaced by its window
        mean, the audio delayed.  [audio] */
    void window_means(float* left, float* right, float* target_left, float* target_right,
                      std::size_t n) noexcept;

    /** The followers, fast and slow of each channel (1 means no reduction). */
    struct Followers {
        float fast_left = 1.0f;
        float slow_left = 1.0f;
        float fast_right = 1.0f;
        float slow_right = 1.0f;
    };
    Followers followers() const noexcept { return { fast_left_, slow_left_, fast_right_, slow_right_ }; }
    void set_followers(const Followers& f) noexcept {
        fast_left_ = f.fast_left;
        slow_left_ = f.slow_left;
        fast_right_ = f.fast_right;
        slow_right_ = f.slow_right;
    }

    /** One follower's step: falls to the mean at once, recovers toward it
        exponentially with the coefficient.  [any] */
    static float follow(float& state, float mean, float coefficient) noexcept {
        state = mean < state ? mean : mean + (state - mean) * coefficient;
        return state;
    }

    /** One sample's gain from the followers and the blend.  [any] */
    static float gain(float fast, float slow, float blend) noexcept { return fast + (slow - fast) * blend; }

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
    GainWindow::Steady means_in_place(float* target_left, float* target_right, std::size_t n) noexcept;
    void delay(float* left, float* right, std::size_t n) noexcept;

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

inline LimiterFrame LimiterCore::process(float left, float right, float target_left,
                                         float target_right, const ReleaseSettings& release) noexcept {
    process_block(&left, &right, &target_left, &target_right, 1, release);
    return { left, right, target_left, target_right };
}

/** Writes the first min(out.size(), 10) of: gain reduction (dB, from the
    larger of the two reductions; a NaN `held` counts as `running`), output
    peak, input L, input R, output L, output R (dBFS), input and output
    short-term loudness, integrated output loudness (LUFS) and the output's
    true peak (dBTP).  [audio] */
void limiter_meters(std::span<float> out, const LoudnessMeter& input, const LoudnessMeter& output,
                    float running, float held) noexcept;

} // namespace orvella::dsp
