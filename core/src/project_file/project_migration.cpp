/*
 * Carries older project data forward, partly on the raw JSON tree and partly on a Project.
 * migrate_project_tree checks a version itself; the other entry points act on whatever they are
 * given, so their caller decides when they apply. The EQ and amp rig paths share one pattern:
 * gather the ids of the matching inserts first, then use that set to find the snapshot states and
 * automation targets that refer to them. Renaming finds nothing left to do on a second run, but
 * halving the console amounts does not have that property.
 */
#include "orvella/core/project_file/project_migration.hpp"

#include "orvella/core/numeric.hpp"
#include "project_file/parse_decimal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace orvella {
namespace {

using json = nlohmann::json;

// One band of the old fixed layout: its name prefix, the numbered band it becomes, and the values
// used when the old map has no frequency or Q. The type is taken from here in every case, since no
// old name maps to a type.
struct OldEqBand {
    std::string_view prefix;
    int band;
    float type;
    float freq_hz;
    float q;
};

constexpr std::array<OldEqBand, 8> k_old_eq_bands{ {
    { "hp", 1, 3.0f, 80.0f, 0.707f },
    { "ls", 2, 1.0f, 120.0f, 0.707f },
    { "p1", 3, 0.0f, 250.0f, 1.0f },
    { "p2", 4, 0.0f, 800.0f, 1.0f },
    { "p3", 5, 0.0f, 2500.0f, 1.0f },
    { "p4", 6, 0.0f, 6000.0f, 1.0f },
    { "hs", 7, 2.0f, 8000.0f, 0.707f },
    { "lp", 8, 4.0f, 18000.0f, 0.707f },
} };

// Indexed by the old model number, 0 to 16, and yields the new one. Some old models share a new
// number: 8, 9 and 10 all give 8, while 13 and 14 both give 11. The size must agree with the limit
// in migrate_amp_model_param.
constexpr std::array<float, 17> k_amp_models{
    0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 9, 10, 11, 11, 12, 13
};

std::string band_name(int band, std::string_view suffix) {
    // Appended piece by piece: "literal" + std::string trips a false -Wrestrict in g++ 12 at -O3.
    std::string name = "b";
    name += std::to_string(band);
    name += '_';
    name += suffix;
    return name;
}

/** A parameter map read from a copy of a tree value: an object of numbers. */
std::optional<ParamMap> read_param_map(const json& v) {
    if (!v.is_object())
        return std::nullopt;
    ParamMap out;
    for (const auto& [name, member] : v.items()) {
        // One member that is not a number rejects the whole map, so the migrations leave such
        // params as they were instead of losing an entry.
        if (!member.is_number())
            return std::nullopt;
        out.emplace(name, narrow_to_f32(member.get<double>()));
    }
    return out;
}

json param_map_value(const ParamMap& map) {
    json out = json::object();
    for (const auto& [name, value] : map)
        out[name] = static_cast<double>(value);
    return out;
}

// Both integer kinds of the JSON library are accepted, because a value built from a signed type is
// not flagged as unsigned. A float such as 3.0 gives nullopt, and so does -1.
std::optional<std::uint64_t> non_negative_integer(const json& v) {
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

// The result points into the object, so it dangles once that member is erased. Null covers both a
// missing key and a value that is no object, which lets callers walk malformed trees without
// checking the type first.
json* member(json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

template <class F>
void visit_depth_first(json& v, F& f) {
    if (v.is_object()) {
        f(v);
        for (auto& [name, child] : v.items())
            visit_depth_first(child, f);
    } else if (v.is_array()) {
        for (auto& child : v)
            visit_depth_first(child, f);
    }
}

// Without a "model" entry this changes nothing, so it does no harm when both amp rig passes reach
// the same object.
void upgrade_amp_params(json& object) {
    json* params = member(object, "params");
    if (!params)
        return;
    auto map = read_param_map(*params);
    if (map && migrate_amp_model_param(*map))
        *params = param_map_value(*map);
}

/** Visits every object after its members, so an amp rig's params are
    upgraded once its whole subtree was seen. */
void collect_amp_rigs(json& v, std::set<std::string>& ids) {
    if (v.is_object()) {
        for (auto& [name, child] : v.items())
            collect_amp_rigs(child, ids);
        json* effect = member(v, "effect");
        if (effect && effect->is_string() && effect->get_ref<const std::string&>() == "amp_rig") {
            // dump keeps the JSON type visible in the key: the number 12 is stored as 12, the
            // string "12" with its quotes, so the two stay distinct.
            if (json* id = member(v, "id"))
                ids.insert(id->dump());
            upgrade_amp_params(v);
        }
    } else if (v.is_array()) {
        for (auto& child : v)
            collect_amp_rigs(child, ids);
    }
}

void retarget_amp_rigs(json& v, const std::set<std::string>& ids) {
    if (v.is_object()) {
        json* insert = member(v, "insert");
        json* param = member(v, "param");
        if (insert && param && param->is_string() &&
            param->get_ref<const std::string&>() == "model" && ids.count(insert->dump()))
            *param = "amp";
        for (auto& [name, child] : v.items()) {
            // Object keys are strings whatever the type of the id, so the name is tried bare to
            // match a numeric id and in quotes to match a string id.
            if (child.is_object() && (ids.count(name) || ids.count("\"" + name + "\"")))
                upgrade_amp_params(child);
            retarget_amp_rigs(child, ids);
        }
    } else if (v.is_array()) {
        for (auto& child : v)
            retarget_amp_rigs(child, ids);
    }
}

bool is_param_target(const AutomationLane& lane) {
    return lane.target.kind == AutomationTarget::Kind::Param;
}

} // namespace

// The first underscore must be the third character: "hp_on" becomes "b1_used" and "p2_freq"
// becomes "b4_freq". A new name such as "b4_freq" gives nullopt because "b4" is no old prefix, so
// migrated maps are not taken for old ones.
std::optional<std::string> eq_param_name(std::string_view old_name) {
    auto underscore = old_name.find('_');
    if (underscore != 2)
        return std::nullopt;
    std::string_view prefix = old_name.substr(0, 2);
    std::string_view suffix = old_name.substr(3);
    auto band = std::find_if(k_old_eq_bands.begin(), k_old_eq_bands.end(),
                             [&](const OldEqBand& b) { return b.prefix == prefix; });
    if (band == k_old_eq_bands.end())
        return std::nullopt;
    if (suffix == "q" || suffix == "freq" || suffix == "gain")
        return band_name(band->band, suffix);
    if (suffix == "on")
        return band_name(band->band, "used");
    return std::nullopt;
}

bool migrate_eq_params(ParamMap& params) {
    bool any_old = std::any_of(params.begin(), params.end(), [](const auto& entry) {
        return eq_param_name(entry.first).has_value();
    });
    if (!any_old)
        return false;
    // The old values are set aside and the map is rebuilt from empty. The explicit clear matters
    // because a moved-from map has unspecified contents.
    ParamMap old = std::move(params);
    params.clear();
    auto find = [&](const OldEqBand& band, std::string_view suffix) -> std::optional<float> {
        auto it = old.find(std::string(band.prefix) + "_" + std::string(suffix));
        return it == old.end() ? std::nullopt : std::optional<float>(it->second);
    };
    for (const OldEqBand& band : k_old_eq_bands) {
        bool used;
        if (band.prefix == "hp" || band.prefix == "lp") {
            auto on = find(band, "on");
            used = on && *on >= 0.5f;
        } else {
            // Peaks and shelves count as used by their gain alone, and their "on" entry is not
            // consulted: "p1_gain" of 0 gives "b3_used" 0, and -3 gives 1. A NaN gain fails the
            // comparison and leaves the band unused.
            auto gain = find(band, "gain");
            used = gain && std::fabs(*gain) > 0.001f;
        }
        params[band_name(band.band, "used")] = used ? 1.0f : 0.0f;
        params[band_name(band.band, "type")] = band.type;
        params[band_name(band.band, "freq")] = find(band, "freq").value_or(band.freq_hz);
        params[band_name(band.band, "q")] = find(band, "q").value_or(band.q);
        if (auto gain = find(band, "gain"))
            params[band_name(band.band, "gain")] = *gain;
    }
    // Names outside the old scheme are copied last, so a new-style entry that was already present
    // wins over the value built above. Leftover "_on" entries are dropped.
    for (auto& [name, value] : old) {
        bool ends_on = name.size() >= 3 && name.compare(name.size() - 3, 3, "_on") == 0;
        if (!eq_param_name(name) && !ends_on)
            params[name] = value;
    }
    return true;
}

bool migrate_amp_model_param(ParamMap& params) {
    auto it = params.find("model");
    if (it == params.end())
        return false;
    float model = it->second;
    params.erase(it);
    // The limits are tested on the double before the cast, because converting NaN or an
    // out-of-range number to an integer is undefined. 9.6 rounds to 10 and gives amp 8; 40 is held
    // to index 16 and gives amp 13.
    double rounded = std::round(static_cast<double>(model));
    std::size_t index = 0;
    if (rounded > 16.0)
        index = 16;
    else if (rounded > 0.0) // NaN and negatives stay 0
        index = static_cast<std::size_t>(rounded);
    // An "amp" entry that already exists is kept, and the old model value is then simply
    // discarded.
    params.try_emplace("amp", k_amp_models[index]);
    return true;
}

// The pointers lead into the given tree, so adding or removing tracks or inserts invalidates them.
// Editing the params of an insert in place does not.
std::vector<json*> collect_eq_inserts(json& project) {
    std::vector<json*> out;
    auto from_chain = [&](json* owner) {
        json* inserts = owner ? member(*owner, "inserts") : nullptr;
        if (!inserts || !inserts->is_array())
            return;
        for (json& insert : *inserts) {
            json* effect = member(insert, "effect");
            if (effect && effect->is_string() && effect->get_ref<const std::string&>() == "eq")
                out.push_back(&insert);
        }
    };
    if (json* tracks = member(project, "tracks"); tracks && tracks->is_array())
        for (json& track : *tracks)
            from_chain(&track);
    from_chain(member(project, "master"));
    return out;
}

void migrate_eq_params_value(json& value) {
    auto map = read_param_map(value);
    if (map && migrate_eq_params(*map))
        value = param_map_value(*map);
}

// Renames the matching targets in place and returns each insert id with the new name. The same
// pair can occur more than once when several objects target one parameter.
std::vector<std::pair<std::uint64_t, std::string>>
migrate_eq_automation_targets(json& tree, const std::unordered_set<std::uint64_t>& eq_ids) {
    std::vector<std::pair<std::uint64_t, std::string>> found;
    auto visit = [&](json& object) {
        json* target = member(object, "Param");
        if (!target || !target->is_object())
            return;
        json* insert = member(*target, "insert");
        json* param = member(*target, "param");
        if (!insert || !param || !param->is_string())
            return;
        auto id = non_negative_integer(*insert);
        if (!id || !eq_ids.count(*id))
            return;
        if (auto name = eq_param_name(param->get_ref<const std::string&>())) {
            *param = *name;
            found.emplace_back(*id, std::move(*name));
        }
    };
    visit_depth_first(tree, visit);
    return found;
}

Result<json> migrate_project_tree(json tree, std::uint32_t version) {
    if (version == 0)
        return fail("invalid version 0");
    if (version != 1)
        return tree;
    json* project = member(tree, "project");
    if (!project)
        return tree;

    // Snapshots and automation are matched by insert id alone, so this set must be complete before
    // either is looked at. An insert without a usable id still gets its own params migrated.
    std::unordered_set<std::uint64_t> eq_ids;
    for (json* insert : collect_eq_inserts(*project)) {
        if (json* id = member(*insert, "id"))
            if (auto n = non_negative_integer(*id))
                eq_ids.insert(*n);
        if (json* params = member(*insert, "params"))
            migrate_eq_params_value(*params);
    }

    if (json* snapshots = member(*project, "snapshots"); snapshots && snapshots->is_array()) {
        for (json& snapshot : *snapshots) {
            json* inserts = member(snapshot, "inserts");
            if (!inserts || !inserts->is_object())
                continue;
            for (auto& [key, state] : inserts->items()) {
                auto id = project_file::parse_decimal(key, UINT64_MAX);
                if (!id || !eq_ids.count(*id))
                    continue;
                if (json* params = member(state, "params"))
                    migrate_eq_params_value(*params);
            }
        }
    }

    // An automated band has to count as used even when its stored gain is zero. With "p1_gain" at
    // 0 the step above wrote "b3_used" 0; a target on that gain, now "b3_gain", sets it to 1 here.
    for (const auto& [id, name] : migrate_eq_automation_targets(*project, eq_ids)) {
        std::string used = name.substr(0, name.find('_')) + "_used";
        for (json* insert : collect_eq_inserts(*project)) {
            json* insert_id = member(*insert, "id");
            json* params = member(*insert, "params");
            if (insert_id && non_negative_integer(*insert_id) == id && params &&
                params->is_object())
                (*params)[used] = 1.0;
        }
    }
    return tree;
}

// Two walks are needed because an automation target or a keyed state may come earlier in the tree
// than the amp rig it refers to.
void migrate_amp_rig_models(json& tree) {
    std::set<std::string> ids;
    collect_amp_rigs(tree, ids);
    if (!ids.empty())
        retarget_amp_rigs(tree, ids);
}

void drop_folder_groups(json& tree) {
    json* project = member(tree, "project");
    json* groups = project ? member(*project, "groups") : nullptr;
    if (!groups || !groups->is_array())
        return;
    auto& items = groups->get_ref<json::array_t&>();
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](json& group) {
                                   json* folder = member(group, "folder");
                                   return folder && !folder->is_null();
                               }),
                items.end());
}

