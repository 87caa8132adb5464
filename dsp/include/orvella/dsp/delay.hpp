#pragma once
/** Delay ("delay", "Kesto-Delay"): stereo echoes in three models. Digital
    crossfades between the old and new time when the time changes; Tape and
    Analog glide (the echoes bend in pitch), wobble with wow and flutter,
    darken and saturate. Free time or a note value of the song, feedback
    through a band-limiting filter, ping-pong, a right-channel offset,
    ducking by the dry signal, freeze, input and echo meters and a spectrum
    of the echoes.

    Every derived value is computed at the start of each block from the
    stored parameters. Construction and prepare allocate (8 s lines);
    set_param, set_tempo, process, reset and read_meters never do. Also
    embedded in the amp rig's pedals. Owned and run by one thread at a time.
    [audio] */

#include <orvella/dsp/delay_line.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/spectrum_analyzer.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace orvella::dsp {

class Delay final : public Processor {
public:
    static constexpr std::size_t param_count = 14;
    static constexpr std::size_t meter_count = 2 + SpectrumAnalyzer::band_count;
    enum Param : std::size_t {
        time = 0,
        feedback,
        pingpong,
        low_cut,
        high_cut,
        mix,
        sync,
        note,
        model,
        wow,
        drive,
        offset,
        duck,
        freeze,
    };
    enum class Model : std::uint32_t { digital = 0, tape, analog };

    /** Default parameters at 48000 Hz and 120 bpm.  [ui] [worker] */
    Delay();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    /** Input and echo level (dB), then the 128 bands of the echoes.  [audio] */
    void read_meters(std::span<float> out) const noexcept override;
    void set_display(bool on) noexcept override { display_ = on; }
    void set_tempo(double bpm) noexcept override { tempo_ = bpm; }

    /** Reallocates both lines for the stored rate and jumps to the current
        delay time without a crossfade.  [worker] */
    void resize();

    float param(std::size_t index) const noexcept {
        return index < param_count ? params_[index] : 0.0f;
    }
    /** The delay time in seconds at the current settings and tempo.  [audio] */
    double delay_seconds() const noexcept;
    /** Slots per line.  [any] */
    std::size_t line_slots() const noexcept { return left_.size(); }

private:
    Model current_model() const noexcept;
    float current_distance() const noexcept;
    void clear_state() noexcept;

    DelayLine left_;
    DelayLine right_;
    std::unique_ptr<SpectrumAnalyzer> analyzer_;
    std::array<float, param_count> params_{};
    double tempo_ = 120.0;
    float wow_phase_ = 0.0f;
    float flutter_phase_ = 1.3f;
    std::array<float, 2> tone_{};
    std::array<float, 2> high_cut_state_{};
    std::array<float, 2> low_cut_state_{};
    float meter_input_ = 0.0f;
    float meter_echoes_ = 0.0f;
    float sample_rate_ = 48000.0f;
    float start_ = 1.0f;     // A: the distance a crossfade leaves
    float target_ = 1.0f;    // B: the distance it reaches
    float crossfade_ = 1.0f; // X: 1 when none runs
    float duck_env_ = 0.0f;
    float glide_ = 1.0f; // S: the tape and analog distance
    float smooth_coef_ = 0.0f;
    float meter_decay_ = 0.0f;
    bool display_ = true;
};

} // namespace orvella::dsp
