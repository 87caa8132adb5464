// Clip editing on the main lanes: moving, duplicating, deleting, splitting,
// trimming, stretching, pitch, slipping and healing, with carving under
// placed clips and automatic crossfades.
#include "orvella/core/project.hpp"

#include "orvella/core/numeric.hpp"

#include "lane.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace orvella {
namespace {

using IdSet = std::unordered_set<std::uint64_t>;

IdSet to_set(const std::vector<std::uint64_t>& ids) {
    return IdSet(ids.begin(), ids.end());
}

// Keeps the ids in the order they were first met, which a set would lose.
void add_once(std::vector<std::uint64_t>& list, std::uint64_t id) {
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

// The right-hand piece of a cut at `position` (start < position < end): a
// copy sharing the note and controller lists, its material kept in place.
Clip right_piece(const Clip& clip, std::uint64_t position, std::uint64_t id) {
    Clip right = clip;
    right.id = id;
    right.start = position;
    // The offset grows by what was cut off: a clip from 100 to 150 with offset 20, cut at 130,
    // gives a right piece with start 130, offset 50 and length 20. start - offset is 80 before and
    // after, so the material does not shift in time.
    right.offset = saturating_add(clip.offset, position - clip.start);
    right.length = clip.end() - position;
    // A cut edge carries no fade on either piece; keep_left_of clears fade_out for the same
    // reason.
    right.fade_in = 0;
    right.fade_out = std::min(clip.fade_out, right.length);
    return right;
}

// The clip made into the left-hand piece of a cut at `position`.
void keep_left_of(Clip& clip, std::uint64_t position) {
    // This drops the clip's old end and fade_out, so right_piece has to be called before it.
    clip.length = position - clip.start;
    clip.fade_in = std::min(clip.fade_in, clip.length);
    clip.fade_out = 0;
}

bool can_cut(const Clip& clip, std::uint64_t position) {
    // The order matters: the first two comparisons make sure that the unsigned subtractions after
    // them do not wrap.
    return clip.start < position && position < clip.end() &&
           position - clip.start >= lane::k_min_piece && clip.end() - position >= lane::k_min_piece;
}

// start - offset of two clips compared as signed values, without overflow:
// a.start - a.offset == b.start - b.offset  <=>  a.start + b.offset == b.start + a.offset.
bool same_origin(const Clip& a, const Clip& b) {
    std::uint64_t left, right;
    // The carry is the 65th bit of each sum, so the sums are equal only if both it and the low 64
    // bits agree. Start 10 with offset 30 and start 50 with offset 70 both give 80, though start -
    // offset is -20 and has no unsigned form.
    bool left_carry = __builtin_add_overflow(a.start, b.offset, &left);
    bool right_carry = __builtin_add_overflow(b.start, a.offset, &right);
    return left_carry == right_carry && left == right;
}

// Whether c can be joined onto p: audio clips of one source with the same settings, whose material
// lines up in time. A gap between them is allowed, an overlap is not. Both range bounds are
// inclusive, so a clip edge exactly on the range's border still counts.
bool heals_into(const Clip& p, const Clip& c, std::uint64_t range_start, std::uint64_t range_end) {
    return !p.is_midi() && !c.is_midi() && p.source == c.source && p.stretch == c.stretch &&
           p.pitch == c.pitch && p.gain_db == c.gain_db && p.muted == c.muted &&
           c.start >= p.end() && same_origin(p, c) && c.start <= range_end &&
           p.end() >= range_start;
}

// Copies of every main-lane clip of the tracks that hold any of the ids, in
// track order and lane order.
std::vector<Clip> lanes_holding(const Project& project, const std::vector<std::uint64_t>& ids) {
    IdSet wanted = to_set(ids);
    std::vector<Clip> out;
    for (const auto& track : project.tracks) {
        const auto& clips = track->clips;
        if (std::any_of(clips.begin(), clips.end(),
                        [&](const Clip& c) { return wanted.contains(c.id); }))
            out.insert(out.end(), clips.begin(), clips.end());
    }
    return out;
}

} // namespace

// Expects the lane in order of start, as only direct neighbours are compared.
std::vector<CrossfadePair> crossfade_pairs(const std::vector<Clip>& lane) {
    std::vector<CrossfadePair> pairs;
    for (std::size_t i = 1; i < lane.size(); ++i) {
        const Clip& a = lane[i - 1];
        const Clip& b = lane[i];
        // The left clip must both start first and end first. 0-100 and 80-200 make a pair of
        // length 20; a clip that lies within its neighbour, or shares its start or end, makes
        // none.
        if (a.start < b.start && b.start < a.end() && a.end() < b.end())
            pairs.push_back({ a.id, b.id, a.end() - b.start });
    }
    return pairs;
}

// The length of a clip's whole source on the timeline, in frames at the project's rate and with
// the clip's stretch applied. It is the limit for trim_clip_end and slip_clip.
std::uint64_t Project::material_length(const Clip& clip) const noexcept {
    auto found = sources.find(clip.source);
    // An unknown source sets no limit, so the edit is not held back by it.
    if (found == sources.end())
        return std::numeric_limits<std::uint64_t>::max();
    const Source& source = found->second;
    double frames = static_cast<double>(source.frames);
    // 48000 frames recorded at 48000 become 44100 in a project at 44100, and 88200 with a stretch
    // of 2. A source rate of 0 is not divided by; its frames are taken as they are.
    if (source.sample_rate != sample_rate && source.sample_rate != 0)
        frames = round_half_away(frames * sample_rate / source.sample_rate);
    return round_to_u64(clip.stretch * frames);
}

// The result follows track and lane order, not the order of `ids`. Unknown ids are skipped and a
// repeated one gives one copy.
std::vector<Clip> Project::clone_clips(const std::vector<std::uint64_t>& ids) const {
    IdSet wanted = to_set(ids);
    std::vector<Clip> out;
    for (const auto& track : tracks)
        for (const auto& clip : track->clips)
            if (wanted.contains(clip.id))
                out.push_back(clip);
    return out;
}

// Unlike clone_clips this follows the order of `ids`, and a repeated id gives a repeated entry.
// The clips are copies, so callers can change the lanes while they go through the result.
std::vector<std::pair<std::uint64_t, Clip>>
Project::clips_with_tracks(const std::vector<std::uint64_t>& ids) const {
    std::vector<std::pair<std::uint64_t, Clip>> out;
    for (std::uint64_t id : ids) {
        auto track_id = track_of_clip(id);
        if (track_id)
            out.emplace_back(*track_id, *clip(id));
    }
    return out;
}

// Makes room on one track for those clips of `ids` that lie on it, the movers. What they cover of
// other clips is removed, and a clip that reaches past a mover on both sides is split. One that
// sticks out on a single side is kept whole and crossfaded, or cut at the mover's edge, as
// `partial` says. Movers do not carve each other.
void Project::carve_under(std::uint64_t track_id, const std::vector<std::uint64_t>& ids, PartialCover partial) {
    Track* track = track_mut(track_id);
    if (track == nullptr)
        return;
    IdSet given = to_set(ids);
    // Copies, because the lane is rebuilt for each mover and references into it would not last.
    std::vector<Clip> movers;
    for (const auto& clip : track->clips)
        if (given.contains(clip.id))
            movers.push_back(clip);
    // Pieces take ids from a local counter so the project's own counter is
    // only raised once, at the end.
    std::uint64_t local = next_id;

    // Once a span is carved nothing else overlaps it: another mover over the
    // same span (one clip copied again and again) carves nothing more.
    std::set<std::pair<std::uint64_t, std::uint64_t>> carved;
    for (const Clip& m : movers) {
        const std::uint64_t ms = m.start, me = m.end();
        if (!carved.emplace(ms, me).second)
            continue;
        std::vector<Clip> rebuilt;
        rebuilt.reserve(track->clips.size() + 1);
        for (Clip& c : track->clips) {
            const std::uint64_t cs = c.start, ce = c.end();
            // Spans are half-open: a clip that ends exactly where the mover starts does not
            // overlap it.
            if (cs >= me || given.contains(c.id) || ms >= ce) {
                rebuilt.push_back(std::move(c));
            } else if (ms <= cs && ce <= me) {
                continue; // lies within the mover
            } else if (cs <= ms && me <= ce) {
                // Slivers shorter than the shortest piece are dropped, not kept.
                std::optional<Clip> right;
                // The right piece is made first, as keep_left_of moves the end it is made from. A
                // clip 0-300 under a mover 100-200 leaves 0-100 with the old id and 200-300 with a
                // new one, if both are long enough.
                if (ce > me && ce - me >= lane::k_min_piece) {
                    right = right_piece(c, me, local);
                    local = saturating_add(local, 1);
                }
                if (ms > cs && ms - cs >= lane::k_min_piece) {
                    keep_left_of(c, ms);
                    rebuilt.push_back(std::move(c));
                }
                if (right)
                    rebuilt.push_back(std::move(*right));
            } else if (partial == PartialCover::Crossfade) {
                rebuilt.push_back(std::move(c)); // sticks out on one side: crossfaded below
            } else if (cs < ms) {
                // Sticks out on the left: what is left of it keeps its id.
                if (ms - cs >= lane::k_min_piece) {
                    keep_left_of(c, ms);
                    rebuilt.push_back(std::move(c));
                }
            } else if (ce - me >= lane::k_min_piece) {
                // Sticks out on the right: its material stays where it was in time.
                rebuilt.push_back(right_piece(c, me, c.id));
            }
        }
        // The next mover works on the lane as this one left it, so its cuts add to those already
        // made.
        track->clips = std::move(rebuilt);
    }

    // Trimmed, nothing sticks into a mover any more: only a crossfade is
    // left to make.
    for (const Clip& mover : partial == PartialCover::Crossfade ? movers : std::vector<Clip>{}) {
        // The movers list holds copies from before the carving; the fades must go onto the clip in
        // the lane.
        Clip* m = lane::find(track->clips, mover.id);
        if (m == nullptr)
            continue;
        for (Clip& t : track->clips) {
            if (given.contains(t.id))
                continue;
            // Both fades get the length of the overlap: t at 0-100 and m at 80-200 get 20 each.
            // The strict comparisons are those of crossfade_pairs, so equal starts or ends make no
            // crossfade.
            if (t.start < m->start && m->start < t.end() && t.end() < m->end()) {
                t.fade_out = m->fade_in = t.end() - m->start;
            } else if (m->start < t.start && t.start < m->end() && m->end() < t.end()) {
                t.fade_in = m->fade_out = m->end() - t.start;
            }
        }
    }

    // Done last, since both the cuts and the crossfades above change what a clip's fades have to
    // fit.
    for (Clip& clip : track->clips)
        lane::fit_fades(clip);
    lane::sort(track->clips);
    // The counter is never lowered; without a new piece it stays as it was.
    next_id = std::max(next_id, local);
}

// Brings the fades in line with the overlaps after an edit. The project must already be in its new
// state, while `earlier` holds the lanes as they were. Fades of pairs that came apart are cleared,
// then each pair now overlapping on a touched track gets fades as long as its overlap.
void Project::refresh_crossfades(const std::vector<std::uint64_t>& ids,
                                 const std::vector<Clip>& earlier) {
    // Where each clip lies now, from one pass over the main lanes (first
    // match wins) instead of a search per id: moves hand over whole lanes as
    // earlier copies. Nothing below moves a clip, so this stays true.
    struct Place {
        std::uint64_t track, start, end;
    };
    std::unordered_map<std::uint64_t, Place> now;
    for (const auto& track : tracks)
        for (const auto& clip : track->clips)
            now.try_emplace(clip.id, Place{ track->id, clip.start, clip.end() });
    std::vector<std::uint64_t> track_ids;
    auto note_holder = [&](std::uint64_t id) {
        if (auto found = now.find(id); found != now.end())
            add_once(track_ids, found->second.track);
    };
    for (std::uint64_t id : ids)
        note_holder(id);
    // The clips that stayed behind bring in the track that others have left; `ids` alone would
    // name just the tracks they are on now.
    for (const Clip& c : earlier)
        note_holder(c.id);

    const std::vector<CrossfadePair> old_pairs = crossfade_pairs(earlier);
    std::vector<bool> still_crossfaded;
    // A pair counts as broken when either clip is gone, when they lie on different tracks, or when
    // they changed order or no longer overlap.
    for (const auto& pair : old_pairs) {
        auto l = now.find(pair.left), r = now.find(pair.right);
        still_crossfaded.push_back(l != now.end() && r != now.end() &&
                                   l->second.track == r->second.track &&
                                   l->second.start < r->second.start &&
                                   r->second.start < l->second.end);
    }
    for (std::uint64_t track_id : track_ids) {
        Track* track = track_mut(track_id);
        for (std::size_t i = 0; i < old_pairs.size(); ++i) {
            if (still_crossfaded[i])
                continue;
            // The two clips of a broken pair may be on different tracks by now, so each is looked
            // up by itself.
            const auto& pair = old_pairs[i];
            // A fade the user set to another length is kept.
            if (Clip* l = lane::find(track->clips, pair.left); l && l->fade_out == pair.length)
                l->fade_out = 0;
            if (Clip* r = lane::find(track->clips, pair.right); r && r->fade_in == pair.length)
                r->fade_in = 0;
        }
        lane::sort(track->clips);
        // Comes after the clearing, so a clip that lost one neighbour and gained another ends up
        // with the new fade.
        for (const auto& pair : crossfade_pairs(track->clips)) {
            // The pairs come from this same lane, so both lookups find their clip.
            lane::find(track->clips, pair.left)->fade_out = pair.length;
            lane::find(track->clips, pair.right)->fade_in = pair.length;
        }
        for (Clip& c : track->clips)
            lane::fit_fades(c);
    }
}

// Shifts clips in time and across tracks in three steps: all clips are put in their new places,
// then each receiving track is carved, then the crossfades are refreshed. Unknown ids are skipped.
void Project::move_clips(const std::vector<std::uint64_t>& ids, std::int64_t time_shift,
                         std::int64_t track_shift) {
    // The earlier copies are the whole lanes the clips leave, not the moved
    // clips alone: a crossfade with a neighbour that stays behind is a pair
    // only in the lane, and must be cleared when the move breaks it.
    const std::vector<Clip> earlier = lanes_holding(*this, ids);
    std::vector<std::uint64_t> moved;
    std::vector<std::size_t> noted;
    for (std::uint64_t id : ids) {
        auto holder_id = track_of_clip(id);
        if (!holder_id)
            continue;
        std::size_t from = *track_index(*holder_id);
        const std::int64_t last = static_cast<std::int64_t>(tracks.size()) - 1;
        // The shift is limited first so that adding it to `from` cannot overflow, then the index
        // itself is limited. With four tracks, a shift of 10 from index 2 becomes 3, and 5 is
        // brought back to 3.
        std::int64_t shift = std::clamp<std::int64_t>(track_shift, -last, last);
        std::size_t to = static_cast<std::size_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(from) + shift, 0, last));
        // A clip that would land on a track of another kind stays on its own, but is still shifted
        // in time.
        if (tracks[to]->kind != TrackKind::Audio)
            to = from;

