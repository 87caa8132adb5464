// Routing: outputs into buses, sends, the feedback rule, the routing order
// of the track list and moving tracks with what is routed into them.
#include "orvella/core/project.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orvella {
namespace {

bool contains(const std::vector<std::uint64_t>& list, std::uint64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The index of the first track with each id, as every lookup by id finds it.
std::unordered_map<std::uint64_t, std::size_t> index_by_id(std::span<const Shared<Track>> list) {
    std::unordered_map<std::uint64_t, std::size_t> index;
    index.reserve(list.size());
    // emplace keeps the entry already there, so with a repeated id the first track wins.
    for (std::size_t i = 0; i < list.size(); ++i)
        index.emplace(list[i]->id, i);
    return index;
}

} // namespace

std::vector<std::uint64_t> Project::destinations(std::uint64_t track_id) const {
    const Track* t = track(track_id);
    // A VCA passes no audio on, so its sends and parent don't count; an unknown id gives an empty
    // list too.
    if (t == nullptr || t->kind == TrackKind::Vca)
        return {};
    std::vector<std::uint64_t> out;
    out.reserve(t->sends.size() + 1);
    for (const auto& send : t->sends)
        out.push_back(send.target);
    // The parent is a destination only while the track's output is on. Without a parent nothing is
    // added for it.
    if (t->master_send && t->parent)
        out.push_back(*t->parent);
    return out;
}

bool Project::reaches(std::uint64_t from, std::uint64_t to) const {
    // The tracks each key feeds, gathered once: a walk that scanned every
    // chain at each step would grow with the square of the project.
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> keyed;
    for (const auto& t : tracks) {
        // A key is an edge from the track it listens to towards the track that holds the insert,
        // so it can close a loop just as a send can. Inserts in clips count for the track of the
        // clip.
        const auto note = [&](const Insert& insert) {
            if (insert.sidechain)
                keyed[*insert.sidechain].push_back(t->id);
        };
        for_each_insert(t->inserts, note);
        for (const Clip& clip : t->clips)
            for_each_insert(clip.inserts, note);
    }
    // A walk with its own stack over sends, outputs and keys. A track always reaches itself, since
    // the start is compared before anything else; sidechain_error relies on this to refuse a key
    // from the insert's own track.
    std::vector<std::uint64_t> stack{ from };
    std::unordered_set<std::uint64_t> seen;
    while (!stack.empty()) {
        const std::uint64_t id = stack.back();
        stack.pop_back();
        if (id == to)
            return true;
        // Tracks already visited are skipped, so the walk ends even if the routing has a loop.
        if (!seen.insert(id).second)
            continue;
        for (std::uint64_t next : destinations(id))
            stack.push_back(next);
        if (const auto found = keyed.find(id); found != keyed.end())
            stack.insert(stack.end(), found->second.begin(), found->second.end());
    }
    return false;
}

RoutingError Project::sidechain_error(ChainOwner owner, std::uint64_t source) const {
    if (track(source) == nullptr)
        return RoutingError::UnknownTrack;
    // The master has no track and feeds none, so any existing track may be its key. Otherwise the
    // new edge runs from source to home, and it closes a loop when home already reaches source.
    const std::optional<std::uint64_t> home = track_of_owner(owner);
    if (home && reaches(*home, source))
        return RoutingError::FeedbackLoop;
    return RoutingError::Ok;
}

RoutingError Project::set_sidechain(ChainOwner owner, std::uint64_t insert_id,
                                    std::optional<std::uint64_t> source) {
    // Clearing a key can't create a loop, so it is not checked.
    if (source)
        if (const RoutingError error = sidechain_error(owner, *source); error != RoutingError::Ok)
            return error;
    const Insert* found = insert(owner, insert_id);
    // Only a real change makes the track writable. An insert that isn't found is skipped, and the
    // result is still Ok.
    if (found != nullptr && found->sidechain != source)
        insert_mut(owner, insert_id)->sidechain = source;
    return RoutingError::Ok;
}

std::vector<std::uint64_t> Project::routed_into(std::span<const Shared<Track>> list,
                                                std::uint64_t track_id) {
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> members;
    for (const auto& t : list)
        if (t->parent)
            members[*t->parent].push_back(t->id);
    // The track itself is always the first entry, even if the list doesn't hold it;
    // route_to_new_bus skips it by position. The list grows while it is read, which is why the
    // loop uses an index and not an iterator.
    std::vector<std::uint64_t> out{ track_id };
    std::unordered_set<std::uint64_t> taken{ track_id };
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto found = members.find(out[i]);
        if (found == members.end())
            continue;
        for (std::uint64_t member : found->second)
            if (taken.insert(member).second)
                out.push_back(member);
    }
    return out;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> Project::visible_track_rows() const {
    // Made at the first track inside a folder: the timeline asks in every
    // frame, and many projects have none.
    std::unordered_map<std::uint64_t, std::size_t> index;
    bool indexed = false;
    const std::uint64_t count = tracks.size();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rows;
    rows.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        std::uint64_t depth = 0;
        bool hidden = false;
        // Starts at the track and climbs its parents; each row holds the track's index in the list
        // and its depth.
        const Track* t = &tracks[i].get();
        // A cycle of parents would walk for ever: stop one past the track count.
        while (t->parent && depth <= count) {
            ++depth;
            if (!indexed) {
                index = index_by_id(tracks);
                indexed = true;
            }
            auto up = index.find(*t->parent);
            if (up == index.end())
                break;
            t = &tracks[up->second].get();
            // Any collapsed ancestor hides the track, but its own flag does not. With A above B
            // above C and A collapsed, only A keeps its row.
            if (t->collapsed) {
                hidden = true;
                break;
            }
        }
        if (!hidden)
            rows.emplace_back(i, depth);
    }
    return rows;
}

