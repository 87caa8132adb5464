/*
 * Turns the settings and the row proposals of the Express Mix into changes on the open project,
 * and takes them back again. refresh_live_preview decides on each call whether a rebuild is due,
 * then runs compose_live_preview when "After" is on or revert_live_preview when it is off.
 * Composing rebuilds the family buses if their plan changed, restores track rows without a plan,
 * and lets apply_track_plans set inserts and sends through space_bus. Edits go through
 * change_without_step, and ExpressMixState holds the baselines, created buses and silenced gains
 * needed to undo them. A finished refresh also raises the flags that set off the measurement and
 * the master guard.
 */
#include "orvella/ui/windows/prepare_window/live_preview.hpp"

#include "orvella/dsp/space_settings.hpp"
#include "orvella/dsp/track_role.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/document/document.hpp"
#include "windows/prepare_window/families.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {

namespace {

// The gain a space return holds between being silenced and give_back_silenced.
constexpr float k_silenced_db = -80.0f;

/** The reverb of each role, by role index, when the character goes by
    instrument. */
constexpr std::array<SpaceKind, 24> k_reverb_by_role = {
    SpaceKind::Plate, SpaceKind::Plate, SpaceKind::Hall, SpaceKind::Plate, SpaceKind::Room, SpaceKind::Hall,
    SpaceKind::Hall, SpaceKind::Room, SpaceKind::Hall, SpaceKind::Hall, SpaceKind::Hall, SpaceKind::Hall,
    SpaceKind::Hall, SpaceKind::Hall, SpaceKind::Hall, SpaceKind::Hall, SpaceKind::Plate, SpaceKind::Room,
    SpaceKind::Room, SpaceKind::Room, SpaceKind::Room, SpaceKind::Room, SpaceKind::Room, SpaceKind::Plate,
};

// The tag is what space_bus_or_add gets to look a return up by, so each kind needs its own.
const char* space_tag(SpaceKind kind) {
    switch (kind) {
    case SpaceKind::Room:
        return "space_room";
    case SpaceKind::Plate:
        return "space_plate";
    case SpaceKind::Hall:
        return "space";
    default:
        return "space_echo";
    }
}

// The name follows the ambience step, and only step 1 tells the reverb kinds apart: a plate is
// "Plate" at step 1, while step 2 gives "Live" for any reverb.
std::string space_name(SpaceKind kind, std::uint8_t step) {
    if (kind == SpaceKind::Echo)
        return std::string(editors::tr("Echo"));
    switch (step) {
    case 1:
        return std::string(editors::tr(kind == SpaceKind::Room ? "Room" : kind == SpaceKind::Plate ? "Plate" : "Hall"));
    case 2:
        return std::string(editors::tr("Live"));
    case 3:
        return std::string(editors::tr("Spatial"));
    default:
        return std::string(editors::tr("Studio"));
    }
}

bool contains(std::span<const std::uint64_t> ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

/** Removes the space returns nothing sends to, except those the user had:
    a return of the user's own is never the preview's to take away. */
void remove_unused_returns(Project& project, std::span<const std::uint64_t> kept) {
    // Sends of all tracks count, not just those of the rows, so a return that some other track
    // feeds stays.
    for (std::uint64_t bus : project.space_buses()) {
        if (contains(kept, bus))
            continue;
        const bool fed = std::any_of(project.tracks.begin(), project.tracks.end(), [&](const Shared<Track>& t) {
            return std::any_of(t->sends.begin(), t->sends.end(), [&](const TrackSend& s) { return s.target == bus; });
        });
        if (!fed)
            project.remove_track(bus);
    }
}

// Puts the saved gains back and forgets them, so a second call does nothing. A return removed in
// the meantime is skipped.
void give_back_silenced(ExpressMixState& state, History& history) {
    if (state.silenced_space_buses.empty())
        return;
    history.change_without_step([&](Project& project) {
        for (const auto& [id, gain] : state.silenced_space_buses)
            if (Track* t = project.track_mut(id))
                t->gain_db = gain;
    });
    state.silenced_space_buses.clear();
}

// A stored mode beyond the last enumerator is read as Both, which keeps the cast within the known
// values.
ExpressMixMode run_mode(const ExpressMixState& state) {
    return state.mode <= static_cast<std::uint8_t>(ExpressMixMode::Both) ? static_cast<ExpressMixMode>(state.mode)
                                                                         : ExpressMixMode::Both;
}

/** Brings the bus rows in line with the buses just made, keeping the view
    on the track it showed. */
void align_bus_rows(ExpressMixState& state, const Project& project) {
    // The id is kept rather than the index, because erasing and adding rows below shifts the
    // indices.
    std::optional<std::uint64_t> shown;
    if (state.view.kind == ExpressMixView::Kind::Row && state.view.row < state.rows.size())
        shown = state.rows[state.view.row].track_id;
    // Drops the rows of families that have no bus any more. Rows without a bus_key are track rows
    // and stay.
    std::erase_if(state.rows, [&](const ExpressMixRow& row) {
        return row.bus_key && std::none_of(state.created_buses.begin(), state.created_buses.end(),
                                           [&](const auto& c) { return c.first == *row.bus_key; });
    });
    for (const auto& made : state.created_buses) {
        const std::string& key = made.first;
        const std::uint64_t id = made.second;
        std::vector<std::uint64_t> members;
        for (const PlannedBus& planned : state.buses)
            if (planned.family_key == key)
                members = planned.members;
        const BusContents contents{ members, members.size() };
        auto row = std::find_if(state.rows.begin(), state.rows.end(),
                                [&](const ExpressMixRow& r) { return r.bus_key == key; });
        if (row != state.rows.end()) {
            row->track_id = id;
            // The bus was made anew, but its row is found by family key. With the same members its
            // proposal still holds; with other members the sum has changed, so the row goes back
            // to Waiting and loses its proposal and measured parameters.
            if (!row->bus || row->bus->members != members) {
                row->status = RowStatus::Waiting;
                row->proposal.reset();
                row->applied = false;
                row->measured_params.clear();
            }
            row->bus = contents;
            continue;
        }
        const Track* bus = project.track(id);
        if (bus == nullptr)
            continue;
        ExpressMixRow added;
        added.track_id = id;
        added.name = bus->name;
        added.colour = editors::adapt_color_for_light(editors::Rgba::rgb(bus->color.r, bus->color.g, bus->color.b));
        // The baseline of a new bus row is taken from the bus as just created, before any plan was
        // applied to it.
        added.baseline = capture_track_baseline(*bus);
        added.bus = contents;
        added.bus_key = key;
        state.rows.push_back(std::move(added));
    }
    if (!shown)
        return;
    const auto at = std::find_if(state.rows.begin(), state.rows.end(),
                                 [&](const ExpressMixRow& r) { return r.track_id == *shown; });
    // If no row carries the shown id any more, the view falls back to the proposal.
    state.view = at != state.rows.end()
                     ? ExpressMixView{ ExpressMixView::Kind::Row, static_cast<std::size_t>(at - state.rows.begin()) }
                     : ExpressMixView{ ExpressMixView::Kind::Proposal, 0 };
}

} // namespace

// Splits the 0 to 1 ambience into four equal steps and the position within the step. 0.6 gives 4 ×
// 0.6 = 2.4, so step 2 and fraction 0.4. At 1.0 the step is held at 3 and the fraction becomes
// 1.0, which keeps the top of the range reachable. NaN counts as 0, since clamp would let it
// through to the integer cast.
AmbienceStep ambience_step(float ambience) noexcept {
    const float a = std::isnan(ambience) ? 0.0f : std::clamp(ambience, 0.0f, 1.0f);
    const float four = 4.0f * a;
    const std::uint8_t step = static_cast<std::uint8_t>(std::min(std::floor(four), 3.0f));
    return { step, std::clamp(four - static_cast<float>(step), 0.0f, 1.0f) };
}

SpaceContext space_context(const ExpressMixState& state, const Project& project) {
    // The tempo is read at time zero, so later tempo changes in the project do not affect the
    // space settings.
    return SpaceContext{ .intensity = state.settings.intensity,
                         .style = state.settings.style,
                         .ambience = ambience_step(state.settings.ambience),
                         .tempo_bpm = project.tempo.bpm_at(0.0),
                         .baseline_space_buses = state.baseline_space_buses };
}

// Kick, hihat, overheads, bass and "other" get no reverb at any step, and neither does an index
// that stands for no role. That first check also keeps the table lookup below within its 24
// entries.
std::optional<SpaceKind> reverb_kind(std::uint8_t role_index, std::uint8_t step) noexcept {
    const std::optional<dsp::TrackRole> role = role_of_index(role_index);
    if (!role)
        return std::nullopt;
    using R = dsp::TrackRole::Kind;
    switch (role->kind) {
    case R::Kick:
    case R::Hihat:
    case R::Overheads:
    case R::Bass:
    case R::Other:
        return std::nullopt;
    default:
        break;
    }
    // Only step 1 goes by instrument. Step 0 puts every remaining role in a room, and steps 2 and
    // 3 put them all in a hall.
    if (step == 0)
        return SpaceKind::Room;
    if (step == 1)
        return k_reverb_by_role[role_index];
    return SpaceKind::Hall;
}

// Finds or makes the return of a kind and brings it up to the current settings. The id is returned
// even if no track can be fetched for it.
std::uint64_t space_bus(Project& project, const SpaceContext& context, SpaceKind kind) {
    const dsp::SpaceSettings settings
        = dsp::space_settings(static_cast<std::uint8_t>(kind), context.ambience.step, context.style,
                              context.ambience.fraction, context.intensity, context.tempo_bpm);
    std::vector<NamedValue> values;
    for (const dsp::SpaceSetting& s : settings.list())
        values.emplace_back(std::string(s.id), s.value);
    const std::string effect = kind == SpaceKind::Echo ? "delay" : "reverb";
    const std::string name = space_name(kind, context.ambience.step);
    const std::uint64_t id = project.space_bus_or_add(space_tag(kind), name, effect, values);
    // A return that was there at the baseline belongs to the user: it is used as it is, without
    // renaming it or touching its parameters.
    if (contains(context.baseline_space_buses, id))
        return id;
    Track* bus = project.track_mut(id);
    if (bus == nullptr)
        return id;
    // A return found from an earlier rebuild still has the name and values of that time, so both
    // are written again. For one just added this repeats what it was created with.
    bus->name = name;
    const auto insert = std::find_if(bus->inserts.begin(), bus->inserts.end(),
                                     [&](const Insert& i) { return i.effect == effect; });
    if (insert != bus->inserts.end()) {
        // The id is copied out so that the loop no longer needs the iterator while it edits the
        // project.
        const std::uint64_t insert_id = insert->id;
        for (const auto& [param, value] : values)
            project.set_insert_param(ChainOwner::track(id), insert_id, param, value);
    }
    return id;
}

// Pairs track id and role index for the rows that are Ready and have a proposal. A single such row
// with stem_kind 255 empties the whole list, not just its own entry.
std::vector<std::pair<std::uint64_t, std::uint8_t>> ready_roles(std::span<const ExpressMixRow> rows) {
    std::vector<std::pair<std::uint64_t, std::uint8_t>> roles;
    for (const ExpressMixRow& row : rows) {
        if (row.status != RowStatus::Ready || !row.proposal)
            continue;
        if (row.proposal->stem_kind == 255)
            return {};
        roles.emplace_back(row.track_id, row.proposal->stem_kind);
    }
    return roles;
}

// Copies the baseline, so the same row can be restored any number of times. Parent and master_send
// are not part of it: ungroup_created_buses puts those back.
void restore_track_from_baseline(Project& project, const ExpressMixRow& row) {
    Track* t = project.track_mut(row.track_id);
    if (t == nullptr)
        return;
    const TrackBaseline& b = row.baseline;
    t->inserts = b.inserts;
    t->automation = b.automation;
    t->prepared = b.prepared;
    t->pan = b.pan;
    t->console = b.console;
    t->sends = b.sends;
    t->trim_db = b.trim_db;
    t->gain_db = b.gain_db;
}

void ungroup_created_buses(Project& project, std::span<const std::pair<std::string, std::uint64_t>> created,
                           std::span<const ExpressMixRow> rows, std::span<const std::uint64_t> baseline_track_ids) {
    // The buses go first, then their former members get back the parent and master send they had.
    for (const auto& bus : created)
        project.remove_track(bus.second);
    for (const ExpressMixRow& row : rows) {
        if (row.bus_key)
            continue;
        const Track* t = project.track(row.track_id);
        // Tracks already routed as in their baseline are left alone and not fetched for writing.
        if (t == nullptr || (t->parent == row.baseline.parent && t->master_send == row.baseline.master_send))
            continue;
        Track* changed = project.track_mut(row.track_id);
        changed->parent = row.baseline.parent;
        changed->master_send = row.baseline.master_send;
    }
    // Puts the tracks back in baseline order. An id not in the list gets the place past the end,
    // and the stable sort keeps such tracks in their own order: with baseline 7, 3 the tracks 3,
    // 9, 7 become 7, 3, 9. Routing order is applied after this, so it has the last word.
    if (!baseline_track_ids.empty() && project.tracks.size() > 1) {
        const auto place = [&](const Shared<Track>& t) {
            const auto at = std::find(baseline_track_ids.begin(), baseline_track_ids.end(), t->id);
            return static_cast<std::size_t>(at - baseline_track_ids.begin());
        };
        std::stable_sort(project.tracks.begin(), project.tracks.end(),
                         [&](const Shared<Track>& a, const Shared<Track>& b) { return place(a) < place(b); });
    }
    project.sort_tracks_by_routing();
}

// Applies one plan per track, with sends worked out here from the role, the ambience step and the
// planned levels. When `applied` is given, it serves as a memory between calls: it is read to skip
// unchanged tracks and replaced at the end with what holds now.
void apply_track_plans(Project& project, std::span<const TrackPlan> plans, const SpaceContext& context,
                       std::optional<Console> console,
                       std::vector<std::pair<PreparationPlan, Shared<Track>>>* applied) {
    if (console) {
        project.console = *console;
        // A console that has an effect is switched on; a zero amount or the Clean model leaves the
        // switch as it is.
        if (console->amount > 0.0f && console->model != ConsoleModel::Clean)
            project.console_off = false;
    }
    // A return is looked up (and, when the preview made it, set) once per
    // call: every track of the call shares the same space.
    std::array<std::optional<std::uint64_t>, 4> buses{};
    const auto bus_of = [&](SpaceKind kind) {
        std::optional<std::uint64_t>& bus = buses[static_cast<std::size_t>(kind)];
        // The cached id is checked against the project, so a return that has gone is looked up or
        // made again.
        if (!bus || project.track(*bus) == nullptr)
            bus = space_bus(project, context, kind);
        return *bus;
    };
    std::vector<std::pair<PreparationPlan, Shared<Track>>> now;
    for (const TrackPlan& planned : plans) {
        PreparationPlan plan = planned.plan;
        // Send targets are bus ids of this project, so any in the incoming plan are dropped and
        // set afresh. A role without reverb leaves space_send empty even if a level was planned.
        plan.space_send.reset();
        plan.echo_send.reset();
        const std::optional<dsp::TrackRole> role = dsp::TrackRole::from_id(plan.instrument);
        if (role && planned.send)
            if (const std::optional<SpaceKind> kind = reverb_kind(role->index(), context.ambience.step))
                plan.space_send = std::pair{ bus_of(*kind), *planned.send };
        if (planned.echo)
            plan.echo_send = std::pair{ bus_of(SpaceKind::Echo), *planned.echo };
        // Looked up only after bus_of, because adding a return changes the track list. The
        // comparison below also needs the plan with its final bus ids.
        const std::optional<std::size_t> at = project.track_index(planned.track_id);
        if (applied != nullptr && at) {
            const auto same = std::find_if(applied->begin(), applied->end(), [&](const auto& entry) {
                // A track is skipped only if it is still the very object left by the last
                // application and the plan is equal. Any other object under that id means the plan
                // is applied again.
                return entry.second.same_box(project.tracks[*at]) && entry.first == plan;
            });
            if (same != applied->end()) {
                now.push_back(std::move(*same));
                continue;
            }
        }
        project.apply_track_preparation(planned.track_id, plan);
        if (applied != nullptr)
            if (const std::optional<std::size_t> after = project.track_index(planned.track_id))
                now.emplace_back(std::move(plan), project.tracks[*after]);
    }
    // Comes last, when all sends are in place; earlier, a return that a later plan feeds could be
    // taken away.
    remove_unused_returns(project, context.baseline_space_buses);
    if (applied != nullptr)
        *applied = std::move(now);
}

std::optional<Console> preview_console(const ExpressMixState& state, ExpressMixMode mode) {
    if (mode == ExpressMixMode::CleanUp || state.settings.style == 0)
        return std::nullopt;
    const auto track_rows
        = std::count_if(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) { return !r.bus_key; });
    if (track_rows == 1)
        return state.baseline_console;
    const float intensity = std::isnan(state.settings.intensity) ? 0.0f : std::clamp(state.settings.intensity, 0.0f, 1.0f);
    return Console{ static_cast<ConsoleModel>(std::min<std::uint8_t>(state.settings.style, 4)),
                    std::round(intensity * 50.0f) };
}