        std::vector<Clip>& source_lane = track_make_mut(tracks[from]).clips;
        auto it = std::find_if(source_lane.begin(), source_lane.end(),
                               [&](const Clip& c) { return c.id == id; });
        // Taken out before it is added again: `to` may be the same track, and push_back could then
        // invalidate the iterator.
        Clip clip = std::move(*it);
        source_lane.erase(it);
        clip.start = saturating_offset(clip.start, time_shift);
        track_make_mut(tracks[to]).clips.push_back(std::move(clip));
        moved.push_back(id);
        if (std::find(noted.begin(), noted.end(), to) == noted.end())
            noted.push_back(to);
    }
    // Carving waits until all clips have landed. Done per clip, an early one would carve a clip
    // that has yet to move away.
    for (std::size_t index : noted) {
        lane::sort(track_make_mut(tracks[index]).clips);
        carve_under(tracks[index]->id, moved);
    }
    // Must follow the carving, which can still shorten or remove the neighbours whose overlaps are
    // measured here.
    refresh_crossfades(moved, earlier);
}

// Copies clips onto their own tracks and returns the new ids in the order of `ids`. The copies
// keep their distances from each other.
std::vector<std::uint64_t> Project::duplicate_clips(const std::vector<std::uint64_t>& ids,
                                                    std::optional<std::uint64_t> at) {
    auto gathered = clips_with_tracks(ids);
    // With nothing found, `earliest` and `latest` would keep their starting values and the span
    // would wrap.
    if (gathered.empty())
        return {};
    std::uint64_t earliest = std::numeric_limits<std::uint64_t>::max(), latest = 0;
    for (const auto& [track_id, clip] : gathered) {
        earliest = std::min(earliest, clip.start);
        latest = std::max(latest, clip.end());
    }
    // Without `at` the group is repeated right behind itself: clips at 100-200 and 300-400 span
    // 300, so the copies start at 400 and 600. With `at` 1000 they start at 1000 and 1200.
    const std::uint64_t span = latest - earliest;

    std::vector<std::uint64_t> copies;
    std::vector<std::uint64_t> noted;
    for (auto& [track_id, copy] : gathered) {
        copy.id = alloc_id();
        // Every copy is at or after the earliest start: placing the earliest
        // at `at` cannot take one below zero.
        copy.start = at ? saturating_add(copy.start - earliest, *at) : saturating_add(copy.start, span);
        copies.push_back(copy.id);
        track_mut(track_id)->clips.push_back(std::move(copy));
        add_once(noted, track_id);
    }
    for (std::uint64_t track_id : noted) {
        lane::sort(track_mut(track_id)->clips);
        // All copies are passed as movers, so they leave each other whole; a clip they partly
        // cover is cut, not crossfaded.
        carve_under(track_id, copies, PartialCover::Trim);
    }
    return copies;
}

