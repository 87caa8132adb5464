#pragma once
/** PitchCorrector: automatic pitch correction of one voice in a stereo signal.

    The pitch is found by YIN on a band-limited mono mix decimated to about
    12 kHz (a 12.5 ms window every 5 ms, lags for 70 Hz to 1200 Hz, the final
    lag refined at the full rate). A target note is chosen from the scale with
    hysteresis, a smoothed correction in semitones is computed, and the voice
    is moved to it by pitch-synchronous overlap-add (Hann grains two periods
    long, Catmull-Rom reads). Alongside, a pitch-class histogram correlated with
    the Krumhansl-Kessler profiles estimates the key heard.

    The output is the input delayed by latency() samples (1719 at 48 kHz) and
    shifted. prepare() allocates every buffer; reset() and process() never
    allocate. Belongs to one processor and runs on its audio thread.  [audio] */

#include "orvella/dsp/biquad.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace orvella::dsp {

/** How a block is corrected; the processor fills it from its parameters. */
struct CorrectionSettings {
    std::uint64_t scale = 0;  // 0 chromatic, 1..7 scale table, 8 custom, larger: every note
    std::int32_t key = 0;     // pitch class of the root, 0 = C
    std::uint32_t notes = 0;  // custom: bit n allows pitch class n (absolute); none of 0..11 = all
    float speed = 25.0f;      // retune time constant, ms; <= 0 corrects at once
    float humanize = 0.0f;    // percent
    float amount = 100.0f;    // percent of the correction applied
    float transpose = 0.0f;   // semitones, rounded half away from zero
    float tolerance = 0.0f;   // cents left uncorrected
    std::int32_t harmony_steps = 0; // scale notes between target and harmony note; 0 main voice
    bool staircase = false;   // hard steps: no smoothing, amount, tolerance or humanize
};

/** Whether a MIDI note number is allowed by the settings' scale, key and notes.  [any] */
bool note_allowed(const CorrectionSettings& settings, std::int32_t note) noexcept;

/** Heard key estimate of a corrector. */
struct HeardKey {
    std::int32_t key = 0;   // pitch class 0..11
    std::int32_t mode = 2;  // 0 major, 1 minor, 2 none
    float certainty = 0.0f; // 0..1
};

class PitchCorrector {
public:
    /** A corrector prepared for 48000 Hz. Allocates.  [any] */
    PitchCorrector();

    /** Sets every derived size for the rate (Hz; below 3 counts as 3),
        allocates the buffers and resets the state. Not on the audio thread.  [any] */
    void prepare(float rate_hz);

    /** Back to the state prepare() ends with, without allocating.  [audio] */
    void reset() noexcept;

    /** Corrects the first min(left, right) frames in place.  [audio] */
    void process(std::span<float> left, std::span<float> right,
                 const CorrectionSettings& settings) noexcept;

    /** Output delay in samples: ceil(2.5 * rate / 70) + 4.  [any] */
    std::uint32_t latency() const noexcept { return latency_; }
    float rate_hz() const noexcept { return rate_; }

    /** The newest detection: note number (0 or less when unpitched) and shift
        in semitones; both 0 before the first detection.  [any] */
    float newest_note() const noexcept;
    float newest_shift() const noexcept;

    bool has_target() const noexcept { return has_target_; }
    std::int32_t target() const noexcept { return target_; }
    float clarity() const noexcept { return clarity_; }
    HeardKey heard_key() const noexcept { return heard_; }

private:
    struct HistoryEntry {
        double time = 0;
        float note = 0;
        float shift = 0;
    };
    struct Mark {
        double time = 0;
        float period = 0;
        bool voiced = false;
    };
    struct Detection {
        bool pitched = false;
        float note = 0;
        double time = 0;
    };

    static constexpr std::size_t history_capacity = 64;
    static constexpr std::size_t mark_capacity = 128;

    void frame(float left, float right, const CorrectionSettings& s, float& out_left,
               float& out_right) noexcept;
    Detection detect() noexcept;
    double refine_full_rate(double lag) const noexcept;
    void pitched(const Detection& d, const CorrectionSettings& s) noexcept;
    void unpitched() noexcept;
    void add_history(double time, float note) noexcept;
    void estimate_key() noexcept;
    void place_marks() noexcept;
    void synthesize_grains() noexcept;
    float note_at(double t) const noexcept;
    /** The two history entries around time t: (earlier, later). */
    std::pair<const HistoryEntry*, const HistoryEntry*> entries_around(double t) const noexcept;
    float shift_at(double t) const noexcept;
    const HistoryEntry& history_at(std::size_t age) const noexcept; // 0 = newest
    std::size_t history_size() const noexcept;
    float ring_read(const std::vector<float>& ring, double position) const noexcept;

    // Sizes derived from the rate.
    float rate_ = 48000.0f;
    std::uint32_t decimation_ = 4;
    float analysis_rate_ = 12000.0f;
    std::size_t min_lag_ = 0, max_lag_ = 0, window_ = 0, hop_ = 0;
    std::uint32_t latency_ = 0;
    std::size_t ring_mask_ = 0;
    double detections_per_second_ = 200.0;

    // Buffers, allocated by prepare().
    std::array<Biquad, 3> filters_ {};
    std::array<BiquadState, 3> filter_states_ {};
    std::vector<float> analysis_;
    std::size_t analysis_fill_ = 0;
    std::vector<float> difference_;
    std::vector<float> ring_left_, ring_right_, ring_mono_;
    std::vector<float> acc_left_, acc_right_, acc_weight_;
    std::uint64_t frames_ = 0;

    // Tracking and target.
    bool has_lag_ = false;
    double tracked_lag_ = 0;
    bool has_candidate_ = false;
    double candidate_lag_ = 0;
    bool has_target_ = false;
    std::int32_t target_ = 0;
    std::uint32_t unpitched_count_ = 12;
    double smoothed_ = 0;
    double shift_ = 0;
    float exponent_ = 0;
    float clarity_ = 0;

    std::array<HistoryEntry, history_capacity> history_ {};
    std::uint64_t history_count_ = 0;
    std::array<Mark, mark_capacity> marks_ {};
    std::uint64_t mark_count_ = 0;
    double next_mark_time_ = 0;
    double next_grain_time_ = 0;

    std::array<float, 12> histogram_ {};
    std::uint32_t key_counter_ = 0;
    HeardKey heard_ {};
};

} // namespace orvella::dsp
