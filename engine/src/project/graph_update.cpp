// The graph update's driver: which tracks vanished, the solo and live-input
// sets, the strips, node removal, live-path flags, routing and the hand-over.

#include "graph_update.hpp"

#include <algorithm>

namespace orvella::engine {

void Engine::remove_node(NodeId id) {
    (void)graph.remove_node(id);
    built_edges.erase_if([id](const Edge& e) { return e.from == id || e.to == id; });
}

void Engine::update_project(const Project& project, const std::optional<std::filesystem::path>& file,
                            const MediaPool& pool) {
    reclaim_retired();
    // This update tries every plug-in again; one that cannot be taken back
    // yet asks for the next.
    plugins.rebuild = false;
    detail::GraphUpdate u { *this, project, pool, {}, false, {}, {}, {}, {}, {} };

    project_file = file;
    detail::hand_over_reference(u);
    store(console_off, project.console_off);
    plugins.project_path = file;
    plugins.latency_bypassed.clear();
    detail::set_metronome_cells(u);

    if (project.sample_rate != project_rate) {
        project_rate = project.sample_rate;
        for (auto& [id, state] : tracks) {
            state.clips.reset();
            for (auto& [clip_id, clip] : state.clip_strips)
                clip.clip.reset();
        }
    }

    // Vanished tracks, and tracks turned VCA, which carry no audio.
    std::vector<std::uint64_t> vanished;
    for (const auto& [id, state] : tracks) {
        const Track* track = project.track(id);
        if (track == nullptr || track->kind == TrackKind::Vca)
            vanished.push_back(id);
    }
    std::sort(vanished.begin(), vanished.end());
    for (std::uint64_t id : vanished) {
        auto it = tracks.find(id);
        TrackState& state = it->second;
        if (state.strip.cells.soloed->exchange(false, std::memory_order_relaxed))
            solo_count->fetch_sub(1, std::memory_order_relaxed);
        // Plug-in instances wait until the audio side lets go of their nodes.
        retire_channel(state.strip, true, u.removed);
        for (auto& [clip_id, clip] : state.clip_strips)
            retire_channel(clip.strip, true, u.removed);
        const std::vector<NodeId> owned = state.node_ids();
        u.removed.insert(u.removed.end(), owned.begin(), owned.end());
        if (state.has_monitor)
            u.removed.push_back(state.monitor_node);
        tracks.erase(it);
        u.changed = true;
    }

    u.solo = solo_state(project);
    detail::collect_targets(u);

    for (const auto& entry : project.tracks) {
        const Track& track = *entry;
        if (track.kind != TrackKind::Audio || !(track.armed || track.monitor == MonitorMode::Input)
            || !track.master_send)
            continue;
        std::optional<std::uint64_t> parent = track.parent;
        while (parent) {
            const Track* bus = project.track(*parent);
            if (bus == nullptr || !u.live_buses.insert(bus->id).second || !bus->master_send)
                break;
            parent = bus->parent;
        }
    }

    for (const auto& entry : project.tracks) {
        const Track& track = *entry;
        if (track.kind == TrackKind::Vca)
            continue;
        detail::update_strip(u, track, detail::ensure_track_state(u, track));
    }
    detail::update_master_chains(u);

    for (NodeId id : u.removed)
        remove_node(id);

    for (const auto& entry : project.tracks) {
        const auto found = tracks.find(entry->id);
        if (found == tracks.end())
            continue;
        const bool live = entry->kind == TrackKind::Audio && (entry->armed || entry->monitor == MonitorMode::Input);
        for (NodeId id : found->second.node_ids()) {
            NodeEntry* node = graph.find(id);
            if (node != nullptr && node->live != live) {
                node->live = live;
                u.changed = true;
            }
        }
    }

    const bool edges_changed = detail::route(*this, project);

    detail::bind_curves(u);
    update_monitoring();
    detail::hand_over_loop(u);
    detail::hand_over_tempo(u);

    // A processor dropped by a full ring stays owed until one is queued.
    if (u.changed || edges_changed || graph_dirty)
        graph_dirty = !replace_processor();
    settle_detached();
}

} // namespace orvella::engine