// Removes clips and, with `shuffle`, closes each gap on the track it was on.
void Project::remove_clips(const std::vector<std::uint64_t>& ids, bool shuffle) {
    auto gathered = clips_with_tracks(ids);
    // Latest first, so that closing one gap does not move a clip still to be removed.
    std::stable_sort(gathered.begin(), gathered.end(),
                     [](const auto& a, const auto& b) { return a.second.start > b.second.start; });
    for (const auto& entry : gathered) {
        const Clip& removed = entry.second;
        std::vector<Clip>& clips = track_mut(entry.first)->clips;
        std::erase_if(clips, [&](const Clip& c) { return c.id == removed.id; });
        if (!shuffle)
            continue;
        // Removing 100-150 moves a clip at 200 to 150. A clip that starts before the removed one
        // ends stays put, and the condition also keeps the subtraction from going below zero.
        for (Clip& c : clips)
            if (c.start >= removed.end())
                c.start -= removed.length;
    }
}

// Cuts the named clips at one position, or every clip if `ids` is empty. The left piece keeps the
// id; the new ids of the right pieces are returned.
std::vector<std::uint64_t> Project::split_clips(std::uint64_t position,
                                                const std::vector<std::uint64_t>& ids) {
    IdSet wanted = to_set(ids);
    // Collected before any cut, as cutting adds to the very lanes this loop walks through.
    std::vector<std::pair<std::size_t, std::uint64_t>> targets; // (track index, clip id)
    for (std::size_t t = 0; t < tracks.size(); ++t)
        for (const auto& clip : tracks[t]->clips)
            if ((ids.empty() || wanted.contains(clip.id)) && can_cut(clip, position))
                targets.emplace_back(t, clip.id);

    std::vector<std::uint64_t> right_ids;
    for (const auto& [t, clip_id] : targets) {
        std::uint64_t id = alloc_id();
        std::vector<Clip>& clips = track_make_mut(tracks[t]).clips;
        // Looked up afresh each time, since an earlier cut on this track has grown and sorted the
        // lane.
        Clip* clip = lane::find(clips, clip_id);
        Clip right = right_piece(*clip, position, id);
        keep_left_of(*clip, position);
        clips.push_back(std::move(right));
        lane::sort(clips);
        right_ids.push_back(id);
    }
    return right_ids;
}

