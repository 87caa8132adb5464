// Switching a track's automatic preparation off and on, and taking it back
// while leaving what the user has taken over.
#include "orvella/core/project.hpp"

#include "preparation_common.hpp"

#include <algorithm>
#include <cmath>

namespace orvella {

// Switches a track's automatic preparation off and on, and takes it back wholly or in part. The
// Prepared record on the track drives it all: ids of added inserts, strip values written, and the
// pan, gain, trim and console to put back. remove_preparation lifts a bypass first, asks
// preparation_modules_to_keep which strip modules the user has changed, and passes them to
// remove_preparation_parts. strip_module_of ties a parameter name to its module, so low_gain is
// guarded together with eq; a name outside the four modules gives nullopt.
std::optional<std::string> strip_module_of(std::string_view name) {
    if (name == "filters" || name == "hpf" || name == "lpf" || name == "slope")
        return "filters";
    if (name == "gate" || name.starts_with("gate_"))
        return "gate";
    if (name == "eq" || name.starts_with("low_") || name.starts_with("lmf_") ||
        name.starts_with("hmf_") || name.starts_with("high_"))
        return "eq";
    if (name == "comp" || name.starts_with("comp_"))
        return "comp";
    return std::nullopt;
}

// Names the strip modules that a removal must leave alone. With a record, a module is kept when it
// is listed in hands or when one of its recorded values has changed since. With no record, or one
// where neither part was applied, a module that is switched on counts as the user's own.
std::vector<std::string> preparation_modules_to_keep(const std::vector<Insert>& inserts,
                                                     const std::optional<Prepared>& prepared) {
    const Insert* strip = preparation::channel_strip(inserts);
    if (strip == nullptr)
        return {};
    std::vector<std::string> keep;
    if (prepared && (prepared->cleaned || prepared->brought_out)) {
        // A bypass sets module switches to 0 and stores their old values, so the stored value is
        // compared before the live one. Otherwise a comp recorded at 1 and bypassed to 0 would
        // look like a change by the user.
        auto current = [&](const std::string& name) -> std::optional<float> {
            if (prepared->bypassed)
                for (const auto& [module, value] : prepared->bypassed->switches)
                    if (module == name)
                        return value;
            if (auto found = strip->params.find(name); found != strip->params.end())
                return found->second;
            return std::nullopt;
        };
        for (std::string_view module : preparation::k_modules) {
            bool moved = preparation::contains(prepared->hands, module);
            for (const auto& [name, recorded] : prepared->strip) {
                if (moved)
                    break;
                if (strip_module_of(name) != module)
                    continue;
                const auto now = current(name);
                // The tolerance absorbs float rounding: low_gain recorded at 2.0 and now 2.5 keeps
                // eq, while a difference of 0.0005 does not. A parameter missing from the strip
                // has no current value and does not count as moved.
                moved = now && std::fabs(*now - recorded) > 0.001f;
            }
            if (moved)
                keep.emplace_back(module);
        }
        return keep;
    }
    for (std::string_view module : preparation::k_modules) {
        auto found = strip->params.find(std::string(module));
        if (found != strip->params.end() && found->second != 0.0f)
            keep.emplace_back(module);
    }
    return keep;
}

// Takes back the clean-up, the bring-out or both, sparing the inserts and modules in the keep
// lists, and leaves a smaller record for a part that stays. It does not touch trim_db; that is
// left to the callers.
void Project::remove_preparation_parts(std::uint64_t track_id, bool clean_up, bool bring_out,
                                       const std::vector<std::uint64_t>& keep_clean_up,
                                       const std::vector<std::uint64_t>& keep_bring_out,
                                       const std::vector<std::string>& keep_modules) {
    const Track* found = track(track_id);
    if (found == nullptr || !found->prepared)
        return;
    const Prepared record = *found->prepared;
    const ChainOwner owner = ChainOwner::track(track_id);
    auto strip_id = [&]() -> std::optional<std::uint64_t> {
        const Insert* strip = preparation::channel_strip(inserts(owner));
        return strip ? std::optional(strip->id) : std::nullopt;
    };
    auto switch_off = [&](std::initializer_list<const char*> names) {
        const auto strip = strip_id();
        if (!strip)
            return;
        for (const char* name : names) {
            const auto module = strip_module_of(name);
            // Checked by module rather than by name, so keeping eq also spares its four gains. A
            // name that belongs to no module would be set to 0.
            if (module && (preparation::contains(keep_modules, *module) ||
                           preparation::contains(record.hands, *module)))
                continue;
            set_insert_param(owner, *strip, name, 0.0f);
        }
    };
    auto remove_unkept = [&](const std::vector<std::uint64_t>& ids,
                             const std::vector<std::uint64_t>& keep) {
        for (std::uint64_t id : ids)
            if (std::find(keep.begin(), keep.end(), id) == keep.end())
                remove_insert(owner, id);
    };

    if (clean_up && record.cleaned) {
        switch_off({ "filters", "gate" });
        remove_unkept(record.inserts, keep_clean_up);
    }
    if (bring_out && record.brought_out) {
        switch_off({ "eq", "low_gain", "lmf_gain", "hmf_gain", "high_gain", "comp" });
        remove_unkept(record.out_inserts, keep_bring_out);
        const auto strip = strip_id();
        Track& t = *track_mut(track_id);
        if (strip) {
            // The ride lane is found by a target built from the strip's id, so without a strip
            // there is nothing to look for.
            const AutomationTarget ride = preparation::ride_target(*strip);
            std::erase_if(t.automation, [&](const AutomationLane& l) { return l.target == ride; });
        }
        if (record.pan)
            t.pan = *record.pan;
        if (record.space) {
            const auto buses = space_buses();
            std::erase_if(t.sends, [&](const TrackSend& s) {
                return std::find(buses.begin(), buses.end(), s.target) != buses.end();
            });
        }
        // The earlier console may itself be empty, so console_set is what tells "there was none"
        // from "it was not changed".
        if (record.console_set)
            t.console = record.console;
        if (record.gain)
            t.gain_db = *record.gain;
    }
    // One strip gain serves both parts, so it comes off whichever part goes. The record built
    // below does not copy it, as it is no longer in the strip's level.
    if (const auto strip = strip_id())
        insert_mut(owner, *strip)->gain_db -= record.strip_gain;

    const bool cleaned = record.cleaned && !clean_up;
    const bool brought_out = record.brought_out && !bring_out;
    Track& t = *track_mut(track_id);
    // With neither part left the whole record goes, trim included, so a caller that still needs
    // the old trim has to read it beforehand.
    if (!cleaned && !brought_out) {
        t.prepared.reset();
        return;
    }
    Prepared left;
    left.instrument = record.instrument;
    left.cleaned = cleaned;
    left.brought_out = brought_out;
    if (cleaned)
        left.inserts = record.inserts;
    if (brought_out) {
        left.out_inserts = record.out_inserts;
        left.pan = record.pan;
        left.gain = record.gain;
        left.console_set = record.console_set;
        left.space = record.space;
    }
    // These values are not divided between the two parts, so they carry over whole.
    left.hands = record.hands;
    left.strip = record.strip;
    left.trim = record.trim;
    left.console = record.console;
    t.prepared = std::move(left);
}

// Switches the preparation off while storing what that changes, or puts it back from the store.
// The presence of bypassed is also the state flag: a request for the current state does nothing,
// so a second bypass cannot overwrite the stored values with the switched-off ones.
void Project::bypass_preparation(std::uint64_t track_id, bool bypass) {
    const Track* found = track(track_id);
    if (found == nullptr || !found->prepared || bypass == found->prepared->bypassed.has_value() ||
        preparation::is_space_bus(*found))
        return;
    Prepared record = *found->prepared;
    const ChainOwner owner = ChainOwner::track(track_id);
    // A plain id and flag: an optional here trips a false uninitialised-use warning.
    const Insert* strip_found = preparation::channel_strip(found->inserts);
    const bool has_strip = strip_found != nullptr;
    const std::uint64_t strip = has_strip ? strip_found->id : 0;
    const auto buses = space_buses();
    auto to_space = [&](const TrackSend& s) {
        return std::find(buses.begin(), buses.end(), s.target) != buses.end();
    };

    if (bypass) {
        Bypassed off;
        if (has_strip) {
            std::vector<const char*> modules;
            if (record.cleaned)
                modules.insert(modules.end(), { "filters", "gate" });
            if (record.brought_out)
                modules.insert(modules.end(), { "eq", "comp" });
            for (const char* module : modules) {
                const auto& params = insert(owner, strip)->params;
                auto value = params.find(module);
                // A switch already at 0 is not stored, so lifting the bypass will not turn on a
                // module that was off. Modules in hands stay as the user has them.
                if (value == params.end() || value->second == 0.0f ||
                    preparation::contains(record.hands, module))
                    continue;
                off.switches.emplace_back(module, value->second);
                set_insert_param(owner, strip, module, 0.0f);
            }
        }
        Track& t = *track_mut(track_id);
        std::vector<std::uint64_t> prepared_ids = record.inserts;
        prepared_ids.insert(prepared_ids.end(), record.out_inserts.begin(), record.out_inserts.end());
        // Inserts that were already bypassed are not listed, so they stay bypassed when the
        // preparation comes back.
        for (std::uint64_t id : prepared_ids)
            for (Insert& insert : t.inserts)
                if (insert.id == id && !insert.bypass) {
                    insert.bypass = true;
                    off.inserts.push_back(id);
                    break;
                }
        if (has_strip) {
            find_insert_mut(t.inserts, strip)->gain_db -= record.strip_gain;
            for (AutomationLane& lane : t.automation)
                if (lane.target == preparation::ride_target(strip)) {
                    // A lane that was already disabled leaves the flag unset and so stays disabled
                    // afterwards.
                    if (lane.enabled) {
                        lane.enabled = false;
                        off.ride = true;
                    }
                    break;
                }
        }
        if (record.space)
            for (TrackSend& send : t.sends)
                if (to_space(send) && !send.mute) {
                    send.mute = true;
                    off.send = true;
                }
        // The two values trade places: with 0.0 recorded from before the preparation and 0.3 set
        // now, off.pan keeps 0.3 and the track goes to 0.0. Lifting the bypass writes 0.3 again.
        // Console, trim and gain work the same way.
        if (record.pan) {
            off.pan = t.pan;
            t.pan = *record.pan;
        }
        if (record.console_set) {
            off.console = t.console;
            t.console = record.console;
        }
        if (record.trim) {
            off.trim = t.trim_db;
            t.trim_db = *record.trim;
        }
        if (record.gain) {
            off.gain = t.gain_db;
            t.gain_db = *record.gain;
        }
        record.bypassed = std::move(off);
        t.prepared = std::move(record);
        return;
    }

    const Bypassed off = *record.bypassed;
    if (has_strip)
        for (const auto& [module, value] : off.switches)
            set_insert_param(owner, strip, module, value);
    Track& t = *track_mut(track_id);
    // An insert deleted during the bypass is passed over.
    for (std::uint64_t id : off.inserts)
        if (Insert* insert = find_insert_mut(t.inserts, id))
            insert->bypass = false;
    if (has_strip) {
        // Adds back the amount taken off instead of restoring a stored level, so a change made
        // during the bypass survives. With a strip gain of 3, a level of 5 drops to 2; moved to 4
        // meanwhile, it returns as 7.
        find_insert_mut(t.inserts, strip)->gain_db += record.strip_gain;
        if (off.ride)
            for (AutomationLane& lane : t.automation)
                if (lane.target == preparation::ride_target(strip)) {
                    lane.enabled = true;
                    break;
                }
    }
    if (off.send)
        for (TrackSend& send : t.sends)
            if (to_space(send))
                send.mute = false;
    if (record.pan)
        t.pan = off.pan;
    if (record.console_set)
        t.console = off.console;
    if (record.trim)
        t.trim_db = off.trim;
    if (record.gain && off.gain)
        t.gain_db = *off.gain;
    record.bypassed.reset();
    t.prepared = std::move(record);
}

void Project::remove_preparation(std::uint64_t track_id) {
    // The bypass has to be lifted first: it has already taken the strip gain off, and
    // remove_preparation_parts would subtract it a second time.
    bypass_preparation(track_id, false);
    const Track* found = track(track_id);
    if (found == nullptr)
        return;
    // Trim and kept modules are read now because the next call clears the record they come from.
    const bool had_trim = found->prepared && found->prepared->trim;
    const float trim = had_trim ? *found->prepared->trim : 0.0f;
    const auto keep = preparation_modules_to_keep(found->inserts, found->prepared);
    remove_preparation_parts(track_id, true, true, {}, {}, keep);
    if (had_trim)
        track_mut(track_id)->trim_db = trim;
}

} // namespace orvella
