// Edits of a passage across the whole project: clearing it, removing it with
// everything after it moving back, and cropping the project to it.
#include "orvella/core/project.hpp"

#include "orvella/core/numeric.hpp"

#include "lane.hpp"

#include <algorithm>
#include <limits>

namespace orvella {
namespace {

// Rebuilds one lane without the passage; `next` is the local id counter.
void cut_lane(std::vector<Clip>& clips, std::uint64_t a, std::uint64_t b, bool close_gap,
              std::uint64_t edge_fade, std::uint64_t& next) {
    // Callers have checked a < b, so the gap cannot wrap. Example with the passage 100 to 150 and
    // a clip from 80 to 200: the left piece keeps 80 to 100, and the right piece has length 50 and
    // starts at 100 when the gap closes, else at 150.
    const std::uint64_t gap = b - a;
    std::vector<Clip> rebuilt;
    rebuilt.reserve(clips.size() + 1);
    for (Clip& clip : clips) {
        const std::uint64_t start = clip.start, end = clip.end();
        if (end <= a) {
            rebuilt.push_back(std::move(clip));
            continue;
        }
        // Here start is at least b, so moving back by the gap lands at a or later and cannot
        // underflow.
        if (start >= b) {
            if (close_gap)
                clip.start -= gap;
            rebuilt.push_back(std::move(clip));
            continue;
        }
        const bool midi = clip.is_midi();
        std::optional<Clip> left;
        // The left piece is a copy because the original may still be moved into the right piece.
        // It keeps the clip's id. A remainder shorter than k_min_piece is dropped, on either side.
        if (start < a && a - start >= lane::k_min_piece) {
            left = clip;
            left->length = a - start;
            if (!midi)
                left->fade_out = edge_fade;
            lane::fit_fades(*left);
        }
        if (end > b && end - b >= lane::k_min_piece) {
            Clip right = std::move(clip);
            // The right piece skips the material up to b: for the clip at 80 and b at 150, its
            // offset grows by 70.
            right.offset = saturating_add(right.offset, b - start);
            right.length = end - b;
            right.start = close_gap ? a : b;
            // A clip that began before the passage leaves its id to the left side, so the right
            // piece takes a fresh one. A clip that began inside has only this piece and keeps its
            // id. The counter stops at its maximum instead of wrapping.
            if (start < a) {
                right.id = next;
                if (next != std::numeric_limits<std::uint64_t>::max())
                    ++next;
            }
            if (!midi)
                right.fade_in = edge_fade;
            lane::fit_fades(right);
            if (left)
                rebuilt.push_back(std::move(*left));
            rebuilt.push_back(std::move(right));
        } else if (left) {
            rebuilt.push_back(std::move(*left));
        }
    }
    // Overlapping clips can come out of order. With the passage 100 to 150, a clip from 80 to 200
    // followed by one from 90 to 95 yields starts 80, 100, 90 when the gap closes.
    lane::sort(rebuilt);
    clips = std::move(rebuilt);
}

AutomationPoint flat_point(std::uint64_t time, float value) {
    return { time, value, CurveShape::Linear, 0.0f };
}

// The lane's points with [a, b) taken out and later points moved back.
void remove_from_lane(std::vector<AutomationPoint>& points, std::uint64_t a, std::uint64_t b) {
    if (points.empty())
        return;
    // Both values are read from the uncut curve. On a straight line from 0.0 at 0 to 1.0 at 200,
    // cutting 50 to 150 gives 0.25 and 0.75, and the new points are 0.0 at 0, 0.25 at 49, 0.75 at
    // 50 and 1.0 at 100.
    const float at_a = *automation_value_at(points, a);
    const float at_b = *automation_value_at(points, b);
    std::vector<AutomationPoint> out;
    out.reserve(points.size() + 2);
    for (const auto& p : points)
        if (p.time < a)
            out.push_back(p);
    // The curve holds its value up to the cut, then continues from the value after it.
    if (a > 0 && !out.empty() && out.back().time < a - 1)
        out.push_back(flat_point(a - 1, at_a));
    out.push_back(flat_point(a, at_b));
    for (const auto& p : points) {
        if (p.time < b)
            continue;
        AutomationPoint moved = p;
        moved.time = p.time - (b - a);
        // A point that sat exactly at b lands on a and replaces the flat point made there, keeping
        // its own curve shape.
        if (moved.time == out.back().time)
            out.back() = moved;
        else
            out.push_back(moved);
    }
    points = std::move(out);
}

template <class F>
void for_each_lane(Project& project, F&& f) {
    for (auto& entry : project.tracks)
        for (AutomationLane& lane : track_make_mut(entry).automation)
            f(lane.points);
    for (AutomationLane& lane : project.master.automation)
        f(lane.points);
}

// Works in beats: p and q are the passage's ends. Cutting beats 8 to 16, with changes to 90 bpm at
// 12 and to 140 at 20, puts 90 at beat 8 and 140 at beat 12. If no tempo lies before p, the one in
// force at q is always added, so the list is never empty.
TempoMap without_section(const TempoMap& old, std::uint32_t rate, std::uint64_t a, std::uint64_t b) {
    const double p = old.sample_to_beat(a, rate);
    const double q = old.sample_to_beat(b, rate);
    std::vector<TempoPoint> tempos;
    for (const auto& t : old.tempos())
        if (t.beat < p)
            tempos.push_back(t);
    const double bpm_after = old.bpm_at(q);
    if (tempos.empty() || tempos.back().bpm != bpm_after)
        tempos.push_back({ p, bpm_after });
    // The tempo at q is already covered by bpm_after; the small tolerance keeps rounding from
    // adding that change twice.
    for (const auto& t : old.tempos())
        if (t.beat > q + 1e-9)
            tempos.push_back({ t.beat - (q - p), t.bpm });

    // Positions count bars from 1 while signatures count from 0, hence the step down.
    auto bar_of = [&](double beat) {
        const std::uint32_t bar = old.beat_to_position(beat).bar;
        return bar > 0 ? bar - 1 : 0u;
    };
    const std::uint32_t s = bar_of(p), e = bar_of(q);
    std::vector<TimeSignature> signatures;
    for (const auto& sig : old.signatures())
        if (sig.bar <= s)
            signatures.push_back(sig);
    const TimeSignature after = old.signature_at(q);
    if (signatures.empty() || signatures.back().numerator != after.numerator ||
        signatures.back().denominator != after.denominator) {
        // Clears bar s first so that it does not end up with two signatures.
        std::erase_if(signatures, [&](const TimeSignature& sig) { return sig.bar == s; });
        signatures.push_back({ s, after.numerator, after.denominator });
    }
    // Later signatures keep their distance from the cut: with s = 2 and e = 4, one at bar 6 moves
    // to bar 4.
    for (const auto& sig : old.signatures())
        if (sig.bar > e)
            signatures.push_back({ saturating_add_u32(s, sig.bar - e), sig.numerator, sig.denominator });
    return TempoMap(std::move(tempos), std::move(signatures));
}

void drop_empty(std::optional<SampleRange>& range) {
    if (range && !(range->first < range->second))
        range.reset();
}

} // namespace

void Project::cut_range_all_tracks(std::uint64_t a, std::uint64_t b, bool close_gap) {
    if (!(a < b))
        return;
    const std::uint64_t edge_fade = saturate_u64(static_cast<double>(sample_rate) * 0.005);
    // One counter runs through all tracks, alternates and takes, so split pieces in different
    // lanes do not draw the same new id. It is written back once at the end.
    std::uint64_t next = next_id;
    for (auto& entry : tracks) {
        Track& track = track_make_mut(entry);
        cut_lane(track.clips, a, b, close_gap, edge_fade, next);
        for (auto& playlist : track.alternates)
            cut_lane(playlist.clips, a, b, close_gap, edge_fade, next);
        for (auto& playlist : track.takes)
            cut_lane(playlist.clips, a, b, close_gap, edge_fade, next);
    }
    next_id = std::max(next_id, next);
}

void Project::remove_section(std::uint64_t a, std::uint64_t b) {
    if (!(a < b))
        return;
    const std::uint64_t length = b - a;
    cut_range_all_tracks(a, b, true);
    for_each_lane(*this, [&](std::vector<AutomationPoint>& points) { remove_from_lane(points, a, b); });

    // Markers inside the passage go first; those left at b or later can then lose the length
    // without underflow.
    std::erase_if(markers, [&](const Marker& m) { return m.position >= a && m.position < b; });
    for (Marker& m : markers)
        if (m.position >= b)
            m.position -= length;

    // With a single tempo and a single signature the map is uniform, so a cut would change
    // nothing.
    if (tempo.tempos().size() > 1 || tempo.signatures().size() > 1)
        tempo = without_section(tempo, sample_rate, a, b);

    // For the passage 100 to 150, 80 stays, 120 becomes 100 and 200 becomes 150. A range from 110
    // to 140 collapses to 100 on both ends and is dropped.
    auto move_end = [&](std::uint64_t x) { return x < b ? std::min(x, a) : x - length; };
    for (auto* range : { &loop_range, &punch_range }) {
        if (!*range)
            continue;
        **range = { move_end((*range)->first), move_end((*range)->second) };
        drop_empty(*range);
    }
}

void Project::crop_to_range(std::uint64_t start, std::uint64_t end) {
    if (!(start < end))
        return;
    cut_range_all_tracks(end, std::numeric_limits<std::uint64_t>::max(), false);
    for_each_lane(*this, [&](std::vector<AutomationPoint>& points) {
        // Lanes without a point after the end are left as they are. In the others the value at the
        // end is read before the erase, since it may depend on a point about to go.
        if (std::none_of(points.begin(), points.end(), [&](const AutomationPoint& p) { return p.time > end; }))
            return;
        const float at_end = *automation_value_at(points, end);
        std::erase_if(points, [&](const AutomationPoint& p) { return p.time > end; });
        if (points.empty() || points.back().time < end)
            points.push_back(flat_point(end, at_end));
    });
    std::erase_if(markers, [&](const Marker& m) { return m.position > end; });
    for (auto* range : { &loop_range, &punch_range }) {
        if (!*range)
            continue;
        (*range)->second = std::min((*range)->second, end);
        drop_empty(*range);
    }
    // This comes last because it shifts every position, while the steps above use the original
    // end. Cropping to 100 to 300 trims at 300, then moves everything back by 100. A start of 0
    // makes it a no-op.
    remove_section(0, start);
}

} // namespace orvella
