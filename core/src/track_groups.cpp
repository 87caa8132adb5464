// Grouped edits: a change on one track reaches the members its group links.
#include "orvella/core/project.hpp"

#include <algorithm>
#include <unordered_set>

namespace orvella {
namespace {

// Limits for the tracks and sends that are carried along by a grouped gain change.
constexpr float k_lowest_gain_db = -144.0f;
constexpr float k_highest_gain_db = 12.0f;

// A track listed in several groups follows the first in the list; later ones are not consulted
// even if the first is inactive or does not link the property.
const TrackGroup* first_group_of(const std::vector<TrackGroup>& groups, std::uint64_t track_id) {
    for (const TrackGroup& g : groups)
        if (std::find(g.tracks.begin(), g.tracks.end(), track_id) != g.tracks.end())
            return &g;
    return nullptr;
}

bool links(const TrackGroup& g, GroupProperty property) {
    switch (property) {
    case GroupProperty::Gain:
        return g.gain;
    case GroupProperty::Pan:
        return g.pan;
    case GroupProperty::Sends:
        return g.sends;
    case GroupProperty::Mute:
        return g.mute;
    case GroupProperty::Solo:
        return g.solo;
    case GroupProperty::Arm:
        return g.arm;
    case GroupProperty::Fx:
        return g.fx;
    case GroupProperty::Automation:
        return g.automation;
    case GroupProperty::Polarity:
        return g.polarity;
    case GroupProperty::Edit:
        return g.edit;
    }
    // The switch has no default; a value outside the enumerators ends here and links nothing.
    return false;
}

// The field a switch property sets; const or not, like the track.
template <class T>
auto* flag_of(T& t, GroupProperty property) {
    switch (property) {
    case GroupProperty::Mute:
        return &t.mute;
    case GroupProperty::Solo:
        return &t.solo;
    case GroupProperty::Arm:
        return &t.armed;
    case GroupProperty::Fx:
        return &t.fx_off;
    case GroupProperty::Polarity:
        return &t.invert;
    default:
        // Properties without an on/off field, such as Gain or Pan, give null, which callers must
        // test. The cast gives this return the same type as the others, as the deduced return type
        // requires.
        return static_cast<decltype(&t.mute)>(nullptr);
    }
}

TrackSend* send_to(Track& t, std::uint64_t target) {
    for (TrackSend& s : t.sends)
        if (s.target == target)
            return &s;
    return nullptr;
}

const TrackSend* send_to(const Track& t, std::uint64_t target) {
    for (const TrackSend& s : t.sends)
        if (s.target == target)
            return &s;
    return nullptr;
}

// The members linked for the property, then the caller's further tracks.
std::vector<std::uint64_t> moved_along(const Project& p, std::uint64_t track_id,
                                       GroupProperty property,
                                       const std::vector<std::uint64_t>& further) {
    // A track must appear once only, since the callers add a delta per entry and a duplicate would
    // move twice. The edited track itself is left out because it is set separately.
    std::vector<std::uint64_t> others = p.linked_group_members(track_id, property);
    for (std::uint64_t id : further)
        if (id != track_id && std::find(others.begin(), others.end(), id) == others.end())
            others.push_back(id);
    return others;
}

} // namespace

std::vector<std::uint64_t> Project::linked_group_members(std::uint64_t track_id,
                                                         GroupProperty property) const {
    // The list is empty when groups are switched off, or when the track's group is missing,
    // inactive or does not link the property; edits then reach just the track itself. Ids come
    // straight from the group, so callers check that each track exists.
    if (groups_off)
        return {};
    const TrackGroup* g = first_group_of(groups, track_id);
    if (g == nullptr || !g->active || !links(*g, property))
        return {};
    std::vector<std::uint64_t> members;
    for (std::uint64_t id : g->tracks)
        if (id != track_id)
            members.push_back(id);
    return members;
}

void Project::set_grouped_flag(std::uint64_t track_id, GroupProperty property, bool value) {
    std::vector<std::uint64_t> ids = linked_group_members(track_id, property);
    ids.push_back(track_id);
    for (std::uint64_t id : ids) {
        const Track* found = track(id);
        if (found == nullptr)
            continue;
        // The flag is read through the const track first, and a mutable one is requested only when
        // the value really changes. Every member gets the same value rather than being toggled.
        const bool* field = flag_of(*found, property);
        if (field == nullptr || *field == value)
            continue;
        *flag_of(*track_mut(id), property) = value;
    }
}

void Project::set_gain_grouped(std::uint64_t track_id, const std::vector<std::uint64_t>& further,
                               float gain_db) {
    const Track* t = track(track_id);
    if (t == nullptr)
        return;
    // Taken before anything is written. Members move by the difference and so keep their balance:
    // raising the track from -6 to -3 takes a member from -10 to -7, while one at 10 stops at 12.
    const float delta = gain_db - t->gain_db;
    for (std::uint64_t id : moved_along(*this, track_id, GroupProperty::Gain, further))
        if (Track* other = track(id) != nullptr ? track_mut(id) : nullptr)
            other->gain_db =
                std::clamp(other->gain_db + delta, k_lowest_gain_db, k_highest_gain_db);
    // The edited track gets the exact value asked for, not a sum with the delta.
    track_mut(track_id)->gain_db = gain_db;
}

void Project::set_pan_grouped(std::uint64_t track_id, const std::vector<std::uint64_t>& further,
                              float pan) {
    const Track* t = track(track_id);
    if (t == nullptr)
        return;
    // Offsets between the tracks are kept until a side is reached: moving from 0 to 0.5 takes a
    // member at 0.2 to 0.7, but one at 0.8 stops at 1.
    const float delta = pan - t->pan;
    for (std::uint64_t id : moved_along(*this, track_id, GroupProperty::Pan, further))
        if (Track* other = track(id) != nullptr ? track_mut(id) : nullptr)
            other->pan = std::clamp(other->pan + delta, -1.0f, 1.0f);
    track_mut(track_id)->pan = pan;
}

void Project::set_send_level(std::uint64_t track_id, std::uint64_t target, float gain_db) {
    const Track* t = track(track_id);
    if (t == nullptr)
        return;
    const TrackSend* send = send_to(*t, target);
    // Without a send to `target` on the edited track there is no old level to measure a change
    // from, so the linked members stay as they are too.
    if (send == nullptr)
        return;
    const float delta = gain_db - send->gain_db;
    for (std::uint64_t id : linked_group_members(track_id, GroupProperty::Sends)) {
        const Track* member = track(id);
        // Members that do not feed `target` are passed over; no send is created for them.
        if (member == nullptr || send_to(*member, target) == nullptr)
            continue;
        TrackSend& other = *send_to(*track_mut(id), target);
        other.gain_db = std::clamp(other.gain_db + delta, k_lowest_gain_db, k_highest_gain_db);
    }
    // The send is looked up again on the mutable track, as `send` was found through the const one.
    send_to(*track_mut(track_id), target)->gain_db = gain_db;
}

void Project::set_automation_mode(std::uint64_t track_id, AutomationMode mode) {
    // The track itself joins its linked members, and all take the same mode; tracks already in it
    // are not opened for writing.
    std::vector<std::uint64_t> ids = linked_group_members(track_id, GroupProperty::Automation);
    ids.push_back(track_id);
    for (std::uint64_t id : ids) {
        const Track* found = track(id);
        if (found != nullptr && found->automation_mode != mode)
            track_mut(id)->automation_mode = mode;
    }
}

std::vector<std::uint64_t>
Project::group_edit_tracks(const std::vector<std::uint64_t>& track_ids) const {
    std::vector<std::uint64_t> out = track_ids;
    if (groups_off)
        return out;
    // Seeded with the given ids, so a member that is already in the selection, or shared by two
    // given tracks, is added only once.
    std::unordered_set<std::uint64_t> taken(out.begin(), out.end());
    // Walks the caller's list and not `out`, so tracks added through a group do not pull in groups
    // of their own.
    for (std::uint64_t id : track_ids) {
        const TrackGroup* g = first_group_of(groups, id);
        if (g == nullptr || !g->active || !g->edit)
            continue;
        for (std::uint64_t member : g->tracks)
            if (member != id && taken.insert(member).second)
                out.push_back(member);
    }
    return out;
}

std::vector<std::uint64_t>
Project::group_edit_selection(const std::vector<std::uint64_t>& clip_ids) const {
    std::vector<std::uint64_t> out = clip_ids;
    if (groups_off || groups.empty())
        return out;
    std::unordered_set<std::uint64_t> taken(out.begin(), out.end());
    for (std::uint64_t clip_id : clip_ids) {
        const Clip* given = clip(clip_id);
        if (given == nullptr)
            continue;
        // `track_of_clip` can be dereferenced because the clip was just found.
        const TrackGroup* g = first_group_of(groups, *track_of_clip(clip_id));
        if (g == nullptr || !g->active || !g->edit)
            continue;
        for (std::uint64_t member_id : g->tracks) {
            if (member_id == *track_of_clip(clip_id))
                continue;
            const Track* member = track(member_id);
            if (member == nullptr)
                continue;
            // Picks member clips that share time with the given one. The strict comparisons leave
            // out clips that merely touch: for a clip from 100 to 200, one from 199 to 300 is
            // taken and one starting at 200 is not.
            for (const Clip& c : member->clips)
                if (c.start < given->end() && c.end() > given->start && taken.insert(c.id).second)
                    out.push_back(c.id);
        }
    }
    return out;
}

} // namespace orvella
