#pragma once
// The working state of one graph update and the steps that share it: track
// strips and sends, clip playback and MIDI schedules, routing edges. Every
// step runs on the interface thread inside Engine::update_project.

#include "orvella/engine/engine.hpp"
#include "orvella/engine/media/media_pool.hpp"

#include "project/solo_state.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace orvella::engine::detail {

struct GraphUpdate {
    Engine& engine;
    const Project& project;
    const MediaPool& pool;
    std::vector<NodeId> removed;
    bool changed = false;
    std::optional<SoloState> solo;
    std::unordered_set<std::uint64_t> live_buses;
    TargetSet automated;
    TargetSet held;
    /** (owner kind, owner id, insert id) of every automated or held
        parameter, so chains without one skip the per-parameter test. */
    std::set<std::tuple<int, std::uint64_t, std::uint64_t>> driven_params;

    /** Whether automation or a held control owns the target's cell, so the
        static project value must not be written.  [ui] */
    bool driven(ChainOwner owner, const AutomationTarget& target) const {
        const TargetKey key { owner, target };
        return automated.count(key) != 0 || held.count(key) != 0;
    }
    /** The same test for the parameters of one place's inserts; none at
        all (every value static) when no parameter of the place is driven. */
    IsDriven params_of(ChainOwner owner) const {
        const int kind = static_cast<int>(owner.kind);
        const auto first = driven_params.lower_bound({ kind, owner.id, 0 });
        if (first == driven_params.end() || std::get<0>(*first) != kind || std::get<1>(*first) != owner.id)
            return {};
        return [this, owner, kind](std::uint64_t insert_id, std::string_view param) {
            return driven_params.count({ kind, owner.id, insert_id }) != 0
                && driven(owner, AutomationTarget::param_of(insert_id, std::string(param)));
        };
    }
};

/** The chain a switched-off track (or master) keeps: every insert bypassed
    except a leading instrument, which keeps its own bypass. `off` false
    gives the chain itself without a copy; otherwise the copy is made in
    `storage`.  [ui] */
const std::vector<Insert>& apply_fx_off(const Engine& engine, const std::vector<Insert>& chain, bool off,
                                       std::vector<Insert>& storage);

/** How a track's chains carry live input: the live input itself for an
    armed or input-monitoring audio track, monitoring for a bus such a track
    feeds, else normal.  [ui] */
LoadMode live_mode(const GraphUpdate& u, const Track& track);

/** The track state of an audio or bus track, made with its nodes on first sight.  [ui] */
TrackState& ensure_track_state(GraphUpdate& u, const Track& track);

/** The per-update writes of one track: cells, input channels, chain, MIDI
    out, MIDI schedules, sends, clips.  [ui] */
void update_strip(GraphUpdate& u, const Track& track, TrackState& state);

/** The master gain and the "Master" and "Monitor" chains.  [ui] */
void update_master_chains(GraphUpdate& u);

/** MIDI clip schedules of the track's instrument and MIDI out.  [ui] */
void update_midi_schedules(GraphUpdate& u, const Track& track, TrackState& state);

/** The track player's clip list.  [ui] */
void update_track_clips(GraphUpdate& u, const Track& track, TrackState& state);

/** Strips and players of the clips that carry effects.  [ui] */
void update_clip_strips(GraphUpdate& u, const Track& track, TrackState& state);

/** The player entry of one audio clip in stream frames; none while its
    audio is not in the pool.  [ui] */
/** The frozen render as the one clip a frozen track plays.  [ui] */
std::optional<Clip> frozen_clip(const Project& project, const Frozen& frozen);

std::optional<ClipEntry> clip_player_entry(const Engine& engine, const Project& project, const MediaPool& pool,
                                           const Clip& clip);

/** The automated and held target sets of this update.  [ui] */
void collect_targets(GraphUpdate& u);

/** Binds every active lane to its cell, merges VCA gain into its members,
    and sends the whole table.  [ui] */
void bind_curves(GraphUpdate& u);

/** The reference track's audio, when it changed.  [ui] */
void hand_over_reference(GraphUpdate& u);

/** The metronome cells from the project (before the rate step).  [ui] */
void set_metronome_cells(GraphUpdate& u);

/** The loop in stream frames, when it changed.  [ui] */
void hand_over_loop(GraphUpdate& u);

/** The tempo map, when it changed.  [ui] */
void hand_over_tempo(GraphUpdate& u);

/** Rebuilds the routing edges and reconciles them with the edges made
    before; true when the graph's edges changed.  [ui] */
bool route(Engine& engine, const Project& project);

} // namespace orvella::engine::detail
