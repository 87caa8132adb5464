#pragma once
/** Deesser: the de-esser ("deesser", "Kesto-DeEss"), also a stage of the
    vocal chain.

    The mid signal (L + R)/2 runs through a detection high-pass or band-pass;
    its envelope above the threshold (optionally relative to the full-band
    level) becomes a reduction of 0.75 dB per dB, at most "range", smoothed
    over 0.3 ms. "Split" reduces only the band above a fourth-order crossover
    at 0.7 x the detection frequency, "Wide" the whole signal. An optional
    look-ahead delays the audio, never the detector. "Trigger" plays the
    detection signal, "Delta" what is removed. Meters: gain reduction and
    sibilance (dB).

    Construction builds no look-ahead lines, so until prepare the look-ahead
    is 0; prepare allocates them. set_param, process, reset, latency and
    read_meters never allocate. Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

class Deesser final : public Processor {
public:
    static constexpr std::size_t param_count = 10;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        frequency = 0,
        threshold,
        range,
        mode,
        listen,
        detector,
        relative,
        attack,
        release,
        lookahead,
    };

    /** Defaults at 48000 Hz with the filters designed.  [ui] [worker] */
    Deesser();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value and redesigns the filters, keeping their states.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears filters, envelopes, the reduction and the look-ahead lines.  [audio] */
    void reset() noexcept override;
    /** round(clamp(lookahead, 0, 15 ms) x rate).  [audio] */
    std::uint32_t latency() const noexcept override;
    /** Deepest gain (dB) and highest detector level (dB) of the last block.  [audio] */
    void read_meters(std::span<float> out) const noexcept override;

    /** The detection filter of a parameter list: a Q 1.2 high-pass at the
        first value (6500 Hz for an empty list), or with six values or more
        and the sixth at 0.5 or above a Q 1.4 band-pass with unity gain at
        that frequency; the frequency held within [1, 0.49 rate]. For the
        editor's curve too.  [any] */
    static Biquad detector_filter(std::span<const float> params, double rate_hz) noexcept;

    /** The split crossover's low-pass and high-pass at 0.7 x frequency.  [any] */
    const Biquad& split_low_pass() const noexcept { return split_low_; }
    const Biquad& split_high_pass() const noexcept { return split_high_; }
    /** The detection filter as the parameters and the rate last designed it.  [any] */
    const Biquad& detection_biquad() const noexcept { return detector_; }

private:
    void update() noexcept;

    std::vector<float> line_left_;
    std::vector<float> line_right_;
    std::array<float, param_count> params_{};
    Biquad detector_;
    Biquad split_low_;
    Biquad split_high_;
    BiquadState detector_state_;
    // Per channel: low-pass twice, then high-pass twice.
    std::array<std::array<BiquadState, 4>, 2> split_states_{};
    float gain_reduction_db_ = 0.0f;
    float sibilance_db_ = -120.0f;
    std::uint64_t write_ = 0;
    float rate_ = 48000.0f;
    float detector_envelope_ = 0.0f;
    float full_envelope_ = 0.0f;
    float gain_db_ = 0.0f;
};

} // namespace orvella::dsp