// Expects the positions in ascending order. After a cut only the right-hand rest is looked at
// again, so 0-300 with 100 and 200 gives three pieces, but with 200 and 100 just two.
void Project::split_tracks_at(const std::vector<std::uint64_t>& track_ids,
                              const std::vector<std::uint64_t>& positions) {
    for (std::uint64_t track_id : track_ids) {
        Track* track = track_mut(track_id);
        if (track == nullptr)
            continue;
        std::vector<Clip> rebuilt;
        for (Clip& clip : track->clips) {
            // The leftmost piece keeps the id, each further one gets a new id.
            Clip rest = std::move(clip);
            for (std::uint64_t p : positions) {
                if (!can_cut(rest, p))
                    continue;
                Clip right = right_piece(rest, p, alloc_id());
                keep_left_of(rest, p);
                rebuilt.push_back(std::move(rest));
                rest = std::move(right);
            }
            rebuilt.push_back(std::move(rest));
        }
        track->clips = std::move(rebuilt);
        lane::sort(track->clips);
    }
}

// Cuts the tracks' clips at both ends of the range and returns the ids of those that then lie
// wholly inside it.
std::vector<std::uint64_t> Project::split_range(const std::vector<std::uint64_t>& track_ids,
                                                std::uint64_t start, std::uint64_t end) {
    IdSet chosen = to_set(track_ids);
    auto clips_on_tracks = [&] {
        std::vector<std::uint64_t> ids;
        for (const auto& track : tracks)
            if (chosen.contains(track->id))
                for (const auto& clip : track->clips)
                    ids.push_back(clip.id);
        return ids;
    };
    // An empty id list would mean "every clip" to split_clips; tracks without
    // clips must split nothing.
    if (auto ids = clips_on_tracks(); !ids.empty())
        split_clips(start, ids);
    // Gathered again because the first cut made right pieces with new ids, and these may have to
    // be cut at `end`.
    if (auto ids = clips_on_tracks(); !ids.empty())
        split_clips(end, ids);

    std::vector<std::uint64_t> inside;
    // A clip that can_cut refused at an edge, for leaving too short a piece, still sticks out and
    // is not returned.
    for (const auto& track : tracks)
        if (chosen.contains(track->id))
            for (const auto& clip : track->clips)
                if (clip.start >= start && clip.end() <= end)
                    inside.push_back(clip.id);
    return inside;
}

