// The shared places of the automatic preparation: group buses, space buses
// and the master headroom.
#include "orvella/core/project.hpp"

#include "preparation_common.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orvella {
namespace {

// Looks after what prepared tracks share: group buses, space buses and the master headroom. Buses
// made here carry a key or tag in the instrument field of their Prepared record, and
// space_bus_or_add finds an existing bus by it. set_master_headroom lowers the level with a
// utility insert and raises a later limiter, maximizer or mastering insert by the same amount
// within its range. The Headroom record keeps the ids and the old value, so a repeated call starts
// from the user's setting.
struct MakeupLevel {
    std::string_view effect, param;
    // The raised value is clamped to low and high; assumed stands in when the insert has no stored
    // value for the parameter.
    float low, high, assumed;
};
constexpr std::array<MakeupLevel, 3> k_makeup_levels{ {
    { "limiter", "input", 0.0f, 24.0f, 0.0f },
    { "maximizer", "gain", 0.0f, 24.0f, 4.0f },
    { "mastering", "loudness", -12.0f, 18.0f, 4.0f },
} };

const MakeupLevel* makeup_level_of(const Insert& insert) {
    for (const auto& level : k_makeup_levels)
        if (insert.effect == level.effect)
            return &level;
    return nullptr;
}

const Insert* top_level(const std::vector<Insert>& chain, std::uint64_t id) {
    for (const Insert& insert : chain)
        if (insert.id == id)
            return &insert;
    return nullptr;
}

} // namespace

// Creates a bus for each group, makes it the parent of the group's tracks, and moves the groups
// together to where the first member stood. If no listed member exists, nothing is created and the
// result is empty.
std::vector<std::uint64_t> Project::group_into_buses(const std::vector<BusGroup>& groups_in) {
    std::unordered_set<std::uint64_t> members;
    for (const BusGroup& g : groups_in)
        members.insert(g.members.begin(), g.members.end());
    std::size_t block = tracks.size();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (members.contains(tracks[i]->id)) {
            block = i;
            break;
        }
    if (block == tracks.size())
        return {};

    std::vector<std::uint64_t> buses;
    std::unordered_map<std::uint64_t, std::size_t> rank; // first place in the new order
    auto rank_of = [&](std::uint64_t id) { rank.try_emplace(id, rank.size()); };
    for (const BusGroup& g : groups_in) {
        std::optional<Color> color;
        if (!g.members.empty())
            if (const Track* first = track(g.members.front()))
                color = first->color;
        const std::uint64_t bus = add_track(g.name);
        Track& b = *track_mut(bus);
        b.kind = TrackKind::Bus;
        if (color)
            b.color = *color;
        b.prepared = Prepared{ .instrument = g.key };
        for (std::uint64_t member : g.members)
            if (track(member) != nullptr) {
                Track& m = *track_mut(member);
                m.parent = bus;
                m.master_send = true;
            }
        buses.push_back(bus);
        rank_of(bus);
        // Ids without a track take a rank too; this leaves a harmless gap, as the sort only
        // compares ranks.
        for (std::uint64_t member : g.members)
            rank_of(member);
    }

    std::vector<Shared<Track>> before, ranked, after;
    // With tracks A, K, B, S and a group of K and S, block is 1: A goes before, B after, and the
    // result is A, bus, K, S, B. Tracks outside the groups keep their relative order up to the
    // routing sort.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (rank.contains(tracks[i]->id))
            ranked.push_back(tracks[i]);
        else
            (i < block ? before : after).push_back(tracks[i]);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
        return rank.at(a->id) < rank.at(b->id);
    });
    tracks = std::move(before);
    tracks.insert(tracks.end(), ranked.begin(), ranked.end());
    tracks.insert(tracks.end(), after.begin(), after.end());
    sort_tracks_by_routing();
    return buses;
}

std::vector<std::uint64_t> Project::space_buses() const {
    std::vector<std::uint64_t> ids;
    for (const auto& t : tracks)
        if (preparation::is_space_bus(*t))
            ids.push_back(t->id);
    return ids;
}

