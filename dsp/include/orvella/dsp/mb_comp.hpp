#pragma once
/** MbComp: the multiband compressor ("mb_comp", "Kesto-MB-Comp"), also a
    stage of the mastering chain, and its crossover network.

    Each channel is split into two, three or four bands by fourth-order
    Linkwitz-Riley crossovers (a Butterworth section run twice), the lower
    bands passed through all-passes with the poles of the later splits, so
    that the bands sum to an all-pass: flat magnitude, only the phase moves.
    Each band has a stereo-linked peak envelope, a soft-knee gain computer
    that compresses above a threshold and lifts quiet material below a second
    one, a band gain and a bypass; the bands are weighted by the mix, summed
    and scaled by the output gain. One band can be soloed, "time" scales
    every attack and release, and a spectrum analyzer follows the output.
    136 meters: the 128 spectrum bands, each band's gain and envelope level.

    Construction allocates (the analyzer); prepare, set_param, process, reset
    and read_meters never do. Latency 0. Owned and run by one thread at a
    time.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/spectrum_analyzer.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

/** The three crossover frequencies (Hz) of the parameters x1, x2, x3 at a
    rate: f1 within [20, 0.225 r], f2 within [1.3 f1, 0.45 r / 1.3], f3
    within [1.3 f2, 0.45 r], each lower limit applied first (a NaN takes the
    lower limit).  [any] */
std::array<double, 3> mb_crossover_frequencies(float x1, float x2, float x3, float rate) noexcept;

/** The split of both channels into up to four bands that sum to an all-pass. */
class CrossoverNetwork {
public:
    static constexpr std::size_t max_bands = 4;

    /** Designs the sections for the three parameters at the rate; the
        states stay.  [audio] */
    void design(float x1, float x2, float x3, float rate) noexcept;

    /** Splits one sample of channel 0 or 1 into `count` (2 to 4) bands,
        lowest first; the bands past the count are 0. Sections a smaller
        count does not run keep their states.  [audio] */
    std::array<double, max_bands> split(std::size_t channel, std::size_t count,
                                        double x) noexcept;

    /** Zeroes every state.  [audio] */
    void clear() noexcept;

private:
    struct Doubled { // one section run twice, each pass with its own state
        BiquadState first, second;
        double step(const Biquad& s, double x) noexcept {
            return s.step(second, s.step(first, x));
        }
    };
    struct ChannelState {
        std::array<Doubled, 3> low;
        std::array<Doubled, 3> high;
        BiquadState low_ap2, low_ap3, mid_ap3;
    };

    std::array<Biquad, 3> low_pass_{};
    std::array<Biquad, 3> high_pass_{};
    std::array<Biquad, 3> all_pass_{}; // the first is never used: nothing lies below it
    std::array<ChannelState, 2> channels_{};
};

class MbComp final : public Processor {
public:
    static constexpr std::size_t param_count = 40;
    static constexpr std::size_t meter_count = SpectrumAnalyzer::band_count + 8;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        count = 0,
        x1,
        x2,
        x3,
        mix,
        output,
        time,
        solo,
        first_band = 8, // each band's parameters, band after band
    };

    /** Defaults at 48000 Hz with the crossovers designed.  [ui] [worker] */
    MbComp();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value; a crossover parameter redesigns the crossovers at
        once, keeping their states.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    void read_meters(std::span<float> out) const noexcept override;

    /** The band count of a "count" value: 2 + its rounded value within 0..2.  [any] */
    static std::size_t band_count(float count) noexcept;

private:
    void design_crossovers() noexcept;

    SpectrumAnalyzer analyzer_;
    std::array<float, param_count> params_{};
    CrossoverNetwork crossovers_;
    std::array<float, CrossoverNetwork::max_bands> envelopes_{};
    std::array<float, CrossoverNetwork::max_bands> gain_db_{};
    std::array<float, CrossoverNetwork::max_bands> level_db_{};
    float rate_ = 48000.0f;
};

} // namespace orvella::dsp
