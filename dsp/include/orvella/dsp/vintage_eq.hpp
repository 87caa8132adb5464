#pragma once
/** VintageEq: the tube program equalizer ("vintage_eq", "Kesto-Tube EQ").

    A passive program equalizer with a make-up tube stage: a low shelf boost
    and a low shelf cut on one frequency choice (usable together), a high
    peak boost with a bandwidth control, a high shelf cut on its own choice,
    warmth (soft saturation at four times the rate), a DC blocker and an
    output gain. Knobs run 0 to 10. Choices jump; the other settings glide
    with a 25 ms time constant, updated every 32 frames, and the sections
    are redesigned only while something glides. Latency 24 samples (the
    oversampling filters), warmth or not.

    Owns no heap memory; nothing allocates. Owned and run by one thread at
    a time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/oversampler.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class VintageEq final : public Processor {
public:
    static constexpr std::size_t param_count = 10;
    static constexpr std::size_t sub_block = 32;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        low_freq = 0,
        low_boost,
        low_cut,
        high_freq,
        high_boost,
        bandwidth,
        cut_freq,
        high_cut,
        warmth,
        output,
    };

    /** Defaults at 48000 Hz.  [any] */
    VintageEq();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the target; the glide starts with the next block.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears the sections, the oversampling histories and the DC blockers.  [audio] */
    void reset() noexcept override;
    std::uint32_t latency() const noexcept override;

    /** The value a setting has reached in its glide.  [audio] */
    float current(std::size_t index) const noexcept {
        return index < param_count ? current_[index] : 0.0f;
    }

    /** The four sections (low boost, low cut, high boost, high cut) for
        `params`; those from `count` on take their defaults.  [any] */
    static std::array<Biquad, 4> update(std::span<const float> params, std::size_t count,
                                        double rate_hz) noexcept;

    /** The curve of the four sections in dB at `freq_hz`; warmth and output
        are not part of it.  [any] */
    static float response_db(std::span<const float> params, std::size_t count, float rate_hz,
                             float freq_hz) noexcept;

private:
    std::array<float, param_count> target_{};
    std::array<float, param_count> current_{};
    bool settled_ = true;
    float rate_ = 48000.0f;
    std::array<Biquad, 4> sections_{};
    std::array<std::array<BiquadState, 4>, 2> states_{};
    std::array<Oversampler, 2> oversamplers_{};
    std::array<float, 2> dc_in_{};
    std::array<float, 2> dc_out_{};
};

} // namespace orvella::dsp
