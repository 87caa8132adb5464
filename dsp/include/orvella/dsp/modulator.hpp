#pragma once
/** Modulator ("modulator", "Kesto-Mod"): one LFO with six shapes, free or in
    note values of its own list ("1/32" .. "4 bars"), drives one of five
    modes: tremolo, equal-power auto-pan, a 4-, 8- or 16-step cutter with a
    gate length, vibrato (a swept short delay) and ring modulation by a sine
    carrier. Gain changes are smoothed; mix and output gain follow. Meters:
    the gain (or pan position), the step and the LFO phase.

    The LFO runs free: it is not aligned to the song position. Derived values
    are computed at the start of each block. Construction and prepare
    allocate (6 ms vibrato rings); set_param, set_tempo, process, reset and
    read_meters never do. Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/delay_line.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class Modulator final : public Processor {
public:
    static constexpr std::size_t param_count = 29;
    static constexpr std::size_t meter_count = 3;
    enum Param : std::size_t {
        mode = 0,
        sync,
        note,
        rate,
        depth,
        shape,
        phase,
        smooth,
        steps,
        gate,
        freq,
        mix,
        output,
        step_1, // s1 .. s16 follow
    };
    enum class Mode : std::uint32_t { tremolo = 0, auto_pan, cutter, vibrato, ring };
    enum class Shape : std::uint32_t { sine = 0, triangle, saw_up, saw_down, square, random };

    /** Defaults, 120 bpm, sized for 48000 Hz.  [ui] [worker] */
    Modulator();

    /** Stores the rate, reallocates the rings, then resets.  [worker] */
    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Phase, step and carrier to 0, rings cleared, smoothed state (1, 1),
        or (0, 0) in auto-pan; the random generator and meters stay.  [audio] */
    void reset() noexcept override;
    /** Gain, step, phase.  [audio] */
    void read_meters(std::span<float> out) const noexcept override;
    void set_tempo(double bpm) noexcept override { tempo_ = bpm; }

    /** Reallocates both vibrato rings for the stored rate.  [worker] */
    void resize();

    /** The LFO cycle in seconds at the current settings and tempo.  [audio] */
    double cycle_seconds() const noexcept;
    std::size_t ring_slots() const noexcept { return left_.size(); }

private:
    Mode current_mode() const noexcept;
    void draw_random() noexcept;

    DelayLine left_;
    DelayLine right_;
    double tempo_ = 120.0;
    std::array<float, 2> random_{};
    std::array<float, 2> smoothed_{ 1.0f, 1.0f };
    float sample_rate_ = 48000.0f;
    std::array<float, param_count> params_{};
    float phase_ = 0.0f;
    std::uint32_t step_ = 0;
    std::uint32_t random_state_ = 0x9E3779B9u;
    float carrier_phase_ = 0.0f;
    std::array<float, meter_count> meters_{ 1.0f, 0.0f, 0.0f };
};

} // namespace orvella::dsp