void Project::delete_range(const std::vector<std::uint64_t>& track_ids, std::uint64_t start,
                           std::uint64_t end, bool shuffle) {
    if (!(start < end))
        return;
    // Removed without shuffle even if the gap is to be closed: what has to close is the whole
    // range, empty stretches included, not the length of each clip.
    remove_clips(split_range(track_ids, start, end), false);
    if (!shuffle)
        return;
    IdSet chosen = to_set(track_ids);
    std::vector<std::uint64_t> later;
    for (const auto& track : tracks)
        if (chosen.contains(track->id))
            for (const auto& clip : track->clips)
                if (clip.start >= end)
                    later.push_back(clip.id);
    std::uint64_t length = end - start;
    // A length beyond the signed range cannot be negated in it, so the lowest value stands in as
    // the furthest shift to the left.
    std::int64_t shift =
        length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
            ? std::numeric_limits<std::int64_t>::min()
            : -static_cast<std::int64_t>(length);
    // Going through move_clips also carves and refreshes crossfades where the later clips land.
    move_clips(later, shift, 0);
}

// Moves the left edge while the end and the material stay where they are in time.
void Project::trim_clip_start(std::uint64_t id, std::uint64_t new_start) {
    auto track_id = track_of_clip(id);
    if (!track_id)
        return;
    Track* track = track_mut(*track_id);
    Clip& clip = *lane::find(track->clips, id);
    const std::uint64_t end = clip.end();
    // The edge can go back no further than the first frame of the material: start 100 with offset
    // 30 allows 70. An offset larger than the start allows 0.
    const std::uint64_t lowest = saturating_sub(clip.start, clip.offset);
    // Leaves at least k_min_piece of the clip. The max keeps the upper bound from falling below
    // the lower one, which std::clamp does not allow.
    const std::uint64_t highest = std::max(saturating_sub(end, lane::k_min_piece), lowest);
    const std::uint64_t start = std::clamp(new_start, lowest, highest);
    // offset + (start - old start), signed; never below 0 since start >= old start - offset.
    clip.offset = start >= clip.start ? saturating_add(clip.offset, start - clip.start)
                                      : clip.offset - (clip.start - start);
    clip.length = end - start;
    // Set only now, as the new offset above is worked out from the old start.
    clip.start = start;
    lane::fit_fades(clip);
    // A new start can change the clip's place in the lane, and `clip` may then refer to another
    // one.
    lane::sort(track->clips);
}

