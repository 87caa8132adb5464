#pragma once
/** Imager: the band-wise stereo width processor ("imager", "Kesto-Wide").

    Each channel is split into low, mid and high bands by two fourth-order
    Linkwitz-Riley crossovers; every band's side signal is scaled by its own
    width, a delayed copy of the mid can be added to the side ("stereoize"),
    and the side is high-passed below `mono_bass` so the lows stay mono.
    Meters: correlation, width (1 − correlation) and 64 goniometer points
    (mid, side), oldest first, one point every rate/3000 frames.

    At widths 100 %, no stereoize, mono bass off and 0 dB the output is the
    input through the crossovers' all-pass (flat magnitude).

    The stereoize ring is allocated by the constructor (48000 Hz) and by
    prepare; nothing else allocates. Latency 0. Owned and run by one thread
    at a time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/delay_line.hpp>
#include <orvella/dsp/imager_crossovers.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class Imager final : public Processor {
public:
    static constexpr std::size_t param_count = 9;
    static constexpr std::size_t goniometer_points = 64;
    static constexpr std::size_t meter_count = 2 + 2 * goniometer_points;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        low_width = 0,
        mid_width,
        high_width,
        low_split,
        high_split,
        mono_bass,
        output,
        stereoize,
        stereoize_time,
    };

    /** Defaults at 48000 Hz, ready to process.  [worker] */
    Imager();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value and redesigns the crossovers (states kept); widths,
        output and stereoize glide there over 15 ms.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears the filters, the correlation sums and the stereoize ring; the
        goniometer keeps its points.  [audio] */
    void reset() noexcept override;
    void read_meters(std::span<float> out) const noexcept override;

private:
    /** One channel's crossover memory: two cascaded sections per filter. */
    struct BandStates {
        std::array<BiquadState, 2> low_pass_1{};
        std::array<BiquadState, 2> high_pass_1{};
        std::array<BiquadState, 2> low_pass_2{};
        std::array<BiquadState, 2> high_pass_2{};
        BiquadState low_all_pass{};
    };
    struct Bands {
        float low, mid, high;
    };

    void redesign() noexcept;
    void jump_to_targets() noexcept;
    Bands split(BandStates& s, float x) const noexcept;

    std::array<float, param_count> params_{};
    ImagerCrossovers crossovers_;
    /** Crossover 2's all-pass: keeps the low band in phase with mid + high. */
    Biquad low_all_pass_;
    std::array<BandStates, 2> bands_{};
    std::array<BiquadState, 2> mono_states_{};
    DelayLine stereoize_ring_;
    std::array<float, 2 * goniometer_points> goniometer_{};
    std::size_t goniometer_index_ = 0;
    std::uint32_t goniometer_counter_ = 0;
    float rate_ = 48000.0f;
    float low_width_ = 1.0f;
    float mid_width_ = 1.0f;
    float high_width_ = 1.0f;
    float gain_ = 1.0f;
    float stereoize_ = 0.0f;
    float sum_lr_ = 0.0f;
    float sum_ll_ = 0.0f;
    float sum_rr_ = 0.0f;
};

} // namespace orvella::dsp
