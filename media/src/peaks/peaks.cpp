/*
 * Reduces audio to a pyramid of per-block summaries and answers range queries from it. Each
 * channel is scanned once, on its own thread where one can be started, giving extremes, mean
 * square and the energy shares of three frequency bands per block. Coarser levels are folded from
 * the level before them, never from the samples again. A query picks the level that suits its
 * column width and merges that level's entries with the same routine the folding uses.
 */
#include <orvella/media/peaks.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace orvella::media {
namespace {

constexpr float k_silent_total = 1e-20f;
// How far a pass over a mapped record reads before it lets the pages behind
// it go, so that summarising an hour holds a few megabytes of it at a time.
constexpr std::size_t k_release_frames = std::size_t{ 1 } << 20;

std::uint8_t share_of(float energy, float total) noexcept {
    // A quarter of the energy gives 63.75, stored as 64. Each share is rounded by itself, so the
    // three need not add up to 255: two equal halves become 128 and 128.
    const float share = std::round(energy / total * 255.0f);
    // NaN fails both comparisons and ends at 0.
    if (!(share > 0.0f))
        return 0;
    return share >= 255.0f ? std::uint8_t{ 255 } : static_cast<std::uint8_t>(share);
}

void set_shares(PeakEntry& entry, float e_low, float e_mid, float e_high) noexcept {
    // Float addition depends on grouping, so reordering these terms can change the last bit of the
    // total.
    const float total = (e_mid + e_low) + e_high;
    // Written as a negation so that a NaN total also ends here, with all shares 0, as does near
    // silence, where dividing by a tiny total would mean little.
    if (!(total > k_silent_total)) {
        entry.low = entry.mid = entry.high = 0;
        return;
    }
    entry.low = share_of(e_low, total);
    entry.mid = share_of(e_mid, total);
    entry.high = share_of(e_high, total);
}

std::vector<std::vector<PeakEntry>> fold_level(const std::vector<std::vector<PeakEntry>>& finer,
                                               std::size_t factor) {
    std::vector<std::vector<PeakEntry>> coarser(finer.size());
    for (std::size_t c = 0; c < finer.size(); ++c) {
        const std::vector<PeakEntry>& from = finer[c];
        std::vector<PeakEntry>& to = coarser[c];
        // The last group may be short: 10 entries with a factor of 4 give 13 / 4 = 3 groups, of 4,
        // 4 and 2. The factor must not be 0, or the loop would never advance.
        to.reserve((from.size() + factor - 1) / factor);
        for (std::size_t i = 0; i < from.size(); i += factor) {
            const std::size_t n = std::min(factor, from.size() - i);
            to.push_back(summarize_peaks(std::span<const PeakEntry>(from.data() + i, n)));
        }
    }
    return coarser;
}

} // namespace

std::vector<PeakEntry> channel_peaks(const AudioData& audio, std::size_t channel) {
    const ChannelSpan& samples = audio.channels[channel];
    // A rate of 0 would divide by zero below. With 1 instead, both coefficients come out as 1 and
    // the filters simply follow the input.
    const float rate = audio.sample_rate == 0 ? 1.0f : static_cast<float>(audio.sample_rate);
    // The band edges are rounded to single precision before the division, so
    // every build gets the same coefficients.
    const float two_pi_4000 = static_cast<float>(2.0 * M_PI * 4000.0);
    const float two_pi_250 = static_cast<float>(2.0 * M_PI * 250.0);
    // Smoothing factor of a one-pole low-pass at the given edge. At 48000 Hz it is about 0.408 for
    // 4000 Hz and 0.032 for 250 Hz.
    const float c_hi = 1.0f - std::exp(-two_pi_4000 / rate);
    const float c_lo = 1.0f - std::exp(-two_pi_250 / rate);

    const std::size_t block = k_peak_blocks[0];
    std::vector<PeakEntry> entries;
    entries.reserve((samples.size() + block - 1) / block);
    // The filter states run across blocks, never reset.
    float y_hi = 0.0f;
    float y_lo = 0.0f;
    for (std::size_t begin = 0; begin < samples.size(); begin += block) {
        const std::size_t end = std::min(samples.size(), begin + block);
        // Lets go of the stretch just read, and only that: samples from `begin` on are still
        // needed. Audio without backing storage skips this.
        if (audio.storage && begin > 0 && begin % k_release_frames == 0)
            audio.storage->release(begin - k_release_frames, begin);
        PeakEntry entry;
        float sum_squares = 0.0f;
        float e_low = 0.0f;
        float e_mid = 0.0f;
        float e_high = 0.0f;
        for (std::size_t i = begin; i < end; ++i) {
            const float x = samples[i];
            // Comparisons with NaN are false, so NaN samples leave min and max alone.
            if (x < entry.min)
                entry.min = x;
            if (x > entry.max)
                entry.max = x;
            sum_squares = sum_squares + x * x;
            y_hi = y_hi + (x - y_hi) * c_hi;
            y_lo = y_lo + (x - y_lo) * c_lo;
            // The bands are differences of the two low-passes, so y_lo, mid and high add up to x
            // again, apart from rounding.
            const float mid = y_hi - y_lo;
            const float high = x - y_hi;
            e_low = e_low + y_lo * y_lo;
            e_mid = e_mid + mid * mid;
            e_high = e_high + high * high;
        }
        // The loop condition keeps this length at 1 or more, and a short last block is averaged
        // over its own samples.
        entry.mean_square = sum_squares / static_cast<float>(end - begin);
        set_shares(entry, e_low, e_mid, e_high);
        entries.push_back(entry);
    }
    return entries;
}