// Everything is worked out from the state and the project before the edit starts; the state's own
// lists of buses are replaced only after it, since the edit still needs the old ones to ungroup.
void compose_live_preview(ExpressMixState& state, History& history,
                          std::span<const plugins::PluginDescriptor> known_plugins) {
    const ExpressMixMode mode = run_mode(state);
    std::vector<PlannedBus> bus_plan = plan_family_buses(state);
    const bool plan_changed = bus_plan != state.buses;
    const auto roles = ready_roles(state.rows);
    const std::vector<TrackPlan> plans = build_track_plans(state, history.project, mode, known_plugins);
    const std::optional<Console> console = preview_console(state, mode);
    const SpaceContext context = space_context(state, history.project);

    std::vector<std::pair<std::string, std::uint64_t>> created;
    history.change_without_step([&](Project& project) {
        if (plan_changed) {
            ungroup_created_buses(project, state.created_buses, state.rows, state.baseline_track_ids);
            created = create_family_buses(project, bus_plan, roles);
        }
        const auto planned = [&](std::uint64_t id) {
            return std::any_of(plans.begin(), plans.end(), [&](const TrackPlan& p) { return p.track_id == id; });
        };
        // Track rows without a plan go back to their baseline, so nothing of an earlier
        // composition stays on them.
        for (const ExpressMixRow& row : state.rows)
            if (!row.bus_key && !planned(row.track_id))
                restore_track_from_baseline(project, row);
        if (plan_changed) {
            // Plans for bus rows were built for the buses that have just been removed, so they are
            // left out here. The new buses get theirs once align_bus_rows has given the rows their
            // new ids and a later rebuild runs.
            std::vector<TrackPlan> kept;
            for (const TrackPlan& plan : plans) {
                const auto row = std::find_if(state.rows.begin(), state.rows.end(),
                                              [&](const ExpressMixRow& r) { return r.track_id == plan.track_id; });
                if (row == state.rows.end() || !row->bus_key)
                    kept.push_back(plan);
            }
            apply_track_plans(project, kept, context, console, &state.applied_tracks);
        } else {
            apply_track_plans(project, plans, context, console, &state.applied_tracks);
        }
    });
    state.has_plans = !plans.empty();
    // Done before align_bus_rows, which clears the mark again on buses whose members changed.
    for (ExpressMixRow& row : state.rows)
        if (row.status == RowStatus::Ready)
            row.applied = true;
    if (plan_changed) {
        // Both lists must be stored before the rows are aligned, because align_bus_rows reads the
        // ids from one and the members from the other.
        state.created_buses = std::move(created);
        state.buses = std::move(bus_plan);
        align_bus_rows(state, history.project);
    }
}

