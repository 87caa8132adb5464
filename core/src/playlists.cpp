// Playlists, recorded takes and comping on a track's lanes.
#include "orvella/core/project.hpp"

#include "orvella/core/numeric.hpp"

#include "lane.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <unordered_set>

namespace orvella {
namespace {

// Ends are exclusive: clips at 0..100 and 100..200 touch but do not overlap.
bool overlaps(const Clip& a, const Clip& b) {
    return a.start < b.end() && b.start < a.end();
}

std::string two_digits(std::size_t n) {
    std::string digits = std::to_string(n);
    return digits.size() < 2 ? "0" + digits : digits;
}

// The take record number given to the next recording: one past the highest
// found on any lane of the track, so numbers follow the records, not the lanes.
std::uint32_t next_take_number(const Track* track) {
    std::uint32_t highest = 0;
    if (track != nullptr)
        track->for_each_clip([&](const Clip& c) {
            if (c.take)
                highest = std::max(highest, c.take->number);
        });
    return saturating_add_u32(highest, 1);
}

// Picks the latest named marker at or before the position, whatever order the list is in. Of
// several at one position the last listed wins, through the >=. Unnamed markers are passed over
// and do not end a section.
std::optional<std::string> section_at(const std::vector<Marker>& markers, std::uint64_t position) {
    const Marker* found = nullptr;
    for (const Marker& m : markers)
        if (!m.name.empty() && m.position <= position &&
            (found == nullptr || m.position >= found->position))
            found = &m;
    if (found == nullptr)
        return std::nullopt;
    return found->name;
}

using OriginKeys = std::set<std::pair<std::uint64_t, lane::Origin>>;

// The (source, origin) of every audio clip of the lane running across the
// position, so that the pieces left after a cut there are recognised.
OriginKeys keys_across(const std::vector<Clip>& clips, std::uint64_t position) {
    // Strict on both sides: a clip that merely starts or ends at the position is not cut there and
    // gives no key.
    OriginKeys keys;
    for (const Clip& c : clips)
        if (!c.is_midi() && c.start < position && position < c.end())
            keys.emplace(c.source, lane::origin_of(c));
    return keys;
}

bool keyed(const OriginKeys& keys, const Clip& c) {
    return !c.is_midi() && keys.contains({ c.source, lane::origin_of(c) });
}

} // namespace

void Project::new_playlist(std::uint64_t track_id) {
    if (track(track_id) == nullptr)
        return;
    Track& t = *track_mut(track_id);
    // Built before the push, which changes the count. With no alternates yet the suffix is ".02",
    // the current lane counting as the first.
    std::string name = t.name + "." + two_digits(t.alternates.size() + 2);
    t.alternates.push_back(Playlist{ .name = std::move(t.playlist), .clips = std::move(t.clips) });
    t.playlist = std::move(name);
    t.clips.clear();
}

void Project::switch_playlist(std::uint64_t track_id) {
    const Track* found = track(track_id);
    if (found == nullptr || found->alternates.empty())
        return;
    Track& t = *track_mut(track_id);
    // Rotates the playlists: the front one becomes current and the current one goes to the back,
    // so repeated calls visit them all. With A current and B, C stored, one call leaves B current
    // and C, A stored.
    Playlist next = std::move(t.alternates.front());
    t.alternates.erase(t.alternates.begin());
    t.alternates.push_back(Playlist{ .name = std::move(t.playlist), .clips = std::move(t.clips) });
    t.playlist = std::move(next.name);
    t.clips = std::move(next.clips);
}

void Project::use_playlist(std::uint64_t track_id, std::size_t index) {
    const Track* found = track(track_id);
    if (found == nullptr || index >= found->alternates.size())
        return;
    Track& t = *track_mut(track_id);
    // A swap in place: the old current playlist takes over the index, and the other alternates
    // keep theirs.
    std::swap(t.playlist, t.alternates[index].name);
    std::swap(t.clips, t.alternates[index].clips);
}

// Puts the clip on the lane and cuts away what lies under it. A new clip at 100..200 turns an old
// one at 50..300 into 50..100 and 200..300. The id is allocated before the track is looked up, so
// it is returned even when the track does not exist and nothing is placed.
std::uint64_t Project::place_clip_over(std::uint64_t track_id, Clip clip) {
    const std::uint64_t id = alloc_id();
    clip.id = id;
    if (track(track_id) == nullptr)
        return id;
    Track& t = *track_mut(track_id);
    // Read now, because the clip is moved into the lane before the cutting needs its edges.
    const std::uint64_t s = clip.start;
    const std::uint64_t e = clip.end();

    // When something will be cut, the whole lane is first kept as an alternate, with its clip ids.
    // This must come before the new clip is added, or the copy would hold it too.
    if (std::any_of(t.clips.begin(), t.clips.end(),
                    [&](const Clip& c) { return overlaps(c, clip); }))
        t.alternates.push_back(Playlist{
            .name = t.name + " take " + std::to_string(t.alternates.size() + 1), .clips = t.clips });

    t.clips.push_back(std::move(clip));
    lane::sort(t.clips);

    std::vector<Clip> rebuilt;
    rebuilt.reserve(t.clips.size() + 1);
    for (Clip& c : t.clips) {
        if (c.id == id || !(c.start < e && s < c.end())) {
            rebuilt.push_back(std::move(c));
            continue;
        }
        const std::uint64_t old_start = c.start;
        const std::uint64_t old_end = c.end();
        if (old_start >= s && old_end <= e)
            continue; // covered: gone
        if (old_start < s && old_end > e) {
            // The new clip lies inside this one. The right piece is copied before c is shortened,
            // as it needs the old offset and fade-out; it gets a new id while the left piece keeps
            // the old one. Its offset grows by the samples skipped: start 50, offset 10 and e =
            // 200 give 160. The fades at the two cut edges are dropped.
            Clip right = c;
            right.id = alloc_id();
            right.start = e;
            right.offset = saturating_add(c.offset, e - old_start);
            right.length = old_end - e;
            right.fade_in = 0;
            right.fade_out = std::min(right.fade_out, right.length);
            c.length = s - old_start;
            c.fade_in = std::min(c.fade_in, c.length);
            c.fade_out = 0;
            rebuilt.push_back(std::move(c));
            rebuilt.push_back(std::move(right));
            continue;
        }
        // Here the clip sticks out on one side only. Losing its front moves start and offset by
        // the same amount, so the remaining audio stays where it was on the timeline.
        if (old_start < s) {
            c.length = s - old_start;
        } else {
            c.offset = saturating_add(c.offset, e - old_start);
            c.start = e;
            c.length = old_end - e;
        }
        lane::fit_fades(c);
        rebuilt.push_back(std::move(c));
    }
    t.clips = std::move(rebuilt);
    // Sorted again because right-hand pieces were added ahead of the new clip, and a clip trimmed
    // at its front now starts at e.
    lane::sort(t.clips);
    return id;
}

std::optional<std::uint64_t> Project::add_recorded_clip(std::uint64_t track_id, Clip clip,
                                                        std::uint64_t clipped,
                                                        std::vector<std::uint64_t> dropouts) {
    // The number is taken before the clip is stored, so the recording does not count itself.
    clip.take = TakeInfo{ .number = next_take_number(track(track_id)),
                          .section = section_at(markers, clip.start),
                          .rating = 0,
                          .clipped = clipped,
                          .dropouts = std::move(dropouts) };
    return store_take(track_id, std::move(clip));
}

std::optional<std::uint64_t> Project::store_take(std::uint64_t track_id, Clip clip) {
    const Track* before = track(track_id);
    if (before == nullptr)
        return std::nullopt;
    // Copied before placing cuts them. Placing also rebuilds the lane, so what is needed from the
    // old track is read up to here.
    std::vector<Clip> covered;
    for (const Clip& c : before->clips)
        if (overlaps(c, clip))
            covered.push_back(c);
    const bool had_takes = !before->takes.empty();
    std::vector<Playlist> alternates = before->alternates;

    const std::uint64_t id = place_clip_over(track_id, std::move(clip));

    Track& t = *track_mut(track_id);
    // A recording files its takes as take lanes; the playlist that placing
    // stored is not wanted here.
    t.alternates = std::move(alternates);
    const std::string before_recording = "Before recording";
    // Only the first recording on a track without takes files the clips it covers, so that they
    // can be brought back as a take. They get new ids, since the pieces left on the lane keep the
    // old ones.
    if (!had_takes && !covered.empty()) {
        for (Clip& c : covered)
            c.id = alloc_id();
        t.takes.push_back(Playlist{ .name = before_recording, .clips = std::move(covered) });
    }
    // Counted before this take is added and without the "Before recording" entry, so the first
    // recording is "Take 1" even when that entry stands ahead of it.
    const auto numbered = std::count_if(t.takes.begin(), t.takes.end(), [&](const Playlist& p) {
        return p.name != before_recording;
    });
    // The lookup cannot fail: the track exists, and placing keeps the new clip whatever it
    // overlaps. The take holds a copy under its own id, so later cuts on the lane do not shorten
    // the take.
    Clip copy = *lane::find(t.clips, id);
    copy.id = alloc_id();
    t.takes.push_back(Playlist{ .name = "Take " + std::to_string(numbered + 1),
                                .clips = { std::move(copy) } });
    if (t.takes.size() > 1)
        t.show_takes = true;
    return id;
}

std::optional<std::uint64_t> Project::comp_take(std::uint64_t track_id, std::size_t playlist_index,
                                                std::uint64_t clip_id) {
    const Track* t = track(track_id);
    if (t == nullptr || playlist_index >= t->alternates.size())
        return std::nullopt;
    const auto& stored = t->alternates[playlist_index].clips;
    auto found =
        std::find_if(stored.begin(), stored.end(), [&](const Clip& c) { return c.id == clip_id; });
    if (found == stored.end())
        return std::nullopt;
    // Copied first, since placing may add to the alternates and so move the storage that found
    // points into. The alternates are put back afterwards, which drops the copy of the lane that
    // placing stores and keeps the playlist indexes as they were.
    Clip copy = *found;
    std::vector<Playlist> alternates = t->alternates;
    const std::uint64_t id = place_clip_over(track_id, std::move(copy));
    track_mut(track_id)->alternates = std::move(alternates);
    return id;
}

std::vector<std::uint64_t> Project::comp_takes(std::uint64_t track_id, std::size_t take_index,
                                               std::uint64_t start, std::uint64_t end) {
    const Track* found = track(track_id);
    if (found == nullptr || take_index >= found->takes.size() || start >= end)
        return {};

    // Crossfades of 10 ms centred on both edges, when the range can hold them.
    const std::uint64_t w = static_cast<std::uint64_t>(static_cast<double>(sample_rate) * 0.01);
    // At 48000 Hz w is 480, x is 240 and each fade 480 samples, so a range of 1000..5000 uses
    // 760..5240. A range of 960 samples or fewer gets no crossfades and is cut exactly at its
    // edges.
    const std::uint64_t x = end - start > 2 * w ? w / 2 : 0;
    const std::uint64_t fade = 2 * x;
    const std::uint64_t s0 = saturating_sub(start, x);
    const std::uint64_t s1 = saturating_add(end, x);

    // The take's pieces within s0..s1, cut exactly as a range split of the
    // take lane would cut them, in a throw-away project holding only that
    // lane, so that no id of this one is used up.
    std::vector<Clip> pieces;
    {
        Project scratch;
        // Counting on from this project's next id keeps ids given out in the scratch project apart
        // from those of the copied clips.
        scratch.next_id = next_id;
        Track lane;
        lane.id = track_id;
        lane.clips = found->takes[take_index].clips;
        scratch.tracks.emplace_back(std::move(lane));
        const auto inside = scratch.split_range({ track_id }, s0, s1);
        const std::unordered_set<std::uint64_t> wanted(inside.begin(), inside.end());
        for (const Clip& c : scratch.track(track_id)->clips)
            if (wanted.contains(c.id))
                pieces.push_back(c);
    }

    // Must be read before the split below: after it no clip runs across either edge, and the two
    // sides could not be told from clips that merely end there.
    const OriginKeys keys_s0 = keys_across(found->clips, s0);
    const OriginKeys keys_s1 = keys_across(found->clips, s1);

    // Clears the lane between the edges, also where the take has no material. Clips that crossed
    // an edge stay as pieces ending at s0 or starting at s1.
    remove_clips(split_range({ track_id }, s0, s1), false);

    Track& t = *track_mut(track_id);
    if (x > 0) {
        for (Clip& c : t.clips) {
            // Only the same recording at the same alignment, unstretched, can
            // run on under the take; the material length converts the
            // source's rate, so a file at another rate is not overrun.
            if (c.stretch != 1.0)
                continue;
            // The left neighbour runs on by the fade length beneath the take's fade-in, if its
            // material lasts. The tests subtract step by step so that no unsigned value wraps.
            // With material 10000, offset 2000 and length 7600 only 400 samples are left, so a
            // fade of 480 is refused and the piece stays cut at s0.
            if (c.end() == s0 && keyed(keys_s0, c)) {
                const std::uint64_t material = material_length(c);
                if (c.offset <= material && c.length <= material - c.offset &&
                    fade <= material - c.offset - c.length) {
                    c.length += fade;
                    c.fade_in = std::min(c.fade_in, c.length);
                    c.fade_out = std::min(fade, c.length - c.fade_in);
                }
            } else if (c.start == s1 && keyed(keys_s1, c) && c.offset >= fade) {
                // The right neighbour starts earlier by the fade length. Its offset goes back
                // equally, which keeps the audio aligned and is why the offset must be at least
                // the fade.
                c.start = s1 - fade;
                c.offset -= fade;
                c.length = saturating_add(c.length, fade);
                c.fade_in = std::min(fade, c.length);
                c.fade_out = std::min(c.fade_out, c.length - c.fade_in);
            }
        }
    }

    std::vector<std::uint64_t> ids;
    for (Clip& piece : pieces) {
        // Only pieces that reach an outer edge get the crossfade; one that starts or ends inside
        // the range keeps its own fades. The larger value wins, so a longer fade already there is
        // not shortened.
        if (x > 0 && piece.start == s0)
            piece.fade_in = std::max(piece.fade_in, fade);
        if (x > 0 && piece.end() == s1)
            piece.fade_out = std::max(piece.fade_out, fade);
        lane::fit_fades(piece);
        // The pieces still carry ids from the take or the scratch project, so each gets one from
        // this project before it joins the lane.
        piece.id = alloc_id();
        ids.push_back(piece.id);
        t.clips.push_back(std::move(piece));
    }
    lane::sort(t.clips);
    return ids;
}

std::vector<std::uint64_t> Project::comp_whole_take(std::uint64_t track_id,
                                                    std::size_t take_index) {
    const Track* t = track(track_id);
    if (t == nullptr || take_index >= t->takes.size() || t->takes[take_index].clips.empty())
        return {};
    // Starting from the largest value lets any clip lower it. The range runs from the earliest
    // start to the latest end, so gaps between the take's clips are cleared on the lane as well.
    std::uint64_t first = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t last = 0;
    for (const Clip& c : t->takes[take_index].clips) {
        first = std::min(first, c.start);
        last = std::max(last, c.end());
    }
    return comp_takes(track_id, take_index, first, last);
}

void Project::remove_take(std::uint64_t track_id, std::size_t take_index) {
    const Track* found = track(track_id);
    if (found == nullptr || take_index >= found->takes.size())
        return;
    Track& t = *track_mut(track_id);
    // Later takes move down by one index, so indexes held from before are stale. Clips already
    // comped onto the lane stay.
    t.takes.erase(t.takes.begin() + static_cast<std::ptrdiff_t>(take_index));
    if (t.takes.empty())
        t.show_takes = false;
}

void Project::rate_take(std::uint64_t track_id, std::uint32_t number, std::uint8_t rating) {
    const Track* found = track(track_id);
    if (found == nullptr)
        return;
    // A first pass only reads, so a number that no clip carries does not touch the track through
    // track_mut. The second rates each visited clip with that number, and ratings above 3 become
    // 3.
    bool any = false;
    found->for_each_clip([&](const Clip& c) { any = any || (c.take && c.take->number == number); });
    if (!any)
        return;
    track_mut(track_id)->for_each_clip_mut([&](Clip& c) {
        if (c.take && c.take->number == number)
            c.take->rating = std::min<std::uint8_t>(rating, 3);
    });
}

// For each take, by the same index, lists the stretches of time where the current lane plays that
// take's material. A take clip at 0..1000 with lane pieces of it at 200..400 and 600..700 gives
// those two ranges. Ranges are sorted but not merged.
std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> Track::lane_list() const {
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> out(takes.size());
    for (std::size_t i = 0; i < takes.size(); ++i) {
        auto& ranges = out[i];
        for (const Clip& q : clips) {
            if (q.is_midi())
                continue;
            for (const Clip& r : takes[i].clips) {
                // Equal origins mean the same alignment on the timeline, so trimmed and split
                // pieces still match while a piece moved along the lane does not.
                if (q.source != r.source || q.stretch != r.stretch || q.pitch != r.pitch ||
                    lane::origin_of(q) != lane::origin_of(r))
                    continue;
                const std::uint64_t a = std::max(q.start, r.start);
                const std::uint64_t b = std::min(q.end(), r.end());
                if (a < b)
                    ranges.emplace_back(a, b);
            }
        }
        std::sort(ranges.begin(), ranges.end());
    }
    return out;
}

} // namespace orvella
