/*
 * Sorts the tracks of an Express Mix into instrument families and plans one bus for each family
 * with at least two eligible tracks. A row's role index leads to a role, the role to a family key,
 * and the key to a label for display. plan_family_buses only reads the state, so the summary text
 * and the buses themselves can come from the same plan; create_family_buses is the step that
 * changes the project.
 */
#include "windows/prepare_window/families.hpp"

#include "orvella/editors/text/translation.hpp"

#include <algorithm>
#include <array>

namespace orvella::ui {

namespace {

using Kind = dsp::TrackRole::Kind;

// The key is what bus_order and PlannedBus hold and what the code compares. The label is only the
// source text for translation.
struct Family {
    std::string_view key;
    std::string_view label;
};

constexpr std::array<Family, 8> k_families{ {
    { "drums", "Drums" },
    { "percussion", "Percussion" },
    // The instruments, not the low end of a tone control.
    { "bass", "Bass##instrument family" },
    { "guitars", "Guitars" },
    { "keys", "Keys and synths" },
    { "strings", "Strings and winds" },
    { "backing", "Backing vocals" },
    { "vocals", "Vocals" },
} };

// By role index.
constexpr std::array<std::uint8_t, dsp::TrackRole::count> k_sort_keys{
    0, 1, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22, 23, 2, 10, 11, 12, 13, 14, 15, 3,
};

// Only a finished, included track outside a bus is eligible. The parent is the one recorded in the
// baseline, not the track's present one. A role without a family is a member of none.
bool is_member(const ExpressMixRow& row, std::string_view key) {
    if (row.status != RowStatus::Ready || !row.proposal || !row.include || row.bus || row.baseline.parent)
        return false;
    const std::optional<dsp::TrackRole> role = role_of_index(row.proposal->stem_kind);
    if (!role)
        return false;
    const std::optional<std::string_view> family = family_of_role(*role);
    return family && *family == key;
}

// The flag tells a missing row from a track whose name is empty. The returned view points into the
// rows and is valid only as long as they are unchanged.
std::string_view row_name(std::span<const ExpressMixRow> rows, std::uint64_t id, bool& found) {
    for (const ExpressMixRow& row : rows)
        if (row.track_id == id) {
            found = true;
            return row.name;
        }
    found = false;
    return {};
}

std::string join(const std::vector<std::string>& items, std::string_view between) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += between;
        out += items[i];
    }
    return out;
}

} // namespace

std::optional<dsp::TrackRole> role_of_index(std::uint8_t index) noexcept {
    // Indexes from count upwards are refused, since the cast itself would accept them. It relies
    // on the kinds being numbered from 0 without gaps.
    if (index >= dsp::TrackRole::count)
        return std::nullopt;
    return dsp::TrackRole{ static_cast<Kind>(index) };
}

std::optional<std::string_view> family_of_role(dsp::TrackRole role) noexcept {
    switch (role.kind) {
    case Kind::Kick:
    case Kind::Snare:
    case Kind::Toms:
    case Kind::Hihat:
    case Kind::Overheads:
    case Kind::Drums: return "drums";
    case Kind::HandDrums:
    case Kind::Cajon:
    case Kind::Shaker:
    case Kind::Tambourine:
    case Kind::Cowbell:
    case Kind::Claps: return "percussion";
    case Kind::Bass: return "bass";
    case Kind::ElectricGuitar:
    case Kind::AcousticGuitar: return "guitars";
    case Kind::Keys:
    case Kind::Synth: return "keys";
    case Kind::Strings:
    case Kind::Brass: return "strings";
    case Kind::BackingVocals:
    case Kind::Whistling: return "backing";
    case Kind::VocalMale:
    case Kind::VocalFemale: return "vocals";
    case Kind::Other: break;
    }
    // Kind::Other ends here, so a track with that role is left out of the family buses.
    return std::nullopt;
}

std::string_view family_label(std::string_view key) noexcept {
    for (const Family& f : k_families)
        if (f.key == key)
            return f.label;
    return {};
}

// The index is not checked, so the role must be one that role_of_index would return.
std::uint8_t bus_sort_key(dsp::TrackRole role) noexcept { return k_sort_keys[role.index()]; }

