#pragma once
/** Phaser ("phaser", "Kesto-Phaser"): 4, 6, 8 or 12 first-order all-pass
    stages per channel whose corner sweeps exponentially between a low and a
    high frequency on a raised-cosine LFO, feedback around the chain, a
    stereo phase offset, a free or synced LFO and a mix. No buffers, meters
    or latency; nothing here ever allocates. Also embedded in the amp rig's
    pedals. Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::dsp {

class Phaser final : public Processor {
public:
    static constexpr std::size_t param_count = 10;
    static constexpr std::size_t max_stages = 12;
    enum Param : std::size_t {
        rate = 0,
        depth,
        low,
        high,
        feedback,
        stages,
        stereo,
        mix,
        sync,
        note,
    };

    /** Defaults, 120 bpm, 48000 Hz, states cleared.  [any] */
    Phaser();

    /** Stores the rate and clears the sections; the LFO phase stays.  [audio] */
    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears the sections and the feedback; the LFO phase stays.  [audio] */
    void reset() noexcept override;
    void set_tempo(double bpm) noexcept override { tempo_ = bpm; }

    /** A stored parameter value, 0 for an index beyond the list.  [any] */
    float param(std::size_t index) const noexcept {
        return index < param_count ? params_[index] : 0.0f;
    }
    /** The number of stages in use, 4..12.  [audio] */
    std::size_t stage_count() const noexcept;

private:
    struct Section {
        float x1 = 0.0f;
        float y1 = 0.0f;
    };
    std::array<Section, max_stages> left_{};
    std::array<Section, max_stages> right_{};
    std::array<float, param_count> params_{};
    double tempo_ = 120.0;
    float feedback_left_ = 0.0f;
    float feedback_right_ = 0.0f;
    float sample_rate_ = 48000.0f;
    float phase_ = 0.0f; // cycles
};

} // namespace orvella::dsp
