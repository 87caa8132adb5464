#pragma once
/** PedalCompressor: the compressor behind the amp rig's "Compressor" pedal.
    A feed-forward peak compressor: a 10 ms sliding maximum of the larger
    channel (or of a side pair) feeds a soft-knee gain computer whose result
    is smoothed in dB (attack while the reduction deepens, release while it
    shrinks), then one gain with makeup and a dry/wet mix goes to both
    channels.

    It runs through the Processor interface like the other effects of a
    pedal slot, but it has no descriptor and the factory never makes one.
    Construction and prepare allocate the peak window (room for W + 1
    entries, W = 10 ms of frames); set_param, process, process_sidechain,
    reset and read_meters never allocate, and the window never grows after
    prepare. Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

class PedalCompressor final : public Processor {
public:
    static constexpr std::size_t param_count = 7;
    static constexpr std::size_t meter_count = 3;
    enum Param : std::size_t {
        threshold = 0, ///< dB
        ratio,         ///< below 1 counts as 1 (no compression)
        attack,        ///< ms, 0 or less: instant
        release,       ///< ms, 0 or less: instant
        knee,          ///< dB, full width
        makeup,        ///< dB
        mix,           ///< %
    };

    /** Threshold -18 dB, ratio 4, attack 10 ms, release 120 ms, knee 6 dB,
        makeup 0 dB, mix 100 %, a 480-frame window (10 ms at 48000 Hz); both
        coefficients stay 0 until prepare or set_param.  [worker] */
    PedalCompressor();

    /** Stores the rate, recomputes both coefficients, sizes the window for
        10 ms and clears the gain state and the window.  [worker] */
    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores parameter 0..6 and recomputes both coefficients from the
        stored rate; other indices are ignored.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    /** Compresses min(left, right) frames in place, detecting on the pair
        itself.  [audio] */
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Compresses the main pair, detecting on the side pair; a side channel
        shorter than the block reads as silence beyond its end.  [audio] */
    void process_sidechain(std::span<float> left, std::span<float> right,
                           std::span<const float> side_left,
                           std::span<const float> side_right) noexcept override;
    /** Clears the gain state and the window and restarts the frame count;
        parameters, coefficients and meters stay.  [audio] */
    void reset() noexcept override;
    /** Gain reduction (dB, 0 or below), input level and output level (dB)
        of the last block, as many as `out` holds.  [audio] */
    void read_meters(std::span<float> out) const noexcept override;

    float param(std::size_t index) const noexcept {
        return index < param_count ? params_[index] : 0.0f;
    }
    float attack_coefficient() const noexcept { return attack_coefficient_; }
    float release_coefficient() const noexcept { return release_coefficient_; }
    float rate() const noexcept { return rate_; }
    /** W, the detector's hold in frames.  [any] */
    std::uint64_t window_length() const noexcept { return window_length_; }
    /** Entries the window can hold without growing.  [any] */
    std::size_t window_capacity() const noexcept { return window_.size(); }
    /** The smoothed gain change in dB (0 or below in use).  [any] */
    float gain_state() const noexcept { return state_; }

private:
    struct Peak {
        std::uint64_t frame = 0;
        float value = 0.0f;
    };

    void update_coefficients() noexcept;
    void size_window(std::uint64_t length);
    void run(std::span<float> left, std::span<float> right, const std::span<const float>* side_left,
             const std::span<const float>* side_right) noexcept;
    /** Pushes a detector value and returns the largest of the last W.  [audio] */
    float push_peak(float d) noexcept;

    // A ring used as a double-ended queue of decreasing values.
    std::vector<Peak> window_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::uint64_t window_length_ = 480;
    std::uint64_t frame_ = 0;
    float input_level_ = -120.0f;
    float output_level_ = -120.0f;
    float rate_ = 48000.0f;
    std::array<float, param_count> params_{};
    float attack_coefficient_ = 0.0f;
    float release_coefficient_ = 0.0f;
    float state_ = 0.0f;
    float reduction_ = 0.0f;
};

} // namespace orvella::dsp