void Project::trim_clip_end(std::uint64_t id, std::uint64_t new_end) {
    const Clip* found = clip(id);
    if (found == nullptr)
        return;
    const std::uint64_t material = material_length(*found);
    Clip& c = *clip_mut(id);
    const std::uint64_t shortest = saturating_add(c.start, lane::k_min_piece);
    // The end can reach as far as the material left after the offset: start 100, offset 20 and 70
    // frames of material allow 150. If the offset lies past the material, nothing is left to
    // reach.
    std::uint64_t longest =
        material < c.offset ? c.start : saturating_add(c.start, material - c.offset);
    // The shortest piece wins over the material's end, which also keeps the bounds of std::clamp
    // in order.
    longest = std::max(longest, shortest);
    c.length = std::clamp(new_end, shortest, longest) - c.start;
    lane::fit_fades(c);
}

void Project::stretch_clip(std::uint64_t id, std::uint64_t new_length) {
    const Clip* found = clip(id);
    // A length of 0 would be divided by below.
    if (found == nullptr || found->is_midi() || found->length == 0)
        return;
    Clip& c = *clip_mut(id);
    const double old_stretch = c.stretch;
    const double wanted =
        static_cast<double>(std::max<std::uint64_t>(new_length, lane::k_min_piece));
    // The limits hold for the total stretch, not for this one change. A clip of length 1000 with
    // stretch 8, asked for 2000, would need 16 and gets 10, so its length becomes 1250.
    const double stretch =
        std::clamp(wanted / static_cast<double>(c.length) * old_stretch, 0.1, 10.0);
    // Everything below scales by the stretch really reached, not by the length asked for.
    const double ratio = stretch / old_stretch;
    c.stretch = stretch;
    // The offset counts frames of stretched material, so it has to scale too or the clip would
    // start at another point of its source.
    c.offset = round_to_u64(static_cast<double>(c.offset) * ratio);
    c.length = std::max(round_to_u64(static_cast<double>(c.length) * ratio), lane::k_min_piece);
    c.fade_in = std::min(saturate_u64(static_cast<double>(c.fade_in) * ratio), c.length);
    // The fade-out gets at most what the fade-in leaves, so the two together fit in the length.
    c.fade_out =
        std::min(saturate_u64(static_cast<double>(c.fade_out) * ratio), c.length - c.fade_in);
}

