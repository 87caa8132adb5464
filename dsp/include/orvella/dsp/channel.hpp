#pragma once
/** Channel: the channel strip ("channel", "Kesto-Channel").

    Five sections as on a console channel, each with its own switch: high-
    and low-pass filters, a gate, a compressor, a four-band EQ and a drive,
    run in any of the 120 orders the "order" parameter names, then an
    optional automatic gain that keeps the output power equal to the input
    power, and the output gain. A console character shapes the EQ's Q values
    and the drive. Meters: gate gain, gain reduction, input and output peaks
    and, on the inserted strip, two spectra.

    The mixer draws strip curves from plain strips made with the default
    constructor (no analyzers); the factory makes strips with_analyzers.
    Construction and prepare allocate; set_param, process, reset and
    read_meters never do. Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/compressor.hpp>
#include <orvella/dsp/gate.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/spectrum_analyzer.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace orvella::dsp {

/** The strip's sections, as the order lists them. */
enum class StripSection : std::uint8_t { filters = 0, gate = 1, compressor = 2, eq = 3, drive = 4 };

/** The five sections in processing order for an "order" value: its rounded
    value (0..119) read as a permutation number, the first choice from five
    by k / 24, then from four by (k mod 24) / 6, and so on.  [any] */
std::array<StripSection, 5> strip_order_from_index(float value) noexcept;

class Channel final : public Processor {
public:
    static constexpr std::size_t param_count = 36;
    static constexpr std::size_t meter_count = 260;

    /** A strip at its defaults and 48000 Hz, without analyzers: what the
        mixer makes to draw a curve.  [ui] [worker] */
    Channel();
    /** The inserted strip: a default strip with an input and an output
        spectrum analyzer.  [ui] [worker] */
    static std::unique_ptr<Channel> with_analyzers();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    /** 24 samples while the compressor section is on with a character other
        than Clean, plus any look-ahead of the sections in use.  [audio] */
    std::uint32_t latency() const noexcept override;
    void read_meters(std::span<float> out) const noexcept override;
    void set_display(bool on) noexcept override;

    /** The filter and EQ curve in dB at `freq_hz`: the EQ when its section
        is on, the filters when theirs is; dynamics, drive and output are no
        part of it.  [any] */
    double response_db(double freq_hz) const noexcept;

    std::span<const Biquad> filter_sections() const noexcept {
        return std::span(filters_).first(filter_count_);
    }
    const std::array<Biquad, 4>& eq_sections() const noexcept { return eq_; }
    const std::array<StripSection, 5>& order() const noexcept { return order_; }
    const Gate& gate() const noexcept { return gate_; }
    const Compressor& compressor() const noexcept { return compressor_; }
    float auto_gain_factor() const noexcept { return auto_factor_; }

private:
    struct PeakMeter {
        float running = 0.0f;
        float last = 0.0f;
        std::uint32_t counter = 0;
        std::uint32_t window = 1920;
        void push(float v) noexcept {
            running = std::max(running, v);
            if (++counter >= window) {
                last = running;
                running = 0.0f;
                counter = 0;
            }
        }
        void clear() noexcept {
            running = last = 0.0f;
            counter = 0;
        }
        float db() const noexcept;
    };
    struct Analyzers {
        SpectrumAnalyzer output;
        SpectrumAnalyzer input;
    };

    void update_eq() noexcept;
    void update_dynamics(std::size_t index) noexcept;
    void sync_dynamics() noexcept;
    void run_drive(std::span<float> left, std::span<float> right) const noexcept;
    void run_auto_gain(std::span<float> left, std::span<float> right, double input_power) noexcept;

    std::array<Biquad, 4> filters_{};
    std::size_t filter_count_ = 0;
    Gate gate_;
    Compressor compressor_;
    std::array<float, param_count> params_{};
    double rate_ = 48000.0;
    std::array<BiquadState, 4> filter_left_{}, filter_right_{};
    std::array<Biquad, 4> eq_{};
    std::array<BiquadState, 4> eq_left_{}, eq_right_{};
    PeakMeter input_peak_, output_peak_;
    std::array<StripSection, 5> order_{ StripSection::filters, StripSection::gate,
                                        StripSection::compressor, StripSection::eq,
                                        StripSection::drive };
    std::unique_ptr<Analyzers> analyzers_;
    double input_power_ = 0.0;
    double output_power_ = 0.0;
    float auto_factor_ = 1.0f;
    float gate_meter_db_ = 0.0f;
    float reduction_meter_db_ = 0.0f;
    bool display_ = false;
};

} // namespace orvella::dsp