void convert_folder_tracks_to_buses(Project& project) {
    // The ids are gathered before anything changes, since the conversion inserts into the list
    // being scanned. Each index is then looked up afresh, because earlier insertions shift the
    // tracks behind them.
    std::vector<std::uint64_t> folders;
    for (const auto& box : project.tracks) {
        const Track& t = box.get();
        if (t.kind != TrackKind::Audio)
            continue;
        bool is_parent =
            std::any_of(project.tracks.begin(), project.tracks.end(),
                        [&](const Shared<Track>& other) { return other->parent == t.id; });
        if (is_parent)
            folders.push_back(t.id);
    }

    for (std::uint64_t folder_id : folders) {
        auto index = project.track_index(folder_id);
        if (!index)
            continue;
        Track copy = project.tracks[*index].get();
        bool has_content = !copy.clips.empty() || !copy.takes.empty() ||
                           std::any_of(copy.alternates.begin(), copy.alternates.end(),
                                       [](const Playlist& p) { return !p.clips.empty(); });
        bool midi = false;
        if (has_content) {
            midi = std::any_of(copy.clips.begin(), copy.clips.end(),
                               [](const Clip& c) { return c.is_midi(); });
            std::uint64_t new_id = project.add_track(copy.name);
            // The content goes to a child track while the mix settings stay on the folder. A
            // folder at -6 dB keeps that gain as a bus, and the child starts at 0 dB with no sends
            // of its own.
            Track moved = copy;
            moved.id = new_id;
            moved.parent = folder_id;
            moved.vca.reset();
            moved.frozen.reset();
            moved.sends.clear();
            moved.gain_db = 0.0f;
            moved.pan = 0.0f;
            moved.mute = moved.solo = moved.collapsed = false;
            moved.master_send = true;
            // Each insert ends up on one of the two tracks. Audio leaves the inserts and all
            // automation on the folder; MIDI takes the inserts and their parameter lanes along,
            // and the other lanes stay behind.
            if (!midi) {
                moved.inserts.clear();
                moved.automation.clear();
            } else {
                std::erase_if(moved.automation,
                              [](const AutomationLane& l) { return !is_param_target(l); });
            }
            Shared<Track> box(std::move(moved));
            // Relies on add_track having appended its track at the end: that entry served to
            // obtain a fresh id and is replaced by the copy. Inserting behind the folder keeps
            // *index valid for the code below.
            project.tracks.pop_back();
            project.tracks.insert(project.tracks.begin() + static_cast<std::ptrdiff_t>(*index) + 1,
                                  std::move(box));
        }
        Track& folder = track_make_mut(project.tracks[*index]);
        folder.kind = TrackKind::Bus;
        folder.clips.clear();
        folder.alternates.clear();
        folder.takes.clear();
        folder.show_takes = false;
        folder.armed = false;
        if (has_content && midi) {
            folder.inserts.clear();
            std::erase_if(folder.automation, is_param_target);
        }
    }
}

// Must run once per project, as a second run would take 0.8 from 0.4 down to 0.2. The prepared and
// bypassed states hold console amounts of their own, which are scaled too so that they stay in
// proportion.
void halve_console_amounts(Project& project) {
    project.console.amount *= 0.5f;
    for (auto& box : project.tracks) {
        Track& t = track_make_mut(box);
        if (t.console)
            t.console->amount *= 0.5f;
        if (t.prepared && t.prepared->console)
            t.prepared->console->amount *= 0.5f;
        if (t.prepared && t.prepared->bypassed && t.prepared->bypassed->console)
            t.prepared->bypassed->console->amount *= 0.5f;
    }
}

} // namespace orvella
