#pragma once
/** Filter: the resonant modulated filter ("filter", "Kesto-Filter").

    A trapezoidal state-variable filter (low-pass, high-pass, band-pass or
    notch; 12 dB/oct, or 24 dB/oct with an unresonant stage first) with
    optional tanh drive, a cutoff that glides in octaves (10 ms) and is swept
    by an LFO (six shapes, free or synced to the tempo, a stereo phase
    offset) and by an envelope follower, and a dry/wet mix against the
    undriven input. The LFO phase and the random state run on for good:
    restarting playback does not restart the sweep. Meter: the left
    channel's cutoff at the last frame (Hz).

    Owns no heap memory; nothing allocates. Latency 0. Owned and run by one
    thread at a time.  [audio] */

#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class Filter final : public Processor {
public:
    static constexpr std::size_t param_count = 16;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        type = 0,
        cutoff,
        resonance,
        drive,
        lfo_rate,
        lfo_depth,
        sync,
        note,
        envelope,
        mix,
        output,
        slope,
        lfo_shape,
        lfo_phase,
        env_attack,
        env_release,
    };

    /** Defaults at 48000 Hz and 120 bpm.  [any] */
    Filter();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears the envelope and the filter states; the LFO, the random values
        and the gliding cutoff go on.  [audio] */
    void reset() noexcept override;
    void read_meters(std::span<float> out) const noexcept override;
    void set_tempo(double bpm) noexcept override { tempo_ = bpm; }

    /** One trapezoidal state-variable stage's two integrators. */
    struct Stage {
        float s1 = 0.0f;
        float s2 = 0.0f;
    };

private:
    std::array<float, param_count> params_{};
    std::array<std::array<Stage, 2>, 2> stages_{};
    std::array<float, 2> random_hold_{};
    double tempo_ = 120.0;
    float rate_ = 48000.0f;
    /** In f64: an f32 phase adds up its rounding, and a 0.02 Hz sweep
        would run 7 % off its rate. */
    double phase_ = 0.0;
    float envelope_ = 0.0f;
    float cutoff_meter_ = 2000.0f;
    float cutoff_ = 2000.0f;
    std::uint32_t random_ = 0x2545F491u;
};

} // namespace orvella::dsp