std::uint64_t Project::space_bus_or_add(const std::string& tag, std::string name,
                                        std::string effect,
                                        const std::vector<NamedValue>& settings) {
    // Found by tag and not by name, so a renamed bus is still reused. Its effect and settings are
    // then left as they are; the arguments matter only for a new bus.
    for (const auto& t : tracks)
        if (t->kind == TrackKind::Bus && t->prepared && t->prepared->instrument == tag)
            return t->id;
    const std::uint64_t bus = add_track(std::move(name));
    Track& b = *track_mut(bus);
    b.kind = TrackKind::Bus;
    b.prepared = Prepared{ .instrument = tag };
    std::map<std::string, float> params;
    for (const auto& [param, value] : settings)
        params[param] = value;
    add_insert(ChainOwner::track(bus), std::move(effect), std::move(params));
    return bus;
}

void Project::remove_unused_space_buses() {
    // The loop runs over a list of ids taken beforehand, so removing tracks does not disturb it. A
    // muted send still counts as feeding the bus, which keeps it there while a track's preparation
    // is bypassed.
    for (std::uint64_t bus : space_buses()) {
        const bool fed = std::any_of(tracks.begin(), tracks.end(), [&](const Shared<Track>& t) {
            return std::any_of(t->sends.begin(), t->sends.end(),
                               [&](const TrackSend& s) { return s.target == bus; });
        });
        if (!fed)
            remove_track(bus);
    }
}

void Project::set_master_headroom(bool on, float db) {
    const ChainOwner owner = ChainOwner::master();
    std::optional<std::uint64_t> utility;
    // The record counts only while its utility insert is still in the master chain; if that has
    // been deleted, a new one is added or the record is dropped.
    if (master.headroom && top_level(master.inserts, master.headroom->trim) != nullptr) {
        const Headroom recorded = *master.headroom;
        // Undone before a new raise, so raises do not add up: a limiter at 2 raised by 6 goes to
        // 8, and a later call with 3 returns it to 2 and then sets 5.
        if (recorded.makeup) {
            // Only the raise is taken back. An insert that can no longer be
            // set back is the user's own limiter or mastering chain: it stays.
            const Insert* makeup = top_level(master.inserts, *recorded.makeup);
            const MakeupLevel* level = makeup ? makeup_level_of(*makeup) : nullptr;
            if (level != nullptr && recorded.makeup_gain)
                set_insert_param(owner, *recorded.makeup, std::string(level->param),
                                 *recorded.makeup_gain);
        }
        if (!on) {
            remove_insert(owner, recorded.trim);
            master.headroom.reset();
            return;
        }
        utility = recorded.trim;
    } else {
        if (!on) {
            master.headroom.reset();
            return;
        }
        auto added = add_insert(owner, "utility", {});
        if (!added || !move_insert(owner, *added, 0))
            return;
        utility = *added;
    }

    set_insert_param(owner, *utility, "gain", -db);
    // Recorded before the search, so the utility can be found again even when no insert qualifies
    // for the raise.
    master.headroom = Headroom{ .trim = *utility, .makeup = std::nullopt, .makeup_gain = std::nullopt };
    // Searched from the end, so the last usable level insert in the chain gets the raise.
    for (auto it = master.inserts.rbegin(); it != master.inserts.rend(); ++it) {
        const MakeupLevel* level = makeup_level_of(*it);
        if (it->bypass || it->monitor || it->id == *utility || level == nullptr)
            continue;
        const std::string param(level->param);
        auto found = it->params.find(param);
        // The old value is recorded, not the raise, because clamping can shorten it: mastering at
        // 15 with db 6 stops at 18, and subtracting 6 would give 12 instead of 15.
        const float current = found != it->params.end() ? found->second : level->assumed;
        const std::uint64_t id = it->id;
        set_insert_param(owner, id, param, std::clamp(current + db, level->low, level->high));
        master.headroom = Headroom{ .trim = *utility, .makeup = id, .makeup_gain = current };
        return;
    }
}

} // namespace orvella
