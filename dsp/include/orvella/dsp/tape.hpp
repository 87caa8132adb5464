#pragma once
/** Tape: a tape machine ("tape", "Kesto-Tape"): four machines, three tape
    formulations, three speeds.

    Per channel: record emphasis, a level-dependent high-frequency
    compression, a four-times oversampled hysteretic tanh saturation with
    bias asymmetry, playback de-emphasis, head bump, playback loss and a
    wow-and-flutter delay; hiss is added last, the dry signal is delayed to
    line up, and input and output meters read 0 dB at an RMS of −18 dBFS.
    Latency 26 samples at every rate; wow adds its depth to the wet path
    only. The LFO phases and the random state run on across reset and
    prepare, so wow and hiss never repeat.

    The wow rings are allocated by the constructor (48000 Hz) and prepare;
    nothing else allocates. Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/delay_line.hpp>
#include <orvella/dsp/oversampler.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class Tape final : public Processor {
public:
    static constexpr std::size_t param_count = 10;
    static constexpr std::uint32_t latency_samples = 26;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        drive = 0,
        speed,
        bump,
        wow,
        hiss,
        bias,
        output,
        mix,
        machine,
        tape,
    };

    /** Defaults at 48000 Hz.  [worker] */
    Tape();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value and recomputes the filters, keeping their states.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears every signal memory and the meters; phases and the random
        state run on.  [audio] */
    void reset() noexcept override;
    std::uint32_t latency() const noexcept override { return latency_samples; }
    void read_meters(std::span<float> out) const noexcept override;

    /** The five filters in processing order of their kind: bump peak, bump
        dip, playback loss, emphasis, de-emphasis.  [any] */
    const std::array<Biquad, 5>& filters() const noexcept { return filters_; }
    /** The random generator's state, shared by wow drift and hiss.  [any] */
    std::uint32_t random_state() const noexcept { return random_; }

private:
    void update() noexcept;
    void resize();

    struct Channel {
        DelayLine wow;
        std::array<float, 64> dry{};
        float saturator = 0.0f;
        std::array<BiquadState, 5> states{};
        float hf_envelope = 0.0f;
        float hf_low_pass = 0.0f;
        float dynamic_low_pass = 0.0f;
        float hiss = 0.0f;
    };

    std::array<float, param_count> params_{};
    std::array<Channel, 2> channels_{};
    std::array<Oversampler, 2> oversamplers_{};
    std::array<Biquad, 5> filters_{};
    std::uint32_t dry_index_ = 0;
    float p_in_ = 0.0f;
    float p_out_ = 0.0f;
    float rate_ = 48000.0f;
    float wow_phase_ = 0.0f;
    float flutter_phase_ = 1.7f;
    float drift_phase_ = 0.4f;
    float drift_noise_ = 0.0f;
    std::uint32_t random_ = 0x12345678u;
};

} // namespace orvella::dsp
