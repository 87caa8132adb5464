#pragma once
/** CaptureSet: several neural captures of one amplifier or pedal, chosen by
    a 0-10 knob. A change never clicks: the new capture runs silently until
    its network has settled, takes the old one's polarity, then a 30 ms
    crossfade hands over. Each capture runs at its own rate, resampled both
    ways, and can be normalised towards -18 dB.

    Built from records off the audio thread; prepare allocates; select,
    process and reset run on the audio thread and never allocate.  */

#include <orvella/dsp/nam_model.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/resampler.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::dsp {

struct Capture {
    NamRecord record;
    std::vector<float> model_input, model_output, ring;
    std::optional<Resampler> to_model, from_model;
    std::optional<NamModel> model;
    std::optional<float> loudness;
    std::size_t ring_read = 0, ring_fill = 0;
    std::size_t prefill = 0; ///< latency in samples at the running rate
    std::uint64_t processed = 0;
    float dc_x = 0.0f, dc_y = 0.0f;
    std::uint32_t model_rate = 48000;
    std::uint32_t rate = 48000;
    bool unstable = false;

    /** Runs the first n samples of `buffer` through the capture.  [audio] */
    void process(std::span<float> buffer) noexcept;
    /** Samples to run before the capture's output has settled.  [any] */
    std::uint64_t warm_up_length() const noexcept;
};

class CaptureSet {
public:
    /** One capture per record (at least one), ordered by "gain".  [worker] */
    static CaptureSet from_records(std::vector<NamRecord> records);

    /** Builds the models and buffers.  [worker] */
    void prepare(std::uint32_t rate, std::size_t max_block);
    /** Runs the current capture on silence until it has settled.  [worker] */
    void warm_up(std::size_t max_block);
    /** Chooses the capture for a knob value 0-10.  [audio] */
    void select(float knob) noexcept;
    /** Makes the capture for a knob value 0-10 current at once, without a
        warm-up or crossfade: for the owner's prepare, before warm_up.  [worker] */
    void select_at_once(float knob) noexcept;
    /** Processes a mono block in place, up to the prepared length.  [audio] */
    void process(std::span<float> buffer, bool normalize) noexcept;
    /** Restarts captures that went non-finite; ends a change.  [audio] */
    void reset() noexcept;

    std::span<const Capture> captures() const noexcept { return captures_; }
    std::span<const float> gains() const noexcept { return gains_; }
    std::size_t current() const noexcept { return current_; }
    bool fading() const noexcept { return fading_; }
    std::size_t fade_length() const noexcept { return fade_length_; }

private:
    float gain_of(std::size_t index, bool normalize) const noexcept;

    std::vector<Capture> captures_;
    std::vector<float> gains_;
    std::vector<float> scratch_;
    std::size_t current_ = 0, previous_ = 0;
    bool fading_ = false;
    std::uint64_t warmup_left_ = 0;
    double correlation_ = 0.0;
    std::size_t fade_left_ = 0, fade_length_ = 1;
};

/** A slot's capture files as a set and its description (load_captures),
    or the message of the first file that fails.  [worker] */
Result<std::pair<CaptureSet, std::string>> load_capture_set(LoadedFile file);

} // namespace orvella::dsp
