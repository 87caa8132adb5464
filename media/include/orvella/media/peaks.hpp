#pragma once
/** Waveform overviews: `Peaks` summarise decoded audio once so that the
    timeline and the editors can draw hours of audio at any zoom cheaply.

    Three levels per channel, blocks of 256, 4096 and 65536 frames; each entry
    holds the block's minimum, maximum, mean square and a rough colour (the
    block's energy split into three bands). Peaks never change once built and
    are shared read-only (SharedPeaks) between the loader that made them, the
    media pool and the painters.  [any] */

#include <orvella/media/audio_data.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace orvella::media {

/** The summary of one block of frames of one channel. Laid out as the 16
    bytes of an entry in a peak cache file. */
struct PeakEntry {
    /** Smallest sample, NaN ignored; +FLT_MAX when the block has none. */
    float min = std::numeric_limits<float>::max();
    /** Largest sample, NaN ignored; -FLT_MAX when the block has none. */
    float max = -std::numeric_limits<float>::max();
    float mean_square = 0.0f;
    /** Shares of the block's energy below 250 Hz, from 250 Hz to 4 kHz and
        above 4 kHz, each 0..255. */
    std::uint8_t low = 0;
    std::uint8_t mid = 0;
    std::uint8_t high = 0;
    std::uint8_t spare = 0;

    friend bool operator==(const PeakEntry&, const PeakEntry&) = default;
};
static_assert(sizeof(PeakEntry) == 16);

/** One zoom level: entry j of a channel covers frames j·block .. (j+1)·block-1
    (the last entry may cover fewer). */
struct PeakLevel {
    std::vector<std::vector<PeakEntry>> channels;
    std::uint32_t block = 0;

    friend bool operator==(const PeakLevel&, const PeakLevel&) = default;
};

struct Peaks {
    /** Finest first. */
    std::vector<PeakLevel> levels;
    std::uint64_t channel_count = 0;
    std::uint64_t frames = 0;
    /** Rate of the audio the peaks describe; query positions are frames at it. */
    std::uint32_t sample_rate = 0;

    /** Fills every column of `out` with the summary of the frames from
        start + i·step to start + (i+1)·step of `channel`, read from the
        coarsest level whose block fits into one step. Columns outside the data,
        or of a channel the peaks lack, get the empty entry. Allocates
        nothing.  [any] */
    void query(std::size_t channel, std::span<PeakEntry> out, double start, double step) const noexcept;

    friend bool operator==(const Peaks&, const Peaks&) = default;
};

using SharedPeaks = std::shared_ptr<const Peaks>;

/** Block sizes of computed peaks, finest first. */
inline constexpr std::uint32_t k_peak_blocks[] = { 256, 4096, 65536 };

/** Summarises the record: channels in parallel on worker threads of their own,
    joined before returning. Never fails.  [worker] */
Peaks compute_peaks(const AudioData& audio);

/** The level-0 entries of one channel (blocks of 256 frames).  [worker] */
std::vector<PeakEntry> channel_peaks(const AudioData& audio, std::size_t channel);

/** Folds a run of entries into one; no entries give the empty entry. The
    entries count equally, even a last one that covers fewer frames.  [any] */
PeakEntry summarize_peaks(std::span<const PeakEntry> entries) noexcept;

} // namespace orvella::media
