// Edits of junctions and of the whole time line: crossfades, fades over a
// range, inserted silence, retiming to a new tempo map and strip silence.
#include "orvella/core/project.hpp"

#include "orvella/core/numeric.hpp"

#include "lane.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

namespace orvella {
namespace {

// floor((a + b) / 2) without overflow.
std::uint64_t floor_middle(std::uint64_t a, std::uint64_t b) {
    // Ordering the two first keeps the unsigned subtraction from wrapping; 3 and 6 give 3 + 3 / 2
    // = 4.
    const auto [low, high] = std::minmax(a, b);
    return low + (high - low) / 2;
}

// Caps at the largest signed value, so callers can also negate the result without overflow.
std::int64_t to_i64(std::uint64_t v) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int64_t>::max()));
}

/** Trims two clips of one lane around their junction into a crossfade of
    `length`: the right clip's start and the left clip's end move, fades
    follow. Both clips exist.  */
void crossfade_neighbours(Project& p, std::uint64_t left, std::uint64_t right, std::uint64_t length) {
    const Clip* l = p.clip(left);
    const Clip* r = p.clip(right);
    // When the clips overlap, the centre is the middle of the overlap; when there is a gap, it is
    // the right clip's start. Left ending at 1000 and right starting at 800 give 900, and a
    // `length` of 100 then asks for ends at 950 and 850. `l` and `r` are not read again once
    // trimming starts.
    const std::uint64_t centre = floor_middle(r->start, std::max(l->end(), r->start));
    // The left clip takes the larger half of an odd length: 101 splits into 51 after the centre
    // and 50 before it, so the sum is still `length`.
    p.trim_clip_end(left, saturating_add(centre, length - length / 2));
    p.trim_clip_start(right, saturating_sub(centre, length / 2));

    // The overlap is measured on the clips as they stand after both trims, so the fades fit what
    // was reached rather than the `length` asked for.
    const std::uint64_t overlap = saturating_sub(p.clip(left)->end(), p.clip(right)->start);
    Clip& a = *p.clip_mut(left);
    // The crossfade side has priority: the left clip's fade-in gives way first, then the fade-out
    // takes the overlap. With length 1000, overlap 300 and a fade-in of 800, the fade-in drops to
    // 700 and the fade-out becomes 300.
    a.fade_in = std::min({ a.fade_in, saturating_sub(a.length, overlap), a.length });
    a.fade_out = std::min(overlap, a.length - a.fade_in);
    Clip& b = *p.clip_mut(right);
    // Mirror image of the left clip: here the fade-in follows the overlap and the old fade-out
    // yields, so the two never add up to more than the clip.
    b.fade_in = std::min(overlap, b.length);
    b.fade_out = std::min({ b.fade_out, saturating_sub(b.length, overlap), b.length - b.fade_in });
}

} // namespace

Status<> Project::crossfade(std::uint64_t left, std::uint64_t right, std::uint64_t length) {
    const Clip* l = clip(left);
    const Clip* r = clip(right);
    if (l == nullptr)
        return fail("no clip " + std::to_string(left));
    if (r == nullptr)
        return fail("no clip " + std::to_string(right));
    // Only neighbours meet: the trims would otherwise stretch one clip over
    // whatever lies between them, or across to another track.
    const auto track_id = track_of_clip(left);
    if (track_id != track_of_clip(right))
        return fail("the two clips must be on the same track, `left` before `right`");
    const std::vector<Clip>& lane = track(*track_id)->clips;
    const auto at = [&](std::uint64_t id) {
        return std::find_if(lane.begin(), lane.end(), [&](const Clip& c) { return c.id == id; });
    };
    const auto l_at = at(left);
    const auto r_at = at(right);
    // Positions in the lane decide the order, not start times. This also rejects the same id given
    // twice, and it guarantees that `l_at + 1` below points at a clip.
    if (r_at <= l_at)
        return fail("the two clips must be on the same track, `left` before `right`");
    if (r_at != l_at + 1)
        return fail("clip " + std::to_string((l_at + 1)->id) + " lies between clip " + std::to_string(left) +
                    " and clip " + std::to_string(right));
    crossfade_neighbours(*this, left, right, length);
    return k_ok;
}

