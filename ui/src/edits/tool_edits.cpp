/*
 * Turns requests to change tracks, inserts, sends, routing, automation, tempo and snapshots into
 * undo steps, with one `History::edit` call per request. The lambdas capture parameters and locals
 * by reference, so they have to run before the function returns. An empty optional setting in a
 * change structure leaves that setting alone, which lets one call change several things in one
 * step. New ids and refusals go back through reference parameters written inside the lambda.
 * `write_automation_points` works on plain points and does the merging for
 * `edit_write_automation`.
 */
#include "orvella/ui/edits/tool_edits.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

namespace orvella::ui {

// The texts differ from the enumerator names: FeedbackLoop reads "Cycle" and VcaTrack "NotAudio".
// `edit_set_routing` appends them to its messages, so changing one changes what its callers
// receive. The views stay valid because they point at string literals.
std::string_view routing_error_name(RoutingError error) noexcept {
    switch (error) {
    case RoutingError::UnknownTrack: return "UnknownTrack";
    case RoutingError::FeedbackLoop: return "Cycle";
    case RoutingError::VcaTrack: return "NotAudio";
    case RoutingError::SendExists: return "Duplicate";
    case RoutingError::NotABus: return "NotBus";
    // Ok falls through to the empty view. With no default case, a compiler can warn when a new
    // enumerator is not handled here.
    case RoutingError::Ok: break;
    }
    return {};
}

// Merges `given` into `points`, which must already be sorted by time; `given` may come in any
// order. Mode "clear" empties the lane first, "add" keeps what is there, and any other mode first
// removes existing points in the span that `given` covers. `given` must not view `points` itself,
// because `points` is changed before the merge reads `given`.
void write_automation_points(std::vector<AutomationPoint>& points, std::string_view mode,
                             std::span<const AutomationPoint> given) {
    if (mode == "clear") {
        points.clear();
    } else if (mode != "add" && !given.empty()) {
        // Both ends are searched for because `given` may be unsorted. With existing points at 100,
        // 200 and 300 and given ones at 250 and 150, the point at 200 goes and the result is 100,
        // 150, 250, 300.
        const auto [lo, hi] = std::minmax_element(given.begin(), given.end(),
                                                  [](const auto& a, const auto& b) { return a.time < b.time; });
        const std::uint64_t from = lo->time;
        // Saturating, because a sum that wrapped round to 0 would put the end before the start and
        // nothing would be removed.
        const std::uint64_t to = saturating_add(hi->time, std::uint64_t{ 1 });
        std::erase_if(points, [&](const AutomationPoint& p) { return p.time >= from && p.time <= to; });
    }
    // With nothing given, "clear" leaves an empty lane and the other modes leave the points
    // untouched.
    if (given.empty())
        return;

    // One by one in order, the later of two at one time winning, is the same
    // as a stable sort keeping the last of each time, then one merge.
    std::vector<std::uint32_t> order(given.size());
    std::iota(order.begin(), order.end(), std::uint32_t{ 0 });
    const bool sorted = std::is_sorted(given.begin(), given.end(),
                                       [](const auto& a, const auto& b) { return a.time < b.time; });
    // Sorts the indices, as `given` is read-only. The sort must be stable: points at one time keep
    // their given order, so the last of them is the one that wins below.
    if (!sorted)
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return given[a].time < given[b].time; });

    std::vector<AutomationPoint> out;
    out.reserve(points.size() + given.size());
    // `e` moves through the existing points once, which keeps the output sorted. Take existing
    // points at 10, 20, 20 and 30 and two given at 20: the first given is skipped, 10 and the
    // first 20 are copied, the second 20 is replaced by the later given point, and 30 follows at
    // the end.
    std::size_t e = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const AutomationPoint& g = given[order[k]];
        if (k + 1 < order.size() && given[order[k + 1]].time == g.time)
            continue; // a later point at this time wins
        while (e < points.size() && points[e].time < g.time)
            out.push_back(points[e++]);
        // Of existing points sharing the time, the last one takes the value,
        // as a single point write does.
        while (e + 1 < points.size() && points[e].time == g.time && points[e + 1].time == g.time)
            out.push_back(points[e++]);
        if (e < points.size() && points[e].time == g.time)
            ++e;
        out.push_back(g);
    }
    // What remains is later than the last given point, so it can be appended unchanged.
    out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(e), points.end());
    points = std::move(out);
}

// Song and mix edits ------------------------------------------------------------

void edit_set_loop(History& h, std::uint64_t start, std::uint64_t end) {
    // Also turns the loop on, so a range set after `edit_loop_off` takes effect at once.
    h.edit("Loop", std::nullopt, [&](Project& p) {
        p.loop_range = SampleRange{ start, end };
        p.loop_off = false;
    });
}