RoutingError Project::set_output(std::uint64_t track_id, std::optional<std::uint64_t> output) {
    const Track* t = track(track_id);
    if (t == nullptr)
        return RoutingError::UnknownTrack;
    if (output) {
        // Only a bus can take outputs; an id that isn't found gives the same answer.
        const Track* bus = track(*output);
        if (bus == nullptr || bus->kind != TrackKind::Bus)
            return RoutingError::NotABus;
        // Follows parents alone, so it also catches a bus below this track whose output is off, an
        // edge that reaches would not see.
        if (contains(routed_into(tracks, track_id), *output))
            return RoutingError::FeedbackLoop;
        // A track whose output is off, and a VCA, pass nothing on to the bus.
        if (t->master_send && t->kind != TrackKind::Vca && reaches(*output, track_id))
            return RoutingError::FeedbackLoop;
    }
    // The track is made writable only on a real change, but the list is sorted either way, so its
    // order is restored even when the output stays.
    if (t->parent != output)
        track_mut(track_id)->parent = output;
    sort_tracks_by_routing();
    return RoutingError::Ok;
}

RoutingError Project::set_outputs(const std::vector<std::uint64_t>& track_ids,
                                  std::optional<std::uint64_t> output) {
    // Collected in list order without repeats, whatever order the ids were given in. Tracks
    // already on that output are left out and keep their place.
    std::vector<std::uint64_t> changing;
    for (const auto& t : tracks)
        if (contains(track_ids, t->id) && t->parent != output && !contains(changing, t->id))
            changing.push_back(t->id);
    if (changing.empty()) {
        if (output)
            sort_tracks_by_routing();
        return RoutingError::Ok;
    }
    // Every track is tried even after a refusal, and the first error is what the caller gets.
    RoutingError result = RoutingError::Ok;
    for (std::uint64_t id : changing) {
        const RoutingError r = set_output(id, output);
        if (result == RoutingError::Ok)
            result = r;
    }
    if (output) {
        // The newly routed tracks go last under their bus, in their list order.
        std::vector<Shared<Track>> moved;
        std::erase_if(tracks, [&](const Shared<Track>& t) {
            // A refused track still has its old parent, so it isn't pulled out and moved to the
            // end.
            if (!contains(changing, t->id) || t->parent != output)
                return false;
            moved.push_back(t);
            return true;
        });
        // Appending is enough: members keep their list order in the sort, so the last in the list
        // come last under their bus.
        tracks.insert(tracks.end(), moved.begin(), moved.end());
        sort_tracks_by_routing();
    }
    return result;
}

void Project::sort_tracks_by_routing() {
    const auto index = index_by_id(tracks);
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> members;
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& parent = tracks[i]->parent;
        // A track whose parent isn't in the list is treated as a root, so it is not lost.
        if (parent && index.count(*parent))
            members[*parent].push_back(i);
        else
            roots.push_back(i);
    }
    // Every parent ends up before its members: C, A, B with C routed into B becomes A, B, C.
    std::vector<bool> visited(tracks.size(), false);
    std::vector<Shared<Track>> order;
    order.reserve(tracks.size());
    // Depth first, pre-order, members in list order: push them reversed.
    std::vector<std::size_t> stack;
    for (std::size_t root : roots) {
        stack.push_back(root);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            // Tracks that share an id find the same members, so an index can be pushed more than
            // once; it is placed only the first time.
            if (visited[i])
                continue;
            visited[i] = true;
            order.push_back(tracks[i]);
            auto found = members.find(tracks[i]->id);
            if (found != members.end())
                stack.insert(stack.end(), found->second.rbegin(), found->second.rend());
        }
    }
    // Tracks in a cycle of parents are reached from no root. They are added at the end in list
    // order, so the sort never drops a track.
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (!visited[i])
            order.push_back(tracks[i]);
    tracks = std::move(order);
}

