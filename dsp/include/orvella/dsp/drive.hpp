#pragma once
/** Drive: the saturation processor ("drive", "Kesto-Drive"): overdrive,
    distortion, fuzz, tube, tape, transformer and rectifier curves at four
    times the rate.

    Around the curve sit eight sections (DriveFilters): low cut, a focus bell
    boosted before the curve and cut after it, the mode's pre- and
    de-emphasis shelves, then, after a DC blocker, tone, bass and middle. A
    bias makes the curve asymmetric without a DC step; the output is
    normalised by the curve's gain at half scale, with an optional automatic
    gain against the dry level. The dry path and the wet path are both 24
    samples late (the reported latency). Meters: the input and output
    spectra, 128 bands each.

    The analyzers are allocated at construction; nothing else allocates.
    set_param redesigns on the calling thread without allocating. Owned and
    run by one thread at a time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/oversampler.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/spectrum_analyzer.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

/** The drive's eight sections: low cut, focus boost, pre-emphasis,
    de-emphasis, focus cut, tone, bass, middle. Unused ones are identities. */
struct DriveFilters {
    std::array<Biquad, 8> sections{};
};

/** The sections for the 13 drive parameters at `rate_hz`.  [any] */
DriveFilters drive_voicing(float rate_hz, std::span<const float> params) noexcept;

/** The summed magnitude in dB of three of the sections at `freq_hz`
    (indices below 8).  [any] */
double drive_response_db(double freq_hz, const DriveFilters& filters, double rate_hz,
                         std::array<std::size_t, 3> sections) noexcept;

/** The waveshaping curve of `mode` (0..6, others as listed) with `bias_percent`,
    zero at zero input whatever the bias.  [any] */
float drive_shape(std::uint32_t mode, float bias_percent, float v) noexcept;

class Drive final : public Processor {
public:
    static constexpr std::size_t param_count = 13;
    static constexpr std::uint32_t latency_samples = 24;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        mode = 0,
        drive,
        tone,
        level,
        mix,
        low_cut,
        bias,
        bass,
        mid,
        auto_gain,
        focus,
        focus_freq,
        mid_freq,
    };

    /** Defaults at 48000 Hz, display on.  [worker] */
    Drive();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value and redesigns the sections (states kept).  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears every signal memory, the sections' and the DC blocker's too,
        so that a non-finite sample does not silence the drive for good; the
        automatic gain keeps its factor.  [audio] */
    void reset() noexcept override;
    std::uint32_t latency() const noexcept override { return latency_samples; }
    void read_meters(std::span<float> out) const noexcept override;
    void set_display(bool on) noexcept override { display_ = on; }

    const DriveFilters& filters() const noexcept { return filters_; }
    float input_gain() const noexcept { return input_gain_; }
    float input_gain_target() const noexcept;
    /** The automatic gain factor in force (1 while it is off).  [any] */
    float auto_gain_factor() const noexcept { return auto_gain_; }

private:
    void clear_signal() noexcept;

    struct Channel {
        std::array<BiquadState, 8> states{};
        std::array<float, 64> dry{};
        float dc_in = 0.0f;
        float dc_out = 0.0f;
        float wet_previous = 0.0f;
    };

    std::array<float, param_count> params_{};
    std::array<Oversampler, 2> oversamplers_{};
    SpectrumAnalyzer input_spectrum_;
    SpectrumAnalyzer output_spectrum_;
    std::array<Channel, 2> channels_{};
    DriveFilters filters_;
    std::uint32_t dry_index_ = 0;
    float dry_power_ = 0.0f;
    float wet_power_ = 0.0f;
    float rate_ = 48000.0f;
    float input_gain_ = 1.1481537f;
    float level_gain_ = 1.0f;
    float mix_ = 1.0f;
    float auto_gain_ = 1.0f;
    bool display_ = true;
};

} // namespace orvella::dsp
