#pragma once
/** Eq: the sixteen-band equalizer processor ("eq", "Kesto-EQ").

    Sixteen bands run one after the other on a stereo signal, each on both
    channels, one channel, the mid or the side, in double precision per
    sample. A bell or shelf can be dynamic: its detector filter and envelope
    follower move its gain by up to a set range above a threshold. One band
    can be soloed, replacing the whole equalizer by that band's detector
    filter. Parameters are smoothed, bands decoded and redesigned once per
    32-frame chunk, and only while something moves. Two spectrum analyzers
    (input and output) feed the editor. No latency.

    Construction and prepare allocate nothing beyond the analyzers made at
    construction; set_param, process, reset and read_meters never allocate.
    Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/eq_bands.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/spectrum_analyzer.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace orvella::dsp {

class Eq final : public Processor {
public:
    static constexpr std::size_t chunk_frames = 32;
    static constexpr std::size_t meter_count = 272;

    /** Every parameter at its default (no band in use), 48000 Hz, display
        on, nothing designed until the first prepare or block.  [ui] [worker] */
    Eq();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    /** Output spectrum (128), the sixteen dynamic gains, input spectrum
        (128), each group cut to what fits.  [audio] */
    void read_meters(std::span<float> out) const noexcept override;
    void set_display(bool on) noexcept override { display_ = on; }

    /** Turns changed (smoothed) parameters into band states: decodes every
        band, clears the state of a band that came into use or moved to
        another placement, marks changed bands for redesign, and sets the
        output gain and the solo filter.  [audio] */
    void refresh_bands() noexcept;

    /** The dynamic gain of band 0..15 in dB.  [any] */
    float dynamic_gain_db(std::size_t band) const noexcept { return bands_.at(band).dyn_gain_db; }
    bool solo_active() const noexcept { return solo_.has_value(); }
    float output_gain() const noexcept { return output_gain_; }

private:
    struct BandState {
        std::optional<EqBand> band; // absent: out of use or bypassed
        EqSections sections;
        std::uint32_t redesign_mark = 0; // 0: design the sections again
        float designed_gain_db = 0.0f;
        std::array<BiquadState, 4> left{};
        std::array<BiquadState, 4> right{};
        Biquad detector;
        BiquadState detector_state;
        float envelope = 0.0f;
        float dyn_gain_db = 0.0f;

        void clear_signal() noexcept {
            left = {};
            right = {};
            detector_state = {};
            envelope = 0.0f;
        }
    };

    void smooth(std::size_t frames) noexcept;
    void run_band_controls(BandState& b, std::span<const float> left,
                           std::span<const float> right) noexcept;
    void filter_chunk(std::span<float> left, std::span<float> right) noexcept;
    void filter_stereo_chunk(std::span<float> left, std::span<float> right,
                             std::span<BandState* const> active) noexcept;

    std::optional<Biquad> solo_;
    std::array<BiquadState, 2> solo_state_{};
    SpectrumAnalyzer output_spectrum_;
    SpectrumAnalyzer input_spectrum_;
    std::array<BandState, k_eq_bands> bands_{};
    float rate_ = 48000.0f;
    std::array<float, k_eq_param_count> target_{};
    std::array<float, k_eq_param_count> smoothed_{};
    float output_gain_ = 1.0f;
    bool settled_ = false;
    bool display_ = true;
};

} // namespace orvella::dsp
