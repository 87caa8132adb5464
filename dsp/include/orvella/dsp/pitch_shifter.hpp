#pragma once
/** PitchShifter: the two-voice pitch shifter ("pitch", "Kesto-Pitch").

    Voices A and B each shift both channels with their own PitchCore pair
    (semitones, cents, level, pan); their sum passes a tone low-pass and a
    delay of up to one second whose output is fed back into the voices, and
    is mixed with the dry signal, delayed to line up with the voices. Both
    voices always run, so raising a silent voice's level brings no restart.

    Construction and prepare allocate every line; set_param, process, reset
    and latency never do. No meters. Owned and run by one thread at a
    time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/pitch_core.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace orvella::dsp {

namespace detail {
class SampleRing;
}

class PitchShifter final : public Processor {
public:
    static constexpr std::size_t param_count = 14;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        a_semis = 0,
        a_cents,
        a_level,
        a_pan,
        b_semis,
        b_cents,
        b_level,
        b_pan,
        window,
        delay,
        feedback,
        tone,
        mix,
        output,
    };

    /** Defaults, prepared for 48000 Hz.  [ui] [worker] */
    PitchShifter();
    ~PitchShifter() override;

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value; "tone" redesigns its filter at once, keeping the
        filter's states.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    /** round(W/2 + 4 + min(W/2, 768)/2) with W the window in samples.  [audio] */
    std::uint32_t latency() const noexcept override;

private:
    void design_tone() noexcept;

    // Voice A left, voice A right, voice B left, voice B right.
    std::array<PitchCore, 4> cores_;
    std::unique_ptr<detail::SampleRing[]> wet_;
    std::unique_ptr<detail::SampleRing[]> dry_;
    std::array<float, param_count> params_{};
    std::array<float, 2> feedback_{};
    Biquad tone_;
    std::array<BiquadState, 2> tone_states_{};
    float rate_ = 48000.0f;
};

} // namespace orvella::dsp
