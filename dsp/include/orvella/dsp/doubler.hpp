#pragma once
/** Doubler: double tracking ("doubler", "Kesto-Doubler"), also a stage of
    the vocal chain.

    Two or four copies of the mono sum, each delayed, slightly detuned by its
    own PitchCore, drifting slowly in time and pitch, high-passed and panned
    by "width", added to the unchanged dry signal. The copies are meant to
    lag, so the latency is 0. The drift generator runs on across resets: two
    resets never give the same drift.

    Construction and prepare allocate every line; set_param, process and
    reset never do. No meters. Owned and run by one thread at a time.  [audio] */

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

class Doubler final : public Processor {
public:
    static constexpr std::size_t param_count = 8;
    static constexpr std::size_t max_voices = 4;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        voices = 0,
        detune,
        delay,
        width,
        drift,
        low_cut,
        mix,
        output,
    };

    /** Defaults, prepared for 48000 Hz.  [ui] [worker] */
    Doubler();
    ~Doubler() override;

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value; "low_cut" redesigns the high-pass at once.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears the voices' lines, filters and drift smoothing, and makes each
        voice draw a new drift target at the next frame.  [audio] */
    void reset() noexcept override;

    /** A voice's current drift target in [-1, 1) and its smoothed drift.  [any] */
    float drift_target(std::size_t voice) const noexcept;
    float smoothed_drift(std::size_t voice) const noexcept;

private:
    struct Voice {
        PitchCore core;
        BiquadState filter;
        std::uint64_t hold = 0;
        float target = 0.0f;
        float drift = 0.0f;
    };

    void design_low_cut() noexcept;

    std::array<Voice, max_voices> voices_;
    std::unique_ptr<detail::SampleRing[]> rings_;
    std::array<float, param_count> params_{};
    Biquad low_cut_;
    float rate_ = 48000.0f;
    std::uint32_t random_ = 0x13579BDFu;
};

} // namespace orvella::dsp
