#pragma once
/** TruePeak: inter-sample peak estimation of a stereo signal.

    Each frame is interpolated at four phases (0, 1/4, 1/2 and 3/4 of a sample)
    by a fixed 12-tap windowed-sinc filter per phase (Kaiser, beta 5, over
    +-7 samples, every phase normalised to unity gain at 0 Hz), and the largest
    magnitude of the four is returned. Phase 0 is a pure delay of six frames,
    so a peak shows six frames after it entered.

    A plain value of fixed size: owned by value by each user, never shared,
    used by one thread at a time. Construction computes the taps (cheap, but
    do it when preparing, not per block).  [any] */

#include <array>
#include <cstddef>

namespace orvella::dsp {

/** Per-channel result of one true-peak step: linear magnitudes, never negative. */
struct StereoPeak {
    float left = 0.0f;
    float right = 0.0f;
};

class TruePeak {
public:
    static constexpr int phases = 4;
    static constexpr int taps_per_phase = 12;

    /** A detector with silent history and the tap table.  [any] */
    TruePeak() noexcept;

    /** Feeds one stereo frame; returns per channel the largest magnitude of
        the four interpolated values. A NaN input never wins over 0.  [audio] */
    StereoPeak push(float left, float right) noexcept;

    /** Feeds `frames` stereo frames and returns the largest magnitude that
        `push` would have returned for any of them on either channel; the
        history afterwards is the same as after `frames` calls of `push`.
        Inputs must be finite (a NaN would never win anyway, but here it
        is not screened per frame).  [audio] */
    float push_block(const float* left, const float* right, std::size_t frames) noexcept;
    /** Writes the 11 newest samples of each channel, oldest first, to
        `left` and `right`: the history a block form carries on from.  [audio] */
    void recent(float* left, float* right) const noexcept;

    /** Takes the history that `frames` calls of `push` with these samples
        would leave, without computing any output.  [audio] */
    void remember(const float* left, const float* right, std::size_t frames) noexcept;

    /** Silences the history; the taps stay.  [audio] */
    void reset() noexcept;

    /** The tap table, phase by phase.  [any] */
    const std::array<std::array<float, taps_per_phase>, phases>& taps() const noexcept {
        return taps_;
    }

private:
    std::array<std::array<float, taps_per_phase>, phases> taps_ {};
    std::array<std::array<float, phases>, taps_per_phase> by_tap_ {}; // taps_ transposed
    // Each sample is written twice (p and p + 12) so the 12 newest samples
    // always lie one after another from p on, newest first: no wrap in the dot product.
    std::array<float, 2 * taps_per_phase> history_left_ {};
    std::array<float, 2 * taps_per_phase> history_right_ {};
    int position_ = 0;
};

} // namespace orvella::dsp