std::vector<std::pair<std::uint8_t, std::uint64_t>> family_members(std::span<const ExpressMixRow> rows,
                                                                   std::string_view key) {
    std::vector<std::pair<std::uint8_t, std::uint64_t>> members;
    // is_member has already made sure of the proposal and of a valid role, which is why both are
    // dereferenced here without a test.
    for (const ExpressMixRow& row : rows)
        if (is_member(row, key))
            members.emplace_back(bus_sort_key(*role_of_index(row.proposal->stem_kind)), row.track_id);
    return members;
}

std::vector<PlannedBus> plan_family_buses(const ExpressMixState& state) {
    std::vector<PlannedBus> plan;
    if (!state.group_buses)
        return plan;
    // bus_order sets the order of the buses and also which families are considered: a family
    // missing from it gets no bus.
    for (const std::string& key : state.bus_order) {
        std::vector<std::pair<std::uint8_t, std::uint64_t>> members = family_members(state.rows, key);
        // A bus for one track would group nothing. With one bass and two guitars, only the guitars
        // get a bus.
        if (members.size() < 2)
            continue;
        // Tracks with the same role have equal keys, and the stable sort keeps those in the order
        // of their rows.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        PlannedBus bus{ .family_key = key, .members = {} };
        for (const auto& m : members)
            bus.members.push_back(m.second);
        plan.push_back(std::move(bus));
    }
    return plan;
}

std::vector<std::pair<std::string, std::uint64_t>>
create_family_buses(Project& project, const std::vector<PlannedBus>& plan,
                    std::span<const std::pair<std::uint64_t, std::uint8_t>> ready_roles) {
    std::vector<BusGroup> groups;
    for (const PlannedBus& bus : plan) {
        // The first member decides the instrument for the whole bus. The default role's id remains
        // if the bus is empty, or if that member has no entry in ready_roles or an index out of
        // range.
        std::string_view instrument = dsp::TrackRole{}.id();
        if (!bus.members.empty()) {
            const auto found = std::find_if(ready_roles.begin(), ready_roles.end(),
                                            [&](const auto& r) { return r.first == bus.members.front(); });
            if (found != ready_roles.end())
                if (const std::optional<dsp::TrackRole> role = role_of_index(found->second))
                    instrument = role->group().id();
        }
        const std::string_view label = family_label(bus.family_key);
        groups.push_back(BusGroup{ .key = std::string{ instrument },
                                   .name = label.empty() ? std::string{} : std::string{ editors::tr_sense(label) },
                                   .members = bus.members });
    }
    const std::vector<std::uint64_t> ids = project.group_into_buses(groups);
    std::vector<std::pair<std::string, std::uint64_t>> made;
    // Groups were added one for each planned bus in the same order, so ids are matched to families
    // by position. The loop ends at the shorter list.
    for (std::size_t i = 0; i < ids.size() && i < plan.size(); ++i)
        made.emplace_back(plan[i].family_key, ids[i]);
    return made;
}

std::string bus_plan_summary(const ExpressMixState& state, bool detailed) {
    if (!state.group_buses)
        return std::string{ editors::tr("The tracks stay where they are.") };
    const std::vector<PlannedBus> plan = plan_family_buses(state);
    if (plan.empty())
        return std::string{ editors::tr("No family has two tracks or more outside a bus yet.") };
    std::vector<std::string> items;
    for (const PlannedBus& bus : plan) {
        std::string item{ editors::tr_sense(family_label(bus.family_key)) };
        if (detailed) {
            std::vector<std::string> names;
            for (std::uint64_t id : bus.members) {
                bool found = false;
                const std::string_view name = row_name(state.rows, id, found);
                if (found)
                    names.emplace_back(name);
            }
            item += " (" + join(names, ", ") + ")";
        }
        items.push_back(std::move(item));
    }
    // The detailed form separates families with a middle dot because commas already separate the
    // names inside the brackets, as in "2 bus(es): Guitars (Left, Right) · Vocals (Lead, Double)".
    return editors::fill_placeholders(editors::tr("{count} bus(es): {names}"),
                                      { { "count", std::to_string(plan.size()) },
                                        { "names", join(items, detailed ? " \u00b7 " : ", ") } });
}

} // namespace orvella::ui