// Sets an absolute pitch, held within 24 semitones either way. MIDI clips and unknown ids are
// skipped.
void Project::set_clips_pitch(const std::vector<std::uint64_t>& ids, float semitones) {
    const float pitch = std::clamp(semitones, -24.0f, 24.0f);
    for (std::uint64_t id : ids) {
        const Clip* found = clip(id);
        if (found == nullptr || found->is_midi())
            continue;
        clip_mut(id)->pitch = pitch;
    }
}

// Shifts the material inside a clip whose start and length stay put. A positive shift moves the
// material later, so the offset shrinks.
void Project::slip_clip(std::uint64_t id, std::int64_t content_shift) {
    const Clip* found = clip(id);
    if (found == nullptr)
        return;
    // The largest offset that still fills the clip. Material shorter than the clip gives 0, which
    // puts the offset at 0 whatever the shift.
    const std::uint64_t most = saturating_sub(material_length(*found), found->length);
    Clip& c = *clip_mut(id);
    // offset - shift; a result below 0 gives 0.
    std::uint64_t offset;
    // The lowest 64-bit value has no positive counterpart, so 1 is added before the negation and
    // again after it: -5 gives 4, then 5.
    if (content_shift >= 0)
        offset = saturating_sub(c.offset, static_cast<std::uint64_t>(content_shift));
    else
        offset = saturating_add(c.offset, static_cast<std::uint64_t>(-(content_shift + 1)) + 1);
    c.offset = std::min(offset, most);
}

// Joins neighbouring pieces of the same material back into one clip and returns how many joins
// were made.
std::uint64_t Project::heal_clips(const std::vector<std::uint64_t>& track_ids, std::uint64_t start,
                                  std::uint64_t end) {
    std::uint64_t joins = 0;
    for (std::uint64_t track_id : track_ids) {
        Track* track = track_mut(track_id);
        if (track == nullptr)
            continue;
        // heals_into is asked only about direct neighbours, so the lane must be in order first.
        lane::sort(track->clips);
        std::vector<Clip> healed;
        for (Clip& c : track->clips) {
            if (!healed.empty() && heals_into(healed.back(), c, start, end)) {
                // p stays the last healed clip and is compared with the next one in turn, so three
                // matching pieces become one clip with two joins. It keeps its own id and fade-in.
                Clip& p = healed.back();
                // Measured up to c's end, so a gap between the two is filled with the material
                // that belongs there.
                p.length = c.end() - p.start;
                p.fade_out = c.fade_out;
                p.fade_out_shape = c.fade_out_shape;
                ++joins;
            } else {
                healed.push_back(std::move(c));
            }
        }
        track->clips = std::move(healed);
    }
    return joins;
}

} // namespace orvella