void edit_tempo_map(History& h, TempoMap tempo) {
    h.edit("Tempo map", std::nullopt, [&](Project& p) { p.retime_to_tempo(std::move(tempo)); });
}

// Only the flag changes; `loop_range` is kept for when the loop is turned on again.
void edit_loop_off(History& h) {
    h.edit("Loop off", std::nullopt, [](Project& p) { p.loop_off = true; });
}

// Pastes the preset's inserts in their order as one step. Ids are appended to `new_ids`, and an
// insert that could not be pasted adds none, so the list may be shorter than the chain.
void edit_add_chain(History& h, std::string_view label_template, const ChainPreset& chain, ChainOwner owner,
                    std::vector<std::uint64_t>& new_ids) {
    std::string label = editors::fill_placeholders(label_template, { { "name", chain.name } });
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        for (const Insert& insert : chain.inserts)
            if (const auto id = p.paste_insert(owner, insert))
                new_ids.push_back(*id);
    });
}

// The preset's parameters replace the whole map, so a value it does not name is dropped and not
// kept from before. The stored state is replaced only when the preset brings one. Nothing changes
// when the insert is gone.
void edit_load_preset(History& h, ChainOwner owner, std::uint64_t insert_id, std::string_view name,
                      const std::map<std::string, float>& params, const std::optional<std::string>& state) {
    h.edit("Preset " + std::string(name), std::nullopt, [&](Project& p) {
        Insert* insert = p.insert_mut(owner, insert_id);
        if (insert == nullptr)
            return;
        insert->params = params;
        if (state)
            insert->state = state;
    });
}

void edit_write_automation(History& h, ChainOwner target, const AutomationTarget& lane, std::string_view mode,
                           std::span<const AutomationPoint> points) {
    h.edit("Write automation", std::nullopt, [&](Project& p) {
        // Stays null for a track that is gone and for an owner that is neither the master nor a
        // track; the lambda then changes nothing.
        std::vector<AutomationLane>* lanes = nullptr;
        if (target.kind == ChainOwner::Kind::Master) {
            lanes = &p.master.automation;
        } else if (target.kind == ChainOwner::Kind::Track) {
            if (Track* track = p.track_mut(target.id))
                lanes = &track->automation;
        }
        if (lanes == nullptr)
            return;
        // The lane is added when missing, whatever the mode, so even "clear" with no points leaves
        // an enabled, visible and empty lane.
        AutomationLane& found = automation_lane_or_add(*lanes, lane);
        write_automation_points(found.points, mode, points);
        found.enabled = true;
        found.visible = true;
    });
}

void edit_remove_send(History& h, std::uint64_t source, std::uint64_t target) {
    h.edit("Remove send", std::nullopt, [&](Project& p) { p.remove_send(source, target); });
}

// `result` is assigned inside the lambda, so the caller reads the outcome after the call and can
// tell a refusal from a new send.
void edit_add_send(History& h, RoutingError& result, std::uint64_t source, std::uint64_t target) {
    h.edit("Add send", std::nullopt, [&](Project& p) { result = p.add_send(source, target); });
}

void edit_send_settings(History& h, std::uint64_t source, std::uint64_t target, const SendChange& change) {
    h.edit("Change send", std::nullopt, [&](Project& p) {
        Track* track = p.track_mut(source);
        if (track == nullptr)
            return;
        const auto send = std::find_if(track->sends.begin(), track->sends.end(),
                                       [&](const TrackSend& s) { return s.target == target; });
        if (send == track->sends.end())
            return;
        // The gain is held between -120 and 12 dB: a request for 20 stores 12.
        if (change.gain_db)
            send->gain_db = std::clamp(*change.gain_db, -120.0f, 12.0f);
        if (change.pre_fader)
            send->pre_fader = *change.pre_fader;
        if (change.mute)
            send->mute = *change.mute;
    });
}