// Merges entries into one. Extremes are combined, mean squares averaged with equal weight per
// entry, and band energies rebuilt from the stored shares. An empty span yields a mean square and
// shares of 0.
PeakEntry summarize_peaks(std::span<const PeakEntry> entries) noexcept {
    PeakEntry out;
    float sum = 0.0f;
    float e_low = 0.0f;
    float e_mid = 0.0f;
    float e_high = 0.0f;
    for (const PeakEntry& e : entries) {
        if (e.min < out.min)
            out.min = e.min;
        if (e.max > out.max)
            out.max = e.max;
        sum = sum + e.mean_square;
        const float low = e.low;
        const float mid = e.mid;
        const float high = e.high;
        // Dividing by the actual sum instead of 255 undoes the rounding of the shares. A mean
        // square of 0.5 with shares 128, 128, 0 puts 0.25 into each of the first two bands.
        const float shares = low + mid + high;
        if (shares > 0.0f) {
            e_low = e_low + e.mean_square * low / shares;
            e_mid = e_mid + e.mean_square * mid / shares;
            e_high = e_high + e.mean_square * high / shares;
        }
    }
    out.mean_square = sum / static_cast<float>(entries.empty() ? 1 : entries.size());
    set_shares(out, e_low, e_mid, e_high);
    return out;
}

Peaks compute_peaks(const AudioData& audio) {
    const std::size_t count = audio.channels.size();
    // Sized before any thread starts; each worker touches only its own element, so no lock is
    // needed.
    std::vector<std::vector<PeakEntry>> level0(count);
    auto work = [&](std::size_t c) noexcept {
        // A channel whose worker fails keeps no entries; its columns draw empty.
        try {
            level0[c] = channel_peaks(audio, c);
        } catch (...) {
            level0[c].clear();
        }
    };
    std::vector<std::thread> workers;
    // Reserved first so that adding a worker never has to reallocate while others are running.
    workers.reserve(count);
    for (std::size_t c = 0; c < count; ++c) {
        try {
            workers.emplace_back(work, c);
        } catch (const std::system_error&) {
            work(c); // no thread to spare: this channel on the caller's thread
        }
    }
    // Must come before level0 is moved from below, since workers write into it until they finish.
    // Destroying a thread that was not joined would also end the program.
    for (std::thread& worker : workers)
        worker.join();

    Peaks peaks;
    peaks.channel_count = count;
    peaks.frames = audio.frames;
    peaks.sample_rate = audio.sample_rate;
    peaks.levels.reserve(std::size(k_peak_blocks));
    peaks.levels.push_back({ std::move(level0), k_peak_blocks[0] });
    for (std::size_t l = 1; l < std::size(k_peak_blocks); ++l) {
        // Integer division, so each block size has to be a multiple of the one before for entries
        // to line up; blocks of 256 and 4096 would give 16.
        const std::size_t factor = k_peak_blocks[l] / k_peak_blocks[l - 1];
        auto channels = fold_level(peaks.levels.back().channels, factor);
        peaks.levels.push_back({ std::move(channels), k_peak_blocks[l] });
    }
    return peaks;
}

// Fills one entry per column, column i covering the frames from start + i * step to one step
// further. Columns without data keep the default entry set first.
void Peaks::query(std::size_t channel, std::span<PeakEntry> out, double start,
                  double step) const noexcept {
    std::fill(out.begin(), out.end(), PeakEntry{});
    if (levels.empty())
        return;
    const PeakLevel* level = &levels.front();
    // Walks from the coarsest level and stops at the first whose block fits in a column, so few
    // entries are merged. If none fits, the finest level set above remains.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        if (static_cast<double>(it->block) <= step) {
            level = &*it;
            break;
        }
    }
    // Cache files are refused with block 0, but peaks may come from elsewhere.
    if (channel >= level->channels.size() || level->block == 0)
        return;
    const std::vector<PeakEntry>& entries = level->channels[channel];
    const double block = level->block;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Computed from the index rather than summed up, so rounding errors do not grow along the
        // columns.
        const double s = static_cast<double>(i) * step + start;
        const double e = s + step;
        // Skips columns that end at or before frame 0, and NaN positions too.
        if (!(e > 0.0))
            continue;
        // Saturating conversions: NaN and negatives give 0, huge values the top.
        const std::uint64_t first = saturate_u64(std::floor(std::max(s, 0.0) / block));
        const std::uint64_t last = saturate_u64(std::ceil(e / block));
        // Takes at least one entry, even for a step of 0, and stops at the channel's end. With
        // blocks of 256, frames 700 to 1300 give first = 2 and last = 6, so entries 2 to 5 are
        // merged; entry 2 also belongs to a column ending at 700.
        const std::uint64_t end =
            std::min<std::uint64_t>(std::max(saturating_add(first, 1), last), entries.size());
        if (first < end)
            out[i] = summarize_peaks(
                std::span<const PeakEntry>(entries.data() + first, static_cast<std::size_t>(end - first)));
    }
}

} // namespace orvella::media
