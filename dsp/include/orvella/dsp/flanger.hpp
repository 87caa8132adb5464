#pragma once
/** Flanger ("flanger", "Kesto-Flanger"): a triangle-swept short delay per
    channel with positive or negative feedback, a stereo phase offset, a
    free or synced sweep and a through-zero mode in which the dry path is
    delayed by 5 ms so that the swept path can pass it. Mix and output gain;
    no meters. In through-zero mode it reports the dry path's delay as
    latency.

    Derived values are computed at the start of each block. Construction and
    prepare allocate (20 ms and 5 ms rings); set_param, set_tempo, process,
    reset and latency never do. Also embedded in the amp rig's pedals. Owned
    and run by one thread at a time.  [audio] */

#include <orvella/dsp/delay_line.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class Flanger final : public Processor {
public:
    static constexpr std::size_t param_count = 10;
    enum Param : std::size_t {
        rate = 0,
        depth,
        delay,
        feedback,
        stereo,
        mix,
        output,
        sync,
        note,
        through_zero,
    };

    /** Defaults, 120 bpm, sized for 48000 Hz.  [ui] [worker] */
    Flanger();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears the rings; positions and the LFO phase stay.  [audio] */
    void reset() noexcept override;
    /** round(0.005 × rate) in through-zero mode, else 0.  [audio] */
    std::uint32_t latency() const noexcept override;
    void set_tempo(double bpm) noexcept override { tempo_ = bpm; }

    /** A stored parameter value, 0 for an index beyond the list.  [any] */
    float param(std::size_t index) const noexcept {
        return index < param_count ? params_[index] : 0.0f;
    }
    /** Reallocates the four rings for the stored rate.  [worker] */
    void resize();
    void set_rate(float rate_hz) noexcept { sample_rate_ = rate_hz; }

    /** The swept distance range in samples at the current settings.  [audio] */
    struct Sweep {
        float lowest = 0.0f;
        float highest = 0.0f;
    };
    Sweep sweep() const noexcept;

private:
    DelayLine main_left_;
    DelayLine main_right_;
    DelayLine reference_left_;
    DelayLine reference_right_;
    std::array<float, param_count> params_{};
    double tempo_ = 120.0;
    float sample_rate_ = 48000.0f;
    float phase_ = 0.0f; // cycles
};

} // namespace orvella::dsp
