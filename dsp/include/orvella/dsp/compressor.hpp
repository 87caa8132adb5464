#pragma once
/** Compressor: the stereo feed-forward compressor ("compressor", "Kesto-Comp")
    and the compressor section of the channel strip.

    Four characters: Clean, Bus, Opto and FET. A detector (the input or an
    external sidechain, through a sidechain high-pass) follows a sliding 10 ms
    peak per channel with a stereo link; a soft-knee gain computer shaped by
    the character, a two-speed envelope with hold, range and automatic
    release, look-ahead, manual and automatic make-up, four-times oversampled
    saturation for Bus, Opto and FET, a dry/wet mix and a sidechain listen
    switch. Meters: gain reduction, input peak, output peak.

    Construction and prepare allocate (delay lines, peak windows); set_param,
    process, reset and read_meters never do. Owned and run by one thread at a
    time.  [audio] */

#include <orvella/dsp/oversampler.hpp>
#include <orvella/dsp/processor.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

/** A detector signal from another track: slices of any length; samples past
    a slice's end read 0. */
struct SidechainInput {
    std::span<const float> left;
    std::span<const float> right;
};

/** The settings that shape the static curve. */
struct CompressorCurveSettings {
    float threshold_db = -18.0f;
    float ratio = 4.0f;
    float knee_db = 6.0f;
};

/** The gain change in dB (0 or negative) of a level for the editors' curve:
    the character's gain computer (0 Clean, 1 Bus, 2 Opto, anything else
    FET) limited to -range; a NaN range does not limit.  [any] */
float compressor_curve(std::uint32_t character, const CompressorCurveSettings& settings,
                       float level_db, float range_db) noexcept;

/** The character index of a "type" value: rounded half away from zero,
    negatives and NaN 0 (Clean), 3 and above FET.  [any] */
std::uint32_t compressor_character(float type) noexcept;

class Compressor final : public Processor {
public:
    static constexpr std::size_t param_count = 17;

    /** Default parameters at 48000 Hz, with look-ahead lines already sized
        for that rate so that a block before prepare stays in bounds.  [ui] [worker] */
    Compressor();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value and updates what depends on it; a change of
        character clears the signal state.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void process_sidechain(std::span<float> left, std::span<float> right,
                           std::span<const float> side_left,
                           std::span<const float> side_right) noexcept override;
    /** Works one channel while both channels' states are the same (since
        construction or the last reset, every block came through here);
        the second channel's state catches up at the next stereo block.  [audio] */
    bool process_mono(std::span<float> mono) noexcept override;
    void reset() noexcept override;
    /** Look-ahead, plus 24 samples of oversampling for every character but
        Clean.  [audio] */
    std::uint32_t latency() const noexcept override;
    /** Gain reduction, input peak, output peak (dB) of the last block.  [audio] */
    void read_meters(std::span<float> out) const noexcept override;

    /** For the channel strip, which writes values and then calls update
        itself: stores a parameter without updating.  [audio] */
    void store_param(std::size_t index, float value) noexcept {
        if (index < param_count) {
            params_[index] = value;
        }
    }
    float param(std::size_t index) const noexcept {
        return index < param_count ? params_[index] : 0.0f;
    }
    /** Recomputes coefficients, hold, sidechain filter and look-ahead length
        from the parameters and the rate.  [audio] */
    void update() noexcept;
    /** Compresses min(left, right) frames in place, the detector fed by the
        sidechain when one is given.  [audio] */
    void compress_block(std::span<float> left, std::span<float> right,
                        const SidechainInput* sidechain) noexcept;

    float gain_reduction_db() const noexcept { return gain_reduction_db_; }

private:
    /** The largest magnitude over the last `window` samples. Samples come in
        blocks of `window`: a window ends in the current block, whose
        maximum so far runs along, and begins in the block before, whose
        maxima from each position to its end are taken once it is full.
        Two maxima per sample and one per sample more at each block's end,
        with none of the unforeseeable branches of a queue; before the
        first full block the earlier one reads 0, which no magnitude is
        below. */
    struct PeakWindow {
        std::vector<float> current;   ///< this block's magnitudes so far
        std::vector<float> tail_max;  ///< the block before: max from each position on
        std::size_t at = 0;
        float running = 0.0f;

        void resize(std::uint64_t window_samples);
        void clear() noexcept {
            std::fill(tail_max.begin(), tail_max.end(), 0.0f);
            at = 0;
            running = 0.0f;
        }
        float push(float magnitude) noexcept {
            const std::size_t w = current.size();
            current[at] = magnitude;
            running = at == 0 ? magnitude : std::max(running, magnitude);
            const float peak = at + 1 < w ? std::max(tail_max[at + 1], running) : running;
            if (++at == w) {
                float m = current[w - 1];
                tail_max[w - 1] = m;
                for (std::size_t k = w - 1; k-- > 0;) {
                    m = std::max(current[k], m);
                    tail_max[k] = m;
                }
                at = 0;
            }
            return peak;
        }
    };
    struct Channel {
        float fast_db = 0.0f;
        float slow_db = 0.0f;
        float applied_db = 0.0f;
        std::uint64_t hold = 0;
        double hp_s1 = 0.0, hp_s2 = 0.0;
        /** The last detector level and its dB value, reused while the
            level stays (a memo: any value is right, none is state). */
        float level = -1.0f;
        float level_db = 0.0f;
        /** Likewise the last applied gain in dB and its factor. */
        float gain_db = 0.0f;
        float gain = 1.0f;
        std::vector<float> line;
        Oversampler wet;
        Oversampler dry;
    };

    template <std::size_t Channels>
    void compress_channels(const std::array<float*, Channels>& io, std::size_t frames,
                           const SidechainInput* side) noexcept;
    float envelope(Channel& c, float target_db, bool two_speed) const noexcept;
    static bool same_envelope(const Channel& a, const Channel& b) noexcept;
    void size_lines();

    std::array<PeakWindow, 2> windows_;
    std::array<Channel, 2> channels_;
    double hp_a1_ = 0, hp_a2_ = 0, hp_b0_ = 1, hp_b1_ = 0, hp_b2_ = 0;
    bool hp_on_ = false;
    std::uint64_t hold_samples_ = 0;
    std::uint64_t write_ = 0;
    std::uint64_t lookahead_samples_ = 0;
    float input_db_ = -120.0f;
    float output_db_ = -120.0f;
    std::array<float, param_count> params_{};
    float rate_ = 48000.0f;
    float attack_ = 0.0f;
    float release_ = 0.0f;
    float slow_release_ = 0.0f;
    float gain_reduction_db_ = 0.0f;
    /** Both channels' states are the same: only mono blocks came since
        the last reset. */
    bool twins_ = true;
    /** The second channel's state is the first one's, not yet copied. */
    bool right_behind_ = false;
};

} // namespace orvella::dsp