// Applies up to four parts in a fixed order: parent, VCA, group, master send. A refused part does
// not stop the later ones, and what succeeded stays in the step. `message` is written only on a
// refusal and a later one overwrites an earlier one, so it holds the last, for example "parent:
// Cycle".
void edit_set_routing(History& h, std::uint64_t track_id, const RoutingChange& change,
                      std::optional<std::string>& message) {
    const auto fail = [&](std::string_view part, RoutingError error) {
        message = std::string(part) + std::string(routing_error_name(error));
    };
    h.edit("Routing", std::nullopt, [&](Project& p) {
        if (change.parent) {
            const RoutingError e = p.set_output(track_id, *change.parent);
            if (e != RoutingError::Ok)
                fail("parent: ", e);
        }
        if (change.vca) {
            const Track* track = p.track(track_id);
            // The outer optional says whether to change the VCA at all, the inner one which to
            // use; an empty inner value detaches the track.
            const std::optional<std::uint64_t> vca = *change.vca;
            const Track* vca_track = vca ? p.track(*vca) : nullptr;
            if (track == nullptr) {
                // An unknown track is reported first. After that, a VCA cannot itself follow a
                // VCA, and the chosen id must name a track of that kind; both cases read "vca:
                // NotAudio".
                fail("vca: ", RoutingError::UnknownTrack);
            } else if (track->kind == TrackKind::Vca ||
                       (vca && (vca_track == nullptr || vca_track->kind != TrackKind::Vca))) {
                fail("vca: ", RoutingError::VcaTrack);
            } else {
                p.track_mut(track_id)->vca = vca;
            }
        }
        if (change.group) {
            // The track leaves its groups before joining the new one, so it ends up in one group
            // at most. An empty inner value, or an index past the last group, leaves it in none.
            for (TrackGroup& group : p.groups)
                std::erase(group.tracks, track_id);
            if (*change.group && **change.group < p.groups.size())
                p.groups[**change.group].tracks.push_back(track_id);
        }
        if (change.to_master) {
            const Track* track = p.track(track_id);
            if (track == nullptr) {
                // Only turning the master send on is checked; turning it off cannot be refused for
                // a loop. The parent read here is the one that the first part may just have set,
                // so this part has to come after it.
                fail("to_master: ", RoutingError::UnknownTrack);
            } else if (*change.to_master && track->parent && p.reaches(*track->parent, track_id)) {
                fail("to_master: ", RoutingError::FeedbackLoop);
            } else {
                p.track_mut(track_id)->master_send = *change.to_master;
            }
        }
    });
}

void edit_set_sidechain(History& h, ChainOwner owner, std::uint64_t insert_id, std::optional<std::uint64_t> source) {
    h.edit("Sidechain", std::nullopt, [&](Project& p) { p.set_sidechain(owner, insert_id, source); });
}

// Changes the project's console or, when a track is named, that track's own one. The `off` switch
// belongs to the project and is applied in both cases, even when the named track is gone.
void edit_set_console(History& h, const ConsoleChange& change) {
    h.edit("Console", std::nullopt, [&](Project& p) {
        if (change.off)
            p.console_off = *change.off;
        if (change.track) {
            Track* track = p.track_mut(*change.track);
            if (track == nullptr)
                return;
            // "none" removes the track's own console, and a model or amount sent along with it is
            // ignored.
            if (change.model_text && *change.model_text == "none") {
                track->console.reset();
            } else if (change.model || change.amount) {
                // A track without its own console starts from Clean at 50, so an amount of 30
                // alone gives Clean at 30, and a model alone gives that model at 50.
                Console console = track->console.value_or(Console{ ConsoleModel::Clean, 50.0f });
                if (change.model)
                    console.model = *change.model;
                if (change.amount)
                    console.amount = *change.amount;
                track->console = console;
            }
            // Keeps a change meant for a track from reaching the project's console below.
            return;
        }
        if (change.model)
            p.console.model = *change.model;
        if (change.amount)
            p.console.amount = *change.amount;
    });
}

// Saving under a name already in use replaces the old snapshot, and the new one goes to the end of
// the list. `name` is still compared after the capture, so it must not be moved from there.
void edit_save_snapshot(History& h, std::string name) {
    h.edit("Save snapshot", std::nullopt, [&](Project& p) {
        MixSnapshot snapshot = p.capture_mix_snapshot(name);
        std::erase_if(p.snapshots, [&](const MixSnapshot& s) { return s.name == name; });
        p.snapshots.push_back(std::move(snapshot));
    });
}

void edit_recall_snapshot(History& h, const MixSnapshot& snapshot) {
    h.edit("Recall snapshot", std::nullopt, [&](Project& p) { p.recall_mix_snapshot(snapshot); });
}

// Project tool edits --------------------------------------------------------------

