#pragma once
/** Transient: the transient shaper ("transient", "Kesto-Transient").

    Three envelope followers of different speeds run on a high-passed
    detector (the louder channel): a fast one against a slow one marks the
    start of a sound, a long-release one against the fast one its decay. The
    attack and sustain terms that follow are added in the log domain, gated
    off below -70 dBFS, smoothed over 1 ms and applied to both channels
    alike, with a dry/wet mix, an output gain and a guard (soft clip below
    0.989, or a limiter at 0.989 with a 50 ms release). No threshold.
    Meters: attack gain, sustain gain, gain, input, output (dB).

    Owns no heap memory; nothing allocates. Latency 0. Owned and run by one
    thread at a time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class Transient final : public Processor {
public:
    static constexpr std::size_t param_count = 8;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        attack = 0,
        sustain,
        speed,
        clip,
        output,
        mix,
        sensitivity,
        sc_hpf,
    };

    /** Defaults at 48000 Hz.  [any] */
    Transient();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value; the sidechain high-pass is redesigned at once,
        keeping its states.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    void read_meters(std::span<float> out) const noexcept override;

private:
    void design_sidechain() noexcept;

    std::array<float, param_count> params_{};
    std::array<BiquadState, 2> sidechain_states_{};
    Biquad sidechain_;
    float rate_ = 48000.0f;
    float fast_ = 0.0f;
    float long_ = 0.0f;
    float slow_ = 0.0f;
    float gain_ = 1.0f;
    float limiter_gain_ = 1.0f;
    std::array<float, 5> meters_{ 0.0f, 0.0f, 0.0f, -200.0f, -200.0f };
};

} // namespace orvella::dsp
