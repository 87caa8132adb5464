#pragma once
/** Chorus ("chorus", "Kesto-Chorus"): one, two or three sine-swept short
    delay voices per channel ("1 voice", "2 voices", "Ensemble"), a free or
    synced LFO, a stereo phase offset, feedback through a tone low pass (a
    flanger-like comb when turned up) and a mix that keeps half the dry
    signal at 100 %. No meters, no latency.

    Derived values are computed at the start of each block. Construction and
    prepare allocate (45 ms rings); set_param, set_tempo, process and reset
    never do. Also embedded in the amp rig's pedals. Owned and run by one
    thread at a time.  [audio] */

#include <orvella/dsp/delay_line.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class Chorus final : public Processor {
public:
    static constexpr std::size_t param_count = 10;
    enum Param : std::size_t {
        rate = 0,
        depth,
        delay,
        feedback,
        mix,
        sync,
        note,
        voices,
        stereo,
        tone,
    };

    /** Defaults, 120 bpm, prepared for 48000 Hz.  [ui] [worker] */
    Chorus();

    /** New zeroed rings for the rate; the tone states and the LFO phase
        stay.  [worker] */
    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    void set_tempo(double bpm) noexcept override { tempo_ = bpm; }

    /** A stored parameter value, 0 for an index beyond the list.  [any] */
    float param(std::size_t index) const noexcept {
        return index < param_count ? params_[index] : 0.0f;
    }
    /** The sweep at the current settings, in samples, for the editor and
        tests: the largest distance M, the first voice's base distance w and
        the modulation depth D.  [audio] */
    struct Sweep {
        float max_distance = 0.0f;
        float base = 0.0f;
        float depth = 0.0f;
    };
    Sweep sweep() const noexcept;
    /** The LFO rate in Hz at the current settings and tempo.  [audio] */
    double lfo_hz() const noexcept;
    /** The number of voices, 1..3.  [audio] */
    std::uint32_t voice_count() const noexcept;

private:
    DelayLine left_;
    DelayLine right_;
    std::array<float, param_count> params_{};
    double tempo_ = 120.0;
    float tone_left_ = 0.0f;
    float tone_right_ = 0.0f;
    float sample_rate_ = 48000.0f;
    float phase_ = 0.0f; // cycles
};

} // namespace orvella::dsp
