#pragma once
/** Retouch: what the audio (retouch) editor finds in a clip and the repairs
    it applies to it.

    Analysis: the per-frame record of a clip (level, voicing, flatness,
    brightness every 10 ms), its clicks and its clipped runs, and the small
    helpers the editor's finders read the record through.
    Repairs: gain regions with ramps, de-essing, click and clipping repair,
    cutting ranges out, normalisation, and the matched retiming of moved
    hits. The renderer of edited media applies them in place to the planar
    channels (one list of samples per channel, one sample rate) it holds.

    Sample ranges are half-open [start, end) sample indices. Every function is
    pure apart from the channels it is given to change, allocates its result
    and runs on worker or loader threads, never on the audio thread.  [worker] */

#include "orvella/dsp/sample_range.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvella::dsp {

/** What the retouch analysis measures, one value per 10 ms frame in each list. */
struct RetouchFrames {
    std::vector<float> levels_db;   // mean square over 20 ms around the frame; -130 when empty
    std::vector<float> periodicity; // 0..1, voicing between 60 and 1000 Hz; 0 when not measured
    std::vector<float> flatness;    // 100 Hz..8 kHz; 1 when not measured
    std::vector<float> centroid_hz; // 0 when not measured
    std::vector<float> high_share;  // share of power above 5 kHz; 0 when not measured
    std::uint64_t hop = 0;          // samples per frame
    std::uint64_t length = 0;       // samples of the mono mix
    std::uint32_t rate = 0;
    float floor_db = -110.0f; // 8th percentile of the levels
    float loud_db = -110.0f;  // 98th percentile of the levels
};

/** A stretch of samples [start, end) to bring to gain_db; -80 dB or less silences it. */
struct GainRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    float gain_db = 0.0f;
};

/** A moved hit: the material at source position `from` sounds at output position `to`. */
struct Anchor {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

enum class NormalizeMode : std::uint8_t { Peak, Loudness };

// ---- analysis -------------------------------------------------------------

/** The mean of the channels, as long as the longest (ended channels add 0).  [any] */
std::vector<float> mono_mix(std::span<const std::vector<float>> channels);

/** Of the values above -110, the one at index floor(fraction * (n - 1)) in
    ascending order; -110 when there is none.  [any] */
float percentile_db(std::span<const float> levels, float fraction);

/** The ranges sorted, joined where they are at most `gap` apart, then
    without the empty ones and those longer than max_len.  [any] */
std::vector<SampleRange> merge_ranges(std::vector<SampleRange> ranges, std::uint64_t gap, std::uint64_t max_len);

/** The runs of non-zero bytes, in order.  [any] */
std::vector<SampleRange> flag_runs(std::span<const std::uint8_t> flags);

/** The levels of the frames in [from, to) that lie more than 3 dB above the
    floor and are not voiced and loud: what the background finder measures.  [any] */
std::vector<float> background_frames(const RetouchFrames& frames, std::uint64_t from, std::uint64_t to);

/** The frame record of a clip.  [worker] */
RetouchFrames analyze_retouch_frames(std::span<const std::vector<float>> channels, std::uint32_t rate);

/** Clicks: short sharp spikes against their surroundings; sensitivity 0..1
    (the editor uses 0.5).  [worker] */
std::vector<SampleRange> find_clicks(std::span<const std::vector<float>> channels, std::uint32_t rate,
                                     float sensitivity);

/** Runs of three or more samples held at a clipped channel's peak.  [worker] */
std::vector<SampleRange> find_clipped_runs(std::span<const std::vector<float>> channels);

// ---- repairs --------------------------------------------------------------

/** Scales each region with linear ramps of ramp_ms inside both edges (at most
    half the region), leaving its first and last samples unchanged. Overlapping
    regions multiply.  [worker] */
void apply_gain_regions(std::vector<std::vector<float>>& channels, std::uint32_t rate,
                        std::span<const GainRegion> regions, float ramp_ms);

/** Scales only the band above min(4500 Hz, 0.49 rate) of each region, with
    4 ms ramps; the band below passes unchanged.  [worker] */
void reduce_sibilants(std::vector<std::vector<float>>& channels, std::uint32_t rate,
                      std::span<const GainRegion> regions);

/** Redraws each range by a smooth curve between its neighbours; ranges that
    start before sample 2 or reach the last sample are left alone.  [worker] */
void remove_clicks(std::vector<std::vector<float>>& channels, std::span<const SampleRange> ranges);

/** Redraws the runs at a clipped channel's peak inside the ranges.  [worker] */
void repair_clipping(std::vector<std::vector<float>>& channels, std::span<const SampleRange> ranges);

/** Rebuilds every channel without the ranges (in list order; a range that
    starts before the end of the previous one is skipped), joining each cut
    with a crossfade of fade_ms.  [worker] */
void splice_ranges(std::vector<std::vector<float>>& channels, std::uint32_t rate,
                   std::span<const SampleRange> ranges, float fade_ms);

/** The gain in dB that brings [start, end) of the channels to `target` (dBFS
    peak or LUFS); none for digital silence.  [worker] */
std::optional<float> normalize_range(std::span<const std::vector<float>> channels, std::uint32_t rate,
                                     std::uint64_t start, std::uint64_t end, NormalizeMode mode, float target);

/** Makes each anchor's source position sound at its target position, keeping
    the material after each anchor and retiming only the stretch before the
    next one by splicing matched pieces of about 25 ms. The channels keep
    their lengths.  [worker] */
void splice_matched(std::vector<std::vector<float>>& channels, std::uint32_t rate, std::span<const Anchor> anchors);

} // namespace orvella::dsp
