#pragma once
/** Kesto-Trigger, the drum trigger ("trigger").

    Sits on a recorded kick or snare track, finds each hit and plays a sampled
    drum for it, aligned in time and polarity with the hit and matched to its
    level, then mixes it with the dry track, which it delays by 20 ms (its
    latency) so that a hit can be recognised before it is heard. The sample is
    a built-in set (trigger_sounds.hpp) or the user's file in `kick_file` or
    `snare_file`. A MIDI note-on fires a hit as well.

    Owned by one holder and driven by one thread at a time like every
    Processor. Construction (which forces the built-in sets to decode),
    prepare and load_file allocate; everything marked [audio] never does.  */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/trigger_sounds.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::dsp {

inline constexpr std::size_t k_trigger_params = 17;

/** One playing hit. */
struct TriggerVoice {
    std::uint64_t kind = 0;
    std::uint64_t sound = 0;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    double position = 0.0; ///< frames from start; negative while the voice waits
    double step = 0.0;
    double fade_start = 0.0;
    float gain = 0.0f; ///< signed: level and polarity
    float envelope = 0.0f;
    float envelope_factor = 0.0f;
    float decay_factor = 0.0f;
    bool active = false;
};

class Trigger final : public Processor {
public:
    Trigger();
    ~Trigger() override;

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    std::uint32_t latency() const noexcept override {
        return static_cast<std::uint32_t>(latency_frames_);
    }
    void read_meters(std::span<float> out) const noexcept override;
    void note_event(const MidiEvent& event) noexcept override;
    Result<std::string> load_file(std::string_view slot_id, LoadedFile file) override;

    /** Starts one hit: `window` frames of input measured at signed level
        `level`, to sound `delay` frames from now.  [audio] */
    void fire(std::uint64_t window, float velocity, float level, double delay) noexcept;

private:
    struct Candidate {
        bool active = false;
        std::uint64_t start = 0, end = 0;
        float peak = 0.0f;
    };
    struct MatchMeasure {
        bool active = false;
        std::int64_t kind = -1;
        std::uint64_t sound = 0;
        std::uint64_t from = 0, end = 0; ///< frames [from, end) still to be summed
        float sum = 0.0f;
        std::uint32_t count = 0;
        float predicted = 0.0f;
    };
    struct MatchCorrection {
        bool valid = false;
        float db = 0.0f;
        std::uint64_t kind = 0, sound = 0;
    };
    struct ToneCache {
        bool valid = false;
        float low = 0, mid = 0, high = 0;
        std::uint32_t kind = 0;
    };

    void process_piece(std::span<float> left, std::span<float> right) noexcept;
    /** `s6`: the slow envelope of about 6 ms ago. */
    void detect(float m, float e, float s6) noexcept;
    void measure_match(float m) noexcept;
    std::uint32_t drum_kind() const noexcept;
    std::size_t sound_index(std::uint32_t kind) const noexcept;
    std::uint64_t frames(double seconds) const noexcept;

    std::array<float, k_trigger_params> params_ {};
    float sample_rate_ = 48000.0f;
    std::size_t max_block_ = 0;

    std::array<Biquad, 3> detect_ {};
    std::array<BiquadState, 3> detect_state_ {};
    bool detect_valid_ = false;
    std::uint32_t detect_kind_ = 0;

    std::array<Biquad, 3> tone_ {};
    std::array<BiquadState, 3> tone_state_ {};
    ToneCache tone_cache_ {};

    Candidate candidate_ {};
    MatchMeasure match_measure_ {};
    MatchCorrection match_correction_ {};

    std::vector<float> dry_ring_; ///< interleaved pairs
    std::vector<float> history_;
    std::vector<float> slow_ring_;
    std::vector<float> triggered_, copy_, send_left_, send_right_;

    std::optional<TriggerSound> user_sounds_[2];
    std::array<TriggerVoice, 4> voices_ {};
    std::unique_ptr<Processor> compressor_;
    std::unique_ptr<Processor> reverb_;

    std::uint64_t latency_frames_ = 0;
    std::uint64_t now_ = 0;
    std::uint64_t guard_until_ = 0;
    std::uint64_t hit_count_ = 0;

    float env_fast_ = 0.0f, env_slow_ = 0.0f;
    float hit_reference_ = 0.0f;
    float level_norm_ = 1.0f;
    float meter_input_ = 0.0f, meter_detection_ = 0.0f, meter_hits_ = 0.0f,
          meter_velocity_ = 0.0f;

    // Per-block values used by the per-frame steps.
    float fast_factor_ = 0, slow_factor_ = 0, rise_ = 0, threshold_ = 0;
    std::uint64_t guard_frames_ = 0, candidate_frames_ = 0, lookback_frames_ = 0,
                  noise_frames_ = 0, match_frames_ = 0;
};

} // namespace orvella::dsp
