#pragma once
/** Where sound starts and where it is, measured offline on audio in memory:
    the spectral-flux onset envelope and its candidates, the onset picker,
    the hit selection of the audio editor, the sound regions of strip
    silence, and the tempo of a mono signal. Pure functions over planar
    channels (one sample list per channel, one rate); each allocates only its
    own working lists and may run on any worker thread, never the audio
    thread.  [worker] */

#include "orvella/dsp/sample_range.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvella::dsp {

/** One peak of the onset envelope. */
struct OnsetCandidate {
    std::uint64_t frame = 0;  // analysis frame of the peak
    std::uint64_t sample = 0; // where the onset starts, at 10 % of the attack's peak
    float strength = 0.0f;    // envelope value at the peak
    float local_mean = 0.0f;  // envelope mean from 100 ms before to 70 ms after
    friend bool operator==(const OnsetCandidate&, const OnsetCandidate&) = default;
};

struct OnsetCandidates {
    std::vector<OnsetCandidate> candidates; // in frame order
    std::uint64_t min_gap_frames = 0;       // 30 ms in frames; 0 when empty
};

/** What strip silence keeps: sound above threshold_db, silences shorter than
    shortest_silence bridged, margins added. Counts are in samples. */
struct SilenceSettings {
    std::uint64_t shortest_silence = 0;
    std::uint64_t keep_before = 0;
    std::uint64_t keep_after = 0;
    float threshold_db = -60.0f;
};

/** The onset candidates of the channels' mean (over their shortest length).
    Frames of about 21 ms (256 to 4096 samples), hop a quarter frame.  [worker] */
OnsetCandidates onset_envelope(std::span<const std::span<const float>> channels, std::uint32_t rate);

/** The onset samples of the candidates that stand out of their local mean,
    at least min_gap_frames apart; sensitivity 0..1 (clamped), higher finds
    more.  [any] */
std::vector<std::uint64_t> pick_onsets(const OnsetCandidates& envelope, float sensitivity);

/** The candidate positions that are real hits: at least factor x the loud
    hits of the clip, 1.2 x louder than the 4..50 ms before them, and more
    than 60 ms after the previous hit.  [worker] */
std::vector<std::uint64_t> select_hits(std::span<const std::span<const float>> channels, std::uint32_t rate,
                                       std::span<const std::uint64_t> candidates, float factor);

/** The ranges that hold sound, after bridging short silences and adding
    margins; touching ranges merge.  [worker] */
std::vector<SampleRange> find_sound_regions(std::span<const std::span<const float>> channels,
                                            const SilenceSettings& settings);

/** The tempo in bpm (about 60..200, leaning to 120) of a mono signal; none
    when it is shorter than 64 x 512 samples, silent or without a clear
    beat.  [worker] */
std::optional<double> detect_tempo(std::span<const float> samples, std::uint32_t rate);

} // namespace orvella::dsp
