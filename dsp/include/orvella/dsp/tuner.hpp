#pragma once
/** Tuner: the pitch analysis of the chromatic tuner ("tuner").

    The mono mix goes into a 4096-sample ring. Each time the ring is full, the
    ring is copied into the analysis window and a YIN analysis (difference
    function over 2048 samples, lags up to min(rate / 28, 2046)) starts; its
    work is spread over the blocks of the next hop (2048 samples) in proportion
    to each block's length, so no audio block carries a whole analysis. The
    result is smoothed: changes under 50 cents move 35 % of the way, larger
    ones are taken at once. Silence keeps the last frequency and reads clarity 0.

    Parameters by index: 0 reference A4 (Hz, for the editor), 1 mute (at 0.5
    and above the output is silenced), 2 view (for the editor). Meters: 0
    frequency in Hz, 1 clarity 0..1.

    Construction allocates; prepare, set_param, process and read_meters never
    do. Used on the audio thread of its owner only.  [audio] */

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

class Tuner {
public:
    static constexpr std::size_t ring_length = 4096;
    static constexpr std::size_t window_length = 4096;
    static constexpr std::size_t difference_length = 2048;

    /** A tuner at 48000 Hz, idle, reference 440 Hz. Allocates.  [any] */
    Tuner();

    /** Sets the rate, empties the ring and stops any analysis.  [audio] */
    void prepare(std::uint32_t rate_hz, std::size_t max_block) noexcept;

    /** 0 reference (Hz), 1 mute, 2 view; other indices are ignored.  [audio] */
    void set_param(std::size_t index, float value) noexcept;

    /** Analyses the first min(left, right) frames; silences them when muted.  [audio] */
    void process(std::span<float> left, std::span<float> right) noexcept;

    /** Writes frequency (Hz) and clarity, as far as out reaches; returns the
        count written.  [audio] */
    std::size_t read_meters(std::span<float> out) const noexcept;

    /** Computes up to `lags` more lags of a running analysis and, once all are
        known, picks the period. Does nothing while idle.  [audio] */
    void advance_analysis(std::size_t lags) noexcept;

    float frequency_hz() const noexcept { return frequency_; }
    float clarity() const noexcept { return clarity_; }
    float reference_hz() const noexcept { return reference_; }
    bool muted() const noexcept { return mute_ >= 0.5f; }
    float view() const noexcept { return view_; }
    bool analysis_running() const noexcept { return running_; }

private:
    void start_analysis() noexcept;

    std::vector<float> ring_;
    std::vector<float> window_;
    std::vector<float> difference_; // d', index = lag
    std::size_t write_ = 0;

    bool running_ = false;
    std::size_t next_lag_ = 0;
    std::size_t last_lag_ = 0;
    float running_sum_ = 0.0f;

    float rate_ = 48000.0f;
    float reference_ = 440.0f;
    float mute_ = 0.0f;
    float view_ = 0.0f;
    float frequency_ = 0.0f;
    float clarity_ = 0.0f;
};

} // namespace orvella::dsp
