#pragma once
// The block processing that the limiter and the maximizer share: input gain,
// peak detection (sample or true peak, optionally of a soft-clipped copy),
// linked targets, the look-ahead core, the final clip at the ceiling, unity
// monitoring, audition, the loudness-matched comparison, the gain-reduction
// window and the two loudness meters. The two processors differ only in the
// settings they hand it and in how they size the core.

#include <orvella/dsp/limiter_core.hpp>
#include <orvella/dsp/loudness_meter.hpp>
#include <orvella/dsp/true_peak.hpp>

#include <cstdint>
#include <span>

namespace orvella::dsp::detail {

/** One block's settings, all derived from the owner's parameters. */
struct LimiterStageSettings {
    float input_gain = 1.0f; ///< linear gain before detection and limiting
    float ceiling = 1.0f;    ///< linear
    ReleaseSettings release;
    float link = 1.0f;        ///< 0 each channel alone, 1 both take the lower target
    float unity = 1.0f;       ///< output scale outside `compare`
    float clip_amount = 0.0f; ///< soft-clip amount k; 0 clips nothing
    bool true_peak = false;
    bool audition = false;
    bool compare = false;
    /** The two loudness meters run: their filters are a third of the
        block's work, so they stop where nothing reads them. The comparison
        needs them whenever it is on. */
    bool loudness = true;
};

/** The comparison gain of the next block: 20 % of the way toward the gain
    that brings the input's short-term loudness to the output's (at most
    +-24 dB), held while either reads -70 LUFS or less.  [any] */
float next_compare_gain(float gain, float input_lufs, float output_lufs) noexcept;

/** The fast and slow follower coefficient of a release time in ms:
    exp(-1 / (ms * 0.001 * rate)), 0 for times of 0 or less.  [any] */
float release_coefficient(float ms, float rate) noexcept;

class LimiterStage {
public:
    /** A core for `core_size` samples of look-ahead and meters for the rate.  [ui] [worker] */
    LimiterStage(std::size_t core_size, std::uint32_t rate_hz);

    /** Rebuilds core and meters for a new rate; the comparison gain stays.  [worker] */
    void prepare(std::size_t core_size, std::uint32_t rate_hz);

    /** Sets the core's window and extra delay (clearing it) and silences the
        true-peak history.  [audio] */
    void configure(std::uint64_t window, std::uint64_t extra_delay) noexcept;

    /** Clears core, detector, gain-reduction window and both meters; the
        comparison gain stays.  [audio] */
    void clear() noexcept;

    /** Processes min(left, right) frames in place.  [audio] */
    void process(std::span<float> left, std::span<float> right,
                 const LimiterStageSettings& settings) noexcept;

    /** The ten meters, as far as `out` reaches.  [audio] */
    void read_meters(std::span<float> out) const noexcept;

    const LimiterCore& core() const noexcept { return core_; }
    float compare_gain() const noexcept { return compare_gain_; }
    float rate() const noexcept { return rate_; }

private:
    LimiterCore core_;
    TruePeak true_peak_;
    float running_reduction_ = 0.0f;
    float held_reduction_ = 0.0f;
    std::uint32_t meter_count_ = 0;
    std::uint32_t meter_window_ = 1920;
    // Nothing reads the input's true peak, so its meter does not keep one.
    LoudnessMeter input_meter_;
    LoudnessMeter output_meter_;
    // The meter has no full reset and reset runs on the audio thread: blank
    // copies made when preparing are assigned instead, without allocating.
    LoudnessMeter blank_input_meter_;
    LoudnessMeter blank_meter_;
    float rate_ = 48000.0f;
    float compare_gain_ = 1.0f;
};

} // namespace orvella::dsp::detail
