// Edits of the track list and the markers: duplicating a track, the print
// track of a recording, adding and removing markers.
#include "orvella/core/project.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orvella {

std::optional<std::uint64_t> Project::duplicate_track(std::uint64_t track_id) {
    const auto index = track_index(track_id);
    if (!index)
        return std::nullopt;
    Track copy = *tracks[*index];

    // After everything routed into the track, so a bus copy follows its members.
    const auto routed = routed_into(tracks, track_id);
    const std::unordered_set<std::uint64_t> family(routed.begin(), routed.end());
    // Starts right behind the original and moves past the last track routed into it: with the
    // original at index 2 and a member at 5, the copy goes to 6.
    std::size_t place = *index + 1;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (family.contains(tracks[i]->id))
            place = std::max(place, i + 1);

    // The copied track still carries the original's ids, so the track, its clips and its inserts
    // each need a fresh one before it joins the project.
    copy.id = alloc_id();
    copy.name += " (copy)";
    copy.solo = false;
    copy.armed = false;
    copy.for_each_clip_mut([&](Clip& c) { c.id = alloc_id(); });
    // Maps old insert ids to new ones, so parameter automation in the copy can follow the copied
    // inserts rather than drive the original's.
    std::unordered_map<std::uint64_t, std::uint64_t> renumbered;
    for_each_insert(copy.inserts, [&](Insert& insert) {
        const std::uint64_t fresh = alloc_id();
        renumbered.try_emplace(insert.id, fresh);
        insert.id = fresh;
    });
    for (AutomationLane& lane : copy.automation) {
        if (lane.target.kind != AutomationTarget::Kind::Param)
            continue;
        // A target that is not one of the copied inserts keeps its id.
        if (auto found = renumbered.find(lane.target.id); found != renumbered.end())
            lane.target.id = found->second;
    }

    // Read before `copy` is moved from.
    const std::uint64_t id = copy.id;
    tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(place),
                  Shared<Track>(std::move(copy)));
    return id;
}

std::uint64_t Project::ensure_print_track(std::uint64_t source_id, std::string name, bool mute) {
    // Repeated calls for one source return the same print track, and `name` and `mute` are then
    // ignored.
    for (const auto& t : tracks)
        if (t->printed_from == source_id)
            return t->id;
    const Track* source = track(source_id);
    // An unknown source creates nothing and hands its own id back.
    if (source == nullptr)
        return source_id;
    // Copied out before `add_track`, which changes the track list and could leave `source`
    // dangling.
    const Color color = source->color;
    const bool stereo = source->stereo;
    const bool master_send = source->master_send;
    const std::string source_name = source->name;

    const std::uint64_t id = add_track(std::move(name));
    Track& print = *track_mut(id);
    print.color = color;
    print.stereo = stereo;
    print.master_send = master_send;
    print.mute = mute;
    print.printed_from = source_id;
    move_tracks({ id }, source_id, true);

    // A new group ties source and print together for edits only if the source is in no group yet;
    // existing groups are left as they are.
    const bool grouped = std::any_of(groups.begin(), groups.end(), [&](const TrackGroup& g) {
        return std::find(g.tracks.begin(), g.tracks.end(), source_id) != g.tracks.end();
    });
    if (!grouped)
        groups.push_back(TrackGroup{ .name = source_name,
                                     .color = color,
                                     .tracks = { source_id, id },
                                     .active = true,
                                     .edit = true });
    return id;
}

std::uint64_t Project::add_marker(std::uint64_t position) {
    const std::uint64_t id = alloc_id();
    markers.push_back(
        Marker{ .id = id, .position = position, .name = "Marker " + std::to_string(markers.size() + 1) });
    // Keeps markers ordered by position, with ties in order of id, so a marker added on an
    // occupied position lands behind the earlier ones.
    std::stable_sort(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) {
        return a.position != b.position ? a.position < b.position : a.id < b.id;
    });
    return id;
}

void Project::remove_marker(std::uint64_t marker_id) {
    std::erase_if(markers, [&](const Marker& m) { return m.id == marker_id; });
}

} // namespace orvella
