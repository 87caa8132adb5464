#pragma once
/** Utility: gain, width, mono, polarity, swap, balance, time offsets,
    phase rotation, DC filter and mono lows ("utility", "Kesto-Utility").

    Per frame: DC filter, per-channel fractional delay (gliding 0.2 % of the
    remaining distance per frame), first-order phase rotation, the gain
    matrix, mono lows. The matrix (gain, width, mono, polarity, swap,
    balance) ramps linearly across the block after a change and ends exactly
    on the new matrix; after prepare it starts there. Delay settings are kept
    in milliseconds and follow a change of rate. Meters: correlation and
    balance (dB, positive when the right is louder, within ±24 dB); silence
    reads 1 and 0, one silent side (a full balance) 0 and the heard side's
    end.

    The delay lines are allocated by the constructor (48000 Hz) and by
    prepare; nothing else allocates. Latency 0. Owned and run by one thread
    at a time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/utility_lines.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class Utility final : public Processor {
public:
    static constexpr std::size_t param_count = 13;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        gain = 0,
        width,
        mono,
        invert_left,
        invert_right,
        swap,
        balance,
        delay_left,
        delay_right,
        rotation,
        rotation_freq,
        dc,
        bass_mono,
    };

    /** Defaults at 48000 Hz, ready to process.  [worker] */
    Utility();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears lines, filters and meters; a matrix ramp in progress goes on.  [audio] */
    void reset() noexcept override;
    void read_meters(std::span<float> out) const noexcept override;

private:
    using Matrix = std::array<float, 4>;

    void design_rotation() noexcept;
    void design_bass_mono() noexcept;
    void convert_delays() noexcept;
    void clear_states() noexcept;
    Matrix matrix() const noexcept;

    UtilityLines lines_;
    Biquad bass_mono_hp_;
    std::array<BiquadState, 2> bass_mono_states_{};
    std::array<float, 2> delay_ms_{};
    std::array<float, 2> delay_target_{};
    std::array<float, 2> delay_{};
    std::array<float, 2> rot_x1_{}, rot_y1_{};
    std::array<float, 2> dc_x1_{}, dc_y1_{};
    Matrix previous_{};
    bool ramp_from_previous_ = false;
    float rate_ = 48000.0f;
    float gain_ = 1.0f;
    float width_ = 1.0f;
    float balance_ = 0.0f;
    float rotation_deg_ = 0.0f;
    float rotation_hz_ = 100.0f;
    float bass_mono_hz_ = 20.0f;
    float all_pass_a_ = 0.0f;
    float p_lr_ = 0.0f, p_ll_ = 0.0f, p_rr_ = 0.0f;
    bool rotation_on_ = false;
    bool bass_mono_on_ = false;
    bool mono_ = false;
    bool invert_left_ = false;
    bool invert_right_ = false;
    bool swap_ = false;
    bool dc_ = false;
};

} // namespace orvella::dsp
