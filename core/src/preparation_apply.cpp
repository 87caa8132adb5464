// Bringing a track to a finished preparation plan.
#include "orvella/core/project.hpp"

#include "preparation_common.hpp"

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>

namespace orvella {

// Brings a track to a plan, replacing an earlier preparation without rebuilding inserts that can
// be reused. apply_track_preparation lifts any bypass, pairs planned inserts with earlier ones
// through match_inserts, and has remove_preparation_parts take back the rest. It then writes the
// strip, inserts, ride, sends and levels, and stores a new Prepared record with the values to
// return to. Matching must come before the removal, which needs the ids to spare. ParamName::kept
// gives a name storage that lasts until the program ends, under a lock; names are not removed, so
// the set grows with each distinct text.
ParamName ParamName::kept(std::string_view text) {
    // Nodes of a set never move, so the views stay good as names are added.
    static std::mutex guard;
    // std::less<> lets find compare a string_view directly, so a string is built just for names
    // not seen before.
    static std::set<std::string, std::less<>> names;
    const std::lock_guard lock(guard);
    auto found = names.find(text);
    if (found == names.end())
        found = names.emplace(text).first;
    return of_static(*found);
}

namespace {

// For each planned insert, the earlier insert of the same effect it reuses;
// the earlier ones nothing reuses are the leftovers.
struct Matching {
    // Same length and order as the planned list; an empty entry means a new insert has to be
    // added.
    std::vector<std::optional<std::uint64_t>> reused;
    std::vector<std::uint64_t> leftovers;
};

// Pairs by effect name, first come first served, using each earlier insert at most once. With
// earlier eq 5, eq 8 and deesser 9 and a plan of eq and transient, reused is 5 and empty, and
// leftovers are 8 and 9.
Matching match_inserts(const std::vector<Insert>& chain, const std::vector<std::uint64_t>& earlier,
                       const std::vector<const PlannedInsert*>& planned, bool reuse) {
    Matching m;
    // Sized before the early return, because place indexes reused for each planned insert even
    // when nothing is reused.
    m.reused.resize(planned.size());
    if (!reuse)
        return m;
    // Recorded ids that are no longer in the chain drop out here, so an insert the user deleted is
    // not matched.
    std::vector<std::pair<std::uint64_t, std::string>> pool;
    for (std::uint64_t id : earlier)
        for (const Insert& insert : chain)
            if (insert.id == id) {
                pool.emplace_back(id, insert.effect);
                break;
            }
    for (std::size_t i = 0; i < planned.size(); ++i) {
        auto found = std::find_if(pool.begin(), pool.end(),
                                  [&](const auto& entry) { return entry.second == planned[i]->effect; });
        if (found == pool.end())
            continue;
        m.reused[i] = found->first;
        pool.erase(found);
    }
    for (const auto& entry : pool)
        m.leftovers.push_back(entry.first);
    return m;
}

std::vector<std::uint64_t> ids_to_keep(const Matching& m, bool keep_leftovers) {
    std::vector<std::uint64_t> keep;
    for (const auto& id : m.reused)
        if (id)
            keep.push_back(*id);
    if (keep_leftovers)
        keep.insert(keep.end(), m.leftovers.begin(), m.leftovers.end());
    return keep;
}

} // namespace

// The plan's clean and bring_out flags choose which parts are redone; a part that is not redone is
// carried over from the record that the removal leaves.
bool Project::apply_track_preparation(std::uint64_t track_id, const PreparationPlan& plan) {
    bypass_preparation(track_id, false);
    const Track* found = track(track_id);
    if (found == nullptr)
        return false;
    const Prepared earlier = found->prepared.value_or(Prepared{});
    const ChainOwner owner = ChainOwner::track(track_id);

    std::vector<const PlannedInsert*> clean_list, out_list;
    for (const PlannedInsert& p : plan.inserts)
        (p.post ? out_list : clean_list).push_back(&p);
    // Reuse needs the part to be both in the plan and in the earlier record.
    const Matching clean_match = match_inserts(found->inserts, earlier.inserts, clean_list,
                                               plan.clean && earlier.cleaned);
    const Matching out_match = match_inserts(found->inserts, earlier.out_inserts, out_list,
                                             plan.bring_out && earlier.brought_out);

    remove_preparation_parts(track_id, plan.clean, plan.bring_out,
                             ids_to_keep(clean_match, plan.keep_leftovers),
                             ids_to_keep(out_match, plan.keep_leftovers), plan.hands);
    // Holds just the part the plan does not redo, and is empty when no part is left. The earlier
    // copy still has the old trim and gain in that case.
    const std::optional<Prepared> mid = track(track_id)->prepared;

    std::optional<std::uint64_t> strip;
    // A strip is requested only when the plan has something to put on it. Otherwise an existing
    // one is used, and having none is fine.
    if (!plan.strip.empty() || plan.strip_gain != 0.0f || !plan.ride.empty()) {
        strip = channel_strip_insert(owner, plan.strip_after_first);
        if (!strip)
            return false;
    } else if (const Insert* existing = preparation::channel_strip(track(track_id)->inserts)) {
        strip = existing->id;
    }

    std::vector<NamedValue> strip_record = mid ? mid->strip : std::vector<NamedValue>{};
    // Writes a strip value and records it, so that preparation_modules_to_keep can later tell it
    // from a change by the user. Modules in hands are neither written nor recorded.
    auto set_strip = [&](std::string_view name, float value) {
        if (!strip)
            return;
        const auto module = strip_module_of(name);
        if (module && preparation::contains(plan.hands, *module))
            return;
        set_insert_param(owner, *strip, std::string{ name }, value);
        auto entry = std::find_if(strip_record.begin(), strip_record.end(),
                                  [&](const NamedValue& e) { return e.first == name; });
        if (entry != strip_record.end())
            entry->second = value;
        else
            strip_record.emplace_back(name, value);
    };
    // The zeros are recorded as well. A plan with comp at 1 overwrites its entry below; without
    // one the entry stays 0, so a comp the user turns on later shows up as moved.
    if (plan.clean)
        for (const char* name : { "filters", "gate" })
            set_strip(name, 0.0f);
    if (plan.bring_out)
        for (const char* name : { "eq", "low_gain", "lmf_gain", "hmf_gain", "high_gain", "comp" })
            set_strip(name, 0.0f);
    for (const auto& [name, value] : plan.strip)
        set_strip(name, value);
    // Added to the live level, from which the removal has taken the earlier strip gain, so
    // repeated runs do not pile up. A level of 4 with an earlier gain of 3 went to 1, and a new
    // gain of 2 makes it 3.
    if (strip)
        insert_mut(owner, *strip)->gain_db += plan.strip_gain;

    // Places the planned inserts after the anchor, reusing matched ones in
    // place; false when the chain refuses one.
    auto place = [&](const std::vector<const PlannedInsert*>& planned, const Matching& matching,
                     std::optional<std::uint64_t> anchor, std::vector<std::uint64_t>& placed) {
        for (std::size_t i = 0; i < planned.size(); ++i) {
            const PlannedInsert& p = *planned[i];
            std::uint64_t id = 0;
            if (matching.reused[i]) {
                id = *matching.reused[i];
                // Names are copied first because the loop below writes to the very parameters they
                // come from. Zeroing them all stops old settings from showing through where the
                // plan gives no value.
                std::vector<std::string> names;
                for (const auto& entry : insert(owner, id)->params)
                    names.push_back(entry.first);
                for (const auto& name : names)
                    set_insert_param(owner, id, name, 0.0f);
            } else {
                // Without an anchor the new insert goes to the front; otherwise it goes right
                // behind the anchor, so an anchor at index 0 gives position 1.
                std::size_t position = 0;
                const auto& chain = inserts(owner);
                for (std::size_t k = 0; anchor && k < chain.size(); ++k)
                    if (chain[k].id == *anchor) {
                        position = k + 1;
                        break;
                    }
                auto added = add_insert(owner, p.effect, {});
                if (!added || !move_insert(owner, *added, position))
                    return false;
                id = *added;
            }
            for (const auto& [name, value] : p.params)
                set_insert_param(owner, id, std::string{ name.view() }, value);
            insert_mut(owner, id)->gain_db = p.gain_db;
            placed.push_back(id);
            // The next new insert goes behind this one, which keeps the plan's order.
            anchor = id;
        }
        return true;
    };
    // Deals with earlier inserts that the plan did not reuse. With keep_leftovers, the three
    // effects named here stay in the chain with their gain and chosen parameters at 0; others are
    // removed.
    auto settle = [&](const Matching& matching, std::vector<std::uint64_t>& placed) {
        for (std::uint64_t id : matching.leftovers) {
            const Insert* left = insert(owner, id);
            const bool neutral = plan.keep_leftovers && left != nullptr &&
                                 (left->effect == "transient" || left->effect == "deesser" ||
                                  left->effect == "eq");
            if (!neutral) {
                remove_insert(owner, id);
                continue;
            }
            std::vector<std::string> off;
            if (left->effect == "transient")
                off = { "attack", "sustain", "clip", "output" };
            else if (left->effect == "deesser")
                off = { "range" };
            else
                for (const auto& entry : left->params)
                    if (entry.first.ends_with("_used"))
                        off.push_back(entry.first);
            insert_mut(owner, id)->gain_db = 0.0f;
            for (const auto& name : off)
                set_insert_param(owner, id, name, 0.0f);
            // Staying in the record lets a later run reuse or remove the insert.
            placed.push_back(id);
        }
    };

    std::vector<std::uint64_t> clean_ids, out_ids;
    if (plan.clean) {
        if (!place(clean_list, clean_match, strip, clean_ids))
            return false;
        settle(clean_match, clean_ids);
    } else if (mid) {
        clean_ids = mid->inserts;
    }
    if (plan.bring_out) {
        // Bring-out inserts follow the last clean-up insert, or the strip when there is none.
        const auto anchor = clean_ids.empty() ? strip : std::optional(clean_ids.back());
        if (!place(out_list, out_match, anchor, out_ids))
            return false;
        settle(out_match, out_ids);
    } else if (mid) {
        out_ids = mid->out_inserts;
    }

    if (!plan.ride.empty() && strip) {
        AutomationLane& lane =
            track_mut(track_id)->automation_lane_or_add(preparation::ride_target(*strip));
        lane.points.clear();
        for (const auto& [time, value] : plan.ride)
            lane.points.push_back(AutomationPoint{ .time = time, .value = value });
        lane.enabled = true;
    }

    // Redoing the bring-out has erased the old space sends, so the flag carries over only when
    // that part was left alone.
    bool space = !plan.bring_out && mid && mid->space;
    for (const auto& send : { plan.space_send, plan.echo_send }) {
        if (!send)
            continue;
        // An existing send is not a failure: its level is updated and it is unmuted below.
        const RoutingError result = add_send(track_id, send->first);
        if (result != RoutingError::Ok && result != RoutingError::SendExists)
            continue;
        for (TrackSend& s : track_mut(track_id)->sends)
            if (s.target == send->first) {
                s.gain_db = send->second;
                s.mute = false;
                break;
            }
        space = true;
    }

    Track& t = *track_mut(track_id);
    Prepared record;
    record.instrument = plan.instrument;
    record.cleaned = plan.clean || (mid && mid->cleaned);
    record.brought_out = plan.bring_out || (mid && mid->brought_out);
    record.inserts = std::move(clean_ids);
    record.out_inserts = std::move(out_ids);
    record.strip = std::move(strip_record);
    record.hands = plan.hands;
    record.strip_gain = plan.strip_gain;
    record.space = space;

    if (mid && mid->pan && !plan.bring_out)
        record.pan = mid->pan;
    if (plan.pan) {
        record.pan = t.pan;
        t.pan = std::clamp(*plan.pan, -1.0f, 1.0f);
    }

    record.console_set = mid && mid->console_set;
    record.console = mid ? mid->console : std::nullopt;
    if (plan.console) {
        // Once a console is recorded, the track holds the one set by the preparation, so reading
        // it again would lose the user's own.
        if (!record.console_set)
            record.console = t.console;
        t.console = plan.console;
        record.console_set = true;
    }

    // The removal leaves trim_db alone, so the track may still hold the earlier plan's trim. With
    // an own trim of -2 and an earlier plan at 4, a new plan of 1 sets 1 and records -2; a plan
    // without trim returns to -2.
    const float trim_back = mid && mid->trim ? *mid->trim : earlier.trim.value_or(t.trim_db);
    t.trim_db = plan.trim.value_or(trim_back);
    if (plan.trim)
        record.trim = trim_back;

    if (plan.gain) {
        // The oldest recorded level wins, so a second run does not take a prepared gain for the
        // user's.
        record.gain = earlier.gain.value_or(t.gain_db);
        t.gain_db = std::clamp(*plan.gain, -60.0f, 12.0f);
    }
    t.prepared = std::move(record);
    return true;
}

} // namespace orvella