void edit_tool_add_track(History& h, std::string label, std::optional<std::uint64_t>& new_id, std::string_view kind,
                         const nlohmann::json& arguments, std::uint64_t n) {
    // The translation is looked up with the placeholder still in it and the number is filled in
    // afterwards, so one entry serves for every `n`.
    const auto numbered = [&](std::string_view english) {
        return editors::fill_placeholders(editors::tr(english), { { "n", std::to_string(n) } });
    };
    std::string name;
    // A JSON value that is not an object has no members to search. A "name" that is not a string
    // counts as not given, while an empty string is taken as the name.
    const auto given = arguments.is_object() ? arguments.find("name") : arguments.end();
    if (arguments.is_object() && given != arguments.end() && given->is_string())
        name = given->get<std::string>();
    else if (kind == "instrument")
        name = numbered("Instrument {n}");
    else if (kind == "vca")
        name = "VCA";
    else if (kind == "bus")
        name = numbered("Bus {n}");
    else
        name = numbered("Audio {n}");

    // The track is created first and then shaped by kind: an instrument gets a "synth" insert,
    // while a VCA or bus has its kind changed. Any other kind stays as `add_track` made it,
    // matching the "Audio {n}" default above.
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        const std::uint64_t id = p.add_track(std::move(name));
        if (kind == "instrument") {
            (void)p.add_insert(ChainOwner::track(id), "synth", {});
        } else if (kind == "vca") {
            // Used without a null check because `id` was returned by `add_track` just above.
            Track* track = p.track_mut(id);
            track->kind = TrackKind::Vca;
            track->master_send = false;
            track->color = Color{ 150, 150, 150 };
        } else if (kind == "bus") {
            p.track_mut(id)->kind = TrackKind::Bus;
        }
        new_id = id;
    });
}

void edit_tool_set_track(History& h, std::string label, std::optional<std::uint64_t> track,
                         const TrackChange& change) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        // No track id means the master, where only the gain applies; pan, mute, solo and name are
        // ignored.
        if (!track) {
            if (change.gain_db)
                p.master.gain_db = *change.gain_db;
            return;
        }
        // The values go straight into this one track's fields, unlike `edit_track_switch`, which
        // goes through `set_grouped_flag`.
        Track* t = p.track_mut(*track);
        if (t == nullptr)
            return;
        if (change.gain_db)
            t->gain_db = *change.gain_db;
        if (change.pan)
            t->pan = *change.pan;
        if (change.mute)
            t->mute = *change.mute;
        if (change.solo)
            t->solo = *change.solo;
        if (change.name)
            t->name = *change.name;
    });
}

void edit_tool_delete_track(History& h, std::string label, std::uint64_t track_id) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        (void)p.remove_track(track_id);
        p.prune_sources();
    });
}

void edit_tool_add_insert(History& h, std::string label, std::optional<std::uint64_t>& new_id, ChainOwner owner,
                          std::string effect, const std::map<std::string, FilePath>& files,
                          std::map<std::string, float> params) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        // The files need the new insert's id, so they can only be set afterwards. When no insert
        // was added, `new_id` is empty and the files are skipped.
        new_id = p.add_insert(owner, std::move(effect), std::move(params));
        if (new_id)
            for (const auto& [slot, path] : files)
                p.set_insert_file(owner, *new_id, slot, path);
    });
}

void edit_tool_remove_insert(History& h, std::string label, ChainOwner owner, std::uint64_t insert_id) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { (void)p.remove_insert(owner, insert_id); });
}

void edit_tool_set_insert(History& h, std::string label, ChainOwner owner, std::uint64_t insert_id,
                          const std::map<std::string, float>& params, std::optional<bool> bypass) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        // Writes the named parameters one by one and leaves the others alone, where
        // `edit_load_preset` replaces the whole map.
        for (const auto& [name, value] : params)
            p.set_insert_param(owner, insert_id, name, value);
        if (bypass)
            if (Insert* insert = p.insert_mut(owner, insert_id))
                insert->bypass = *bypass;
    });
}

void edit_tool_add_send(History& h, std::string label, RoutingError& result, std::uint64_t source,
                        std::uint64_t target) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { result = p.add_send(source, target); });
}

// Builds a map with one tempo and one time signature, which takes the place of the whole tempo
// map, including any changes along the song.
void edit_tool_set_tempo(History& h, std::string label, double bpm, std::uint32_t numerator,
                         std::uint32_t denominator) {
    h.edit(std::move(label), std::nullopt,
           [&](Project& p) { p.retime_to_tempo(TempoMap::constant(numerator, denominator, bpm)); });
}

void edit_tool_add_marker(History& h, std::string label, std::uint64_t position, std::optional<std::string> name) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        const std::uint64_t id = p.add_marker(position);
        // Without a name the marker keeps what `add_marker` gave it.
        if (!name)
            return;
        // `add_marker` returns an id and not the marker, so the marker is looked up again to be
        // named within the same step.
        const auto marker =
            std::find_if(p.markers.begin(), p.markers.end(), [&](const Marker& m) { return m.id == id; });
        if (marker != p.markers.end())
            marker->name = std::move(*name);
    });
}

// `ripple` goes where `edit_delete_range` passes its `shuffle`, so both have the same effect on
// the project.
void edit_tool_delete_range(History& h, std::string label, const std::vector<std::uint64_t>& track_ids,
                            std::uint64_t start, std::uint64_t end, bool ripple) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { p.delete_range(track_ids, start, end, ripple); });
}

} // namespace orvella::ui