void Project::move_track(std::uint64_t track_id, bool up) {
    auto at = track_index(track_id);
    if (!at)
        return;
    // A track trades places only with the nearest one on the same output; members of other buses
    // in between are passed over.
    const auto output = tracks[*at]->parent;
    std::optional<std::size_t> swap_with;
    if (up) {
        // Testing before the decrement lets the unsigned index reach 0 without wrapping.
        for (std::size_t i = *at; i-- > 0;)
            if (tracks[i]->parent == output) {
                swap_with = i;
                break;
            }
    } else {
        for (std::size_t i = *at + 1; i < tracks.size(); ++i)
            if (tracks[i]->parent == output) {
                swap_with = i;
                break;
            }
    }
    if (!swap_with)
        return;
    // Only the two tracks are swapped; the sort then brings their members along. From Bus1, a,
    // Bus2, b, moving Bus2 up gives Bus2, a, Bus1, b and after the sort Bus2, b, Bus1, a.
    std::swap(tracks[*at], tracks[*swap_with]);
    sort_tracks_by_routing();
}

void Project::move_tracks(const std::vector<std::uint64_t>& track_ids, std::uint64_t target,
                          bool after) {
    // Every given track with all that is routed into it, directly or through other buses.
    std::vector<std::uint64_t> moving;
    for (std::uint64_t id : track_ids) {
        if (track(id) == nullptr || contains(moving, id))
            continue;
        for (std::uint64_t member : routed_into(tracks, id))
            if (!contains(moving, member))
                moving.push_back(member);
    }
    const Track* target_track = track(target);
    // The target can't be part of what moves, since it would be taken out of the list with the
    // rest and leave no place to insert at.
    if (target_track == nullptr || contains(moving, target))
        return;
    // Copied now, because set_output below sorts the list and may replace tracks, after which
    // target_track must not be used.
    const auto output = target_track->parent;
    for (std::uint64_t id : track_ids) {
        const Track* t = track(id);
        // Only the tops of the moved groups take the target's output. A member whose parent also
        // moves stays under that parent, which keeps nested buses whole.
        if (t != nullptr && (!t->parent || !contains(moving, *t->parent)))
            (void)set_output(id, output); // a refused track stays under its own output
    }

    // Gathered in list order, not in the order of the ids given.
    std::vector<Shared<Track>> moved;
    std::erase_if(tracks, [&](const Shared<Track>& t) {
        if (!contains(moving, t->id))
            return false;
        moved.push_back(t);
        return true;
    });
    // Found after the moved tracks are gone, so the index needs no correction for them.
    std::size_t place = tracks.size();
    if (!after) {
        if (auto at = track_index(target))
            place = *at;
    } else {
        // After means after the target's whole group, so the moved tracks don't land between a bus
        // and its members.
        const auto group = routed_into(tracks, target);
        for (std::size_t i = tracks.size(); i-- > 0;)
            if (contains(group, tracks[i]->id)) {
                place = i + 1;
                break;
            }
    }
    tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(place), moved.begin(), moved.end());
    sort_tracks_by_routing();
}

Result<std::uint64_t, RoutingError> Project::route_to_new_bus(const std::vector<std::uint64_t>& track_ids,
                                                              std::string bus_name) {
    // In list order, without VCA tracks and unknown ids, so the first entry is the topmost chosen
    // track.
    std::vector<std::uint64_t> chosen;
    for (const auto& t : tracks)
        if (contains(track_ids, t->id) && t->kind != TrackKind::Vca && !contains(chosen, t->id))
            chosen.push_back(t->id);
    if (chosen.empty())
        return fail(RoutingError::UnknownTrack);
    // A member of a chosen bus comes along with it.
    std::unordered_set<std::uint64_t> carried;
    for (std::uint64_t id : chosen) {
        const auto group = routed_into(tracks, id);
        // The first entry is the track itself and is skipped, or every chosen track would count as
        // carried by itself.
        carried.insert(group.begin() + 1, group.end());
    }
    std::erase_if(chosen, [&](std::uint64_t id) { return carried.count(id) > 0; });
    // Chosen tracks that are routed into one another in a cycle all carry each other, which can
    // leave none.
    if (chosen.empty())
        return fail(RoutingError::UnknownTrack);

    // Copied before add_track, because growing the track list would invalidate a reference into
    // it.
    const Color color = track(chosen.front())->color;
    const std::uint64_t bus = add_track(std::move(bus_name));
    Track& created = track_make_mut(tracks.back());
    created.kind = TrackKind::Bus;
    created.color = color;
    // Puts the bus just above the first chosen track and on that track's present output. It must
    // come before set_outputs, which makes the bus itself that output.
    move_tracks({ bus }, chosen.front(), false);
    const RoutingError result = set_outputs(chosen, bus);
    if (result != RoutingError::Ok)
        return fail(result);
    // A parent receives a track only while its output is on, so tracks that had it off are
    // switched on to be heard through the bus.
    for (std::uint64_t id : chosen)
        if (!track(id)->master_send)
            track_mut(id)->master_send = true;
    return bus;
}

