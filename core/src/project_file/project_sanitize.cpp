/*
 * Forces the values of a Project into fixed ranges, changing it in place and reporting nothing.
 * sanitize_project drives the work, going from the id counter through sources, ranges, markers and
 * tracks to the master, metronome and groups. Two kinds of repair work together: clamping for
 * values with a range of their own, and the finite_ helpers for floats that merely have to be
 * writable. Each track is clamped first and then passed to finite_track, while finite_floats
 * covers what lies outside the tracks.
 */
#include "orvella/core/project_file/project_loader.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/pattern_clip.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <unordered_set>
#include <variant>

namespace orvella {
namespace {

float finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// The finite check has to come first, because std::clamp lets NaN through. It also means that an
// infinite gain becomes 0 and not the upper limit.
float clamp_finite(float v, float lo, float hi) {
    return std::clamp(finite_or(v, 0.0f), lo, hi);
}

std::uint64_t cap_position(std::uint64_t v) {
    return std::min(v, k_max_position);
}

/** Lengths: 0 becomes 1 (a clip or note must last), else at most 2^40. */
std::uint64_t fix_length(std::uint64_t v) {
    return v == 0 ? 1 : cap_position(v);
}

void sanitize_range(std::optional<SampleRange>& range) {
    if (!range)
        return;
    // Capping the end is enough: a start that is still below it lies under the cap as well. Empty
    // and reversed ranges are removed, and so is one that starts at or beyond the cap.
    range->second = cap_position(range->second);
    if (!(range->first < range->second))
        range.reset();
}

void sanitize_clip(Clip& clip) {
    clip.start = cap_position(clip.start);
    clip.offset = cap_position(clip.offset);
    clip.length = fix_length(clip.length);
    sanitize_automation_lanes(clip.automation);
    if (clip.notes) {
        for (Note& n : notes_make_mut(*clip.notes)) {
            n.start = cap_position(n.start);
            n.length = fix_length(n.length);
            n.key = std::min<std::uint8_t>(n.key, 127);
            // Zero is raised to 1 because MIDI reads a note-on with velocity 0 as a note-off.
            n.velocity = n.velocity == 0 ? 1 : std::min<std::uint8_t>(n.velocity, 127);
            n.channel = std::min<std::uint8_t>(n.channel, 15);
        }
    }
    if (clip.controls) {
        ControlList& points = controls_make_mut(*clip.controls);
        for (ControlPoint& p : points) {
            p.time = cap_position(p.time);
            p.channel = std::min<std::uint8_t>(p.channel, 15);
            p.value = finite_or(p.value, 0.0f);
        }
        // Runs after the times are capped, since capping can make different times equal. Points
        // equal in time, controller and channel all stay, in their stored order.
        std::stable_sort(points.begin(), points.end(),
                         [](const ControlPoint& a, const ControlPoint& b) {
                             if (a.time != b.time)
                                 return a.time < b.time;
                             if (a.controller != b.controller)
                                 return a.controller < b.controller;
                             return a.channel < b.channel;
                         });
    }
    clip.stretch = std::isfinite(clip.stretch) ? std::clamp(clip.stretch, 0.1, 10.0) : 1.0;
    // A ratio this close to 1 is set to exactly 1, so that later comparisons with 1.0 hold.
    if (std::fabs(clip.stretch - 1.0) < k_unit_stretch_tolerance)
        clip.stretch = 1.0;
    clip.pitch = clamp_finite(clip.pitch, -24.0f, 24.0f);
    clip.gain_db = clamp_finite(clip.gain_db, -144.0f, 24.0f);
    // The fade-in is served first and the fade-out gets what remains: with length 100, fades of 80
    // and 50 become 80 and 20. This order also keeps the unsigned subtraction from wrapping.
    clip.fade_in = std::min(clip.fade_in, clip.length);
    clip.fade_out = std::min(clip.fade_out, clip.length - clip.fade_in);
}

// A reader turns a number beyond the float range into an infinity, which JSON
// cannot write. Every narrowed float that the range clamps above leave alone
// is made finite here exactly as the writer would write it, so a loaded
// project saves and loads back equal: gains, levels, bounds and parameter
// values keep their sign at the largest finite float, pans fall back to 0 and
// heights to 1, the values the writer puts in their place.

void saturate(float& v) {
    v = saturate_to_finite(v);
}

void saturate(std::optional<float>& v) {
    if (v)
        saturate(*v);
}

void saturate(std::vector<NamedValue>& values) {
    for (auto& [name, value] : values)
        saturate(value);
}

void saturate(std::map<std::string, float>& params) {
    for (auto& [name, value] : params)
        saturate(value);
}

void saturate(std::optional<Console>& console) {
    if (console)
        saturate(console->amount);
}

void finite_chain(std::vector<Insert>& chain) {
    for_each_insert(chain, [](Insert& insert) {
        saturate(insert.params);
        saturate(insert.gain_db);
        for (Branch& branch : insert.branches)
            saturate(branch.gain_db);
    });
}

void finite_lane_heights(std::vector<AutomationLane>& lanes) {
    for (AutomationLane& lane : lanes)
        lane.height = finite_or(lane.height, 1.0f);
}

// The repair types are told apart by the fields they have, so a new type with "regions" or "db" is
// covered without a change here. A float under another name needs its own branch, as Background
// and Normalize have.
void finite_edits(AudioEdits& edits) {
    auto regions = [](std::vector<AudioEdits::Region>& list) {
        for (AudioEdits::Region& r : list)
            saturate(r.db);
    };
    for (AudioEdits::Entry& entry : edits.entries) {
        std::visit(
            [&](auto& repair) {
                using R = std::decay_t<decltype(repair)>;
                if constexpr (requires { repair.regions; })
                    regions(repair.regions);
                if constexpr (requires { repair.db; })
                    saturate(repair.db);
                if constexpr (std::is_same_v<R, AudioEdits::Background>)
                    saturate(repair.threshold_db);
                if constexpr (std::is_same_v<R, AudioEdits::Normalize>)
                    saturate(repair.level.value);
            },
            entry.repair);
    }
}

void finite_clip(Clip& clip) {
    finite_chain(clip.inserts);
    finite_lane_heights(clip.automation);
    if (clip.edits)
        finite_edits(clip.edits->make_mut());
}

void finite_bypassed(Bypassed& b) {
    saturate(b.switches);
    b.pan = finite_or(b.pan, 0.0f);
    saturate(b.console);
    saturate(b.trim);
    saturate(b.gain);
}

void finite_prepared(Prepared& p) {
    saturate(p.strip_gain);
    // An absent pan stays absent; the fallback of 0 applies to a stored value that is not finite.
    if (p.pan)
        p.pan = finite_or(*p.pan, 0.0f);
    saturate(p.console);
    saturate(p.trim);
    saturate(p.gain);
    saturate(p.strip);
    if (p.bypassed)
        finite_bypassed(*p.bypassed);
}

void finite_track(Track& t) {
    for (TrackSend& send : t.sends)
        saturate(send.gain_db);
    finite_chain(t.inserts);
    finite_lane_heights(t.automation);
    saturate(t.console);
    t.height = finite_or(t.height, 1.0f);
    if (t.prepared)
        finite_prepared(*t.prepared);
    t.for_each_clip_mut(finite_clip);
}

// Tracks are not handled here, as sanitize_project passes each of them to finite_track itself.
void finite_floats(Project& project) {
    saturate(project.console.amount);
    finite_chain(project.master.inserts);
    finite_lane_heights(project.master.automation);
    if (project.master.headroom)
        saturate(project.master.headroom->makeup_gain);
    for (MidiMapping& m : project.midi_map) {
        saturate(m.min);
        saturate(m.max);
    }
    for (MixSnapshot& snapshot : project.snapshots) {
        saturate(snapshot.master_gain_db);
        for (auto& [id, strip] : snapshot.tracks) {
            saturate(strip.gain_db);
            strip.pan = finite_or(strip.pan, 0.0f);
            for (auto& [target, send] : strip.sends)
                saturate(send.first);
        }
        for (auto& [id, state] : snapshot.inserts)
            saturate(state.params);
    }
}

} // namespace

void sanitize_automation_lanes(std::vector<AutomationLane>& lanes) {
    for (AutomationLane& lane : lanes) {
        for (AutomationPoint& p : lane.points) {
            p.time = cap_position(p.time);
            p.value = finite_or(p.value, 0.0f);
            p.tension = clamp_finite(p.tension, -1.0f, 1.0f);
        }
        if (lane.points.size() < 2)
            continue;
        // Sorting must come before std::unique, which compares neighbours alone, and must be
        // stable so that the point stored first wins a shared time. Times 480, 0, 480 become 0,
        // 480 with the value of the first 480. Points capped to the same position merge in this
        // way too.
        std::stable_sort(
            lane.points.begin(), lane.points.end(),
            [](const AutomationPoint& a, const AutomationPoint& b) { return a.time < b.time; });
        auto last = std::unique(
            lane.points.begin(), lane.points.end(),
            [](const AutomationPoint& a, const AutomationPoint& b) { return a.time == b.time; });
        lane.points.erase(last, lane.points.end());
    }
}

void sanitize_project(Project& project) {
    // The next id must lie above each id in use, or a new object could repeat one. With a highest
    // id of 41, a stored 7 becomes 42 and a stored 100 stays. The test for the maximum keeps the
    // addition from wrapping to 0.
    std::uint64_t max_id = project.max_id();
    std::uint64_t above = max_id == UINT64_MAX ? UINT64_MAX : max_id + 1;
    project.next_id = std::max(project.next_id, above);

    for (auto& [id, source] : project.sources) {
        // A rate of 0 becomes 1, which keeps it usable as a divisor.
        source.sample_rate =
            source.sample_rate == 0 ? 1 : std::min<std::uint32_t>(source.sample_rate, 768000);
        source.channels = source.channels == 0 ? 1 : std::min<std::uint16_t>(source.channels, 64);
    }

    sanitize_range(project.loop_range);
    sanitize_range(project.punch_range);

    for (Marker& m : project.markers)
        m.position = cap_position(m.position);
    if (project.markers.size() >= 2)
        std::stable_sort(
            project.markers.begin(), project.markers.end(), [](const Marker& a, const Marker& b) {
                // Ties are broken by id, so markers at one position come out in the same order
                // however they were stored.
                return a.position != b.position ? a.position < b.position : a.id < b.id;
            });

    for (auto& box : project.tracks) {
        Track& t = track_make_mut(box);
        t.gain_db = clamp_finite(t.gain_db, -144.0f, 12.0f);
        t.pan = clamp_finite(t.pan, -1.0f, 1.0f);
        t.trim_db = clamp_finite(t.trim_db, -48.0f, 48.0f);
        sanitize_automation_lanes(t.automation);
        t.for_each_clip_mut([&](Clip& clip) {
            sanitize_clip(clip);
            // Comes after sanitize_clip, so it starts from a length that is already capped and not
            // zero.
            bound_pattern_length(project.tempo, project.sample_rate, clip);
        });
        finite_track(t);
    }

    finite_floats(project);
    project.master.gain_db = clamp_finite(project.master.gain_db, -144.0f, 12.0f);
    sanitize_automation_lanes(project.master.automation);

    MetronomeSettings& m = project.metronome;
    // A gain that is not finite falls back to -6 dB here, not to the 0 that clamp_finite would
    // give.
    m.gain_db = std::isfinite(m.gain_db) ? std::clamp(m.gain_db, -60.0f, 12.0f) : -6.0f;
    m.count_in = std::min<std::uint32_t>(m.count_in, 8);

    std::unordered_set<std::uint64_t> existing;
    for (const auto& box : project.tracks)
        existing.insert(box->id);
    for (TrackGroup& g : project.groups) {
        std::unordered_set<std::uint64_t> seen;
        // Drops ids that name no track and repeats within the group: with no track 9, the list 3,
        // 9, 3 becomes 3. Because "seen" starts empty for each group, one track may still belong
        // to several groups, and a group left empty is kept.
        std::erase_if(g.tracks, [&](std::uint64_t id) {
            return !existing.count(id) || !seen.insert(id).second;
        });
    }
}

} // namespace orvella
