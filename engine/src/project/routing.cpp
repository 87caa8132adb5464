// Routing edges: every connection between strips the project asks for,
// gathered in one fixed order and reconciled with the edges made before, so
// that only the difference touches the graph and one project always sums
// in the same order.

#include "graph_update.hpp"

#include "log.hpp"

#include <algorithm>

namespace orvella::engine::detail {

namespace {

// Gathers the edges the project needs from the strips, clips, sends and MIDI nodes the engine
// already holds, then brings the graph into line with them. route() takes the master and monitor
// chains first, then the tracks' main paths, and holds post-fader sends and sidechains in a
// pending list that joins the set last. It then drops managed edges no longer wanted and connects
// the missing ones. built_edges carries the outcome to the next call, so strips and sends must be
// up to date before route() runs.
void stereo(EdgeSet& edges, NodeId from, NodeId to) {
    edges.insert({ from, 0, to, 0 });
    edges.insert({ from, 1, to, 1 });
}

// As an argument of stereo(), this finishes before stereo() inserts anything, so a strip's inner
// edges come before the edge that leaves its chain.
NodeId wire(const EngineChannel& channel, EdgeSet& edges) {
    return connect_chain(channel.inserts, channel.parallels, channel.plan, channel.input_node, edges);
}

/** The node that ends a strip's chain: the last plan item that is loaded,
    else the strip input. */
NodeId chain_end(const EngineChannel& channel) {
    // Walking backwards makes the first hit the last loaded item. With a plan of A, B, C where C
    // has no loaded node the result is B's node; with an empty plan it is the input node.
    for (auto item = channel.plan.rbegin(); item != channel.plan.rend(); ++item) {
        if (item->parallel) {
            const auto p = std::find_if(channel.parallels.begin(), channel.parallels.end(),
                                        [&](const EngineParallel& x) { return x.insert_id == item->insert_id; });
            if (p != channel.parallels.end())
                return p->node;
        } else {
            const auto i = std::find_if(channel.inserts.begin(), channel.inserts.end(),
                                        [&](const EngineInsert& x) { return x.insert_id == item->insert_id; });
            if (i != channel.inserts.end())
                return i->node;
        }
    }
    return channel.input_node;
}

// Queues the sidechain edges of one chain. The source's fader outputs 2 and 3 go to inputs 2 and 3
// of the insert, so a node with fewer than four inputs has nowhere to take them and is passed
// over.
void sidechains(const Engine& e, const EngineChannel& owner, const std::vector<Insert>& inserts,
                std::vector<Edge>& pending) {
    for (const Insert* insert : flatten_inserts(inserts)) {
        if (!insert->sidechain)
            continue;
        const auto source = e.tracks.find(*insert->sidechain);
        if (source == e.tracks.end())
            continue;
        const auto loaded = std::find_if(owner.inserts.begin(), owner.inserts.end(),
                                         [&](const EngineInsert& x) { return x.insert_id == insert->id; });
        if (loaded == owner.inserts.end())
            continue;
        const NodeEntry* node = e.graph.find(loaded->node);
        if (node == nullptr || node->inputs < 4)
            continue;
        const NodeId fader = source->second.strip.fader_node;
        pending.push_back({ fader, 2, loaded->node, 2 });
        pending.push_back({ fader, 3, loaded->node, 3 });
    }
}

} // namespace

bool route(Engine& e, const Project& p) {
    EdgeSet desired;
    // Edges that use a fader's post-fader outputs or a sidechain input go
    // last, after every main path.
    std::vector<Edge> pending;

    stereo(desired, wire(e.master, desired), e.master.fader_node);
    stereo(desired, wire(e.monitor, desired), e.monitor.fader_node);

    sidechains(e, e.master, p.master.inserts, pending);
    for (const auto& track : p.tracks)
        if (const auto s = e.tracks.find(track->id); s != e.tracks.end())
            sidechains(e, s->second.strip, track->inserts, pending);
    for (const auto& track : p.tracks) {
        const auto s = e.tracks.find(track->id);
        if (s == e.tracks.end())
            continue;
        for (const Clip& clip : track->clips)
            if (const auto c = s->second.clip_strips.find(clip.id); c != s->second.clip_strips.end())
                sidechains(e, c->second.strip, clip.inserts, pending);
    }

    for (const auto& track : p.tracks) {
        const auto found = e.tracks.find(track->id);
        if (found == e.tracks.end())
            continue;
        const TrackState& s = found->second;
        stereo(desired, wire(s.strip, desired), s.strip.fader_node);
        // A clip strip's chain ends at the track strip's input, so clips are summed before the
        // track's own inserts and fader.
        for (const auto& [id, clip] : s.clip_strips) {
            stereo(desired, clip.player_node, clip.strip.input_node);
            stereo(desired, wire(clip.strip, desired), s.strip.input_node);
        }
        if (s.midi_out)
            stereo(desired, s.midi_out->node, s.strip.input_node);
        // A track whose parent has no state in the engine falls back to the master input. Without
        // master_send it gets no main output edge, but its sends are still routed.
        if (track->master_send) {
            NodeId target = e.master.input_node;
            if (track->parent)
                if (const auto parent = e.tracks.find(*track->parent); parent != e.tracks.end())
                    target = parent->second.strip.input_node;
            stereo(desired, s.strip.fader_node, target);
        }
        for (const SendState& send : s.sends) {
            const auto target = e.tracks.find(send.target);
            if (target == e.tracks.end())
                continue;
            // A pre-fader send taps the end of the chain, while a post-fader one reads fader
            // outputs 2 and 3 and waits in pending. The edge from the send node to its target is
            // inserted at once in both cases.
            if (send.pre_fader) {
                stereo(desired, chain_end(s.strip), send.node);
            } else {
                pending.push_back({ s.strip.fader_node, 2, send.node, 0 });
                pending.push_back({ s.strip.fader_node, 3, send.node, 1 });
            }
            stereo(desired, send.node, target->second.strip.input_node);
        }
    }
    for (const Edge& edge : pending)
        desired.insert(edge);

    bool changed = false;
    Graph& graph = e.graph;
    // Stale edges go before new ones are tried, so connect() does not meet leftovers of the old
    // routing. Only edges recorded in built_edges are dropped, which leaves alone those made
    // directly elsewhere, such as clip player to strip input.
    if (e.built_edges.erase_if([&](const Edge& edge) {
            if (desired.contains(edge))
                return false;
            graph.disconnect(edge);
            return true;
        }) != 0)
        changed = true;
    for (const Edge& edge : desired.items()) {
        if (e.built_edges.contains(edge))
            continue;
        const auto made = graph.connect(edge.from, edge.from_channel, edge.to, edge.to_channel);
        if (!made.ok()) {
            // Tried again at every later update; the rest of the routing applies.
            warn_with(k_log_engine, "routing edge skipped: ", made.error().message());
            continue;
        }
        e.built_edges.insert(edge);
        changed = true;
    }
    return changed;
}

} // namespace orvella::engine::detail