RoutingError Project::add_send(std::uint64_t from, std::uint64_t to) {
    const Track* sender = track(from);
    if (sender == nullptr)
        return RoutingError::UnknownTrack;
    if (sender->kind == TrackKind::Vca)
        return RoutingError::VcaTrack;
    const Track* receiver = track(to);
    if (receiver == nullptr)
        return RoutingError::UnknownTrack;
    if (receiver->kind == TrackKind::Vca)
        return RoutingError::VcaTrack;
    // The new send closes a loop if the receiver already reaches the sender: with A sending to B,
    // a send from B to A is refused.
    if (to == from || reaches(to, from))
        return RoutingError::FeedbackLoop;
    // One send per target at most, so the target alone identifies a send in remove_send,
    // retarget_send and reorder_send.
    for (const auto& send : sender->sends)
        if (send.target == to)
            return RoutingError::SendExists;
    // Appended last, which retarget_send relies on when it takes the new send off the end again.
    track_mut(from)->sends.push_back({ to, 0.0f, false, false });
    return RoutingError::Ok;
}

void Project::remove_send(std::uint64_t track_id, std::uint64_t target) {
    const Track* t = track(track_id);
    if (t == nullptr)
        return;
    const bool any_send = std::any_of(t->sends.begin(), t->sends.end(),
                                      [&](const TrackSend& s) { return s.target == target; });
    // Lanes count on their own, so one left without its send is still removed. If neither is found
    // the track isn't made writable.
    const bool any_lane = std::any_of(t->automation.begin(), t->automation.end(),
                                      [&](const AutomationLane& l) { return l.target.is_send_to(target); });
    if (!any_send && !any_lane)
        return;
    Track* changed = track_mut(track_id);
    std::erase_if(changed->sends, [&](const TrackSend& s) { return s.target == target; });
    std::erase_if(changed->automation,
                  [&](const AutomationLane& l) { return l.target.is_send_to(target); });
}

RoutingError Project::retarget_send(std::uint64_t track_id, std::uint64_t old_target,
                                    std::uint64_t new_target) {
    if (old_target == new_target)
        return RoutingError::Ok;
    const Track* t = track(track_id);
    if (t == nullptr)
        return RoutingError::UnknownTrack;
    auto old_send = std::find_if(t->sends.begin(), t->sends.end(),
                                 [&](const TrackSend& s) { return s.target == old_target; });
    if (old_send == t->sends.end())
        return RoutingError::UnknownTrack;
    // Kept as an index and a copy of the send, because add_send may copy the track and grow the
    // list, leaving old_send and t invalid.
    const std::size_t place = static_cast<std::size_t>(old_send - t->sends.begin());
    TrackSend kept = *old_send;
    // Added before the old send goes, so a refused target leaves the track as it was. The checks
    // therefore run with the old send still in place.
    const RoutingError added = add_send(track_id, new_target);
    if (added != RoutingError::Ok)
        return added;
    remove_send(track_id, old_target);
    Track* changed = track_mut(track_id);
    // Takes off the send add_send made with default settings; the old one returns with its
    // settings, a new target and its former place. Retargeting y to w in x, y, z goes through x,
    // y, z, w and x, z, w to x, w, z.
    changed->sends.pop_back();
    kept.target = new_target;
    const std::size_t at = std::min(place, changed->sends.size());
    changed->sends.insert(changed->sends.begin() + static_cast<std::ptrdiff_t>(at), kept);
    return RoutingError::Ok;
}

void Project::reorder_send(std::uint64_t track_id, std::uint64_t target,
                           std::optional<std::uint64_t> before) {
    const Track* t = track(track_id);
    // Checked read-only first, which also guarantees that the search in the writable list finds
    // the send.
    if (t == nullptr ||
        std::none_of(t->sends.begin(), t->sends.end(), [&](const TrackSend& s) { return s.target == target; }))
        return;
    auto& sends = track_mut(track_id)->sends;
    auto it = std::find_if(sends.begin(), sends.end(), [&](const TrackSend& s) { return s.target == target; });
    // Copied before the erase, which invalidates the iterator; the new place is looked up
    // afterwards, in the shortened list.
    const TrackSend moving = *it;
    sends.erase(it);
    // Without before, or when no remaining send has that target, the send goes last.
    auto place = sends.end();
    if (before)
        place = std::find_if(sends.begin(), sends.end(), [&](const TrackSend& s) { return s.target == *before; });
    sends.insert(place, moving);
}

} // namespace orvella