void Project::move_crossfade(std::uint64_t left, std::uint64_t right, std::int64_t shift) {
    // Copied before any trim, because `refresh_crossfades` is handed the state from before the
    // move.
    const std::vector<Clip> before = clone_clips({ left, right });
    const Clip* l = clip(left);
    const Clip* r = clip(right);
    if (l == nullptr || r == nullptr)
        return;
    // Moving later reveals more of the left clip and eats into the right one. The limit is the
    // smaller of the left clip's material beyond its end and what the right clip can lose while
    // keeping `k_min_piece`. With 200 samples left and a long right clip, a shift of 300 becomes
    // 200.
    const std::uint64_t later = std::min(
        saturating_sub(material_length(*l), saturating_add(l->offset, l->length)),
        saturating_sub(r->length, lane::k_min_piece));
    // Moving earlier is the reverse: the right clip can only reveal the `offset` hidden before its
    // start, and the left must keep `k_min_piece`.
    const std::uint64_t earlier = std::min(r->offset, saturating_sub(l->length, lane::k_min_piece));
    const std::int64_t moved = std::clamp(shift, -to_i64(earlier), to_i64(later));
    // Both edges are worked out before the first trim and shifted by the same amount, so the
    // overlap is carried along at its old width.
    const std::uint64_t left_end = saturating_offset(l->end(), moved);
    const std::uint64_t right_start = saturating_offset(r->start, moved);
    trim_clip_end(left, left_end);
    trim_clip_start(right, right_start);
    refresh_crossfades({ left, right }, before);
}

void Project::fade_range(const std::vector<std::uint64_t>& track_ids, std::uint64_t start,
                         std::uint64_t end) {
    if (!(start < end) || track_ids.empty())
        return;
    for (std::uint64_t track_id : track_ids) {
        const Track* found = track(track_id);
        if (found == nullptr)
            continue;
        // A copy is walked because the crossfades below edit the lane; junctions are judged by the
        // clips as they were on entry.
        const std::vector<Clip> lane_copy = found->clips;
        std::unordered_set<std::uint64_t> crossfaded;
        for (std::size_t i = 0; i + 1 < lane_copy.size(); ++i) {
            const Clip& a = lane_copy[i];
            const Clip& b = lane_copy[i + 1];
            // Taking the earlier of the two ends keeps the centre inside the real overlap even
            // when the first clip runs on past the second.
            const std::uint64_t centre = floor_middle(b.start, std::min(a.end(), b.end()));
            // The junction must lie strictly inside the range and the clips must touch or overlap;
            // across a gap each clip is left to the plain fades below. The range sets only the
            // crossfade's length, which is centred on the junction.
            if (start < centre && centre < end && a.end() >= b.start) {
                crossfade_neighbours(*this, a.id, b.id, end - start);
                crossfaded.insert(a.id);
                crossfaded.insert(b.id);
            }
        }
        for (const Clip& copied : lane_copy) {
            if (clip(copied.id) == nullptr)
                continue;
            Clip& c = *clip_mut(copied.id);
            const bool faded = crossfaded.count(c.id) > 0;
            // The range covers the clip's start but not its end: a clip from 1000 to 5000 with a
            // range from 800 to 1500 gets a fade-in of 500. The next branch does the same for the
            // end. A clip wholly inside the range matches neither, and clips just crossfaded keep
            // their new fades.
            if (start <= c.start && c.start < end && end < c.end()) {
                if (!faded)
                    c.fade_in = end - c.start;
            } else if (c.start < start && start < c.end() && c.end() <= end && !faded) {
                c.fade_out = c.end() - start;
            }
            lane::fit_fades(c);
        }
    }
}

void Project::insert_silence(std::uint64_t position, std::uint64_t length) {
    if (length == 0)
        return;
    std::vector<std::uint64_t> all;
    for (const auto& t : tracks)
        all.push_back(t->id);
    // Clips are moved below by their start alone, so one running across `position` has to be cut
    // there first for its later part to move.
    split_range(all, position, position);
    for (auto& entry : tracks) {
        const Track& t = *entry;
        // Looks for something to move before asking for a mutable track, so tracks that end before
        // `position` are not touched.
        const bool clips_move = std::any_of(t.clips.begin(), t.clips.end(),
                                            [&](const Clip& c) { return c.start >= position; });
        const bool points_move = std::any_of(t.automation.begin(), t.automation.end(), [&](const AutomationLane& l) {
            return std::any_of(l.points.begin(), l.points.end(),
                               [&](const AutomationPoint& point) { return point.time >= position; });
        });
        if (!clips_move && !points_move)
            continue;
        Track& changed = track_make_mut(entry);
        for (Clip& c : changed.clips)
            if (c.start >= position)
                c.start = saturating_add(c.start, length);
        for (AutomationLane& l : changed.automation)
            for (AutomationPoint& point : l.points)
                if (point.time >= position)
                    point.time = saturating_add(point.time, length);
    }
    // The position itself counts as after the insertion: with silence of 500 at 1000, a marker at
    // 1000 goes to 1500 and one at 999 stays.
    for (Marker& marker : markers)
        if (marker.position >= position)
            marker.position = saturating_add(marker.position, length);
}

