#pragma once
/** LoudnessMeter: stereo loudness after ITU-R BS.1770 / EBU R 128, sample by sample.

    K-weighting (the BS.1770 shelf, then the RLB high-pass, in double
    precision), 100 ms energy blocks, momentary loudness over the newest 400 ms,
    short-term loudness over the newest 3 s, and integrated loudness gated at
    -70 LUFS (absolute) and -10 LU (relative, at the 0.1 LU resolution of an
    800-bin histogram). Also the held sample peak of each channel and the
    largest true peak (TruePeak, 4x oversampling).

    Memory is fixed: integrated loudness costs the same for a minute as for an
    hour, and nothing is allocated after construction. A user restarts a
    meter by assigning a new one (for instance when prepared for a new sample
    rate); the one partial reset keeps the held sample peaks. A plain value,
    owned by one user and used by one thread at a time; readers on the
    interface get copies of its readings.

    A sample that is not finite (NaN, infinity) is measured as silence: once
    inside the filters it would stay there and silence every reading for good.

    Readings without signal are floored: -120 LUFS for loudness, -200 dB for
    peaks.  [any] */

#include "orvella/dsp/biquad.hpp"
#include "orvella/dsp/true_peak.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class LoudnessMeter {
public:
    static constexpr float silence_lufs = -120.0f;
    static constexpr float silence_db = -200.0f;

    /** Whether a meter interpolates its input for the true peak: four
        phases of twelve taps a channel, more than the rest of the meter
        costs, spared by an owner that never reads it. */
    enum class TruePeakReading { kept, not_kept };

    /** A meter for one sample rate (Hz), everything silent. Computes the
        filter and true-peak coefficients, so create it when preparing.
        Without the true peak kept, true_peak_db reads the silence floor.  [any] */
    explicit LoudnessMeter(std::uint32_t rate_hz = 48000,
                           TruePeakReading true_peak = TruePeakReading::kept) noexcept;

    /** Feeds one stereo frame.  [audio] */
    void push(float left, float right) noexcept;

    /** Feeds the first min(left, right) frames of a block.  [audio] */
    void push_block(std::span<const float> left, std::span<const float> right) noexcept;

    /** What first.push_block(first_left, first_right) and the same of
        `second` would do, to the shortest of the four: the two meters'
        filters run side by side, where one after the other each waits on
        its own recursion. The meters must be two.  [audio] */
    static void push_blocks(LoudnessMeter& first, std::span<const float> first_left,
                            std::span<const float> first_right, LoudnessMeter& second,
                            std::span<const float> second_left,
                            std::span<const float> second_right) noexcept;

    /** One meter's K-weighting filters (left, right) with their memories
        and the open energy block's sum: for a block processor that runs
        the filters itself inside a loop of its own, frame by frame as push
        does (each sample screened as push screens it, the left square added
        to the sum before the right one), and hands the result to
        push_weighted.  [audio] */
    struct Weighting {
        std::array<Biquad, 2> shelf;
        std::array<Biquad, 2> high_pass;
        std::array<BiquadState, 2> shelf_state;
        std::array<BiquadState, 2> high_pass_state;
        double block_sum = 0.0;
    };

    /** The filters, their memories and the open block's sum as they stand.  [audio] */
    Weighting weighting() const noexcept;

    /** Frames until the open energy block is complete.  [any] */
    std::uint32_t frames_to_block_end() const noexcept { return block_length_ - block_count_; }

    /** The most frames push_weighted takes at once. */
    static constexpr std::size_t weighted_frames = 256;

    /** What push_blocks does with the frames, for frames that the caller
        has already run through the filters: from first.weighting() to
        `first_weighting`, and the same for `second`. At most
        weighted_frames frames and at most either meter's
        frames_to_block_end(); the meters must be two.  [audio] */
    static void push_weighted(LoudnessMeter& first, std::span<const float> first_left,
                              std::span<const float> first_right, const Weighting& first_weighting,
                              LoudnessMeter& second, std::span<const float> second_left,
                              std::span<const float> second_right, const Weighting& second_weighting) noexcept;

    /** Loudness of the newest 4 closed 100 ms blocks (fewer at the start), LUFS.  [any] */
    float momentary() const noexcept;

    /** Loudness of the newest 30 closed 100 ms blocks (fewer at the start,
        never diluted by blocks not yet measured), LUFS.  [any] */
    float short_term() const noexcept;

    /** Gated loudness of everything pushed so far, LUFS.  [any] */
    float integrated() const noexcept;

    /** Held sample peak of channel 0 (left) or 1 (right) in dBFS; any other
        channel reads the silence floor.  [any] */
    float sample_peak_db(int channel) const noexcept;

    /** Largest true peak seen so far, dBTP.  [any] */
    float true_peak_db() const noexcept;

    /** Clears everything measured (filter memories, blocks and their
        history, histogram, running peaks with their window counters, true
        peak) but keeps each channel's last completed peak window, as a
        processor's reset does.  [audio] */
    void reset_keeping_held_peaks() noexcept;

    /** Frames per 100 ms energy block: max(1, rate / 10).  [any] */
    std::uint32_t block_frames() const noexcept { return block_length_; }

private:
    struct KWeighting {
        Biquad shelf;
        Biquad high_pass;
        BiquadState shelf_state;
        BiquadState high_pass_state;
        double step(double x) noexcept {
            return high_pass.step(high_pass_state, shelf.step(shelf_state, x));
        }
    };
    struct PeakHold {
        float running = 0.0f;
        float held = 0.0f;
        std::uint32_t counter = 0;
    };

    static constexpr int ring_blocks = 30;
    static constexpr int gate_bins = 800;

    template <std::size_t Count>
    static void push_together(const std::array<LoudnessMeter*, Count>& meters,
                              const std::array<const float*, Count>& left,
                              const std::array<const float*, Count>& right, std::size_t n) noexcept;
    void hold_peak(PeakHold& peak, float x) noexcept;
    void take_pass(const float* left, const float* right, std::size_t frames, float* l, float* r, bool wide,
                   bool widest) noexcept;
    float hold_peaks(PeakHold& peak, const float* x, std::size_t frames) noexcept;
    void close_block() noexcept;

    std::array<KWeighting, 2> weighting_ {};
    double block_sum_ = 0.0;
    std::uint32_t block_count_ = 0;
    std::uint32_t block_length_ = 1;

    std::array<double, ring_blocks> ring_ {};
    int ring_write_ = 0;
    int ring_filled_ = 0;

    std::array<double, gate_bins> bin_energy_ {};
    std::array<std::uint32_t, gate_bins> bin_count_ {};

    std::array<PeakHold, 2> peaks_ {};
    std::uint32_t hold_frames_ = 1;

    TruePeak true_peak_;
    float largest_true_peak_ = 0.0f;
    bool keeps_true_peak_ = true;
};

} // namespace orvella::dsp
