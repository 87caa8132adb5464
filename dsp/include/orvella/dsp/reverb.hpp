#pragma once
/** Reverb ("reverb", "Kesto-Verb"): six spaces on three engines. Room, Hall
    and Space run the sixteen-line network at three sizes, Plate the plate
    tank, Spring the spring loops, Shimmer the network in its largest size
    with an octave-up return fed back into it. Around the engine: the colour
    stage, pre-delay free or in note values of the song, freeze, ducking by
    the dry signal, input and tail meters and two spectra (input and wet).

    Changing the space clears the engine that takes over, so no stale tail of
    another algorithm is heard; Room, Hall and Space share one engine and
    keep its tail between them.

    Construction and prepare allocate; set_param, set_tempo, process, reset
    and read_meters never do. Blocks longer than the prepared size run in
    chunks of it. Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/reverb_engines.hpp>
#include <orvella/dsp/spectrum_analyzer.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvella::dsp {

class Reverb final : public Processor {
public:
    static constexpr std::size_t param_count = 22;
    static constexpr std::size_t meter_count = 2 + 2 * SpectrumAnalyzer::band_count;
    enum Param : std::size_t {
        type = 0,
        decay,
        predelay,
        low_cut,
        high_cut,
        width,
        mix,
        duck,
        size,
        early,
        treble,
        bass,
        diffusion,
        modulation,
        freeze,
        shimmer,
        predelay_sync,
        predelay_note,
        mod_rate,
        crossover,
        duck_release,
        color,
    };
    enum class Space : std::uint32_t { room = 0, hall, space, plate, spring, shimmer };

    /** Default parameters at 48000 Hz and 120 bpm, chunks of 1024 frames.
        [ui] [worker] */
    Reverb();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    /** Input and tail level (dB), the 128 input bands, the 128 wet bands.  [audio] */
    void read_meters(std::span<float> out) const noexcept override;
    void set_display(bool on) noexcept override { display_ = on; }
    void set_tempo(double bpm) noexcept override;

    float param(std::size_t index) const noexcept {
        return index < param_count ? params_[index] : 0.0f;
    }
    /** The engines as the processor configured them, for the editor and
        tests.  [audio] */
    const FdnReverb& hall_engine() const noexcept { return hall_; }
    const ReverbEngine& plate_engine() const noexcept { return plate_; }
    const SpringReverb& spring_engine() const noexcept { return spring_; }
    const ReverbColor& color_stage() const noexcept { return color_; }
    /** The pre-delay in ms that the engines receive.  [audio] */
    float predelay_ms() const noexcept;

private:
    Space space() const noexcept;
    void apply(std::size_t index) noexcept;
    void apply_predelay() noexcept;
    void apply_diffusion() noexcept;
    void apply_modulation() noexcept;
    void update_rate(float rate_hz);
    void clear_shimmer() noexcept;
    void run_shimmer(std::span<float> left, std::span<float> right) noexcept;

    FdnReverb hall_;
    ReverbEngine plate_;
    SpringReverb spring_;
    std::vector<float> shimmer_ring_;
    std::uint32_t shimmer_position_ = 0;
    float shimmer_phase_ = 0.0f;
    float shimmer_window_ = 2400.0f;
    std::vector<float> scratch_left_;
    std::vector<float> scratch_right_;
    std::unique_ptr<std::array<SpectrumAnalyzer, 2>> analyzers_;
    std::array<float, param_count> params_{};
    double tempo_ = 120.0;
    ReverbColor color_;
    float meter_input_ = 0.0f;
    float meter_tail_ = 0.0f;
    float meter_input_decay_ = 0.0f;
    float meter_tail_decay_ = 0.0f;
    float sample_rate_ = 48000.0f;
    float duck_env_ = 0.0f;
    float duck_attack_ = 0.0f;
    float duck_release_coef_ = 1.0f;
    bool display_ = true;
};

} // namespace orvella::dsp
