#pragma once
/** The measurements behind the automatic track preparation: the audio
    report of a track's rendered signal plus what the move builders need of
    it (10 ms level statistics, how each resonance moves over time,
    sibilance, plosive bursts, a 400 ms level history, a short loud excerpt
    for later renders, and the pitch of melodic material).

    analyze_for_preparation is pure: it reads the two channels, allocates
    its results and keeps no state. The preparation window calls it once per
    track on a worker thread and keeps the result while it stays open; the
    excerpt is immutable and shared, so later renders on other threads can
    read it.  [worker] */

#include "orvella/dsp/audio_report.hpp"
#include "orvella/dsp/biquad.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace orvella::dsp {

/** How one resonance of the report behaves over time, in its own band. */
struct ResonanceDynamics {
    float freq_hz = 0.0f;
    float db_above = 0.0f;      // above its surrounding octave, from the report
    float median_db = -120.0f;  // typical band level while it sounds
    float spread_db = 0.0f;     // 90th minus 10th percentile of the band level
};

struct TrackAnalysis {
    AudioReport report;
    std::vector<ResonanceDynamics> resonance_dynamics; // one per report resonance, same order
    std::vector<float> levels_400ms;                   // dBFS, 400 ms windows every 200 ms
    bool has_pitch = false;
    float pitch_hz = 0.0f;
    bool has_sibilance = false;
    float sibilance_hz = 0.0f;
    float sibilance_db = 0.0f;       // level of the sibilant band against the whole, dB
    float sibilance_fraction = 0.0f; // share of the active windows that hiss
    bool has_plosives = false;
    float plosive_threshold_db = 0.0f;
    std::shared_ptr<const std::vector<float>> excerpt; // mono, at most about 20 s of loud passages
    bool has_level_stats = false;
    float quiet_db = 0.0f; // 20th percentile of the 10 ms levels, when has_level_stats
    float loud_db = 0.0f;  // 97th percentile of the 10 ms levels, when has_level_stats
    float silent_fraction = 1.0f;
    float peak_db = -120.0f; // 97th percentile of the 10 ms peaks, dBFS
    std::uint32_t sample_rate = 0;
};

/** Measures a track over the first min(left, right) frames. Needs a rate of
    at least 3 Hz.  [worker] */
TrackAnalysis analyze_for_preparation(std::span<const float> left, std::span<const float> right,
                                      std::uint32_t rate);

/** RMS levels in dBFS (floor -180) of windows of `window` samples starting
    every `step` samples, as long as a whole window fits. Both at least 1.  [any] */
std::vector<float> window_levels_db(std::span<const float> x, std::size_t window, std::size_t step);

/** The level in dB (floor -180) of `x` through `filter`, followed with a 5 ms
    attack and 120 ms release, read every 10 ms: floor(len / (rate / 100))
    values.  [any] */
std::vector<float> band_envelope_db(std::span<const float> x, std::uint32_t rate, const Biquad& filter);

/** Each level of a spectrum curve minus the mean of its 25 neighbours
    (itself, 12 below and 12 above; fewer at the ends).  [any] */
std::vector<float> detrend_spectrum(std::span<const std::pair<float, float>> points);

/** The sample at index round((n - 1) * p) of ascending values, halves away
    from zero. Needs at least one value.  [any] */
float preparation_percentile(std::span<const float> sorted, double p) noexcept;

} // namespace orvella::dsp
