/*
 * Finds phrases, background, breaths and sibilants from per-frame measurements and returns them as
 * sample ranges. The finders flag frames in a mask, fill short gaps, then turn runs of flagged
 * frames into regions if their length fits. Several level limits are offsets from loud_db, so they
 * follow the loudness of the recording. Phrases and background both start from phrase_mask and
 * both take out what find_breaths reports, so they complement each other when given the same
 * threshold.
 */
#include "orvella/dsp/retouch_finders.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace orvella::dsp {
namespace {

struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
};

std::vector<Run> runs_of(const std::vector<bool>& mask, bool value) {
    std::vector<Run> out;
    std::size_t i = 0;
    while (i < mask.size()) {
        if (mask[i] != value) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < mask.size() && mask[i] == value)
            ++i;
        out.push_back({ start, i });
    }
    return out;
}

// Gaps of fewer than `shorter_than` unset frames between set frames become set.
void bridge_gaps(std::vector<bool>& mask, std::size_t shorter_than) {
    // runs_of finishes its list before the mask changes, so filling one gap cannot affect the
    // next. Gaps touching either end stay open.
    for (const Run& gap : runs_of(mask, false))
        if (gap.start > 0 && gap.end < mask.size() && gap.end - gap.start < shorter_than)
            std::fill(mask.begin() + static_cast<std::ptrdiff_t>(gap.start),
                      mask.begin() + static_cast<std::ptrdiff_t>(gap.end), true);
}

SampleRange region(const RetouchFrames& frames, std::size_t start, std::size_t end) {
    return { std::min<std::uint64_t>(start * frames.hop, frames.length),
             std::min<std::uint64_t>(end * frames.hop, frames.length) };
}

float level(const RetouchFrames& f, std::size_t i) { return f.levels_db[i]; }
// A missing value reads as 0, so without periodicity no frame counts as voiced, and without
// high_share none counts as hiss. Levels have no such fallback: their index must be in range.
float periodicity(const RetouchFrames& f, std::size_t i) { return i < f.periodicity.size() ? f.periodicity[i] : 0.0f; }
float brightness(const RetouchFrames& f, std::size_t i) { return i < f.high_share.size() ? f.high_share[i] : 0.0f; }

bool voiced_and_loud(const RetouchFrames& f, std::size_t i) {
    return periodicity(f, i) > 0.65f && level(f, i) > f.loud_db - 26.0f;
}

float highest(const RetouchFrames& f, const Run& run) {
    float top = -std::numeric_limits<float>::infinity();
    for (std::size_t i = run.start; i < run.end; ++i)
        top = std::max(top, level(f, i));
    return top;
}

void clear_regions(std::vector<bool>& mask, const RetouchFrames& f, const std::vector<SampleRange>& regions) {
    if (f.hop == 0)
        return;
    for (const SampleRange& r : regions) {
        const std::size_t end = std::min<std::uint64_t>(r.end / f.hop, mask.size());
        for (std::size_t i = r.start / f.hop; i < end; ++i)
            mask[i] = false;
    }
}

} // namespace

float auto_background_threshold(const RetouchFrames& frames) {
    const std::vector<float> levels = background_frames(frames, 0, frames.levels_db.size());
    const float typical = levels.size() >= 21 ? percentile_db(levels, 0.5f) : frames.floor_db;
    // With loud_db at -20 the result stays between -50 and -34: a typical level of -60 would give
    // -55 and is raised to -50.
    return std::clamp(typical + 5.0f, frames.loud_db - 30.0f, frames.loud_db - 14.0f);
}

std::vector<bool> phrase_mask(const RetouchFrames& frames, float threshold_db) {
    const std::size_t count = frames.levels_db.size();
    std::vector<bool> mask(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const bool was_in = i > 0 && mask[i - 1];
        // Entering takes 3 dB more than staying, so levels near the threshold do not flicker: at
        // -50, a frame of -48 does not open a phrase but does extend one.
        mask[i] = level(frames, i) > (was_in ? threshold_db : threshold_db + 3.0f);
    }
    // Short, quiet blips go before gaps are bridged; in the other order they would act as stepping
    // stones and join separate phrases.
    for (const Run& run : runs_of(mask, true))
        if (run.end - run.start <= 14 && highest(frames, run) < frames.loud_db - 10.0f)
            std::fill(mask.begin() + static_cast<std::ptrdiff_t>(run.start),
                      mask.begin() + static_cast<std::ptrdiff_t>(run.end), false);
    bridge_gaps(mask, 30);
    return mask;
}

std::vector<SampleRange> find_phrases(const RetouchFrames& frames, float threshold_db) {
    std::vector<bool> mask = phrase_mask(frames, threshold_db);
    clear_regions(mask, frames, find_breaths(frames, threshold_db));
    std::vector<SampleRange> out;
    for (const Run& run : runs_of(mask, true))
        if (run.end - run.start > 14)
            out.push_back(region(frames, run.start, run.end));
    return out;
}