void Project::retime_to_tempo(TempoMap tempo_map) {
    // The new map is installed first, so `map` reads old positions through `old_map` and writes
    // them through `tempo`. At a rate of 48000, going from 120 to 60 bpm takes sample 48000 to
    // beat 2 and on to sample 96000.
    const TempoMap old_map = std::exchange(tempo, std::move(tempo_map));
    const std::uint32_t rate = sample_rate;
    auto map = [&](std::uint64_t p) {
        return tempo.beat_to_sample(rate, old_map.sample_to_beat(p, rate));
    };
    for (auto& entry : tracks) {
        bool has_midi = false;
        entry->for_each_clip([&](const Clip& c) { has_midi = has_midi || c.is_midi(); });
        if (!has_midi)
            continue;
        track_make_mut(entry).for_each_clip_mut([&](Clip& c) {
            if (!c.is_midi())
                return;
            // Notes and control points are timed from the start of the clip's content, which lies
            // `offset` before the clip's start. They are made absolute from `zero`, mapped, then
            // made relative to `new_zero`.
            const std::uint64_t zero = saturating_sub(c.start, c.offset);
            const std::uint64_t new_start = map(c.start);
            const std::uint64_t new_end = map(saturating_add(c.start, c.length));
            const std::uint64_t new_zero = map(zero);
            for (Note& note : notes_make_mut(*c.notes)) {
                const std::uint64_t at = saturating_add(zero, note.start);
                const std::uint64_t note_start = map(at);
                // Start and end are mapped separately, as the tempo may change within a note; a
                // length scaled by one factor would miss that. The result is kept at 1 sample or
                // more.
                const std::uint64_t note_end = map(saturating_add(at, note.length));
                note.start = saturating_sub(note_start, new_zero);
                note.length = std::max<std::uint64_t>(saturating_sub(note_end, note_start), 1);
            }
            if (c.controls)
                for (ControlPoint& point : controls_make_mut(*c.controls))
                    point.time = saturating_sub(map(saturating_add(zero, point.time)), new_zero);
            // The clip's own fields are written last, from values mapped before the content was
            // changed.
            c.start = new_start;
            c.length = std::max<std::uint64_t>(saturating_sub(new_end, new_start), 1);
            c.offset = saturating_sub(new_start, new_zero);
            lane::fit_fades(c);
        });
    }
}

std::vector<std::uint64_t> Project::strip_silence(std::uint64_t clip_id,
                                                  const std::vector<SampleRange>& regions,
                                                  StripSilenceMode mode) {
    const Clip* found = clip(clip_id);
    if (found == nullptr)
        return {};
    // Region edges on or outside the clip's bounds are skipped, since a cut there would leave an
    // empty piece.
    std::vector<std::uint64_t> points;
    for (const auto& [a, b] : regions)
        for (std::uint64_t x : { a, b })
            if (found->start < x && x < found->end())
                points.push_back(x);
    std::sort(points.begin(), points.end());
    // Regions that meet share an edge, which must be cut only once.
    points.erase(std::unique(points.begin(), points.end()), points.end());

    std::vector<std::uint64_t> pieces{ clip_id };
    // Every piece so far is offered at each cut, and the new right-hand pieces join the list for
    // the cuts that follow.
    for (std::uint64_t x : points) {
        const auto right = split_clips(x, pieces);
        pieces.insert(pieces.end(), right.begin(), right.end());
    }

    // Strip keeps what sounds, Extract what is silent; a piece is judged by its middle.
    std::vector<std::uint64_t> removed;
    if (mode == StripSilenceMode::Strip || mode == StripSilenceMode::Extract) {
        for (std::uint64_t id : pieces) {
            const Clip& piece = *clip(id);
            // After cutting at every region edge a piece lies wholly inside or outside a region,
            // so one sample decides. A clip from 0 to 100 with a region from 20 to 60 has middles
            // 10, 40 and 80: Strip removes the first and last piece, Extract the second.
            const std::uint64_t middle = piece.start + piece.length / 2;
            const bool sounds = std::any_of(regions.begin(), regions.end(), [&](const SampleRange& r) {
                return r.first <= middle && middle < r.second;
            });
            if (sounds == (mode == StripSilenceMode::Extract))
                removed.push_back(id);
        }
    }
    remove_clips(removed, false);
    // The caller gets only ids that still exist; in modes other than Strip and Extract that is
    // every piece.
    std::erase_if(pieces, [&](std::uint64_t id) {
        return std::find(removed.begin(), removed.end(), id) != removed.end();
    });
    return pieces;
}

} // namespace orvella