// Each call is one turn of the countdown. When the ambience step changes during playback, the
// first call silences the returns and sets 2, the second counts down to 1 and does nothing more,
// and the third reaches 0 and rebuilds. Without such a change the rebuild happens in the same
// call.
void refresh_live_preview(ExpressMixState& state, Document& document,
                          std::span<const plugins::PluginDescriptor> known_plugins) {
    History& history = document.history;
    const std::uint8_t step = ambience_step(state.settings.ambience).step;
    bool may_fire = false;
    if (state.rebuild_countdown != 0) {
        --state.rebuild_countdown;
        may_fire = state.rebuild_countdown == 0;
    } else {
        const bool playing = document.engine && document.engine->playing_now();
        if (playing && state.preview_dirty && state.after && state.space_step_applied != 255
            && state.space_step_applied != step) {
            // The returns are swapped on silent buses, so the old reverb does
            // not cut off audibly under the new one.
            history.change_without_step([&](Project& project) {
                for (std::uint64_t id : project.space_buses()) {
                    Track* bus = project.track_mut(id);
                    if (bus == nullptr)
                        continue;
                    const bool remembered = std::any_of(state.silenced_space_buses.begin(),
                                                        state.silenced_space_buses.end(),
                                                        [&](const auto& s) { return s.first == id; });
                    // If the rebuild is put off because rows are still being listened to, this
                    // code runs again on returns that are already silent. Saving the gain only
                    // once keeps -80 dB from being stored as the level to give back.
                    if (!remembered)
                        state.silenced_space_buses.emplace_back(id, bus->gain_db);
                    bus->gain_db = k_silenced_db;
                }
            });
            state.rebuild_countdown = 2;
            return;
        }
        may_fire = true;
    }
    if (!may_fire || !state.preview_dirty)
        return;
    // Track rows that have not reached Ready hold the rebuild back. preview_dirty stays set, so a
    // later call tries again. Bus rows do not hold it back.
    const bool listening = std::any_of(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) {
        return !r.bus && r.status < RowStatus::Ready;
    });
    if (listening)
        return;
    if (state.after)
        compose_live_preview(state, history, known_plugins);
    else
        revert_live_preview(state, history);
    state.preview_dirty = false;
    state.guard_pending = true;
    state.measure_pending = true;
    state.space_step_applied = step;
    // The levels come back only after the new reverb is in place. After a revert there is nothing
    // left to give back.
    give_back_silenced(state, history);
}

// Returns the project to its state before the preview. The silenced gains come first, because a
// return of the user's own may have no row whose baseline would bring its level back.
void revert_live_preview(ExpressMixState& state, History& history) {
    give_back_silenced(state, history);
    state.rebuild_countdown = 0;
    history.change_without_step([&](Project& project) {
        project.console = state.baseline_console;
        project.console_off = state.baseline_console_off;
        project.master.inserts = state.baseline_master_inserts;
        project.master.headroom = state.baseline_headroom;
        ungroup_created_buses(project, state.created_buses, state.rows, state.baseline_track_ids);
        for (const ExpressMixRow& row : state.rows)
            if (!row.bus_key)
                restore_track_from_baseline(project, row);
        // The restored sends no longer feed the preview's returns, so these count as unused only
        // now.
        remove_unused_returns(project, state.baseline_space_buses);
    });
    state.guard_insert.reset();
    state.created_buses.clear();
    // With the bus list empty, the next composition sees any planned bus as a change and makes it
    // anew. Clearing applied_tracks likewise makes it apply every plan.
    state.buses.clear();
    state.applied_tracks.clear();
}

} // namespace orvella::ui