std::vector<SampleRange> find_background(const RetouchFrames& frames, float threshold_db) {
    std::vector<bool> quiet = phrase_mask(frames, threshold_db);
    quiet.flip();
    clear_regions(quiet, frames, find_breaths(frames, threshold_db));
    std::vector<SampleRange> out;
    for (Run run : runs_of(quiet, true)) {
        // Trims 2 frames before a following sound and 6 after a preceding one, but none at the
        // recording's own ends. A quiet run 100 to 130 becomes 106 to 128 and stays; 100 to 127
        // leaves 19 frames and is dropped.
        if (run.end != quiet.size())
            run.end = run.end >= 2 ? run.end - 2 : 0;
        if (run.start != 0)
            run.start += 6;
        run.end = std::max(run.end, run.start);
        if (run.end - run.start > 19)
            out.push_back(region(frames, run.start, run.end));
    }
    return out;
}

// Looks back from each long, loud voiced run that is the first or follows a pause, and reports at
// most one breath before it. The search begins after the previous voiced run, so results come out
// in order and do not overlap.
std::vector<SampleRange> find_breaths(const RetouchFrames& frames, float threshold_db) {
    const std::size_t count = frames.levels_db.size();
    std::vector<bool> voiced(count);
    for (std::size_t i = 0; i < count; ++i)
        voiced[i] = voiced_and_loud(frames, i);
    bridge_gaps(voiced, 8);

    std::vector<SampleRange> out;
    const std::vector<Run> runs = runs_of(voiced, true);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        const bool after_pause = r == 0 || run.start >= runs[r - 1].end + 25;
        if (run.end - run.start <= 14 || !(highest(frames, run) > frames.loud_db - 16.0f) || !after_pause)
            continue;
        const std::size_t v = run.start;
        std::size_t from = v > 150 ? v - 150 : 0;
        if (r > 0)
            from = std::max(from, runs[r - 1].end + 6);
        if (from >= v)
            continue;

        std::vector<float> sorted(frames.levels_db.begin() + static_cast<std::ptrdiff_t>(from),
                                  frames.levels_db.begin() + static_cast<std::ptrdiff_t>(v));
        std::sort(sorted.begin(), sorted.end());
        // About the quietest tenth of the window sets the base: of 150 levels, sorted[15]. A
        // breath has to stand more than 4 dB above it and stay under loud_db - 6.
        const float base = sorted[sorted.size() / 10];
        const float low = std::isnan(threshold_db - 12.0f) ? base + 4.0f : std::max(base + 4.0f, threshold_db - 12.0f);
        const float high = frames.loud_db - 6.0f;

        std::vector<bool> candidate(v - from);
        for (std::size_t i = from; i < v; ++i) {
            const float l = level(frames, i);
            candidate[i - from] =
                l > low && l < high && periodicity(frames, i) < 0.65f && brightness(frames, i) < 0.45f;
        }
        bridge_gaps(candidate, 4);
        std::optional<Run> best;
        for (Run c : runs_of(candidate, true)) {
            c.start += from;
            c.end += from;
            const std::size_t length = c.end - c.start;
            if (length < 8 || length > 100 || v - c.end > 100)
                continue;
            // A candidate frame has periodicity below 0.65, so voiced frames can be in here only
            // through the gap bridging above.
            bool voiced_inside = false;
            for (std::size_t i = c.start; i < c.end && !voiced_inside; ++i)
                voiced_inside = voiced_and_loud(frames, i);
            if (voiced_inside)
                continue;
            // On equal length the later run wins, the one nearer the voice.
            if (!best || length >= best->end - best->start)
                best = c;
        }
        if (best)
            out.push_back(region(frames, best->start, best->end));
    }
    return out;
}

std::vector<SampleRange> find_sibilants(const RetouchFrames& frames) {
    const std::size_t count = frames.levels_db.size();
    std::vector<bool> hiss(count);
    for (std::size_t i = 0; i < count; ++i)
        hiss[i] = brightness(frames, i) > 0.5f && level(frames, i) > frames.loud_db - 24.0f &&
                  periodicity(frames, i) < 0.6f;
    bridge_gaps(hiss, 2);
    std::vector<SampleRange> out;
    for (const Run& run : runs_of(hiss, true)) {
        const std::size_t length = run.end - run.start;
        // Length is checked before the one-frame padding: frames 10 to 14 are reported as 9 to 15.
        // Gaps of one frame were bridged, so neighbouring runs lie at least two apart and padded
        // regions can touch but not overlap.
        if (length >= 3 && length <= 40)
            out.push_back(region(frames, run.start == 0 ? 0 : run.start - 1, std::min(run.end + 1, count)));
    }
    return out;
}

} // namespace orvella::dsp
